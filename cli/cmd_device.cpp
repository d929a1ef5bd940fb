// The device commands: devices and play.
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/support_load.h"
#include "device/cdac.h"
#include "device/event_queue.h"
#include "device/output_host.h"
#include "device/output_run.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "synthesis/synthesis.h"

namespace orvane::cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl-C, a polite kill, a closed terminal and Ctrl-\\ end the play the same
// way: output stopped, device closed. Left to their default, each would end
// the program with a real board still playing.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class InterruptGuard {
  public:
    InterruptGuard()
    {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &action, &old_[i]);
    }
    ~InterruptGuard()
    {
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &old_[i], nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    struct sigaction old_[std::size(kStopSignals)]{};
};

// The frame of the output run on a terminal: status texts on stdout as they
// change, warning boxes on stderr.
class TerminalHost : public OutputHost {
  public:
    DocumentRecords& Records() override { return *doc; }
    CDac& Device() override { return dac; }
    void ShowWarning(const std::string& text) override
    {
        std::cerr << "orvane-cli: " << text << "\n";
        warned = true;
    }
    void SetStatusText(const std::string& text) override
    {
        if (text == status)
            return;
        status = text;
        std::cout << text << std::endl;
    }
    void SetRunning(int) override {}
    void RefreshGraph() override {}
    DacEventWindow EventWindow() override { return queue.Window(); }
    void DriverCallFailed(const char* function, int32_t code) override
    {
        std::cerr << "orvane-cli: " << function << " failed: " << code << " " << dac.ErrorText() << "\n";
        call_failed = true;
    }

    EventQueue queue; // before dac: the device closes before the queue goes
    CDac dac;
    std::unique_ptr<DocumentRecords> doc = std::make_unique<DocumentRecords>();
    std::string status;
    bool warned = false;
    bool call_failed = false; // a driver call failed that the run only records
};

template <class T> bool ParseNumber(const std::string& text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string DriverError(const CDac& dac)
{
    return std::to_string(dac.last_result) + " " + dac.ErrorText();
}

int RunDevices(const std::vector<std::string>& args)
{
    if (!args.empty())
        return UsageError("devices takes no arguments");
    CDac dac;
    for (const DeviceEntry& d : dac.ListDevices())
        std::cout << d.Label() << "\n";
    return 0;
}

constexpr double kMaxSeconds = 2147483647.0;

struct PlayOptions {
    std::string setup;
    bool by_name = false;
    std::string name;
    int index = 0;
    bool timed = false;
    double seconds = 0.0;
};

// Answers an exit code, or -1 to go on.
int ParsePlayArgs(std::vector<std::string> args, PlayOptions& o)
{
    std::string error;
    std::string device;
    std::string index;
    std::string seconds;
    bool has_device = false;
    bool has_index = false;
    if (!TakeOption(args, "--device", device, has_device, error) ||
        !TakeOption(args, "--index", index, has_index, error) ||
        !TakeOption(args, "--seconds", seconds, o.timed, error) || !RejectUnknownOptions(args, error))
        return UsageError(error);
    const std::vector<std::string> operands = Operands(args);
    if (operands.size() != 1)
        return UsageError("expected play SETTINGS.ini [--device NAME | --index N] [--seconds S]");
    o.setup = operands[0];
    if (has_device && has_index)
        return UsageError("give --device or --index, not both");
    if (has_device) {
        if (device.empty())
            return UsageError("--device needs a device name");
        o.by_name = true;
        o.name = device;
    }
    if (has_index && (!ParseNumber(index, o.index) || o.index < 0))
        return UsageError("--index needs a list position from 0");
    // The bound keeps the deadline inside the clock's range.
    if (o.timed && (!ParseNumber(seconds, o.seconds) || !std::isfinite(o.seconds) || o.seconds < 0.0 ||
                    o.seconds > kMaxSeconds))
        return UsageError("--seconds needs a number of seconds from 0 to 2147483647");
    return -1;
}

// Opens the device as the panels do: by list position, which also reads its
// capabilities into the settings. A name is looked up in the list.
bool OpenDevice(TerminalHost& host, const PlayOptions& o)
{
    int position = o.index;
    if (o.by_name) {
        const std::vector<DeviceEntry> devices = host.dac.ListDevices();
        position = -1;
        for (std::size_t i = 0; i < devices.size() && position < 0; ++i) {
            if (devices[i].name == o.name)
                position = static_cast<int>(i);
        }
        if (position < 0) {
            std::cerr << "orvane-cli: no device is named '" << o.name << "' (see 'orvane-cli devices')\n";
            return false;
        }
    }
    if (host.dac.OpenByIndex(position, host.doc->settings) == 1)
        return true;
    const std::string what = o.by_name ? "'" + o.name + "'" : "at position " + std::to_string(position);
    if (host.dac.last_result == 0)
        std::cerr << "orvane-cli: the device " << what << " has no analog output\n";
    else
        std::cerr << "orvane-cli: cannot open the device " << what << ": " << DriverError(host.dac) << "\n";
    return false;
}

// The edit cycle with the device's capabilities: timing, then the buffer.
bool Recompute(DocumentRecords& doc)
{
    if (!SolveTiming(doc.settings, 1).ok || !BuildOutput(doc.settings, doc.output))
        return false;
    return SolveTiming(doc.settings, doc.output.period_count).ok;
}

int RunPlay(const std::vector<std::string>& args)
{
    PlayOptions o;
    if (const int rc = ParsePlayArgs(args, o); rc >= 0)
        return rc;

    SetLanguage(kLcidEnglish);
    TerminalHost host;
    {
        // The device's own capabilities come with opening it, below.
        int exit_code = 0;
        const auto setup = LoadReported(o.setup, DeviceCaps{}, false, exit_code);
        if (!setup)
            return exit_code;
        host.doc->settings = setup->settings;
        host.doc->mode = setup->mode;
    }
    if (!OpenDevice(host, o))
        return 1;
    if (!Recompute(*host.doc))
        return ResultError("the set-up does not fit the device", result::kBuildFailed);

    if (ProgramOutput(host) != 1) {
        // The report, if any, went to stderr as the warning box.
        if (!host.warned)
            return ResultError("cannot build the output", host.doc->request_result);
        return 1;
    }

    InterruptGuard interrupts;
    StartOutput(host);
    if (host.doc->running != 1)
        return 1;

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(o.timed ? o.seconds : 0.0));
    while (host.doc->running == 1 && g_interrupted == 0) {
        if (o.timed && std::chrono::steady_clock::now() >= deadline)
            break;
        if (auto message = host.queue.Wait(std::chrono::milliseconds(20)))
            HandleDriverMessage(host, *message);
    }
    if (host.doc->running == 1)
        StopOutput(host);
    const int32_t stopped = host.doc->request_result;
    if (stopped == result::kStopFailed || stopped == result::kEnableFailed)
        ResultError("the output did not stop cleanly", stopped);
    else
        host.SetStatusText(LoadText(text::kStopped));
    const bool open = host.dac.device_id >= 0;
    host.dac.Close();
    if (open && host.dac.last_result != 0) {
        std::cerr << "orvane-cli: DacExit failed: " << DriverError(host.dac) << "\n";
        host.call_failed = true;
    }
    // A clock error ended the output (the warning is on stderr), or a driver
    // call failed that leaves the board in doubt.
    return host.warned || host.call_failed ? 1 : 0;
}

const char* const kPlayHelp = "Loads the set-up as 'csv' does, opens the device (the first one, the one at\n"
                              "list position N, or the one named NAME), reads its capabilities, programs it\n"
                              "and starts the output. Each status text is printed as it changes. The play\n"
                              "ends when the device ends the output, after S seconds, or on Ctrl-C; the\n"
                              "output is then stopped and the device closed.\n\n"
                              "Options:\n"
                              "  --device NAME   open the device of that name (see 'orvane-cli devices')\n"
                              "  --index N       open the device at list position N (default 0)\n"
                              "  --seconds S     stop after S seconds (decimals allowed)\n\n"
                              "A failed programming prints the combined report on stderr; the exit code is\n"
                              "then 1, as it is when the device cannot be opened or started or reports a\n"
                              "clock error. The simulated board reads DACDRV_CONFIG and DACDRV_CAPTURE.\n";

} // namespace

ORVANE_CLI_COMMAND(devices_registered, "devices", "devices", "list the output devices (name and type)", 20,
                   RunDevices,
                   "Lists the devices the driver knows, one a line: the device name, one space,\n"
                   "and the device type name, as the device lists of the panels show them.\n");
ORVANE_CLI_COMMAND(play_registered, "play", "play SETTINGS.ini [--device NAME | --index N] [--seconds S]",
                   "play a set-up on an output device", 21, RunPlay, kPlayHelp);

} // namespace orvane::cli
