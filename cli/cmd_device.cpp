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
#include "model/result_codes.h"
#include "model/texts.h"
#include "session/document_session.h"

namespace orvane::cli {
namespace {

// Lists the output devices, or plays a set-up on one of them until the device, a time limit or a
// signal ends the output. RunPlay opens the device first, because the set-up is then loaded onto
// the device already open, and pumps driver messages in a loop once the output runs. Stopping and
// closing come after that loop, so the signal handler has only this flag to set. Terminal observes
// the session meanwhile, prints what changes and remembers warnings and failed driver calls, which
// make the exit code 1.
volatile std::sig_atomic_t g_interrupted = 0;

// A signal can arrive in the middle of any call, so the handler only stores to a volatile
// sig_atomic_t, which is allowed there. Printing or stopping the output from here could deadlock.
void OnInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl-C, a polite kill, a closed terminal and Ctrl-\\ end the play the same
// way: output stopped, device closed. Left to their default, each would end
// the program with a real board still playing.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Takes over the stop signals for its lifetime and then puts the former actions back. RunPlay
// creates it before Start, so a signal during a successful start is kept in the flag: the loop is
// skipped, and Stop and CloseDevice still run.
class InterruptGuard {
  public:
    InterruptGuard()
    {
        // Cleared before the handlers go in; clearing it afterwards could lose a signal that came
        // in between.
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
    // Entry i is the former action of kStopSignals[i], so both loops must walk the same order.
    struct sigaction old_[std::size(kStopSignals)]{};
};

// What the run tells on a terminal: status texts on stdout as they change,
// warnings and driver calls that failed on stderr.
class Terminal : public SessionObserver {
  public:
    // The session must outlive this object, whose destructor unregisters it. RunPlay declares the
    // session first, and locals are destroyed in reverse order.
    explicit Terminal(DocumentSession& session) : session_(session) { session_.AddObserver(this); }
    ~Terminal() override { session_.RemoveObserver(this); }

    void SessionChanged(const SessionUpdate& update) override
    {
        if (update.changed & change::kStatusText)
            ShowStatus();
        if (update.notice.kind != Notice::Kind::kNone)
            Warn(update.notice.text);
        Report(update.failed_calls);
    }
    void ShowStatus()
    {
        const std::string text = LoadText(session_.StatusTextId());
        // Only a text that differs from the last one is printed, so RunPlay can call this again
        // after the stop without repeating a line.
        if (text == status)
            return;
        status = text;
        std::cout << text << std::endl;
    }
    void Warn(const std::string& text)
    {
        std::cerr << "orvane-cli: " << text << "\n";
        warned = true;
    }
    void Report(const std::vector<std::pair<std::string, int32_t>>& calls)
    {
        for (const auto& [function, code] : calls) {
            std::cerr << "orvane-cli: " << function << " failed: " << code << " "
                      << session_.DriverErrorText() << "\n";
            call_failed = true;
        }
    }

    std::string status;
    // Neither flag is cleared again: a warning early in the play still makes the exit code 1 after
    // a clean stop.
    bool warned = false;
    bool call_failed = false; // a driver call failed that the run only records

  private:
    DocumentSession& session_;
};

// The number must fill the whole text: "12" passes, while "12x", empty text, a leading space or
// plus sign, or a value outside T's range fails. After a failure the value is not to be used,
// since "12x" has already stored 12.
template <class T> bool ParseNumber(const std::string& text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string DriverError(const DocumentSession& session)
{
    return std::to_string(session.LastDriverResult()) + " " + session.DriverErrorText();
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

// A 64-bit nanosecond clock reaches about 9.2e9 seconds, so this many added to the present time
// still fit, where 1e10 would overflow.
constexpr double kMaxSeconds = 2147483647.0;

// by_name decides whether name or index picks the device; without either option index 0 stands,
// the first in the list. seconds counts only when timed is set.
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
    // The known options are taken out of args first, so whatever option is left for
    // RejectUnknownOptions is unknown and the operands can be read afterwards.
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
    // "-1" parses as a number, so the sign needs its own check.
    if (has_index && (!ParseNumber(index, o.index) || o.index < 0))
        return UsageError("--index needs a list position from 0");
    // The bound keeps the deadline inside the clock's range.
    if (o.timed && (!ParseNumber(seconds, o.seconds) || !std::isfinite(o.seconds) || o.seconds < 0.0 ||
                    o.seconds > kMaxSeconds))
        return UsageError("--seconds needs a number of seconds from 0 to 2147483647");
    return -1;
}

// Opens the device as the panels do: by list position, which also reads its
// capabilities. A name is looked up in the list.
bool OpenDevice(DocumentSession& session, const PlayOptions& o)
{
    int position = o.index;
    if (o.by_name) {
        const std::vector<DeviceEntry> devices = session.Devices();
        // -1 means not found and also keeps the loop going. The first match ends it, so of two
        // devices with the same name the earlier one is opened.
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
    if (session.ChooseDevice(position).accepted && session.DeviceOpen())
        return true;
    const std::string what = o.by_name ? "'" + o.name + "'" : "at position " + std::to_string(position);
    // With a driver result of 0 there is no driver error to print, so the refusal is put down to
    // the missing analog output.
    if (session.LastDriverResult() == 0)
        std::cerr << "orvane-cli: the device " << what << " has no analog output\n";
    else
        std::cerr << "orvane-cli: cannot open the device " << what << ": " << DriverError(session) << "\n";
    return false;
}

int RunPlay(const std::vector<std::string>& args)
{
    PlayOptions o;
    if (const int rc = ParsePlayArgs(args, o); rc >= 0)
        return rc;

    SetLanguage(kLcidEnglish);
    DocumentSession session;
    Terminal terminal(session);
    if (!OpenDevice(session, o))
        return 1;
    {
        // The set-up as the desktop program takes it, onto the device opened.
        int exit_code = 0;
        // Without a set-up the reason is already in exit_code. One that loads can still fail to
        // fit the device, which its result tells. The braces end its life before the output
        // starts.
        const auto setup = LoadReportedInto(session, o.setup, AdoptAs::kKeepDevice, false, exit_code);
        if (!setup)
            return exit_code;
        if (setup->result != result::kOk)
            return ResultError("the set-up does not fit the device", result::kBuildFailed);
    }

    InterruptGuard interrupts;
    const Outcome started = session.Start();
    terminal.Report(started.failed_calls);
    // A notice does not return here: if the output runs all the same, the play goes on and the
    // warning shows in the exit code.
    if (started.notice.kind != Notice::Kind::kNone)
        terminal.Warn(started.notice.text);
    else if (started.code != result::kOk)
        return ResultError("cannot build the output", started.code);
    if (!session.Running())
        return 1;

    // Without --seconds this is simply the present time, and the loop ignores it. With --seconds 0
    // the loop breaks on its first pass, before any pumping.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(o.timed ? o.seconds : 0.0));
    while (session.Running() && g_interrupted == 0) {
        if (o.timed && std::chrono::steady_clock::now() >= deadline)
            break;
        session.PumpDriverMessages(20);
    }
    const Outcome stopped = session.Stop();
    // What the stop itself says is said below, once it is known to have worked.
    terminal.Report(stopped.failed_calls);
    if (stopped.code == result::kStopFailed || stopped.code == result::kEnableFailed)
        ResultError("the output did not stop cleanly", stopped.code);
    else
        terminal.ShowStatus();
    // Asked before CloseDevice, as afterwards it could not tell whether a device had been there to
    // close.
    const bool open = session.DeviceOpen();
    const int32_t exited = session.CloseDevice();
    if (open && exited != 0) {
        std::cerr << "orvane-cli: DacExit failed: " << DriverError(session) << "\n";
        terminal.call_failed = true;
    }
    // A clock error ended the output (the warning is on stderr), or a driver
    // call failed that leaves the board in doubt.
    return terminal.warned || terminal.call_failed ? 1 : 0;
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
