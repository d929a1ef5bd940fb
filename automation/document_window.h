// The window of a client's document. The document's calls are served on a
// thread of its own; its window lives on the user-interface thread, and
// every request for it is posted there, so that no call waits for window
// work (another client's window being made, a repaint).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <QObject>
#include <QPointer>

#include "automation/methods.h"

namespace orvane {
class CChildFrame;
class CMainFrame;
class DocumentSession;
} // namespace orvane

namespace orvane::automation {

// Lives on the user-interface thread. It goes only when Close is posted to
// it, so that whoever posts (the document's thread) never posts to a
// destroyed object; the user closing the window is told with Closed.
class DocumentWindow : public QObject {
    Q_OBJECT
  public:
    DocumentWindow(CMainFrame& main, std::shared_ptr<DocumentSession> session);
    ~DocumentWindow() override;

    // Makes the hidden window for the session as it stands now.
    void Make();
    // Shows the window, then the main window by open_mode: 0 minimized,
    // 1 normal, 2 maximized.
    void Show(int16_t open_mode);
    void Hide();
    // Closes the window and, from the event loop, this object.
    void Close();
    // Any thread, before Close is posted: a window not yet made is never made
    // (a client that came and went leaves no window work behind).
    void Abandon() { closing_ = true; }

  signals:
    // The window went without Close (the user closed it).
    void Closed();

  private:
    CMainFrame& main_;
    std::shared_ptr<DocumentSession> session_;
    QPointer<CChildFrame> child_;
    std::atomic<bool> closing_{false};
};

// The methods' window host on the document's thread: each request posted to
// the window.
class PostedWindowHost : public WindowHost {
  public:
    explicit PostedWindowHost(DocumentWindow* window) : window_(window) {}
    void ShowWindow(int16_t open_mode) override;
    void HideWindow() override;

  private:
    DocumentWindow* window_;
};

} // namespace orvane::automation
