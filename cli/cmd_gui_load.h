// What the drawing commands (png, pdf) share: their operands, and loading the
// set-up as the engine commands do into the records the drawing code reads.
#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QFileInfo>
#include <QString>

#include "cli/command.h"
#include "cli/support_load.h"
#include "model/document.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "ui/view/headless.h"

namespace orvane::cli {

struct GuiSetup {
    std::unique_ptr<DocumentRecords> doc;
    QString title; // the settings file's name, as the document window shows it
    std::string out;
};

// Takes the capability options and the two operands SETTINGS OUT from `args`
// and loads the set-up. Answers an exit code, or -1 to go on.
inline int LoadForRendering(std::vector<std::string>& args, const char* usage, GuiSetup& setup)
{
    DeviceCaps caps;
    std::vector<std::string> operands;
    if (const int rc = TakeLoadArguments(args, caps, 2, usage, operands); rc >= 0)
        return rc;
    const std::string& in = operands[0];
    int exit_code = 0;
    const auto loaded = LoadReported(in, caps, true, exit_code);
    if (!loaded)
        return exit_code;

    setup.doc = std::make_unique<DocumentRecords>();
    setup.doc->settings = std::move(loaded->settings);
    setup.doc->output = std::move(loaded->output);
    setup.doc->mode = loaded->mode;
    setup.title = QFileInfo(QString::fromStdString(in)).fileName();
    setup.out = operands[1];
    return -1;
}

// Channel 0's range has no span: the traces lie on the top edge.
inline void WarnUnknownRange()
{
    std::cerr << "orvane-cli: warning: " << LoadText(text::kRangeForOutput, kLcidEnglish)
              << ": the range of channel 0 is unknown\n";
}

} // namespace orvane::cli
