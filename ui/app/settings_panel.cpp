#include "ui/app/settings_panel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include "ui/app/child_frame.h"

namespace orvane {

SettingsPanel::SettingsPanel(CChildFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    frame.Doc().AddView(this);
}

SettingsPanel::~SettingsPanel() = default;

COrvaneDoc& SettingsPanel::Doc() const
{
    return frame_.Doc();
}

DocumentSession& SettingsPanel::Session() const
{
    return frame_.Doc().Session();
}

Outcome SettingsPanel::Edit(const std::function<Outcome(DocumentSession&)>& transaction)
{
    COrvaneDoc& doc = Doc();
    doc.SetEditingView(this);
    const Outcome o = transaction(doc.Session());
    doc.SetEditingView(nullptr);
    last_accepted = o.accepted ? 1 : 0;
    frame_.ShowOutcome(o);
    return o;
}

void SettingsPanel::OnOutput()
{
    CommitEditing();
    frame_.ToggleOutput();
}

void SettingsPanel::CommitEditing()
{
    // The box with the focus takes its text as leaving it would (the panel's
    // own handling of the box); the focus itself stays, so that the user can
    // go on typing after the command.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!edit || !isAncestorOf(edit))
        return;
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    eventFilter(edit, &out);
}

} // namespace orvane
