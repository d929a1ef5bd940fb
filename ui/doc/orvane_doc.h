// The document: one generation set-up with its output buffer, its device and
// the automation exchange fields. Panels and views hold no copy of the data;
// they read and write these records in place, and the document tells them to
// update, synchronously, through the small view interface below.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <vector>

#include "device/cdac.h"
#include "model/document.h"

namespace orvane {

class COrvaneDoc;

// What the views of a document need from the window that shows it (the child
// frame): the mode switch, the graph feed and the widget to own dialogs.
class CDocFrame {
  public:
    virtual ~CDocFrame() = default;
    // Shows the panel of `mode` (0 Basic, 1 Advanced); the mode, or -1 on failure.
    virtual int SwitchMode(int mode) = 0;
    // Redraws the graph and the channel names from the output buffer.
    virtual void RefreshGraph() = 0;
    virtual QWidget* FrameWidget() = 0;
};

// A view of a document (settings panels, button bar, graph and channel names).
class CView {
  public:
    virtual ~CView();
    // Once, after the document window with all its panes exists.
    virtual void OnInitialUpdate() {}
    // The document changed; `sender` is the view that asked for the update.
    virtual void OnUpdate(CView* sender) = 0;

    COrvaneDoc* Document() const { return document_; }

  private:
    friend class COrvaneDoc;
    COrvaneDoc* document_ = nullptr;
};

class COrvaneDoc : public QObject, public DocumentRecords {
    Q_OBJECT
  public:
    explicit COrvaneDoc(QObject* parent = nullptr);
    ~COrvaneDoc() override;

    CDac device;                // the open device
    int last_result = 1;        // result of the last BuildOutput: 1 built, 0 not
    int frame_width = 0;        // last width of the document window, 0 before the first
    int16_t mode_shown = 0;     // the mode whose panel the window shows
    CDocFrame* frame = nullptr; // the window showing the document, while it exists
    // True while the views are updated right after the output was built from
    // the settings (an automation method's build check): the panels then
    // redraw the graph without building the same output again.
    bool output_just_built = false;

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& Views() const { return views_; }
    void InitialUpdateAllViews();
    void UpdateAllViews(CView* sender = nullptr);

    // Hands `request` to the panels: sets request_code, runs one synchronous
    // update of all views with every message box kept closed, resets the code
    // to 0 and answers request_result (which the caller may preset).
    int32_t RunRequest(Request request);

    // Rebuilds the output buffer from the settings; keeps and answers the result.
    int Rebuild();

    // The path of the settings file the document was last saved to (empty:
    // never saved) and the title shown for it.
    const QString& PathName() const { return path_; }
    const QString& Title() const { return title_; }
    // Sets the path; the title becomes the file's name.
    void SetPathName(const QString& path);
    void SetTitle(const QString& title);

  signals:
    void TitleChanged(const QString& title);

  private:
    std::vector<CView*> views_;
    QString path_;
    QString title_;
};

} // namespace orvane
