// The legend beside the graph: one "CH:n" label per channel in the colour of
// that channel's trace. It has no input handling.
#pragma once

#include <vector>

#include <QPixmap>
#include <QWidget>

#include "ui/doc/orvane_doc.h"
#include "ui/view/graph_geometry.h"

namespace orvane {

class ChannelNameView : public QWidget, public CView {
    Q_OBJECT
  public:
    explicit ChannelNameView(QWidget* parent = nullptr);
    ~ChannelNameView() override;

    void OnUpdate(uint32_t changed) override;

    // Draws the labels onto the off-screen surface and shows it at once (the
    // graph's RefreshGraph calls it).
    void Redraw();

    // The off-screen surface (null before the first resize), at the screen's
    // device pixel ratio.
    const QPixmap& Surface() const { return surface_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void Draw();

    QPixmap surface_;
    // The names the surface shows: they change with the channel count only,
    // and shaping their texts again costs more than the rest of an update.
    std::vector<GLabel> drawn_;
    bool drawn_valid_ = false;
};

} // namespace orvane
