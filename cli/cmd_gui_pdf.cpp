// pdf: the printed page of a set-up, as the desktop program prints it.
#include <string>
#include <vector>

#include <QDateTime>

#include "cli/cmd_gui_load.h"
#include "cli/command.h"
#include "model/texts.h"
#include "ui/view/graph_render.h"

namespace orvane::cli {
namespace {

// Writes the printed page of a set-up to a PDF without needing a display. The language is set
// first, then the set-up is loaded into document records, and only then is the headless
// application made that the drawing code runs under. A bad argument or a failed load therefore
// returns before any drawing starts.
int RunPdf(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given;
    std::string error;
    std::string lang;
    bool lang_given = false;
    if (!TakeOption(args, "--lang", lang, lang_given, error))
        return UsageError(error);
    // Without the option lang stays empty, which must not be refused; it falls through to English
    // below.
    if (lang_given && lang != "en" && lang != "ja")
        return UsageError("--lang must be en or ja, not '" + lang + "'");
    SetLanguage(lang == "ja" ? kLcidJapanese : kLcidEnglish);
    GuiSetup setup;
    if (const int rc = LoadForRendering(args, "pdf [--lang en|ja] [OPTIONS] SETTINGS.ini OUT.pdf", setup);
        rc >= 0)
        return rc;
    // Held in a variable so that it lives until the page is written.
    const auto app = MakeHeadlessApplication();
    // Configured only to learn whether channel 0 has a usable range; the page is written either
    // way.
    GraphRenderer probe;
    if (!probe.Configure(*setup.doc))
        WarnUnknownRange();
    if (!WritePagePdf(*setup.doc, setup.title, QString::fromStdString(setup.out),
                      QDateTime::currentDateTime()))
        return ResultError("cannot write " + setup.out, result::kSaveFailed);
    return 0;
}

const std::string kPdfHelp =
    std::string("Loads a set-up as 'info' does and writes the page the desktop program\n"
                "prints (time stamp, graph, generating and channel information, page\n"
                "number) as a one-page A4 PDF. No display is needed. When the timing or the\n"
                "build fails nothing is written and the exit code is 1 (result 20009).\n\n"
                "  --lang en|ja        language of the page's texts (default en)\n") +
    kDeviceCapsHelp;

} // namespace

ORVANE_CLI_COMMAND(pdf_registered, "pdf", "pdf [--lang en|ja] [OPTIONS] SETTINGS.ini OUT.pdf",
                   "write the printed page of a set-up as PDF", 21, RunPdf, kPdfHelp.c_str());

} // namespace orvane::cli
