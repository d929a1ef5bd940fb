#include <QPalette>

#include "ui/app/child_frame.h"

namespace orvane {
namespace {

// Stands in for a view until the view library is part of the build: a black pane.
QWidget* Placeholder(QSplitter& splitter, const char* name)
{
    auto* w = new QWidget(&splitter);
    w->setObjectName(QString::fromLatin1(name));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
    return w;
}

}  // namespace

GraphPanes CreateGraphPanes(COrvaneDoc&, QSplitter& splitter)
{
    GraphPanes panes;
    panes.names = Placeholder(splitter, "ChannelNameView");
    panes.graph = Placeholder(splitter, "COrvaneView");
    QWidget* names = panes.names;
    QWidget* graph = panes.graph;
    panes.refresh = [names, graph] {
        names->update();
        graph->update();
    };
    return panes;
}

}  // namespace orvane
