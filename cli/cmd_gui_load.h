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
    std::string error;
    if (!TakeDeviceCaps(args, caps, error))
        return UsageError(error);
    std::vector<std::string> operands;
    bool options_done = false;
    for (const std::string& a : args) {
        if (!options_done && a == "--") {
            options_done = true;
            continue;
        }
        if (!options_done && a.size() > 1 && a[0] == '-')
            return UsageError("unknown option '" + a + "'");
        operands.push_back(a);
    }
    if (operands.size() != 2)
        return UsageError(std::string("expected ") + usage);
    const std::string& in = operands[0];
    const auto loaded = NewLoadedSetup();
    if (!loaded)
        return ResultError("cannot load " + in, result::kSaveFailed);
    const int32_t r = LoadSetup(in, caps, *loaded);
    if (r == result::kFilePath || r == result::kFileType)
        return ResultError("cannot read " + in, r);
    WarnDataFailures(*loaded);
    if (r != result::kOk)
        return ResultError("cannot build the output of " + in, r);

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
    std::cerr << "orvane-cli: warning: " << LoadText(52003, kLcidEnglish)
              << ": the range of channel 0 is unknown\n";
}

} // namespace orvane::cli
