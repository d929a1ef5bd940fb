// The engine commands: info, csv and convert.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>
#include <vector>

#include "cli/command.h"
#include "cli/support_load.h"
#include "files/data_csv.h"
#include "files/settings_file.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "synthesis/fidelity.h"

namespace orvane::cli {
namespace {

// Prints the timing of a set-up as JSON, writes its samples as CSV, or rewrites a settings file in
// the current format. RunInfo and RunCsv sort their arguments with TakeLoadArguments, load through
// LoadReported and work on the settings and output buffer it answers; RunConvert goes straight
// from reading the settings file to writing it. The JSON helpers answer finished fragments that
// their callers join by hand, so commas and brackets are the callers' concern.
std::string JsonNumber(float v)
{
    if (!std::isfinite(v))
        return "null";
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Separate from the float version because to_chars writes the shortest digits that read back as
// the same value of the given type: 0.1f gives 0.1, but widened to double it would give
// 0.10000000149011612.
std::string JsonNumber(double v)
{
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(v))
        return "null";
    // The longest result is 24 characters, as in -1.7976931348623157e+308, so the conversion
    // cannot run out of room and its error code is not looked at.
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

const char* JsonBool(bool b)
{
    return b ? "true" : "false";
}

// Bytes from 0x80 up pass through unchanged, so UTF-8 text stays UTF-8; only quotes, backslashes
// and control characters below 0x20 are escaped.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// What the board will not play as set, one object per channel and kind.
std::string JsonNotices(const GenerationSettings& s, const OutputBuffer& output)
{
    std::string out = "[";
    for (const FidelityNotice& n : FidelityNotices(s, output)) {
        // A length of 1 is the opening bracket alone, so the first object gets no comma before it.
        if (out.size() > 1)
            out += ", ";
        out += "{\"channel\": " + std::to_string(n.channel);
        if (n.kind == FidelityKind::kFewPoints) {
            out += ", \"kind\": \"few_points\", \"points_per_period\": " + JsonNumber(n.points_per_period);
        } else {
            out += ", \"kind\": \"clipped\", \"low\": " + JsonNumber(n.low) +
                   ", \"high\": " + JsonNumber(n.high) + ", \"minimum\": " + JsonNumber(n.minimum) +
                   ", \"maximum\": " + JsonNumber(n.maximum) + ", \"unit\": \"" +
                   (n.milliamperes ? "mA" : "V") + "\"";
        }
        // English is asked for by name, so the text does not depend on the language set. The brace
        // closes the object for both kinds.
        out += ", \"text\": " + JsonString(FidelityText(n, kLcidEnglish)) + "}";
    }
    return out + "]";
}

int RunInfo(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given;
    DeviceCaps caps;
    std::vector<std::string> operands;
    if (const int rc = TakeLoadArguments(args, caps, 1, "info [OPTIONS] SETTINGS.ini", operands); rc >= 0)
        return rc;
    int exit_code = 0;
    // With false here, unlike in RunCsv, a set-up whose timing or build failed still comes back
    // and is printed with solve_ok or build_ok false.
    const auto setup = LoadReported(operands[0], caps, false, exit_code);
    if (!setup)
        return exit_code;
    const GenerationSettings& s = setup->settings;
    std::cout << "{\"frequency_hz\": " << JsonNumber(s.frequency_hz) << ", \"data_num\": " << s.data_num
              << ", \"sampling_clock\": " << JsonNumber(s.sampling_clock)
              << ", \"period_count\": " << setup->output.period_count
              << ", \"wave_count\": " << JsonNumber(setup->wave_count) << ", \"channels\": " << s.channels
              << ", \"mode\": " << setup->mode << ", \"solve_ok\": " << JsonBool(setup->solve_ok)
              << ", \"build_ok\": " << JsonBool(setup->build_ok)
              << ", \"notices\": " << JsonNotices(s, setup->output) << "}\n";
    // 0 says that the report was printed, not that the set-up fits; a script has to read solve_ok
    // and build_ok.
    return 0;
}

int RunCsv(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given;
    std::string error;
    std::string channel_text;
    bool one_channel = false;
    // Taken out before TakeLoadArguments, which is not told about this option.
    if (!TakeOption(args, "--channel", channel_text, one_channel, error))
        return UsageError(error);
    // -1 stands for all channels, and WriteCsvTo gets it as such when --channel is absent.
    int channel = -1;
    if (one_channel) {
        const char* end = channel_text.data() + channel_text.size();
        const auto p = std::from_chars(channel_text.data(), end, channel);
        // "-1" parses and would pass for the value that means all channels, so negative numbers
        // are refused. "2x" stops at the x, short of the end, and is refused too.
        if (p.ec != std::errc() || p.ptr != end || channel < 0)
            return UsageError("--channel must be a channel number from 0, not '" + channel_text + "'");
    }
    DeviceCaps caps;
    std::vector<std::string> operands;
    if (const int rc =
            TakeLoadArguments(args, caps, 2, "csv [--channel N] [OPTIONS] SETTINGS.ini OUT.csv", operands);
        rc >= 0)
        return rc;
    const std::string& in = operands[0];
    const std::string& out = operands[1];
    int exit_code = 0;
    const auto setup = LoadReported(in, caps, true, exit_code);
    if (!setup)
        return exit_code;
    // The channel count is known only after loading: with 4 channels, 3 passes and 4 is refused.
    // The check comes before the output is opened, so a wrong number leaves an existing file
    // alone.
    if (one_channel && channel >= setup->settings.channels)
        return ResultError("channel " + channel_text + " is not one of the " +
                               std::to_string(setup->settings.channels) + " channels of " + in,
                           result::kChannelNumber);
    // "-" is standard output, as the Unix tools have it; a pipe or device the
    // user names is written in place.
    FileReport report;
    const int w =
        out == "-" ? WriteCsvTo(STDOUT_FILENO, setup->settings, setup->output, channel, &report)
        : one_channel
            ? WriteChannelCsv(out, setup->settings, setup->output, channel, &report, Special::kAllow)
            : WriteAllChannelsCsv(out, setup->settings, setup->output, &report, Special::kAllow);
    if (w != result::kOk)
        return ResultError("cannot write " + out, w, report.failure);
    return 0;
}

// Takes no options and needs no device capabilities, since neither the timing nor the output
// buffer is worked out. The mode read from the input is handed on to the writer with the settings.
int RunConvert(const std::vector<std::string>& given)
{
    std::string error;
    if (!RejectUnknownOptions(given, error))
        return UsageError(error);
    const std::vector<std::string> operands = Operands(given);
    if (operands.size() != 2)
        return UsageError("expected convert IN.ini OUT.ini");
    GenerationSettings settings;
    int16_t mode = 0;
    FileReport report;
    if (const int r = ReadSettingsFile(operands[0], settings, mode, &report, LineReader::Special::kAllow);
        r != result::kOk)
        return ResultError("cannot read " + operands[0], r, report.failure);
    // A path that is too long is only a warning: the output is still written, with that channel's
    // path empty.
    for (int k : report.long_paths)
        std::cerr << "orvane-cli: warning: channel " << k
                  << ": the data file path is longer than its line holds; it is left empty\n";
    if (const int w = WriteSettingsFile(operands[1], settings, mode, &report, Special::kAllow);
        w != result::kOk)
        return ResultError("cannot write " + operands[1], w, report.failure);
    return 0;
}

// Objects in one source file are initialised from top to bottom, so this string must stay above
// the registration that takes its c_str(), and it must last as long as that pointer is used.
const std::string kInfoHelp =
    std::string("Loads a set-up as the desktop program does (the settings file, the arbitrary\n"
                "data of its channels, the timing and the output buffer) and prints one\n"
                "JSON object: frequency_hz, data_num, sampling_clock (microseconds),\n"
                "period_count, wave_count, channels, mode, solve_ok, build_ok, and notices:\n"
                "what the board will not play as set, per channel (kind few_points: fewer\n"
                "than 4 points per period, with points_per_period; kind clipped: samples\n"
                "beyond the channel's range, with low, high, minimum, maximum and unit),\n"
                "each with its text. Notices refuse nothing.\n"
                "A set-up that does not fit is still reported, with solve_ok or build_ok\n"
                "false. Relative data paths are looked for beside the settings file first.\n\n") +
    kDeviceCapsHelp;

const std::string kCsvHelp =
    std::string("Loads a set-up as 'info' does and writes the data CSV of all channels, or\n"
                "of channel N (counted from 0) with --channel N. When the timing or the\n"
                "build fails nothing is written and the exit code is 1 (result 20009).\n"
                "An existing OUT.csv is replaced only once the new file is complete; a\n"
                "read-only one is kept. OUT.csv '-' writes to standard output.\n\n"
                "  --channel N         write the one-column file of channel N\n") +
    kDeviceCapsHelp;

} // namespace

ORVANE_CLI_COMMAND(info_registered, "info", "info [OPTIONS] SETTINGS.ini",
                   "print the timing of a set-up as JSON", 10, RunInfo, kInfoHelp.c_str());
ORVANE_CLI_COMMAND(csv_registered, "csv", "csv [--channel N] [OPTIONS] SETTINGS.ini OUT.csv",
                   "write the data CSV of a set-up", 11, RunCsv, kCsvHelp.c_str());
ORVANE_CLI_COMMAND(convert_registered, "convert", "convert IN.ini OUT.ini",
                   "rewrite a settings file of any version in the current format", 12, RunConvert,
                   "Reads a settings file of any version and writes it in the current format\n"
                   "(version 102). Paths and values are kept as read; an existing OUT.ini is\n"
                   "replaced only once the new file is complete.\n");

} // namespace orvane::cli
