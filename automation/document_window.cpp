#include "automation/document_window.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "session/document_session.h"
#include "ui/app/child_frame.h"
#include "ui/app/main_frame.h"
#include "ui/doc/orvane_doc.h"
#include "ui/doc/ui_hooks.h"

namespace orvane::automation {
namespace {

QMdiSubWindow* SubWindow(CChildFrame* child)
{
    return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
}

// Once windows stop going for a moment, the heap's free pages go back: a
// server that many clients came and went through keeps none of them.
void TrimSoon()
{
    static QTimer* timer = nullptr;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(200);
        QObject::connect(timer, &QTimer::timeout, [] { ::malloc_trim(0); });
    }
    timer->start();
}

} // namespace

DocumentWindow::DocumentWindow(CMainFrame& main, std::shared_ptr<DocumentSession> session)
    : main_(main), session_(std::move(session))
{
}

DocumentWindow::~DocumentWindow()
{
    TrimSoon();
    closing_ = true;
    if (QMdiSubWindow* sub = SubWindow(child_))
        delete sub;
    else
        delete child_.data();
}

void DocumentWindow::Make()
{
    if (closing_ || child_)
        return;
    {
        // Nobody may be there to close a box over a window the client has
        // not shown.
        QuietBoxes quiet;
        child_ = main_.NewDocument(false, session_);
    }
    child_->Doc().SetSamplesShown(false);
    connect(child_, &QObject::destroyed, this, [this] {
        if (!closing_)
            emit Closed();
    });
}

void DocumentWindow::Show(int16_t open_mode)
{
    if (closing_ || !child_ || open_mode < 0 || open_mode > 2)
        return;
    // Maximized in the main window, as every document window is: shown in
    // its normal state, a window made while the main window was hidden has
    // no size of its own, and the client area stays empty.
    child_->Doc().SetSamplesShown(true);
    if (QMdiSubWindow* sub = SubWindow(child_)) {
        sub->showMaximized();
        main_.MdiArea()->setActiveSubWindow(sub);
    }
    switch (open_mode) {
    case 0:
        main_.showMinimized();
        break;
    case 1:
        main_.showNormal();
        break;
    default:
        main_.showMaximized();
        break;
    }
    main_.UpdateCommandStates();
    child_->repaint();
}

void DocumentWindow::Hide()
{
    if (closing_ || !child_)
        return;
    if (QMdiSubWindow* sub = SubWindow(child_))
        sub->hide();
    child_->Doc().SetSamplesShown(false);
    main_.UpdateCommandStates();
}

void DocumentWindow::Close()
{
    closing_ = true;
    if (child_) {
        // Closed as the user closes it (hidden and deactivated first), deleted
        // later from the event loop.
        QMdiSubWindow* sub = SubWindow(child_);
        if (!sub || !sub->testAttribute(Qt::WA_DeleteOnClose) || !sub->close())
            (sub ? static_cast<QObject*>(sub) : child_.data())->deleteLater();
    }
    deleteLater();
}

void PostedWindowHost::ShowWindow(int16_t open_mode)
{
    QMetaObject::invokeMethod(
        window_, [w = window_, open_mode] { w->Show(open_mode); }, Qt::QueuedConnection);
}

void PostedWindowHost::HideWindow()
{
    QMetaObject::invokeMethod(
        window_, [w = window_] { w->Hide(); }, Qt::QueuedConnection);
}

} // namespace orvane::automation
