// The document's graph view: every channel's output waveform from the output
// buffer, drawn onto an off-screen pixmap of the view's size, with labels, grid
// and value limits; and the one-page printout with its preview.
#pragma once

#include <functional>

#include <QImage>
#include <QWidget>

#include "ui/doc/orvane_doc.h"
#include "ui/view/graph_render.h"

class QPrinter;

namespace orvane {

class ChannelNameView;

class COrvaneView : public QWidget, public CView {
    Q_OBJECT
  public:
    explicit COrvaneView(QWidget* parent = nullptr);
    ~COrvaneView() override;

    // The legend that RefreshGraph redraws with the graph (may be null).
    void SetChannelNameView(ChannelNameView* names) { names_ = names; }
    // The graph feed after every accepted change: takes the limits and the
    // buffer shape from the document and redraws the graph and the legend now.
    void RefreshGraph();

    void OnInitialUpdate() override;
    void OnUpdate(uint32_t changed) override;

    // Commands 57607 (print with the printer dialog), 57608 (print directly
    // on the current printer) and 57609 (print preview).
    void FilePrint();
    void FilePrintDirect();
    void FilePrintPreview();
    // Draws the page onto `printer` (the print and preview paths share it).
    void PrintTo(QPrinter& printer);

    const GraphRenderer& Renderer() const { return renderer_; }
    // The DAC-steps view on or off; redraws at once.
    void SetDacSteps(bool on);
    // The off-screen surface (null before the first resize), at the screen's
    // device pixel ratio.
    const QImage& Surface() const { return surface_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    GraphRenderer renderer_;
    QImage surface_;     // an image: the traces are drawn into its pixels
    bool fresh_ = false; // the surface holds what RefreshGraph just drew
    ChannelNameView* names_ = nullptr;
};

} // namespace orvane
