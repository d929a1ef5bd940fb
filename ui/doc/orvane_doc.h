// The document as the windows see it: a view of one document session. It
// keeps a copy of the session's records as last told, on the user-interface
// thread, which the panels and views read; every change goes through the
// session's transactions. When the session tells of a change (on whichever
// thread made it) the document refreshes its copy on the user-interface
// thread and updates its views, synchronously, through the small view
// interface below.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QObject>
#include <QString>
#include <QWidget>

#include "model/document.h"
#include "session/document_session.h"

namespace orvane {

class COrvaneDoc;

// What the document needs from the window that shows it (the child frame).
class CDocFrame {
  public:
    virtual ~CDocFrame() = default;
    // Shows the panel of `mode` (0 Basic, 1 Advanced); the mode, or -1 on failure.
    virtual int ShowModePanel(int mode) = 0;
    // Redraws the graph and the channel names from the output buffer.
    virtual void RefreshGraph() = 0;
    // The run state changed: the panels' running look and the status bar.
    virtual void ShowRunState() = 0;
    // A notice for the user that no transaction of the window's asked for
    // (a driver message during the run).
    virtual void ShowNotice(const Notice& notice) = 0;
    virtual QWidget* FrameWidget() = 0;
};

// A view of a document (settings panels, button bar, graph and channel names).
class CView {
  public:
    virtual ~CView();
    // Once, after the document window with all its panes exists.
    virtual void OnInitialUpdate() {}
    // The document changed (`changed`: the change:: bits).
    virtual void OnUpdate(uint32_t changed) = 0;

    COrvaneDoc* Document() const { return document_; }

  private:
    friend class COrvaneDoc;
    COrvaneDoc* document_ = nullptr;
};

class COrvaneDoc : public QObject, public SessionObserver {
    Q_OBJECT
  public:
    // A document of its own session, or a view of `session` (an automation
    // document's, made before its window).
    explicit COrvaneDoc(QObject* parent = nullptr, std::shared_ptr<DocumentSession> session = nullptr);
    ~COrvaneDoc() override;

    DocumentSession& Session() { return *session_; }
    const std::shared_ptr<DocumentSession>& SharedSession() const { return session_; }

    // The session's records as last told.
    const DocumentRecords& Records() const { return view_; }
    // What the views show, set directly where no session made it: the views'
    // own tests draw records they make up. Nothing else writes here.
    DocumentRecords& ShownRecords() { return view_; }
    const GenerationSettings& settings = view_.settings;
    const OutputBuffer& output = view_.output;
    const int16_t& mode = view_.mode;
    const int32_t& running = view_.running;
    const int& current_channel = view_.current_channel;
    const int32_t& automation_open = view_.automation_open;

    int frame_width = 0;        // last width of the document window, 0 before the first
    int16_t mode_shown = 0;     // the mode whose panel the window shows
    CDocFrame* frame = nullptr; // the window showing the document, while it exists

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& Views() const { return views_; }
    void InitialUpdateAllViews();
    // Updates every view but `except` (a panel showing its own edit).
    void UpdateAllViews(uint32_t changed, CView* except = nullptr);

    // Takes in what the session changed now, on this thread: the panels call
    // it right after their own transactions (they are not told of those).
    void Refresh(uint32_t changed);
    // The panel whose edit runs now: it shows its edit itself.
    void SetEditingView(CView* view) { editing_ = view; }
    // Whether the copy keeps the output's samples (the graph's): a window
    // nobody sees (a client's, hidden) keeps none, which saves a buffer's
    // worth of memory per document; turned on again, it takes them at once.
    void SetSamplesShown(bool shown);

    // SessionObserver.
    void SessionChanged(const SessionUpdate& update) override;

    // The path of the settings file the document was last saved to (empty:
    // never saved) and the title shown for it.
    QString PathName() const { return QString::fromStdString(session_->Path()); }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title);
    // A document that belongs to something named (a network instrument's
    // board): titled by the name, the file's name after it once it has one.
    void SetFixedName(const QString& name);

  signals:
    void TitleChanged(const QString& title);

  protected:
    bool event(QEvent* event) override;

  private:
    // The driver's thread posts here; the document forgets itself before it goes.
    struct EventSink {
        std::mutex mutex;
        QObject* receiver = nullptr;
    };
    void Apply(const SessionUpdate& update);
    void ApplyPending();

    DocumentRecords view_;
    std::shared_ptr<EventSink> sink_;
    std::shared_ptr<DocumentSession> session_;
    std::vector<CView*> views_;
    CView* editing_ = nullptr;
    QString title_;
    QString fixed_name_;
    bool samples_shown_ = true;
    // What other threads changed since the views last followed.
    std::mutex pending_mutex_;
    SessionUpdate pending_;
    std::vector<Notice> pending_notices_;
};

} // namespace orvane
