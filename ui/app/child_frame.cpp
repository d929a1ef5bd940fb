/*
 * Builds a document window from three nested splitters (graph side beside settings panel, graph
 * above waveform bar, channel names beside traces) and passes commands on to the document's
 * session. What the session returns becomes a box or status text through ShowNotice; as the
 * document's frame, the window also takes calls to swap the panel, refresh the graph and show the
 * run state. InitialUpdate follows construction, to match the panel to the mode and lay out the
 * panes. Pane sizes come from ApplyLayout, which runs again on each resize and panel change.
 */
#include "ui/app/child_frame.h"

#include <optional>

#include <QResizeEvent>

#include "edit/layout_rules.h"
#include "model/texts.h"
#include "ui/app/density.h"
#include "ui/app/main_frame.h"
#include "ui/app/panel_basic.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"

namespace orvane {
namespace {

// Used both as the handle width and as the pixel ApplyLayout takes off the pane sizes; the two
// must stay equal.
constexpr int kBarWidth = 1;

// A bar that takes no part in mouse handling, so the panes stay where the
// layout rule puts them.
class LockedHandle : public QSplitterHandle {
  public:
    LockedHandle(Qt::Orientation o, QSplitter* parent) : QSplitterHandle(o, parent)
    {
        setCursor(Qt::ArrowCursor);
    }

  protected:
    // Without a call to the base class the handle never moves; ignore() lets the event go on to
    // the parent.
    void mousePressEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->ignore(); }
};

// Panes follow the layout rule exactly, whatever their contents ask for.
void Unconstrain(QWidget* w)
{
    if (w)
        w->setMinimumSize(1, 1);
}

} // namespace

SetSplitterWndEx::SetSplitterWndEx(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(kBarWidth);
    setChildrenCollapsible(true);
    setOpaqueResize(false);
}

QSplitterHandle* SetSplitterWndEx::createHandle()
{
    return new LockedHandle(orientation(), this);
}

// Without a session passed in, the window counts as owner of the one its document uses, and only
// then does the destructor shut it down.
CChildFrame::CChildFrame(CMainFrame* main, QWidget* parent, std::shared_ptr<DocumentSession> session)
    : QWidget(parent), main_(main), doc_(new COrvaneDoc(this, session)), own_session_(session == nullptr)
{
    setWindowFlags(Qt::FramelessWindowHint);
    doc_->frame = this;

    outer_ = new SetSplitterWndEx(Qt::Horizontal, this);
    outer_->setObjectName(QStringLiteral("OuterSplitter"));
    inner_ = new SetSplitterWndEx(Qt::Vertical, outer_);
    inner_->setObjectName(QStringLiteral("InnerSplitter"));
    graph_split_ = new SetSplitterWndEx(Qt::Horizontal, inner_);
    graph_split_->setObjectName(QStringLiteral("GraphSplitter"));
    outer_->addWidget(inner_);
    inner_->addWidget(graph_split_);

    // The panel first, the bar next, the graph last: the order of their updates.
    panel_ = CreatePanel(0);
    buttons_ = new PanelBtn(*this, inner_);
    inner_->addWidget(buttons_);
    panes_ = CreateGraphPanes(*doc_, *graph_split_);
    graph_split_->addWidget(panes_.names);
    graph_split_->addWidget(panes_.graph);
    for (QWidget* w : {static_cast<QWidget*>(inner_), static_cast<QWidget*>(graph_split_),
                       static_cast<QWidget*>(buttons_), panes_.names, panes_.graph})
        Unconstrain(w);
    status_text_ = LoadText(text::kStopped);
}

CChildFrame::~CChildFrame()
{
    closing_ = true;
    // A window of its own takes its document with it; a client's document
    // ends with the client (the automation server closes it).
    doc_->frame = nullptr;
    if (own_session_)
        doc_->Session().Shutdown();
}

// Returns null when the mode has no panel, as with a CreateAdvancedPanel that returns null;
// ShowModePanel then keeps the old panel.
SettingsPanel* CChildFrame::CreatePanel(int mode)
{
    SettingsPanel* p = nullptr;
    if (mode == 0)
        p = new PanelBasic(*this, outer_);
    else if (mode == 1)
        p = CreateAdvancedPanel(*this, outer_);
    if (!p)
        return nullptr;
    p->setObjectName(QString::number(mode == 0 ? 313 : 315));
    outer_->addWidget(p);
    Unconstrain(p);
    return p;
}

void CChildFrame::InitialUpdate(bool initialize)
{
    if (initialize)
        doc_->Session().Initialize();
    if (doc_->mode != doc_->mode_shown && (doc_->mode == 0 || doc_->mode == 1))
        ShowModePanel(doc_->mode);
    else
        doc_->InitialUpdateAllViews();
    // Comes after the panel is settled, as it passes the run state to whichever panel is current.
    ShowRunState();
    ApplyLayout();
}

int CChildFrame::SwitchMode(int mode)
{
    if (mode != 0 && mode != 1)
        return -1;
    // An edit still open in a field is committed before the mode changes, and the focus leaves the
    // panel that is about to be deleted.
    CommitEditing();
    if (panes_.names)
        panes_.names->setFocus();
    const Outcome o = doc_->Session().SwitchMode(static_cast<int16_t>(mode));
    ShowOutcome(o);
    // The session can ask this frame for the panel itself; this covers a panel that is still not
    // the one for `mode`. Either way ok_ holds the result of the latest attempt to build one.
    if (doc_->mode_shown != mode)
        ShowModePanel(mode);
    return ok_ == 1 ? mode : -1;
}

int CChildFrame::ShowModePanel(int mode)
{
    if (mode != 0 && mode != 1)
        return -1;
    if (doc_->frame_width == 0)
        doc_->frame_width = ToPhysicalPixels(this, width());
    // The new panel is made before the old one goes: should it fail, the
    // window keeps a working panel.
    SettingsPanel* old = panel_;
    SettingsPanel* next = CreatePanel(mode);
    if (!next) {
        ok_ = 0;
        return -1;
    }
    if (old) {
        // The view leaves the document before it dies, so no update reaches it. deleteLater()
        // matters if the switch began in a handler of this very panel, which must still return.
        // setParent(nullptr) takes it out of the splitter at once, so the size list in ApplyLayout
        // again meets two panes.
        doc_->RemoveView(old);
        old->hide();
        old->deleteLater();
        old->setParent(nullptr);
    }
    panel_ = next;
    doc_->mode_shown = static_cast<int16_t>(mode);
    ApplyLayout();
    panel_->OnInitialUpdate();
    panel_->SetRunning(doc_->running);
    panel_->show();

    if (buttons_ && !doc_->settings.channel_list.empty())
        buttons_->Select(doc_->settings.channel_list.front().waveform);
    // Repeated because a splitter gives a hidden pane no space, and the panel has only now been
    // shown.
    ApplyLayout();
    ok_ = 1;
    if (main_)
        main_->UpdateCommandStates();
    return mode;
}

void CChildFrame::RefreshGraph()
{
    if (panes_.refresh)
        panes_.refresh();
    if (main_ && !closing_)
        main_->ShowFidelityNotices(*this);
}

int CChildFrame::ApplyWaveform(int waveform)
{
    if (waveform < 0 || waveform > kArbitrary || !panel_)
        return -1;
    return panel_->ApplyWaveform(waveform);
}

bool CChildFrame::LoadSettingsFile(const QString& path, QString* detail)
{
    CommitEditing();
    std::string why;
    const Outcome o = doc_->Session().OpenSettingsFile(path.toStdString(), AdoptAs::kOpen, &why);
    if (detail)
        *detail = QString::fromStdString(why);
    // A set-up the session refuses is reported as not loaded: the user would
    // otherwise take the file for open while the old set-up stays.
    return o.accepted;
}

void CChildFrame::CommitEditing()
{
    if (panel_)
        panel_->CommitEditing();
}

void CChildFrame::ToggleOutput()
{
    ShowOutcome(doc_->Session().ToggleOutput());
}

void CChildFrame::Stop()
{
    ShowOutcome(doc_->Session().Stop());
}

void CChildFrame::Print(int command)
{
    if (panes_.print)
        panes_.print(command);
}

void CChildFrame::SetDacSteps(bool on)
{
    if (panes_.dac_steps)
        panes_.dac_steps(on);
}

void CChildFrame::ShowOutcome(const Outcome& o)
{
    ShowNotice(o.notice);
}

void CChildFrame::ShowNotice(const Notice& notice)
{
    if (notice.kind == Notice::Kind::kNone)
        return;
    if (notice.kind == Notice::Kind::kStatusMessage) {
        ShowStatusMessage(QString::fromStdString(notice.text));
        return;
    }
    // A window an automation client has not shown (or has hidden) has nobody
    // to close a box over it: the notice goes to the log instead.
    std::optional<QuietBoxes> quiet;
    // `quiet` is declared outside the condition so that it stays in force until the box call at
    // the end.
    if (doc_->automation_open != 0 && !isVisible())
        quiet.emplace();
    const QString text = QString::fromStdString(notice.text);
    const QString detail = QString::fromStdString(notice.detail);
    if (notice.kind == Notice::Kind::kErrorBox)
        ShowMessageBox(this, text, Text(text::kError), BoxIcon::kError, detail);
    else
        ShowMessageBox(this, text, AppTitle(), BoxIcon::kWarning, detail);
}

void CChildFrame::ShowStatusMessage(const QString& text)
{
    if (main_ && !closing_)
        main_->ShowStatusMessage(text);
}

void CChildFrame::ShowRunState()
{
    if (closing_)
        return;
    const int running = doc_->running;
    status_text_ = LoadText(doc_->Session().StatusTextId());
    if (panel_)
        panel_->SetRunning(running);
    if (buttons_)
        buttons_->SetRunning(running);
    if (main_) {
        main_->SetStatusText(QString::fromStdString(status_text_));
        main_->UpdateCommandStates();
    }
    emit OutputStateChanged();
}

void CChildFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ApplyLayout();
}

void CChildFrame::ApplyLayout()
{
    outer_->setGeometry(rect());
    const int width = ToPhysicalPixels(this, this->width());
    const int height = ToPhysicalPixels(this, this->height());
    doc_->frame_width = width;
    // The rule works in physical pixels, the splitters in widget pixels: sizes are converted on
    // the way in and by px on the way out.
    const ChildLayout l = ComputeChildLayout(width, height, DensityScale(this), doc_->mode);
    auto px = [this](int v) { return ToWidgetPixels(this, v); };
    // The bars take their pixel from the graph side.
    const int bar = kBarWidth;
    // A left width of 600 widget pixels gives the graph side 599 and the bar 1; max() keeps a
    // width of 0 from becoming -1.
    if (panel_)
        outer_->setSizes({std::max(px(l.left_width) - bar, 0), px(l.panel_width)});
    inner_->setSizes({std::max(px(l.graph_row_height) - bar, 0), px(l.button_bar_height)});
    // Read after outer_ has been sized, since this width results from it. The names pane gets its
    // full width or none: 40 pixels left for 50 of names give it 0.
    const int left = inner_->width();
    const int names = left < px(l.names_width) ? 0 : px(l.names_width);
    graph_split_->setSizes({names, std::max(left - names - bar, 0)});
    update();
}

} // namespace orvane
