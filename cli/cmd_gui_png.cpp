// png: the graph of a set-up as the desktop program draws it, as an image.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include "cli/cmd_gui_load.h"
#include "cli/command.h"
#include "ui/view/graph_render.h"

namespace orvane::cli {
namespace {

constexpr int kMinSide = 100;
constexpr int kMaxSide = 10000;

// "WxH" with both sides within kMinSide..kMaxSide.
bool ParseSize(const std::string& text, int& width, int& height)
{
    // The first x splits the text: in "800x500" it is at position 3, so the width is read from
    // "800" and the height from "500".
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto w = std::from_chars(begin, begin + x, width);
    const auto h = std::from_chars(begin + x + 1, end, height);
    // Each number must fill its whole part, so "800x500px", "800 x500" and "x500" all fail. Both
    // limits are inclusive.
    return w.ec == std::errc() && w.ptr == begin + x && h.ec == std::errc() && h.ptr == end &&
           width >= kMinSide && width <= kMaxSide && height >= kMinSide && height <= kMaxSide;
}

int RunPng(const std::vector<std::string>& given)
{
    // A copy, because TakeOption erases what it takes from the list.
    std::vector<std::string> args = given;
    std::string error;
    std::string size_text;
    bool sized = false;
    if (!TakeOption(args, "--size", size_text, sized, error))
        return UsageError(error);
    int width = 800;
    int height = 500;
    if (sized && !ParseSize(size_text, width, height))
        return UsageError("--size must be WIDTHxHEIGHT with sides of " + std::to_string(kMinSide) + " to " +
                          std::to_string(kMaxSide) + " pixels, not '" + size_text + "'");
    GuiSetup setup;
    // Zero or more is an exit code to hand on; a negative answer means go on with the loaded
    // set-up.
    if (const int rc = LoadForRendering(args, "png [--size WxH] [OPTIONS] SETTINGS.ini OUT.png", setup);
        rc >= 0)
        return rc;
    // Qt needs an application object to draw text, so this one must stay alive while the graph is
    // rendered.
    const auto app = MakeHeadlessApplication();
    bool range_known = true;
    const QImage image = RenderGraphImage(*setup.doc, QSize(width, height), &range_known);
    if (!range_known)
        WarnUnknownRange();
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure at any
    // step leaves an existing image as it was. The tests run left to right: a null image stops
    // before anything is opened.
    QSaveFile file(QString::fromStdString(setup.out));
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return ResultError("cannot write " + setup.out, result::kSaveFailed);
    return 0;
}

const std::string kPngHelp =
    std::string("Loads a set-up as 'info' does and writes its graph as the desktop program\n"
                "draws it (all channels over the whole output buffer, with grid and labels)\n"
                "to a PNG image. No display is needed. When the timing or the build fails\n"
                "nothing is written and the exit code is 1 (result 20009).\n\n"
                "  --size WxH          image size in pixels (default 800x500)\n") +
    kDeviceCapsHelp;

} // namespace

// Must stay below kPngHelp: statics of one source file are initialised in order, and the command
// keeps just the pointer that c_str() gives.
ORVANE_CLI_COMMAND(png_registered, "png", "png [--size WxH] [OPTIONS] SETTINGS.ini OUT.png",
                   "draw the graph of a set-up to a PNG image", 20, RunPng, kPngHelp.c_str());

} // namespace orvane::cli
