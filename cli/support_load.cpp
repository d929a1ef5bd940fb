#include "cli/support_load.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <new>

#include "cli/command.h"
#include "files/data_csv.h"
#include "files/settings_file.h"
#include "model/result_codes.h"
#include "session/document_session.h"
#include "synthesis/synthesis.h"

namespace orvane::cli {
namespace {

bool ParseWhole(const std::string& text, long long& value)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // The number must reach the end of the text, so "16x", "16 " and an empty text fail, as does a
    // value too large for the type.
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseReal(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan"; the last test turns them away, which range checks
    // alone would not do for a NaN.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

} // namespace

const char* const kDeviceCapsHelp =
    "Device capabilities (no device is opened):\n"
    "  --resolution BITS   output resolution, 1 to 30 (default 16)\n"
    "  --max-samples N     output memory in samples (default 262144)\n"
    "  --max-channels N    channels the device offers, 1 to 16 (default 16)\n"
    "  --min-clock US      shortest sampling clock in microseconds (default 10)\n";

bool RejectUnknownOptions(const std::vector<std::string>& args, std::string& error)
{
    for (const std::string& a : args) {
        if (a == "--")
            break;
        // A lone "-" passes as an operand. "-5" counts as an option unless it stands after "--".
        if (a.size() > 1 && a[0] == '-') {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    return true;
}

std::vector<std::string> Operands(const std::vector<std::string>& args)
{
    // Only the first "--" ends the options; a later one is an operand.
    std::vector<std::string> out;
    bool options_done = false;
    for (const std::string& a : args) {
        if (!options_done && a == "--")
            options_done = true;
        else
            out.push_back(a);
    }
    return out;
}

bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value, bool& found,
                std::string& error)
{
    found = false;
    // Takes the first match and stops. A second "--size" stays in the list, where
    // RejectUnknownOptions reports it.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--")
            break; // everything after it is an operand
        if (a == name) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is the value even when it begins with "-": "--min-clock -5" yields
            // "-5", which the caller's range check then refuses. It is copied before the erase,
            // which removes name and value together.
            value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            found = true;
            return true;
        }
        // The "=" must follow the name directly: with "--size", "--size=800x500" matches and
        // "--sizes=3" does not. "--size=" counts as found with an empty value, left to the caller
        // to judge.
        if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
            value = a.substr(name.size() + 1);
            args.erase(args.begin() + static_cast<long>(i));
            found = true;
            return true;
        }
    }
    return true;
}

bool TakeDeviceCaps(std::vector<std::string>& args, DeviceCaps& caps, std::string& error)
{
    // The four options are taken in a fixed order, whatever their order on the command line. Each
    // is stored as soon as it passes, so after a failure `caps` may already hold the earlier ones.
    std::string value;
    bool found = false;
    if (!TakeOption(args, "--resolution", value, found, error))
        return false;
    if (found) {
        long long bits = 0;
        if (!ParseWhole(value, bits) || bits < 1 || bits > 30) {
            error = "--resolution must be a whole number of bits from 1 to 30, not '" + value + "'";
            return false;
        }
        caps.resolution = static_cast<int16_t>(bits);
    }
    if (!TakeOption(args, "--max-samples", value, found, error))
        return false;
    if (found) {
        long long n = 0;
        if (!ParseWhole(value, n) || n < 1 || n > (1LL << 31)) {
            error = "--max-samples must be a positive whole number, not '" + value + "'";
            return false;
        }
        // 2147483648 (2 to the 31st) is let through above and stored as 2147483647, the most the
        // field holds; 2147483649 is refused.
        caps.memory = static_cast<int32_t>(std::min<long long>(n, INT32_MAX));
    }
    if (!TakeOption(args, "--max-channels", value, found, error))
        return false;
    if (found) {
        long long n = 0;
        if (!ParseWhole(value, n) || n < 1 || n > kMaxChannels) {
            error = "--max-channels must be a whole number from 1 to 16, not '" + value + "'";
            return false;
        }
        caps.max_channels = static_cast<int>(n);
    }
    if (!TakeOption(args, "--min-clock", value, found, error))
        return false;
    if (found) {
        double us = 0;
        if (!ParseReal(value, us) || us <= 0 || us > kLongestClockUs) {
            error = "--min-clock must be a number of microseconds above 0 and at most 1000000, not '" +
                    value + "'";
            return false;
        }
        caps.min_clock = static_cast<float>(us);
    }
    return true;
}

int TakeLoadArguments(std::vector<std::string>& args, DeviceCaps& caps, size_t count, const char* usage,
                      std::vector<std::string>& operands)
{
    std::string error;
    // The order matters: RejectUnknownOptions would refuse the capability options if they were
    // still in the list. A command with options of its own must take those before calling this.
    if (!TakeDeviceCaps(args, caps, error) || !RejectUnknownOptions(args, error))
        return UsageError(error);
    operands = Operands(args);
    if (operands.size() != count)
        return UsageError(std::string("expected ") + usage);
    // Cannot be mistaken for an exit code, as UsageError answers 2.
    return -1;
}

std::unique_ptr<LoadedSetup> NewLoadedSetup()
{
    // A failed allocation of the record gives null instead of an exception; LoadReportedInto turns
    // that into an error message.
    return std::unique_ptr<LoadedSetup>(new (std::nothrow) LoadedSetup);
}

StandInDevice StandInOf(const DeviceCaps& caps)
{
    StandInDevice device;
    device.resolution = caps.resolution;
    device.memory = caps.memory;
    device.min_clock = caps.min_clock;
    device.max_channels = caps.max_channels;
    return device;
}

int32_t LoadSetup(const std::string& path, const DeviceCaps& caps, LoadedSetup& out)
{
    // The session ends with this call, so what the caller needs has to be in `out` by then.
    DocumentSession session;
    session.UseStandIn(StandInOf(caps));
    session.Initialize();
    return LoadSetupInto(session, path, AdoptAs::kOpen, out);
}

int32_t LoadSetupInto(DocumentSession& session, const std::string& path, AdoptAs as, LoadedSetup& out)
{
    // Clears what an earlier load left in `out`, so that the early returns below do not mix two
    // set-ups.
    out.settings = GenerationSettings();
    out.mode = 0;
    out.output = OutputBuffer();
    out.solve_ok = out.build_ok = false;
    out.wave_count = 1.0f;
    out.data_failed.clear();
    out.data_paths.clear();
    out.data_reasons.clear();
    out.report = FileReport();

    // A pipe or a device will do: the user names it.
    GenerationSettings read;
    // Read into a local record, so out.settings keeps its defaults when the file cannot be read.
    out.result = ReadSettingsFile(path, read, out.mode, &out.report, LineReader::Special::kAllow);
    if (out.result != result::kOk)
        return out.result;

    // The set-up as the desktop program adopts it.
    const Outcome o = session.Adopt(read, out.mode, as, path);
    if (!o.accepted) {
        // The timing cannot work on the device: what the file holds, with
        // what its timing derives, not built.
        const GenerationSettings device = session.Settings();
        // The three device limits replace those in the record before SolveTiming runs, so the
        // derived timing is for this device. solve_ok and build_ok stay false and the output stays
        // empty.
        out.settings = std::move(read);
        out.settings.resolution = device.resolution;
        out.settings.min_sampling_clock = device.min_sampling_clock;
        out.settings.max_samples = device.max_samples;
        out.wave_count = SolveTiming(out.settings, SweepPeriodCount(out.settings)).wave_count;
        out.result = result::kBuildFailed;
        return out.result;
    }
    out.settings = session.Settings();
    out.mode = session.Mode();
    // The records are reached inside the callback, so the output is assigned to `out` there; the 0
    // is just the callback's answer.
    session.Read([&](const DocumentRecords& r) {
        out.output = r.output;
        return 0;
    });

    const GenerationSettings& s = out.settings;
    // The channel count is limited by the list's length, and below by zero, since a negative count
    // cast to size_t would ask for a huge vector. A count of 3 with 16 list entries gives 3 paths
    // and 3 reasons.
    const int used = std::min<int>(s.channels, static_cast<int>(s.channel_list.size()));
    out.data_paths.assign(static_cast<size_t>(std::max(used, 0)), std::string());
    out.data_reasons.assign(static_cast<size_t>(std::max(used, 0)), std::string());
    for (const DataFailure& f : o.data_failures) {
        // The two vectors have `used` entries, so a failure at or beyond that position would be
        // written outside them.
        if (f.channel >= used)
            continue;
        out.data_failed.push_back(f.channel);
        out.data_paths[static_cast<size_t>(f.channel)] = f.path;
        const bool too_long = std::find(out.report.long_paths.begin(), out.report.long_paths.end(),
                                        f.channel) != out.report.long_paths.end();
        // Rather nothing than the file some cut path happens to name.
        out.data_reasons[static_cast<size_t>(f.channel)] =
            too_long ? "the data file path is longer than its line holds; nothing is loaded" : f.reason;
    }

    // Whether the timing holds for the set-up's own period count, asked of a
    // copy: the adoption has made the set-up.
    GenerationSettings check = s;
    // SolveTiming may change the settings it is given, hence the copy.
    const TimingResult timing = SolveTiming(check, out.output.period_count);
    out.build_ok = out.output.built;
    out.wave_count = out.build_ok ? out.output.wave_count : timing.wave_count;
    out.solve_ok = timing.ok;
    // Both must hold. When the output was built but the timing fails for its period count, the
    // result is a failure although out.output is filled.
    out.result = out.solve_ok && out.build_ok ? result::kOk : result::kBuildFailed;
    return out.result;
}

void WarnDataFailures(const LoadedSetup& setup)
{
    // These positions were checked against the used channels during the load, so they fit both
    // vectors.
    for (int k : setup.data_failed) {
        const std::string& reason = setup.data_reasons[static_cast<size_t>(k)];
        std::cerr << "orvane-cli: warning: channel " << k << ": cannot read the arbitrary data '"
                  << setup.data_paths[static_cast<size_t>(k)] << "'"
                  << (reason.empty() ? "" : " (" + reason + ")") << "; its table is zero\n";
    }
}

std::unique_ptr<LoadedSetup> LoadReported(const std::string& path, const DeviceCaps& caps, bool require_build,
                                          int& exit_code)
{
    DocumentSession session;
    session.UseStandIn(StandInOf(caps));
    session.Initialize();
    return LoadReportedInto(session, path, AdoptAs::kOpen, require_build, exit_code);
}

std::unique_ptr<LoadedSetup> LoadReportedInto(DocumentSession& session, const std::string& path, AdoptAs as,
                                              bool require_build, int& exit_code)
{
    auto setup = NewLoadedSetup();
    if (!setup) {
        exit_code = ResultError("cannot load " + path, result::kSaveFailed);
        return nullptr;
    }
    const int32_t r = LoadSetupInto(session, path, as, *setup);
    // Comes first because nothing was adopted: there are no data failures to warn about, and null
    // is returned whatever `require_build` says.
    if (r == result::kFilePath || r == result::kFileType) {
        exit_code = ResultError("cannot read " + path, r, setup->report.failure);
        return nullptr;
    }
    WarnDataFailures(*setup);
    // The data warnings are already printed here, so the user sees both problems. Without
    // `require_build` a set-up with a failed build is returned, and the caller must look at its
    // result. exit_code is not set on success.
    if (require_build && r != result::kOk) {
        exit_code = ResultError("cannot build the output of " + path, r);
        return nullptr;
    }
    return setup;
}

} // namespace orvane::cli
