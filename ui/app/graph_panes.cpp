
/*
 * Creates the two views inside the given splitter, attaches both to the document and returns them
 * with callbacks, so that the window can redraw, print and switch DAC steps without knowing the
 * view classes.
 */
#include "ui/app/child_frame.h"
#include "ui/app/main_frame.h"
#include "ui/view/channel_name_view.h"
#include "ui/view/orvane_view.h"

namespace orvane {

GraphPanes CreateGraphPanes(COrvaneDoc& doc, QSplitter& splitter)
{
    auto* names = new ChannelNameView(&splitter);
    names->setObjectName(QStringLiteral("ChannelNameView"));
    auto* graph = new COrvaneView(&splitter);
    graph->setObjectName(QStringLiteral("COrvaneView"));
    doc.AddView(names);
    doc.AddView(graph);
    graph->SetChannelNameView(names);

    GraphPanes panes;
    panes.names = names;
    panes.graph = graph;
    // The callbacks hold a plain pointer to the graph view and must not be called once it is gone.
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

} // namespace orvane
