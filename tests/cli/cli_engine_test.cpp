// orvane-cli info, csv and convert, run as a script runs them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/data_csv.h"
#include "files/settings_file.h"
#include "model/settings.h"
#include "synthesis/synthesis.h"
#include "tests/cli/cli_run.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

using test::Outcome;
using test::Slurp;

const std::string kExamples = ORVANE_EXAMPLES;

// The flat JSON object of info: key to the text of its value.
std::map<std::string, std::string> ParseJson(const std::string& text)
{
    std::map<std::string, std::string> fields;
    size_t p = text.find('{');
    if (p == std::string::npos || text.find('}') == std::string::npos)
        return fields;
    while ((p = text.find('"', p)) != std::string::npos) {
        const size_t end = text.find('"', p + 1);
        const size_t colon = text.find(':', end);
        size_t stop = text.find_first_of(",}", colon);
        std::string value = text.substr(colon + 1, stop - colon - 1);
        value.erase(0, value.find_first_not_of(' '));
        fields[text.substr(p + 1, end - p - 1)] = value;
        p = stop;
    }
    return fields;
}

class Cli : public test::CliTest {
  protected:
    Cli() : CliTest("orvane-cli-engine-") {}

    // Runs orvane-cli with `args` in `cwd` (the test's folder by default).
    Outcome Run(const std::vector<std::string>& args, const fs::path& cwd = {})
    {
        const std::string out_path = (dir_ / "stdout.txt").string();
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t pid = Start(args, out, -1, cwd.empty() ? dir_ : cwd);
        ::close(out);
        Outcome o;
        o.exit_code = Wait(pid);
        o.out = Slurp(out_path);
        o.err = Slurp(ErrPath());
        return o;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Put(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Setup(const GenerationSettings& s, const std::string& name = "setup.ini")
    {
        EXPECT_EQ(WriteSettingsFile(Path(name), s, 1), 0);
        return Path(name);
    }
};

TEST_F(Cli, InfoReportsEveryExample)
{
    const struct {
        const char* file;
        const char* frequency_hz;
        const char* data_num;
        const char* sampling_clock;
        const char* period_count;
        const char* wave_count;
        const char* channels;
        const char* mode;
    } cases[] = {
        {"sine.ini", "100", "100", "100", "1", "1", "1", "0"},
        {"constant.ini", "1", "1000", "1000", "1", "1", "1", "0"},
        {"triangle.ini", "50", "250", "80", "1", "1", "1", "0"},
        {"ramp.ini", "20", "1000", "50", "1", "1", "1", "0"},
        {"square.ini", "1000", "10", "100", "1", "1", "1", "0"},
        {"noise.ini", "10", "1000", "100", "1", "1", "1", "0"},
        {"arbitrary.ini", "5", "1000", "200", "1", "1", "1", "0"},
        // sweeps of 2, 3 and 2 periods make a block of 6; the clock covers them
        {"multichannel.ini", "10", "1000", "600", "6", "3", "4", "1"},
    };
    for (const auto& c : cases) {
        const Outcome o = Run({"info", kExamples + "/" + c.file});
        ASSERT_EQ(o.exit_code, 0) << c.file << ": " << o.err;
        EXPECT_EQ(o.err, "") << c.file;
        const auto json = ParseJson(o.out);
        EXPECT_EQ(json.size(), 10u) << o.out;
        EXPECT_EQ(json.at("frequency_hz"), c.frequency_hz) << c.file;
        EXPECT_EQ(json.at("data_num"), c.data_num) << c.file;
        EXPECT_EQ(json.at("sampling_clock"), c.sampling_clock) << c.file;
        EXPECT_EQ(json.at("period_count"), c.period_count) << c.file;
        EXPECT_EQ(json.at("wave_count"), c.wave_count) << c.file;
        EXPECT_EQ(json.at("channels"), c.channels) << c.file;
        EXPECT_EQ(json.at("mode"), c.mode) << c.file;
        EXPECT_EQ(json.at("solve_ok"), "true") << c.file;
        EXPECT_EQ(json.at("build_ok"), "true") << c.file;
        EXPECT_EQ(json.at("notices"), "[]") << c.file;
    }
}

// What the board will not play as set, per channel: the output is still
// built and the exit code is 0.
TEST_F(Cli, InfoReportsTheFidelityNoticesPerChannel)
{
    GenerationSettings s;
    ResizeChannelList(s, 3);
    s.channels = 3;
    s.frequency = 1000.0f;
    s.channel_list[0].sweep = 1;
    s.channel_list[0].sweep_time = 10;
    s.channel_list[0].sweep_item1 = 1000.0f;
    s.channel_list[0].sweep_item2 = 2000.0f;
    s.channel_list[1].waveform = kSquare;
    s.channel_list[2].waveform = kTriangle;
    const Outcome few = Run({"info", Setup(s, "few.ini")});
    ASSERT_EQ(few.exit_code, 0) << few.err;
    EXPECT_EQ(few.err, "");
    EXPECT_NE(few.out.find("\"build_ok\": true"), std::string::npos) << few.out;
    for (
        const char* notice :
        {R"({"channel": 0, "kind": "few_points", "points_per_period": 0.5, "text": "CH 0: fewer than 4 points per period (0.5): the waveform is not reproduced."})",
         R"({"channel": 1, "kind": "few_points", "points_per_period": 1, "text": "CH 1: )",
         R"({"channel": 2, "kind": "few_points", "points_per_period": 1, "text": "CH 2: )"})
        EXPECT_NE(few.out.find(notice), std::string::npos) << notice << " in " << few.out;

    GenerationSettings clip;
    ResizeChannelList(clip, 2);
    clip.channels = 2;
    clip.channel_list[1].amplitude = 8.0f;
    clip.channel_list[1].offset = 3.0f;
    const Outcome o = Run({"info", Setup(clip, "clip.ini")});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_NE(
        o.out.find(
            R"("notices": [{"channel": 1, "kind": "clipped", "low": -5, "high": 11, "minimum": -10, "maximum": 10, "unit": "V", "text": "CH 1: the output reaches -5 to 11 V, beyond the range of -10 to 10 V: the board clips it."}]})"),
        std::string::npos)
        << o.out;
}

// The files the desktop program would write after loading the same set-up.
std::string ExpectedCsv(const std::string& ini, const std::string& out, int channel)
{
    auto s = std::make_unique<GenerationSettings>();
    int16_t mode = 0;
    EXPECT_EQ(ReadSettingsFile(ini, *s, mode), 0);
    for (size_t k = 0; k < s->channel_list.size(); ++k) {
        ChannelSetting& c = s->channel_list[k];
        if (c.waveform == kArbitrary) {
            auto table = std::make_shared<PeriodTable>();
            EXPECT_TRUE(
                LoadArbitraryData(ResolveDataPath(ini, std::string(c.path())), *table, static_cast<int>(k)));
            c.arbitrary = std::move(table);
        }
    }
    auto g = std::make_unique<OutputBuffer>();
    EXPECT_TRUE(SolveTiming(*s, 1).ok);
    EXPECT_TRUE(BuildOutput(*s, *g));
    EXPECT_TRUE(SolveTiming(*s, g->period_count).ok);
    EXPECT_EQ(channel < 0 ? WriteAllChannelsCsv(out, *s, *g) : WriteChannelCsv(out, *s, *g, channel), 0);
    return Slurp(out);
}

TEST_F(Cli, CsvWritesWhatTheEngineBuilds)
{
    const struct {
        const char* file;
        int channel; // -1: all channels
    } cases[] = {{"multichannel.ini", -1}, {"multichannel.ini", 1}, {"multichannel.ini", 3},
                 {"sine.ini", -1},         {"square.ini", 0},       {"arbitrary.ini", -1}};
    for (const auto& c : cases) {
        const std::string ini = kExamples + "/" + c.file;
        std::vector<std::string> args = {"csv"};
        if (c.channel >= 0)
            args.insert(args.end(), {"--channel", std::to_string(c.channel)});
        args.insert(args.end(), {ini, Path("got.csv")});
        const Outcome o = Run(args);
        ASSERT_EQ(o.exit_code, 0) << c.file << ": " << o.err;
        EXPECT_EQ(o.out, "");
        const std::string want = ExpectedCsv(ini, Path("want.csv"), c.channel);
        EXPECT_EQ(Slurp(Path("got.csv")), want) << c.file << " " << c.channel;
    }
    // multichannel: a burst of 3 blocks of 1000 rows, four values a row.
    ASSERT_EQ(Run({"csv", kExamples + "/multichannel.ini", Path("m.csv")}).exit_code, 0);
    const std::string m = Slurp(Path("m.csv"));
    const std::string head = "Generator Waveform\r\nVersion,Channels,Number\r\n144,4,3000\r\nData\r\n";
    EXPECT_EQ(m.substr(0, head.size()), head);
    std::istringstream lines(m);
    std::string line;
    int rows = -4;
    while (std::getline(lines, line)) {
        ++rows;
        if (rows > 0) {
            ASSERT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
        }
    }
    EXPECT_EQ(rows, 3000);
}

TEST_F(Cli, CsvOfNoiseStaysInsideItsAmplitude)
{
    // The noise sequence is shared by the process, so the bytes depend on what
    // ran before; the values must still lie within ±1 V.
    ASSERT_EQ(Run({"csv", kExamples + "/noise.ini", Path("n.csv")}).exit_code, 0);
    std::istringstream lines(Slurp(Path("n.csv")));
    std::string line;
    int rows = -4;
    bool varies = false;
    std::string first;
    while (std::getline(lines, line)) {
        if (++rows <= 0)
            continue;
        const double v = std::strtod(line.c_str(), nullptr);
        EXPECT_LE(std::fabs(v), 1.0) << line;
        if (rows == 1)
            first = line;
        varies = varies || line != first;
    }
    EXPECT_EQ(rows, 1000);
    EXPECT_TRUE(varies);
}

TEST_F(Cli, ArbitraryDataIsFoundBesideTheSettingsFile)
{
    // Run from a folder without the CSV: the copy beside the settings file is used.
    fs::create_directories(dir_ / "set");
    fs::copy_file(kExamples + "/arbitrary.ini", dir_ / "set/a.ini");
    fs::copy_file(kExamples + "/arbitrary.csv", dir_ / "set/arbitrary.csv");
    const Outcome o = Run({"csv", "set/a.ini", "got.csv"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Slurp(Path("got.csv")), ExpectedCsv(kExamples + "/arbitrary.ini", Path("want.csv"), -1));

    // Without it the channel is zero and a warning says so; the output is still written.
    fs::remove(dir_ / "set/arbitrary.csv");
    const Outcome missing = Run({"csv", "set/a.ini", "zero.csv"});
    ASSERT_EQ(missing.exit_code, 0) << missing.err;
    EXPECT_NE(missing.err.find("warning: channel 0"), std::string::npos) << missing.err;
    EXPECT_NE(Slurp(Path("zero.csv")).find("\r\nData\r\n0.000,\r\n0.000,\r\n"), std::string::npos);
}

TEST_F(Cli, CapabilityOptionsDecideWhetherTheSetUpFits)
{
    const std::string ini = kExamples + "/multichannel.ini"; // 12000 samples, clock 600 us
    const struct {
        std::vector<std::string> options;
        const char* solve_ok;
        const char* sampling_clock;
        const char* build_ok;
    } cases[] = {
        // The set-up's own period count (6) decides the clock, as on the board.
        {{"--min-clock", "100"}, "true", "600", "true"},
        {{"--min-clock=101"}, "true", "600", "true"},
        // A clock the device cannot make: the set-up is not taken, nor built.
        {{"--min-clock=601"}, "false", "1000", "false"},
        // A set-up may use the memory less one sample, as on the board.
        {{"--max-samples", "12001"}, "true", "600", "true"},
        {{"--max-samples", "12000"}, "false", "1000", "true"},
        {{"--resolution", "12", "--max-samples=262144", "--min-clock", "0.5"}, "true", "600", "true"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"info"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(ini);
        const Outcome o = Run(args);
        ASSERT_EQ(o.exit_code, 0) << c.options[0] << ": " << o.err;
        const auto json = ParseJson(o.out);
        EXPECT_EQ(json.at("solve_ok"), c.solve_ok) << c.options[0];
        EXPECT_EQ(json.at("sampling_clock"), c.sampling_clock) << c.options[0];
        EXPECT_EQ(json.at("build_ok"), c.build_ok) << c.options[0];

        // csv refuses what does not fit and leaves no file.
        args[0] = "csv";
        args.push_back(Path("out.csv"));
        const Outcome csv = Run(args);
        if (std::string(c.solve_ok) == "true") {
            EXPECT_EQ(csv.exit_code, 0) << csv.err;
        } else {
            EXPECT_EQ(csv.exit_code, 1);
            EXPECT_NE(csv.err.find("20009 Created data is outside the settable range"), std::string::npos)
                << csv.err;
            EXPECT_FALSE(fs::exists(Path("out.csv")));
        }
        fs::remove(Path("out.csv"));
    }
}

TEST_F(Cli, FailuresGiveTheCodeAndItsText)
{
    GenerationSettings fast; // 10 kHz needs a clock of 10 us: a device whose shortest is 50 us cannot run it
    fast.frequency = 10000.0f;
    const std::string big = Setup(fast, "big.ini");
    const std::string foreign = Put("foreign.ini", "[Base]\r\nmode,0\r\n");
    const std::string ok = kExamples + "/sine.ini";
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    } cases[] = {
        {{"info", "missing.ini"}, 1, "cannot read missing.ini: 10002 The setting file path is invalid"},
        {{"info", foreign}, 1, ": 10003 The setting file type is invalid"},
        {{"csv", "missing.ini", "x.csv"}, 1, ": 10002 "},
        {{"csv", "--min-clock", "50", big, "x.csv"}, 1, "cannot build the output of " + big + ": 20009 "},
        {{"csv", ok, "no/such/folder/x.csv"}, 1, "cannot write no/such/folder/x.csv: 10002 "},
        {{"csv", "--channel", "1", ok, "x.csv"}, 1, ": 22000 Channel number is outside the settable range"},
        {{"convert", foreign, "x.ini"}, 1, ": 10003 "},
        {{"convert", ok, "no/such/folder/x.ini"}, 1, ": 10002 "},
        // the system's reason comes with the code
        {{"csv", ok, "no/such/folder/x.csv"},
         1,
         ": 10002 The setting file path is invalid (No such file or directory)"},
        {{"csv", ok, "/dev/full"},
         1,
         "cannot write /dev/full: 10002 The setting file path is invalid (No space left on device)"},
        {{"convert", ok, "/dev/full"}, 1, "(No space left on device)"},
        {{"info", foreign}, 1, "(not a settings file)"},
        // only the first "--" ends the options
        {{"info", "--", "--"}, 1, "cannot read --: 10002 "},
        // bad usage
        {{"info"}, 2, "expected info"},
        {{"info", ok, ok}, 2, "expected info"},
        {{"csv", ok}, 2, "expected csv"},
        {{"convert", ok}, 2, "expected convert"},
        {{"info", "--frobnicate", ok}, 2, "unknown option '--frobnicate'"},
        {{"convert", "--resolution", "12", ok, "x.ini"}, 2, "unknown option '--resolution'"},
        {{"info", "--resolution", "0", ok}, 2, "--resolution must be"},
        {{"info", "--resolution", "16bits", ok}, 2, "--resolution must be"},
        {{"info", "--max-samples", "-5", ok}, 2, "--max-samples must be"},
        {{"info", "--min-clock", "nan", ok}, 2, "--min-clock must be"},
        {{"info", ok, "--min-clock"}, 2, "needs a value"},
        {{"csv", "--channel", "-1", ok, "x.csv"}, 2, "--channel must be"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.exit_code, c.exit_code) << c.args[0] << " " << c.args.back() << ": " << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("orvane-cli: "), 0u) << o.err;
        EXPECT_EQ(o.out, "") << c.args[0];
        EXPECT_FALSE(fs::exists(Path("x.csv")) || fs::exists(Path("x.ini"))) << c.args[0];
    }
    // A set-up that does not fit is still described by info.
    const Outcome o = Run({"info", "--min-clock", "50", big});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(ParseJson(o.out).at("build_ok"), "false");
    EXPECT_EQ(ParseJson(o.out).at("solve_ok"), "false");
}

// Endless input ends at once with the reader's code, in every command; a FIFO
// named inside a settings file is refused without waiting, while one the user
// names on the command line is read as a pipe.
TEST_F(Cli, EndlessAndSpecialInputsDoNotHang)
{
    const std::string zero_data = Put("zero_data.ini", Slurp(kExamples + "/arbitrary.ini"));
    ASSERT_EQ(::mkfifo(Path("wave.csv").c_str(), 0600), 0);
    {
        std::string text = Slurp(zero_data);
        const size_t at = text.find("data_filepath,");
        text = text.substr(0, at) + "data_filepath,/dev/zero\r\n";
        Put("zero_data.ini", text);
        text = text.substr(0, at) + "data_filepath,wave.csv\r\n";
        Put("fifo_data.ini", text);
    }
    // A test may not hang: the program is killed after 20 s, which fails it.
    auto run = [&](const std::vector<std::string>& args) {
        const std::string out_path = Path("stdout.txt");
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t pid = Start(args, out, -1, dir_);
        ::close(out);
        const pid_t guard = ::fork();
        if (guard == 0) {
            ::sleep(20);
            ::kill(pid, SIGKILL);
            ::_exit(0);
        }
        Outcome o;
        o.exit_code = Wait(pid);
        ::kill(guard, SIGKILL);
        ::waitpid(guard, nullptr, 0);
        o.out = Slurp(out_path);
        o.err = Slurp(ErrPath());
        return o;
    };
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "/dev/zero"},
                                                 {"csv", "/dev/zero", "x.csv"},
                                                 {"convert", "/dev/zero", "x.ini"},
                                                 {"play", "/dev/zero"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.exit_code, 1) << args[0] << ": " << o.err;
        EXPECT_NE(o.err.find("10003 The setting file type is invalid (a line longer than 65536 bytes)"),
                  std::string::npos)
            << o.err;
    }
    for (const std::string& setup : {zero_data, Path("fifo_data.ini")}) {
        const Outcome o = run({"info", setup});
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_NE(o.err.find("(not a regular file); its table is zero"), std::string::npos) << o.err;
    }

    // The settings file itself through a pipe, as a shell hands it over.
    ASSERT_EQ(::mkfifo(Path("setup.fifo").c_str(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        std::ofstream(Path("setup.fifo"), std::ios::binary) << Slurp(kExamples + "/sine.ini");
        ::_exit(0);
    }
    const Outcome piped = run({"info", "setup.fifo"});
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out, Run({"info", kExamples + "/sine.ini"}).out);
}

// "-" as the CSV output is standard output; a read-only output file is the
// user's choice and stays.
TEST_F(Cli, CsvToStandardOutputAndReadOnlyFiles)
{
    const std::string ok = kExamples + "/multichannel.ini";
    for (const std::vector<std::string>& channel : {std::vector<std::string>{}, {"--channel", "1"}}) {
        std::vector<std::string> to_file = {"csv"}, to_stdout = {"csv"};
        to_file.insert(to_file.end(), channel.begin(), channel.end());
        to_stdout.insert(to_stdout.end(), channel.begin(), channel.end());
        to_file.insert(to_file.end(), {ok, "file.csv"});
        to_stdout.insert(to_stdout.end(), {ok, "-"});
        ASSERT_EQ(Run(to_file).exit_code, 0);
        const Outcome o = Run(to_stdout);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.out, Slurp(Path("file.csv")));
        EXPECT_FALSE(fs::exists(Path("-")));
    }
    const std::string kept = Put("kept.csv", "mine\r\n");
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    const Outcome o = Run({"csv", ok, kept});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_NE(o.err.find(": 10002 The setting file path is invalid (Permission denied)"), std::string::npos)
        << o.err;
    EXPECT_EQ(Slurp(kept), "mine\r\n");
}

// A data path cut at the end of its line would name another file: nothing is
// loaded for it, and the user is told.
TEST_F(Cli, DataPathsLongerThanTheirLineLoadNothing)
{
    std::string text = Slurp(kExamples + "/arbitrary.ini");
    const size_t at = text.find("data_filepath,");
    // What the line cut at 510 characters would name: four folders and a file.
    std::string cut_path;
    for (int i = 0; i < 4; ++i)
        cut_path += std::string(99, 'd') + "/";
    fs::create_directories(dir_ / cut_path);
    cut_path += std::string(510 - 14 - cut_path.size(), 'w');
    Put(cut_path, Slurp(kExamples + "/arbitrary.csv"));
    const std::string setup =
        Put("long.ini", text.substr(0, at) + "data_filepath," + cut_path + "more.csv\r\n");
    const Outcome o = Run({"csv", setup, "out.csv"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_NE(o.err.find("the data file path is longer than its line holds; nothing is loaded"),
              std::string::npos)
        << o.err;
    const std::string csv = Slurp(Path("out.csv"));
    EXPECT_EQ(csv.substr(csv.find("Data\r\n") + 6, 8), "0.000,\r\n");
}

// Values that are not numbers build no output: no data CSV is written.
// A value that is no number is no set-up: refused with the reader's code.
// One beyond the editors' limits is held to them, as the desktop program holds it.
TEST_F(Cli, ValuesAreHeldToTheLimitsAndNoNumbersRefused)
{
    auto with_amplitude = [&](const char* value) {
        std::string text = Slurp(kExamples + "/sine.ini");
        const size_t at = text.find("amplitude,");
        text = text.substr(0, at) + "amplitude," + value + text.substr(text.find("\r\n", at));
        return Put("nan.ini", text);
    };
    for (const char* value : {"nan", "inf", "1e309"}) {
        const std::string setup = with_amplitude(value);
        const Outcome o = Run({"csv", setup, "x.csv"});
        EXPECT_EQ(o.exit_code, 1) << value;
        EXPECT_NE(o.err.find(": 10003 "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("(a value that is not a finite number)"), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(Path("x.csv")));
        EXPECT_EQ(Run({"info", setup}).exit_code, 1) << value;
    }
    // 1e30 V of amplitude: the samples the board would get are those of 20 V.
    const Outcome loud = Run({"csv", with_amplitude("1e30"), "x.csv"});
    ASSERT_EQ(loud.exit_code, 0) << loud.err;
    const std::string csv = Slurp(Path("x.csv"));
    EXPECT_EQ(csv.find("e+"), std::string::npos);
    EXPECT_NE(csv.find("\r\n20.000"), std::string::npos) << csv.substr(0, 400);
}

TEST_F(Cli, HelpForTheProgramAndEachCommand)
{
    const Outcome all = Run({"--help"});
    EXPECT_EQ(all.exit_code, 0);
    for (const char* name : {"info", "csv", "convert"}) {
        EXPECT_NE(all.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
        const Outcome one = Run({name, "--help"});
        EXPECT_EQ(one.exit_code, 0);
        EXPECT_EQ(one.out.find(std::string("Usage: orvane-cli ") + name), 0u) << one.out;
    }
    EXPECT_NE(Run({"csv", "--help"}).out.find("--max-samples N"), std::string::npos);
}

TEST_F(Cli, ConvertWritesTheCurrentFormat)
{
    // The examples are in the current format already: converting keeps every byte.
    for (const char* file : {"multichannel.ini", "arbitrary.ini", "sine.ini"}) {
        ASSERT_EQ(Run({"convert", kExamples + "/" + file, Path("same.ini")}).exit_code, 0) << file;
        EXPECT_EQ(Slurp(Path("same.ini")), Slurp(kExamples + "/" + file)) << file;
    }
    // A version 1.00 file: no data-count lines, the constant level in the amplitude.
    const std::string old =
        Put("old.ini", "Generator Waveform\nVer:1.00\n[Base]\nmode,0\ndevname,X\ndevname_name,DAC000\n"
                       "channels,1\nfrequency_type,0\nfrequency,50\nfrequency_unit,0\n"
                       "oscillation_type,0\noscillation_wave_num,2\noscillation_stop_time,1\n"
                       "repeat_times,0\nclock_type,0\nstart_trigger,0\nstop_trigger,0\n[CH 0]\n"
                       "channel,0\nrange,0\nwaveform,1\namplitude_type,0\namplitude,3.5\n"
                       "amplitude_unit,0\noffset,0\nduty,50\nphase,0\nfreqrate,0\nsweep,0\n"
                       "sweep_time,1\nsweep_item1,1\nsweep_item2,1\n");
    const Outcome o = Run({"convert", old, "new.ini"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::string bytes = Slurp(Path("new.ini"));
    EXPECT_EQ(bytes.substr(0, 31), "Generator Waveform\r\nVersion,102");
    EXPECT_NE(bytes.find("\r\nflag_data_num,0\r\ndata_num,1000\r\n[CH 0]\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\r\namplitude,3.500000\r\namplitude_unit,0\r\noffset,3.500000\r\n"),
              std::string::npos);
    // Converting in place replaces the file with the same content.
    ASSERT_EQ(Run({"convert", "new.ini", "new.ini"}).exit_code, 0);
    EXPECT_EQ(Slurp(Path("new.ini")), bytes);
}

} // namespace
} // namespace orvane
