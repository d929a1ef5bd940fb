/*
 * Keeps a copy of a session's records on the document's own thread and passes each change on to
 * the frame and the views. Changes told on that thread go straight to Apply; those from other
 * threads are merged under a mutex and applied by one queued call. Driver messages take another
 * path: the poster wraps them in Qt events, and event() hands them to the session. Apply copies
 * the records first, so the title, the mode panel, the views and the frame all read the new state.
 */
#include "ui/doc/orvane_doc.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QThread>

#include "device/dacdrv.h"

namespace orvane {
namespace {

// The message number itself serves as the event type, so event() gets it back without a payload.
class DriverEvent : public QEvent {
  public:
    explicit DriverEvent(uint32_t message) : QEvent(static_cast<QEvent::Type>(message)) {}
};

// A driver message not listed here would fall through to QObject::event and never reach the
// session.
bool IsDriverMessage(int type)
{
    return type == DAC_MSG_RUNNING || type == DAC_MSG_REPEAT_END || type == DAC_MSG_CLOCK_ERROR ||
           type == DAC_MSG_STOP_TRIGGER;
}

} // namespace

// Leaves the document's list, so no dangling pointer stays there. document_ is already null when
// the document went first.
CView::~CView()
{
    if (document_)
        document_->RemoveView(this);
}

COrvaneDoc::COrvaneDoc(QObject* parent, std::shared_ptr<DocumentSession> session)
    : QObject(parent), sink_(std::make_shared<EventSink>()), session_(std::move(session))
{
    sink_->receiver = this;
    // The driver's messages come on its own thread: they are handed to the
    // session on this one, between two events.
    DocumentSession::Poster poster = [sink = sink_](uint32_t message) {
        // The lock is held across the post, so the document cannot be destroyed between the check
        // and postEvent. The lambda shares ownership of the sink, which may therefore outlive the
        // document.
        std::lock_guard<std::mutex> lock(sink->mutex);
        if (sink->receiver)
            QCoreApplication::postEvent(sink->receiver, new DriverEvent(message));
    };
    // A session made before the window (a client's) keeps the poster its
    // owner gave it: its messages are handled where its calls are.
    if (!session_)
        session_ = std::make_shared<DocumentSession>(poster);
    session_->AddObserver(this);
    session_->CopyRecords(view_, true);
}

COrvaneDoc::~COrvaneDoc()
{
    {
        // Waits for a post in progress; later driver messages find no receiver and are dropped.
        std::lock_guard<std::mutex> lock(sink_->mutex);
        sink_->receiver = nullptr;
    }
    session_->RemoveObserver(this);
    for (CView* v : views_)
        v->document_ = nullptr;
}

void COrvaneDoc::AddView(CView* view)
{
    // Null and a view already in the list are ignored, so no view is updated twice for one change.
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end())
        return;
    // A view belongs to one document at a time: joining this one takes it off the other's list.
    if (view->document_)
        view->document_->RemoveView(view);
    views_.push_back(view);
    view->document_ = this;
}

void COrvaneDoc::RemoveView(CView* view)
{
    auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end())
        return;
    views_.erase(it);
    view->document_ = nullptr;
}

void COrvaneDoc::InitialUpdateAllViews()
{
    // A copy: a view may replace another while it updates (mode switch).
    const std::vector<CView*> views = views_;
    // The second lookup skips a view that was removed, and perhaps destroyed, by an earlier one's
    // update. A view added meanwhile is not in the copy and gets no call here.
    for (CView* v : views)
        if (std::find(views_.begin(), views_.end(), v) != views_.end())
            v->OnInitialUpdate();
}

void COrvaneDoc::UpdateAllViews(uint32_t changed, CView* except)
{
    const std::vector<CView*> views = views_;
    for (CView* v : views)
        if (v != except && std::find(views_.begin(), views_.end(), v) != views_.end())
            v->OnUpdate(changed);
}

void COrvaneDoc::SessionChanged(const SessionUpdate& update)
{
    if (QThread::currentThread() == thread()) {
        Apply(update);
        return;
    }
    // Another thread changed the session: the views follow on theirs, once
    // for all the changes told before they get to it, so that a client's
    // stream of calls never waits for the window to copy each state.
    bool post = false;
    {
        std::lock_guard lock(pending_mutex_);
        // Only the change that finds nothing pending posts a call. Three changes told before
        // ApplyPending runs give one call with their bits combined, while their notices are kept
        // one by one in order.
        post = pending_.changed == 0 && pending_notices_.empty();
        pending_.changed |= update.changed;
        if ((update.changed & change::kNotice) && update.notice.kind != Notice::Kind::kNone)
            pending_notices_.push_back(update.notice);
    }
    if (post)
        QMetaObject::invokeMethod(this, &COrvaneDoc::ApplyPending, Qt::QueuedConnection);
}

void COrvaneDoc::ApplyPending()
{
    SessionUpdate update;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(pending_mutex_);
        // Emptying both under the lock makes the next change post a new call. The lock is released
        // before Apply, so other threads do not wait for the views.
        update.changed = std::exchange(pending_.changed, 0);
        notices.swap(pending_notices_);
    }
    // The notice bit may be pending without a notice to show, so it is cleared here.
    if (notices.empty()) {
        update.changed &= ~change::kNotice;
        Apply(update);
        return;
    }
    // Each notice told, the state once with the first.
    for (size_t i = 0; i < notices.size(); ++i) {
        // With output and notice bits and two notices, the first Apply carries both bits and the
        // second the notice bit alone.
        update.notice = notices[i];
        Apply(update);
        update.changed = change::kNotice;
    }
}

void COrvaneDoc::Refresh(uint32_t changed)
{
    Apply({changed, {}, {}});
}

void COrvaneDoc::Apply(const SessionUpdate& update)
{
    const uint32_t changed = update.changed;
    // Samples are requested only while they are shown and the output changed; a change of the run
    // state alone does not ask for them.
    session_->CopyRecords(view_, samples_shown_ && (changed & change::kOutput) != 0);
    if (changed & change::kPath) {
        const QString path = QString::fromStdString(session_->Path());
        // With the fixed name "Board" and the path "/x/a.ini" the title is "Board (a.ini)";
        // without a fixed name it is "a.ini". With neither, the title stays as it was.
        if (!fixed_name_.isEmpty())
            SetTitle(path.isEmpty() ? fixed_name_
                                    : QStringLiteral("%1 (%2)").arg(fixed_name_, QFileInfo(path).fileName()));
        else if (!path.isEmpty())
            SetTitle(QFileInfo(path).fileName());
    }
    // Comes before the view update, so that a panel joining the list during the switch is updated
    // too.
    if ((changed & change::kMode) && frame && view_.mode != mode_shown)
        frame->ShowModePanel(view_.mode);
    // The panel whose transaction is running is left out; it shows its own edit.
    UpdateAllViews(changed, editing_);
    if (frame) {
        if (changed & change::kOutput)
            frame->RefreshGraph();
        if (changed & change::kRun)
            frame->ShowRunState();
        if ((changed & change::kNotice) && update.notice.kind != Notice::Kind::kNone)
            frame->ShowNotice(update.notice);
    }
}

void COrvaneDoc::SetTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    emit TitleChanged(title_);
}

void COrvaneDoc::SetSamplesShown(bool shown)
{
    if (shown == samples_shown_)
        return;
    samples_shown_ = shown;
    if (!shown) {
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity.
        std::vector<float>().swap(view_.output.samples);
        view_.output.samples_copied = false;
        return;
    }
    Apply({change::kOutput, {}, {}});
}

void COrvaneDoc::SetFixedName(const QString& name)
{
    fixed_name_ = name;
    // Rebuilds the title at once from the new name and the present path.
    Apply({change::kPath, {}, {}});
}

bool COrvaneDoc::event(QEvent* e)
{
    if (IsDriverMessage(static_cast<int>(e->type()))) {
        session_->HandleDriverMessage(static_cast<uint32_t>(e->type()));
        return true;
    }
    return QObject::event(e);
}

} // namespace orvane
