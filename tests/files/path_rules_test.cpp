// The rules every file name and every written file obey: which paths can name
// a file of Orvane's, writers that refuse what is no regular file without
// waiting on it, and a settings file whose values never span two lines.
#include "files/path_rules.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "files/data_csv.h"
#include "files/settings_file.h"
#include "model/result_codes.h"
#include "synthesis/synthesis.h"
#include "tests/files/temp_dir.h"

namespace orvane {
namespace {

TEST(UsablePath, RefusesControlCharactersAndOverlongPaths)
{
    using namespace std::string_literals;
    const struct {
        std::string path;
        bool usable;
    } cases[] = {
        {"", true},
        {"/tmp/set-up.ini", true},
        {"relative/data.csv", true},
        {"/tmp/a b,c;d~\"'.csv", true},
        {"/tmp/\xe6\xb3\xa2\xe5\xbd\xa2.csv", true}, // UTF-8 stays as it is
        {"/tmp/" + std::string(kMaxPathBytes - 5, 'p'), true},
        {"/tmp/" + std::string(kMaxPathBytes - 4, 'p'), false},
        {"a\r\nb.csv", false},
        {"a\nb.csv", false},
        {"a\rb.csv", false},
        {"a\tb.csv", false},
        {"a\x1f.csv", false},
        {"a\x7f.csv", false},
        {"a.csv\0.ini"s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsablePath(c.path), c.usable) << c.path.size() << " bytes: " << c.path.substr(0, 40);
}

// Runs `write` in a child process: its result, or -1 when it had not
// answered after five seconds (the child is then killed).
int WithinFiveSeconds(const std::function<int()>& write)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(write() & 0xff);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FIFO, a link to one and a device are refused by every writer at once,
// without opening them: the open of a FIFO for writing waits for a reader.
TEST(Writers, RefuseWhatIsNoRegularFileWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir.path() + "/p.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.path() + "/link.ini";
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    GenerationSettings s;
    OutputBuffer out;
    ASSERT_TRUE(BuildOutput(s, out));
    const int refused = result::kFilePath & 0xff;
    for (const std::string& path : {fifo, link, std::string("/dev/null")}) {
        const struct {
            const char* writer;
            std::function<int(FileReport&)> write;
        } writers[] = {
            {"settings", [&](FileReport& r) { return WriteSettingsFile(path, s, 1, &r); }},
            {"one channel", [&](FileReport& r) { return WriteChannelCsv(path, s, out, 0, &r); }},
            {"all channels", [&](FileReport& r) { return WriteAllChannelsCsv(path, s, out, &r); }},
        };
        for (const auto& w : writers) {
            EXPECT_EQ(WithinFiveSeconds([&] {
                          FileReport report;
                          const int code = w.write(report);
                          return code == result::kFilePath && report.failure == "not a regular file" ? refused
                                                                                                     : 1;
                      }),
                      refused)
                << w.writer << " to " << path;
        }
    }
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// What the user names directly may still be a pipe, written in place.
TEST(Writers, WriteAPipeInPlaceWhenAllowed)
{
    TempDir dir;
    const std::string fifo = dir.path() + "/out.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadBytes(fifo); });
    GenerationSettings s;
    EXPECT_EQ(WriteSettingsFile(fifo, s, 1, nullptr, Special::kAllow), result::kOk);
    reader.join();
    EXPECT_EQ(received, SettingsText(s, 1));
}

// The format has no escape for a line break: a text holding one would end its
// line and shift every later value (channel 1 read as amplitude 2.0, offset
// 2.5, ...). Such a set-up is not written, the old file stays, and the text
// of a set-up never holds a value that spans two lines.
TEST(SettingsText, NoValueEverSpansTwoLines)
{
    TempDir dir;
    const std::string path = dir.path() + "/set-up.ini";
    WriteBytes(path, "old");
    GenerationSettings clean;
    ResizeChannelList(clean, 2);
    clean.channels = 2;
    clean.channel_list[0].waveform = kArbitrary;
    clean.channel_list[0].set_path("/tmp/wave.csv");
    const std::string clean_text = SettingsText(clean, 1);
    for (const char* brk : {"\r\n", "\n", "\r"}) {
        const struct {
            const char* field;
            std::function<void(GenerationSettings&)> set;
        } fields[] = {
            {"devname", [&](GenerationSettings& s) { s.devname = std::string("AO") + brk + "X"; }},
            {"devname_name",
             [&](GenerationSettings& s) { s.devname_name = std::string("DAC000") + brk + "1"; }},
            {"data_filepath",
             [&](GenerationSettings& s) {
                 s.channel_list[0].set_path(std::string("/tmp/a") + brk + "b.csv");
             }},
        };
        for (const auto& f : fields) {
            GenerationSettings s = clean;
            f.set(s);
            FileReport report;
            EXPECT_EQ(WriteSettingsFile(path, s, 1, &report), result::kFilePath) << f.field;
            EXPECT_EQ(report.failure, "a device name or data file path holds a line break") << f.field;
            EXPECT_EQ(ReadBytes(path), "old") << f.field;

            // Cut at the break, never carried into the next line.
            const std::string text = SettingsText(s, 1);
            size_t lines = 0;
            for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
                ++lines;
            size_t clean_lines = 0;
            for (size_t at = 0; (at = clean_text.find("\r\n", at)) != std::string::npos; at += 2)
                ++clean_lines;
            EXPECT_EQ(lines, clean_lines) << f.field;
            std::string bare = text;
            for (size_t at; (at = bare.find("\r\n")) != std::string::npos;)
                bare.erase(at, 2);
            EXPECT_EQ(bare.find_first_of("\r\n"), std::string::npos) << f.field;
        }
    }
    EXPECT_EQ(WriteSettingsFile(path, clean, 1), result::kOk);
    EXPECT_EQ(ReadBytes(path), clean_text);
}

} // namespace
} // namespace orvane
