#include <QPalette>

#include "ui/app/child_frame.h"
#include "ui/app/main_frame.h"
#ifdef ORVANE_HAVE_VIEW
#include "ui/view/channel_name_view.h"
#include "ui/view/orvane_view.h"
#endif

namespace orvane {

#ifdef ORVANE_HAVE_VIEW

GraphPanes CreateGraphPanes(COrvaneDoc& doc, QSplitter& splitter)
{
    auto* names = new ChannelNameView(&splitter);
    names->setObjectName(QStringLiteral("ChannelNameView"));
    auto* graph = new COrvaneView(&splitter);
    graph->setObjectName(QStringLiteral("COrvaneView"));
    doc.AddView(names);
    doc.AddView(graph);
    graph->SetChannelNameView(names);
    COrvaneDoc* d = &doc;
    graph->SetSwitchMode([d](int mode) { return d->frame ? d->frame->SwitchMode(mode) : -1; });

    GraphPanes panes;
    panes.names = names;
    panes.graph = graph;
    panes.refresh = [graph] { graph->RefreshGraph(); };
    panes.dac_steps = [graph](bool on) { graph->SetDacSteps(on); };
    panes.print = [graph](int command) {
        if (command == cmd::kPrint)
            graph->FilePrint();
        else if (command == cmd::kPrintDirect)
            graph->FilePrintDirect();
        else if (command == cmd::kPrintPreview)
            graph->FilePrintPreview();
    };
    return panes;
}

#else

namespace {

// Stands in for a view in builds without the view library: a black pane.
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

} // namespace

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

#endif

} // namespace orvane
