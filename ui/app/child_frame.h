// The document window: the settings panel, the waveform button bar, the
// channel-name view and the graph in three locked splitters sized by the
// screen density; it shows the panel of the document's mode, routes the
// waveform choice and the output commands to the document session, and shows
// what the session reports.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QSplitter>
#include <QWidget>

#include "session/document_session.h"
#include "ui/doc/orvane_doc.h"

namespace orvane {

class CMainFrame;
class PanelBtn;
class SettingsPanel;

// A splitter whose bars cannot be dragged: 1-pixel bars.
class SetSplitterWndEx : public QSplitter {
    Q_OBJECT
  public:
    explicit SetSplitterWndEx(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    QSplitterHandle* createHandle() override;
};

// The graph side of a document window, made by the view library when it is
// built (graph_panes.cpp) and by placeholders otherwise.
struct GraphPanes {
    QWidget* names = nullptr; // channel-name view
    QWidget* graph = nullptr; // graph view
    // Redraws both from the document (RefreshGraph of the graph view).
    std::function<void()> refresh;
    // Print (57607), direct print (57608) and print preview (57609).
    std::function<void(int)> print;
    // The DAC-steps view on or off (screen and printout).
    std::function<void(bool)> dac_steps;
};
GraphPanes CreateGraphPanes(COrvaneDoc& doc, QSplitter& splitter);

class CChildFrame : public QWidget, public CDocFrame {
    Q_OBJECT
  public:
    // `main` may be null (tests): the status text is then only kept here.
    // `session`: the document session to show (an automation client's);
    // without one the window makes its own.
    explicit CChildFrame(CMainFrame* main, QWidget* parent = nullptr,
                         std::shared_ptr<DocumentSession> session = nullptr);
    // A session of the window's own stops its output and closes its device.
    ~CChildFrame() override;

    COrvaneDoc& Doc() { return *doc_; }
    CMainFrame* Main() const { return main_; }
    SettingsPanel* Panel() const { return panel_; }
    PanelBtn* ButtonBar() const { return buttons_; }
    QWidget* GraphView() const { return panes_.graph; }
    QWidget* NamesView() const { return panes_.names; }
    SetSplitterWndEx* OuterSplitter() const { return outer_; }
    SetSplitterWndEx* InnerSplitter() const { return inner_; }
    SetSplitterWndEx* GraphSplitter() const { return graph_split_; }

    // The session's first showing (`initialize`: of a document of the
    // window's own), then the initial update of every view, in the panel of
    // the document's mode.
    void InitialUpdate(bool initialize = true);

    // View ▸ Mode: 0 Basic or 1 Advanced; answers the mode, or -1 when the
    // panel could not be created.
    int SwitchMode(int mode);

    // CDocFrame
    int ShowModePanel(int mode) override;
    void RefreshGraph() override;
    void ShowRunState() override;
    void ShowNotice(const Notice& notice) override;
    QWidget* FrameWidget() override { return this; }

    // What a transaction of the window's tells the user: its box, or its
    // message in the status bar. A window nobody can see (an automation
    // client's, hidden) shows no box: it goes to the log.
    void ShowOutcome(const Outcome& outcome);

    // Waveform 0..6 from the button bar or the waveform commands, applied to
    // the panel of the current mode; answers the waveform the channel now has.
    int ApplyWaveform(int waveform);

    // Loads a settings file into the document (the Open command); false when
    // reading failed or the set-up was refused. `detail` (when given) gets
    // why the file could not be read, or, for a file that loaded, which
    // channels' data paths were too long to load.
    bool LoadSettingsFile(const QString& path, QString* detail = nullptr);
    // Every command that acts on the set-up first takes the box being edited.
    void CommitEditing();

    // OUTPUT pressed or the Start command: start, or stop while running.
    void ToggleOutput();
    void Stop();
    // The print commands go to the graph view.
    void Print(int command);
    // The graph's DAC-steps view on or off.
    void SetDacSteps(bool on);

    // A passing message in the main window's status bar; empty clears it.
    void ShowStatusMessage(const QString& text);

    // The status text last set by the output run.
    const std::string& StatusText() const { return status_text_; }

    // Lays the splitters out for the current size and mode.
    void ApplyLayout();

  signals:
    // The output run changed the state it shows (started, waits for its
    // trigger, ended): the device status may have changed.
    void OutputStateChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    SettingsPanel* CreatePanel(int mode);

    CMainFrame* main_;
    COrvaneDoc* doc_;
    SetSplitterWndEx* outer_ = nullptr;
    SetSplitterWndEx* inner_ = nullptr;
    SetSplitterWndEx* graph_split_ = nullptr;
    SettingsPanel* panel_ = nullptr;
    PanelBtn* buttons_ = nullptr;
    GraphPanes panes_;
    std::string status_text_;
    bool own_session_ = true;
    int ok_ = 1; // result of the frame's last operation
    bool closing_ = false;
};

} // namespace orvane
