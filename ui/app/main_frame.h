// The main window: document windows in an MDI area, both menus, the tool bar,
// the status bar with its four panes, and every command of the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QStringList>

#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace orvane {

struct FileReport;

class CChildFrame;
class DocumentSession;
class COrvaneDoc;

// Command ids of the menus, the tool bar and the accelerators.
namespace cmd {
inline constexpr int kNew = 32771;
inline constexpr int kOpen = 32772;
inline constexpr int kClose = 32773;
inline constexpr int kSave = 32774;
inline constexpr int kSaveAs = 32775;
inline constexpr int kModeBasic = 32779;
inline constexpr int kModeAdvanced = 32780;
inline constexpr int kSaveChannel = 32785;
inline constexpr int kSaveAllChannels = 32786;
inline constexpr int kDeviceSettings = 32790;
inline constexpr int kStart = 32791;
inline constexpr int kStop = 32792;
inline constexpr int kJapanese = 32796;
inline constexpr int kEnglish = 32797;
inline constexpr int kDacSteps = 32805; // View: the graph as the board's codes
inline constexpr int kPrinterSetup = 57606;
inline constexpr int kPrint = 57607;
inline constexpr int kPrintDirect = 57608;
inline constexpr int kPrintPreview = 57609;
inline constexpr int kRecent = 57616;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kToolbar = 59392;
inline constexpr int kStatusBar = 59393;
inline constexpr int kFileSave = 57603;   // the framework's own save commands,
inline constexpr int kFileSaveAs = 57604; // swallowed
// Waveform commands: 1056 sine, 1058..1063 constant..arbitrary.
inline constexpr int kWaveformSine = 1056;
} // namespace cmd

// Waveform of a waveform command, -1 for any other id.
int WaveformOfCommand(int id);

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    // `display_language`: the LCID chosen at start-up (1041 or 1033).
    CMainFrame(int display_language, int look);
    // Closes the document windows first, while the frame is still whole.
    ~CMainFrame() override;

    int display_language;

    // Creates a document with its window (the shell's new document). With
    // `visible` false the window is made but hidden (automation). A window
    // for `session` shows that session as it stands (a client's document,
    // set up before its window); without one the document has its own.
    CChildFrame* NewDocument(bool visible = true, std::shared_ptr<DocumentSession> session = nullptr);
    // How many document windows of their own sessions are open (the user's,
    // not clients'); read on any thread.
    int OwnDocumentWindows() const { return own_windows_.load(); }
    // The document window that is active, or null.
    CChildFrame* ActiveChild() const;
    COrvaneDoc* ActiveDocument() const;
    QMdiArea* MdiArea() const { return mdi_; }

    // Runs command `id` as the menus, the tool bar and the accelerators do;
    // false for an id the frame does not know or that is disabled.
    bool RunCommand(int id);
    // The action of command `id` (null when there is none).
    QAction* Action(int id) const;

    // Sets the first status pane: 0 Stopped, 1 Running, 2 Waiting for trigger.
    void ShowOperationState(int state);
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // Why an edit was refused, in the status bar beside the state pane, whole
    // (on as many lines as it needs) until the user's next action (a click or
    // a key in the window, a command) or the next message; an empty text
    // takes it away.
    void ShowStatusMessage(const QString& text);
    QString StatusMessage() const { return refusal_; }
    // Shows in the status bar what the board will not play as `child`'s
    // document is set (synthesis/fidelity.h), when it is the active window;
    // call after every change of its settings or output.
    void ShowFidelityNotices(CChildFrame& child);
    // The message pane: the refusal and the notices, as shown.
    QLabel* MessagePane() const { return message_pane_; }

    // Opens `path` as the Open command does after its dialog.
    void OpenSettingsFile(const QString& path);

    // Refreshes the menus and the command states (after a document window
    // opened, closed or changed its state).
    void UpdateCommandStates();

    // The size the window opens with on a screen of density scale s.
    static QSize InitialSize(double s);

    // The recent-file list, newest first (at most kRecentFiles entries), as
    // kept in the per-user settings.
    static constexpr int kRecentFiles = 4;
    QStringList RecentFiles() const;
    // The File menu's entries of that list (empty when it is).
    const std::vector<QAction*>& RecentActions() const { return recent_actions_; }

    // Shows the real CAP/NUM/SCRL states where the platform reports them;
    // hides the three panes where it does not.
    void UpdateLockPanes();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    void LanguageChosen(int lcid);

  private:
    void CreateActions();
    void BuildMenus();
    void CreateToolBar();
    void CreateStatusBar();
    QAction* MakeAction(int id, int text_id, int prompt_id);
    void OnCommand(int id);

    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnSaveData(bool all_channels);
    void OnLanguage(int lcid);
    void OnAbout();
    void OnPrinterSetup();
    void AddRecentFile(const QString& path);
    void FillRecentMenu();
    void FitToScreen();
    void UpdateMessagePane();
    // The refusal goes with the user's next action: a key or a click in this
    // window.
    void EndRefusalOn(QObject* watched, QEvent* event);

    QMdiArea* mdi_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* state_pane_ = nullptr;
    QLabel* message_pane_ = nullptr;
    QString refusal_;
    uint64_t refusal_serial_ = 0;        // counts the refusals shown
    uint64_t input_serial_ = 0;          // refusal_serial_ at the last key or click
    const QEvent* last_input_ = nullptr; // that key or click, and where it last arrived
    QEvent::Type last_input_type_ = QEvent::None;
    QPointer<QWidget> last_input_widget_;
    bool sync_posted_ = false;
    QStringList notices_;        // the active document's, a sentence per kind
    QStringList notice_details_; // and a line per channel
    std::map<int, QAction*> actions_;
    QMenu* menu_doc_file_ = nullptr;
    QMenu* menu_nodoc_file_ = nullptr;
    std::vector<QMenu*> nodoc_menus_;
    std::vector<QMenu*> doc_menus_;
    std::vector<QAction*> recent_actions_;
    std::vector<QLabel*> lock_panes_;
    bool doc_menus_shown_ = false;
    bool closing_ = false;
    int documents_made_ = 0;
    std::atomic<int> own_windows_{0};
};

} // namespace orvane
