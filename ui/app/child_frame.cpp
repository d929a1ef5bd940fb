#include "ui/app/child_frame.h"

#include <optional>

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>

#include "device/output_run.h"
#include "edit/basic_rules.h"
#include "edit/layout_rules.h"
#include "files/settings_file.h"
#include "model/texts.h"
#include "ui/app/density.h"
#include "ui/app/main_frame.h"
#include "ui/app/panel_basic.h"
#include "ui/app/panel_btn.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"

namespace orvane {
namespace {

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
    void mousePressEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->ignore(); }
};

class DriverEvent : public QEvent {
  public:
    explicit DriverEvent(uint32_t message) : QEvent(static_cast<QEvent::Type>(message)) {}
};

bool IsDriverMessage(int type)
{
    return type == DAC_MSG_RUNNING || type == DAC_MSG_REPEAT_END || type == DAC_MSG_CLOCK_ERROR ||
           type == DAC_MSG_STOP_TRIGGER;
}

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

CChildFrame::CChildFrame(CMainFrame* main, QWidget* parent)
    : QWidget(parent), main_(main), doc_(new COrvaneDoc(this)), sink_(std::make_unique<EventSink>())
{
    setWindowFlags(Qt::FramelessWindowHint);
    doc_->frame = this;
    sink_->receiver = this;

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
    if (doc_->running)
        StopOutput(*this);
    doc_->device.Close();
    {
        std::lock_guard<std::mutex> lock(sink_->mutex);
        sink_->receiver = nullptr;
    }
    doc_->frame = nullptr;
}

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

void CChildFrame::InitialUpdate()
{
    doc_->InitialUpdateAllViews();
    if (doc_->mode != doc_->mode_shown && (doc_->mode == 0 || doc_->mode == 1))
        SwitchMode(doc_->mode);
    ApplyLayout();
}

int CChildFrame::SwitchMode(int mode)
{
    if (mode != 0 && mode != 1)
        return -1;
    if (doc_->frame_width == 0)
        doc_->frame_width = ToPhysicalPixels(this, width());
    if (panes_.names)
        panes_.names->setFocus();
    const int16_t previous = doc_->mode;
    doc_->mode = static_cast<int16_t>(mode);

    if (panel_)
        panel_->StoreToSettings();
    int basic_ok = 1;
    if (mode == 0)
        basic_ok = ForceBasicShape(doc_->settings) ? 1 : 0;

    // The new panel is made before the old one goes: should it fail, the
    // window keeps a working panel and the previous mode.
    SettingsPanel* old = panel_;
    SettingsPanel* next = CreatePanel(mode);
    if (!next) {
        doc_->mode = previous;
        ok_ = 0;
        return -1;
    }
    if (old) {
        old->SetTimingOk(basic_ok);
        doc_->RemoveView(old);
        old->hide();
        old->deleteLater();
        old->setParent(nullptr);
    }
    panel_ = next;
    ApplyLayout();
    panel_->OnInitialUpdate();
    panel_->show();

    doc_->mode_shown = static_cast<int16_t>(mode);
    if (buttons_ && !doc_->settings.channel_list.empty())
        buttons_->Select(doc_->settings.channel_list.front().waveform);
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
}

int CChildFrame::ApplyWaveform(int waveform)
{
    if (waveform < 0 || waveform > kArbitrary || !panel_)
        return -1;
    return panel_->ApplyWaveform(waveform);
}

bool CChildFrame::LoadSettingsFile(const QString& path, QString* detail)
{
    Data loaded;
    int16_t mode = 0;
    const std::string file = path.toStdString();
    FileReport report;
    if (ReadSettingsFile(file, loaded, mode, &report) != 0) {
        if (detail)
            *detail = QString::fromStdString(report.failure);
        return false;
    }
    if (detail) {
        for (int k : report.long_paths)
            *detail +=
                QStringLiteral("CH %1: the data file path is longer than its line holds; nothing is loaded\n")
                    .arg(k);
    }
    if (mode != doc_->mode && SwitchMode(mode) < 0)
        return false;
    if (!panel_)
        return false;
    loading_path_ = file;
    // A set-up the panel refuses is reported as not loaded: the user would
    // otherwise take the file for open while the old set-up stays.
    const bool adopted = panel_->ApplySettings(loaded);
    loading_path_.clear();
    doc_->Rebuild();
    RefreshGraph();
    return adopted;
}

int CChildFrame::StoreToSettings()
{
    if (!panel_)
        return 0;
    const int stored = panel_->StoreToSettings();
    if (doc_->mode == 1)
        panel_->StoreChannelControls();
    return stored;
}

void CChildFrame::ToggleOutput()
{
    if (doc_->running) {
        StopOutput(*this);
        return;
    }
    if (ProgramOutput(*this) == 1)
        StartOutput(*this);
}

void CChildFrame::Stop()
{
    StopOutput(*this);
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

void CChildFrame::ShowWarning(const std::string& text)
{
    // A window an automation client has not shown (or has hidden) has nobody
    // to close a box over it: the warning goes to the log instead.
    std::optional<QuietBoxes> quiet;
    if (Doc().automation_open != 0 && !isVisible())
        quiet.emplace();
    ShowMessageBox(this, QString::fromStdString(text), AppTitle(), BoxIcon::kWarning);
}

void CChildFrame::ShowStatusMessage(const QString& text)
{
    if (main_ && !closing_)
        main_->ShowStatusMessage(text);
}

void CChildFrame::SetStatusText(const std::string& text)
{
    status_text_ = text;
    if (main_ && !closing_)
        main_->SetStatusText(QString::fromStdString(text));
    if (!closing_)
        emit OutputStateChanged();
}

void CChildFrame::SetRunning(int running)
{
    if (panel_)
        panel_->SetRunning(running);
    if (buttons_)
        buttons_->SetRunning(running);
    // However the output ended (the user, the automation, the driver), the
    // status bar must not go on saying that it runs.
    if (running == 0)
        SetStatusText(LoadText(text::kStopped));
    if (main_ && !closing_)
        main_->UpdateCommandStates();
    if (!closing_)
        emit OutputStateChanged();
}

void CChildFrame::PostFromDriver(void* context, uint32_t message)
{
    auto* sink = static_cast<EventSink*>(context);
    std::lock_guard<std::mutex> lock(sink->mutex);
    if (sink->receiver)
        QCoreApplication::postEvent(sink->receiver, new DriverEvent(message));
}

DacEventWindow CChildFrame::EventWindow()
{
    return DacEventWindow{&CChildFrame::PostFromDriver, sink_.get()};
}

bool CChildFrame::event(QEvent* e)
{
    if (IsDriverMessage(static_cast<int>(e->type()))) {
        HandleDriverMessage(*this, static_cast<uint32_t>(e->type()));
        return true;
    }
    return QWidget::event(e);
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
    const ChildLayout l = ComputeChildLayout(width, height, DensityScale(this), doc_->mode);
    auto px = [this](int v) { return ToWidgetPixels(this, v); };
    // The bars take their pixel from the graph side.
    const int bar = kBarWidth;
    if (panel_)
        outer_->setSizes({std::max(px(l.left_width) - bar, 0), px(l.panel_width)});
    inner_->setSizes({std::max(px(l.graph_row_height) - bar, 0), px(l.button_bar_height)});
    const int left = inner_->width();
    const int names = left < px(l.names_width) ? 0 : px(l.names_width);
    graph_split_->setSizes({names, std::max(left - names - bar, 0)});
    update();
}

} // namespace orvane
