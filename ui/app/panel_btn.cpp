/*
 * Shows a row of icon buttons, one per waveform, and keeps the selected icon on the one in force.
 * A click checks the device status, asks the frame to apply the waveform and then moves the
 * selection. The bar is also a view of the document, so a change made elsewhere reaches it through
 * OnUpdate. Both paths end in Select, and selected_waveform_ records which button has to return to
 * its normal icon.
 */
#include "ui/app/panel_btn.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/app/child_frame.h"
#include "ui/app/resources.h"
#include "ui/doc/ui_text.h"

namespace orvane {
namespace {

constexpr int kBarDialog = 327;
constexpr int kGroupId = 1009;

// Icon file names by waveform, in button order.
constexpr const char* kIconNames[kWaveformCount] = {"sine",   "constant", "triangle", "ramp",
                                                    "square", "noise",    "arbitrary"};

} // namespace

// Waveform 0 gives ":/icons/sine.svg", or ":/icons/sine_selected.svg" when selected. A number
// outside the table gives an empty path.
QString WaveformIconPath(int waveform, bool selected)
{
    if (waveform < 0 || waveform >= kWaveformCount)
        return {};
    return QStringLiteral(":/icons/%1%2.svg")
        .arg(QLatin1String(kIconNames[waveform]), selected ? QStringLiteral("_selected") : QString());
}

PanelBtn::PanelBtn(CChildFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    InitResources();
    setObjectName(QString::number(kBarDialog));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 4);
    group_ = new QGroupBox(Text(ResourceText(kBarDialog, kGroupId)), this);
    group_->setObjectName(QString::number(kGroupId));
    outer->addWidget(group_);
    auto* row = new QHBoxLayout(group_);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    for (int w = 0; w < kWaveformCount; ++w) {
        const int id = kFirstWaveformButton + w;
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto* button = new SetColorBmpButton(group_);
        button->setObjectName(QString::number(id));
        button->setFixedSize(34, 34);
        button->setToolTip(Text(ResourceText(kBarDialog, id)));
        auto* caption = new QLabel(Text(ResourceText(kBarDialog, id)), group_);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        caption->setWordWrap(true);
        cell->addWidget(button, 0, Qt::AlignHCenter);
        cell->addWidget(caption, 1);
        row->addLayout(cell, 1);
        // The loop variable is captured by value, so a button keeps its own waveform number after
        // the loop has moved on.
        connect(button, &QPushButton::clicked, this, [this, w] { OnWaveformButton(w); });
        buttons_[static_cast<size_t>(w)] = button;
    }
    // Comes last so that an update from the document finds the buttons in place.
    frame.Doc().AddView(this);
}

SetColorBmpButton* PanelBtn::Button(int w) const
{
    if (w < 0 || w >= kWaveformCount)
        return nullptr;
    return buttons_[static_cast<size_t>(w)];
}

// Gives the buttons their normal icons before one is marked, so it can be run again without
// leaving two selected. Answers 0 at the first missing button, and selects waveform 0 when there
// is no channel.
int PanelBtn::InitButtons()
{
    for (int w = 0; w < kWaveformCount; ++w) {
        SetColorBmpButton* b = Button(w);
        if (!b)
            return 0;
        b->face_colour = 0xFFFFFF;
        b->SetIconName(WaveformIconPath(w, false));
        b->SetIcon(WaveformIcon(w, false));
    }
    const GenerationSettings& s = frame_.Doc().settings;
    ClearSelection();
    ShowSelection(s.channel_list.empty() ? 0 : s.channel_list.front().waveform);
    return 1;
}

const QIcon& PanelBtn::WaveformIcon(int waveform, bool selected)
{
    // Normal and selected icons sit side by side: waveform 3 uses slot 6 for the normal one and
    // slot 7 for the selected one. The index is not checked here, so callers first make sure that
    // Button knows the waveform.
    QIcon& icon = icons_[static_cast<size_t>(2 * waveform + (selected ? 1 : 0))];
    if (icon.isNull())
        icon = QIcon(WaveformIconPath(waveform, selected));
    return icon;
}

void PanelBtn::ClearSelection()
{
    if (SetColorBmpButton* b = Button(selected_waveform_)) {
        b->SetIconName(WaveformIconPath(selected_waveform_, false));
        b->SetIcon(WaveformIcon(selected_waveform_, false));
    }
}

// A number without a button is still remembered. No icon is then marked, and the next
// ClearSelection finds nothing to undo.
void PanelBtn::ShowSelection(int w)
{
    if (SetColorBmpButton* b = Button(w)) {
        b->SetIconName(WaveformIconPath(w, true));
        b->SetIcon(WaveformIcon(w, true));
    }
    selected_waveform_ = w;
}

void PanelBtn::Select(int w)
{
    // Showing the same waveform again skips the normal icon, so the button does not change back
    // and forth on an update.
    if (w != selected_waveform_)
        ClearSelection();
    ShowSelection(w);
}

void PanelBtn::OnUpdate(uint32_t)
{
    const GenerationSettings& s = frame_.Doc().settings;
    const int channel = frame_.Doc().current_channel;
    // Here the current channel counts, not the first one. If its index is out of range, the
    // selection stays as it was. The test for a negative index must come before the cast to
    // size_t.
    if (channel >= 0 && static_cast<size_t>(channel) < s.channel_list.size())
        Select(s.channel_list[static_cast<size_t>(channel)].waveform);
}

void PanelBtn::SetRunning(int running)
{
    group_->setEnabled(running == 0);
}

void PanelBtn::OnWaveformButton(int w)
{
    const int32_t status = frame_.Doc().Session().DeviceStatus();
    if (status < 0 || (status & 1) != 0)
        return; // a driver error, or the output runs
    const int now = frame_.ApplyWaveform(w);
    // The arbitrary waveform depends on a data file the user may cancel, so the bar shows what the
    // frame answers. An answer such as -1 leaves no button selected.
    Select(w == kArbitrary ? now : w);
}

} // namespace orvane
