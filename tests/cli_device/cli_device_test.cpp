// orvane-cli devices and play, run as a user runs them, on the simulated board.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/settings_file.h"
#include "model/settings.h"
#include "synthesis/synthesis.h"
#include "tests/cli/cli_run.h"

namespace fs = std::filesystem;
using namespace orvane;
using orvane::test::Outcome;
using orvane::test::Slurp;

namespace {

// Gives each test a simulated board, set-up files and a way to run the program to its end. Board
// and Capture only fill env_, which Start copies into the child after the fork, so they have to be
// called before Spawn or Run. The files share dir_, where the program's stderr also goes.
class CliDevice : public test::CliTest {
  protected:
    CliDevice() : CliTest("orvane-cli-device-") {}

    // Writing again replaces the earlier text, so a test can change boards between runs. The
    // temporary stream is closed at the end of its statement, which puts the whole text on disk
    // before a program can start.
    fs::path Board(const std::string& text)
    {
        const fs::path path = dir_ / "board.ini";
        std::ofstream(path) << text;
        env_["DACDRV_CONFIG"] = path.string();
        return path;
    }
    fs::path Capture()
    {
        env_["DACDRV_CAPTURE"] = dir_.string();
        return dir_;
    }
    // A set-up file written from `s`.
    fs::path Setup(const GenerationSettings& s, const std::string& name = "setup.ini")
    {
        const fs::path path = dir_ / name;
        // EXPECT records a failed write without ending the test; the path is returned either way.
        EXPECT_EQ(WriteSettingsFile(path.string(), s, 1), 0);
        return path;
    }

    // Starts orvane-cli with `args`; stdout comes through a pipe.
    pid_t Spawn(const std::vector<std::string>& args, int& out_fd)
    {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0)
            return -1;
        // The child writes to the pipe's second end and closes its copy of the first. The parent
        // must then close its own write end, because a read reports end of file only when no write
        // end is open; otherwise Finish would wait forever.
        const pid_t pid = Start(args, pipe_fds[1], pipe_fds[0]);
        ::close(pipe_fds[1]);
        out_fd = pipe_fds[0];
        return pid;
    }
    // Blocks until some bytes arrive and returns at most 4096 of them, so a line may come in
    // pieces. An empty string means end of file or a failed read, and callers treat both as the
    // end.
    static std::string ReadSome(int fd)
    {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    // Empties the pipe before waiting: a program blocked on a full pipe would never exit. `out`
    // carries text the caller has already read, so the result holds the whole stdout. Stderr needs
    // no such care, as it goes to a file, which is read after the program has ended and so is
    // complete.
    Outcome Finish(pid_t pid, int out_fd, std::string out = {})
    {
        for (std::string chunk; !(chunk = ReadSome(out_fd)).empty();)
            out += chunk;
        ::close(out_fd);
        Outcome o;
        o.exit_code = Wait(pid);
        o.out = out;
        o.err = Slurp(ErrPath());
        return o;
    }
    Outcome Run(const std::vector<std::string>& args)
    {
        // If the pipe can't be made, out_fd stays -1: the read then fails at once, and Wait turns
        // the pid of -1 into exit code -1.
        int out_fd = -1;
        const pid_t pid = Spawn(args, out_fd);
        return Finish(pid, out_fd);
    }
};

// 100 Hz, 100 samples: one repeat lasts 10 ms.
GenerationSettings QuickSetup(int repeat_times, int start_trigger = 0)
{
    GenerationSettings s;
    s.frequency = 100.0f;
    s.repeat_times = repeat_times;
    s.start_trigger = static_cast<int16_t>(start_trigger);
    return s;
}

} // namespace

TEST_F(CliDevice, DevicesListsNameSpaceType)
{
    Board("[DAC000]\ntype = AO-1616-SIM\n[DEV_X]\ntype = AO-0408\n");
    const Outcome o = Run({"devices"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.out, "DAC000 AO-1616-SIM\nDEV_X AO-0408\n");

    // A board without devices prints nothing, and a surplus argument is a usage error, exit code
    // 2.
    Board("");
    EXPECT_EQ(Run({"devices"}).out, "");
    EXPECT_EQ(Run({"devices", "extra"}).exit_code, 2);
}

TEST_F(CliDevice, PlayPrintsTheStatusTextsUntilTheDeviceEnds)
{
    Board("[DAC000]\n[DAC001]\ntrigger_delay_ms = 100\n");
    // Three repeats of 10 ms end by themselves, so this run needs no --seconds.
    const fs::path setup = Setup(QuickSetup(3));
    Outcome o = Run({"play", setup.string()});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.out, "Running\nStopped\n");

    // With a start trigger, on the second device.
    const fs::path triggered = Setup(QuickSetup(3, 1), "triggered.ini");
    o = Run({"play", triggered.string(), "--device", "DAC001"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.out, "Waiting for start trigger\nRunning\nStopped\n");
    // The index counts from 0 in the order of the board file, so 1 selects the same DAC001 as the
    // name did above.
    o = Run({"play", triggered.string(), "--index", "1"});
    EXPECT_EQ(o.out, "Waiting for start trigger\nRunning\nStopped\n");
}

TEST_F(CliDevice, PlayStopsAfterTheGivenSeconds)
{
    Board("[DAC000]\n");
    const fs::path setup = Setup(QuickSetup(0)); // repeats until stopped
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = Run({"play", setup.string(), "--seconds", "0.3"});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.out, "Running\nStopped\n");
    // Only the lower bound is checked, since the measured time also includes starting and ending
    // the program.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
}

// Ctrl-C, a polite kill, a closed terminal and Ctrl-\\ all stop the output
// and close the device before the program ends.
TEST_F(CliDevice, PlayStopsOnInterruptAndTheOtherEndingSignals)
{
    Board("[DAC000]\n");
    const fs::path setup = Setup(QuickSetup(0));
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        int out_fd = -1;
        const pid_t pid = Spawn({"play", setup.string()}, out_fd);
        // Must stop the test here: kill with a pid of -1 would signal every process this user may
        // signal.
        ASSERT_GT(pid, 0);
        std::string out;
        // The signal has to wait until output is running; sent earlier, it could end the program
        // before it is ready to handle it. The search covers the collected text because one read
        // may hold just part of the line. An empty chunk means the program has already ended, and
        // the checks below then report it.
        while (out.find("Running\n") == std::string::npos) {
            const std::string chunk = ReadSome(out_fd);
            if (chunk.empty())
                break;
            out += chunk;
        }
        ::kill(pid, signal);
        const Outcome o = Finish(pid, out_fd, out);
        // A program killed by the signal would give 128 plus its number, for example 130 for
        // SIGINT, so 0 shows that it ended by its own exit.
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.out, "Running\nStopped\n");
    }
}

// A stop, disable, status reset or close the board refuses leaves it in
// doubt: said on stderr, exit code 1, and no "Stopped" after a failed stop.
TEST_F(CliDevice, PlayReportsDriverCallsThatFailAroundTheRun)
{
    const struct {
        const char* board;
        const char* out;
        // Texts that must each appear somewhere in stderr, in any order.
        std::vector<const char*> said;
    } cases[] = {
        {"[DAC000]\nfail.DacStopAo = 7001\n", "Running\n", {"DacStopAo failed: 7001", ": 24004 "}},
        {"[DAC000]\nfail.DacDisableAo = 7002\n", "Running\n", {"DacDisableAo failed: 7002", ": 24002 "}},
        {"[DAC000]\nfail.DacResetAoStatus = 7003\n", "Running\nStopped\n", {"DacResetAoStatus failed: 7003"}},
        {"[DAC000]\nfail.DacExit = 7004\n", "Running\nStopped\n", {"DacExit failed: 7004"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        Board(c.board);
        // The set-up repeats without end, so --seconds is what brings the run to the stop,
        // disable, reset and close calls under test.
        const Outcome o = Run({"play", Setup(QuickSetup(0)).string(), "--seconds", "0.1"});
        EXPECT_EQ(o.exit_code, 1) << o.err;
        EXPECT_EQ(o.out, c.out);
        for (const char* said : c.said)
            EXPECT_NE(o.err.find(said), std::string::npos) << o.err;
    }
}

TEST_F(CliDevice, PlayPrintsTheReportWhenProgrammingFails)
{
    // Two separate causes end up in one report: the refused channel call and 1000 repeats against
    // a maximum of 100.
    Board("[DAC000]\nmax_repeat = 100\nfail.DacSetAoChannels = 7001\n");
    GenerationSettings s = QuickSetup(1000);
    ResizeChannelList(s, 2);
    s.channels = 2;
    const Outcome o = Run({"play", Setup(s).string()});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("The following contents are out of the configurable range\n"
                         "Number of channels\nNumber of repeats(max:100) \n"),
              std::string::npos)
        << o.err;
}

// A set-up with more channels than the board offers is cut to the board's
// channels, as the desktop program cuts it.
TEST_F(CliDevice, PlayTakesTheChannelsTheBoardOffers)
{
    Board("[DAC000]\nchannels = 1\n");
    const fs::path capture_dir = Capture();
    GenerationSettings s = QuickSetup(0);
    ResizeChannelList(s, 2);
    s.channels = 2;
    const Outcome o = Run({"play", Setup(s).string(), "--seconds", "0.1"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    std::ifstream in(capture_dir / "DAC000.capture");
    std::string line;
    std::getline(in, line);
    // Looks for the first line that begins with "channels="; rfind from position 0 matches a
    // prefix only. If the file or the entry is absent, the loop ends with some other text in
    // `line` and the check below fails.
    while (line.rfind("channels=", 0) != 0 && std::getline(in, line))
        ;
    EXPECT_EQ(line, "channels=1");
}

TEST_F(CliDevice, PlayFailsWhenTheDeviceRefusesToRunOrReportsAClockError)
{
    const struct {
        const char* board;
        const char* out;
        const char* said;
    } cases[] = {
        {"[DAC000]\nfail.DacStartAo = 7001\n", "Stopped\n", "No output data set"},
        {"[DAC000]\nfail.DacEnableAo = 7001\n", "", "No output data set"}, // never started
        {"[DAC000]\nclock_error_after_ms = 30\n", "Running\nStopped\n",
         "Stop logging due to generating clock error occurred.\n Please arrange the frequency."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        Board(c.board);
        // Without --seconds and with endless repeats, the program must end on its own in each
        // case; otherwise Run would not return.
        const Outcome o = Run({"play", Setup(QuickSetup(0)).string()});
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.out, c.out);
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    }
}

TEST_F(CliDevice, PlayRefusesWhatItCannotOpen)
{
    // DEV_B exists but has no analog output, so index 1 is refused for another reason than index
    // 7, which is past the end. Failures to open give exit code 1, wrong arguments 2.
    Board("[DAC000]\n[DEV_B]\nanalog_output = 0\n");
    const fs::path setup = Setup(QuickSetup(1));
    EXPECT_EQ(Run({"play", setup.string(), "--device", "NOPE"}).exit_code, 1);
    EXPECT_EQ(Run({"play", setup.string(), "--index", "1"}).exit_code, 1);
    EXPECT_EQ(Run({"play", setup.string(), "--index", "7"}).exit_code, 1);
    EXPECT_EQ(Run({"play", (dir_ / "missing.ini").string()}).exit_code, 1);
    EXPECT_EQ(Run({"play"}).exit_code, 2);
    EXPECT_EQ(Run({"play", setup.string(), "--seconds", "-1"}).exit_code, 2);
    // Beyond the clock's range the deadline would overflow.
    EXPECT_EQ(Run({"play", setup.string(), "--seconds", "1e10"}).exit_code, 2);
    // This line and the next pin the limit: 2147483647 is accepted, one more is refused.
    EXPECT_EQ(Run({"play", setup.string(), "--seconds", "2147483648"}).exit_code, 2);
    EXPECT_EQ(Run({"play", setup.string(), "--seconds", "2147483647"}).exit_code, 0); // the repeat ends it
    // The two options exclude each other even when they name the same device.
    EXPECT_EQ(Run({"play", setup.string(), "--device", "DAC000", "--index", "0"}).exit_code, 2);
}

TEST_F(CliDevice, TheBoardReceivesWhatTheSynthesisBuilds)
{
    Board("[DAC000]\n");
    const fs::path capture_dir = Capture();

    // Three channels, two of them swept, with an auto burst.
    GenerationSettings s;
    // The list has to be resized first, as the entries up to index 2 are written below.
    ResizeChannelList(s, 3);
    s.channels = 3;
    s.frequency = 50.0f;
    s.repeat_times = 1;
    s.oscillation_type = kAutoBurst;
    s.oscillation_wave_num = 2;
    s.oscillation_stop_wave_num = 1;
    s.channel_list[0].sweep = 1; // frequency sweep
    s.channel_list[0].sweep_time = 2;
    s.channel_list[0].sweep_item1 = 1.0f;
    s.channel_list[0].sweep_item2 = 5.0f;
    s.channel_list[1].waveform = kSquare;
    s.channel_list[1].sweep = 1; // duty sweep
    s.channel_list[1].sweep_time = 3;
    s.channel_list[1].sweep_item1 = 20.0f;
    s.channel_list[1].sweep_item2 = 80.0f;
    s.channel_list[2].waveform = kTriangle;
    s.channel_list[2].amplitude = 2.5f;
    s.channel_list[2].duty = 30.0f;
    const fs::path setup = Setup(s);

    const Outcome o = Run({"play", setup.string()});
    ASSERT_EQ(o.exit_code, 0) << o.err;

    // What the synthesis makes of the same file.
    GenerationSettings expected;
    int16_t mode = 0;
    ASSERT_EQ(ReadSettingsFile(setup.string(), expected, mode), 0);
    expected.max_samples = 262143.0f; // the device's memory less one
    // The first call solves for one period so that BuildOutput can run; BuildOutput then finds how
    // many periods the sweeps need, and the second call solves again for that count. The frame
    // count and sampling clock below are read after this last step.
    ASSERT_TRUE(SolveTiming(expected, 1).ok);
    OutputBuffer buffer;
    ASSERT_TRUE(BuildOutput(expected, buffer));
    ASSERT_TRUE(SolveTiming(expected, buffer.period_count).ok);
    // Sweeps of 2 and 3 periods come round together after 6, their least common multiple; the
    // burst of 2 waves and 1 stopped wave, 3 in all, fits into 6 as well.
    ASSERT_EQ(buffer.period_count, 6);
    const int frames = static_cast<int>(static_cast<float>(expected.data_num) * buffer.wave_count);

    std::ifstream in(capture_dir / "DAC000.capture");
    ASSERT_TRUE(in);
    std::map<std::string, std::string> header;
    std::string line;
    // Header lines are split at their first "=", up to the line "data", after which the frames
    // follow.
    while (std::getline(in, line) && line != "data")
        header[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    EXPECT_EQ(header["channels"], "3");
    EXPECT_EQ(header["range"], "0");
    EXPECT_EQ(header["repeat_times"], "1");
    EXPECT_EQ(std::stoi(header["frames"]), frames);
    EXPECT_NEAR(std::stod(header["sampling_clock_us"]), expected.sampling_clock, 1e-4);
    // Checks the solver against a figure worked out by hand: 6 periods at 50 Hz last 120000 us,
    // and divided by 250 that is 480 us.
    EXPECT_NEAR(expected.sampling_clock, 6e6 / (250 * 50), 1e-3);

    int j = 0;
    for (; std::getline(in, line); ++j) {
        // Stops before a capture with too many lines could index past the expected samples.
        ASSERT_LT(j, frames);
        std::stringstream fields(line);
        std::string field;
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(std::getline(fields, field, ',')) << "frame " << j;
            // Samples are interleaved by frame: channel 1 of frame 2 is at 1 + 2 * 3 = 7.
            ASSERT_NEAR(std::stod(field), buffer.samples[c + j * 3], 1e-6)
                << "frame " << j << " channel " << c;
        }
    }
    // The loop passes for a capture that ends early, so the count is checked as well.
    EXPECT_EQ(j, frames);
}
