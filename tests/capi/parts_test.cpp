// The bus-free parts of orvane_api: code mapping, texts, cuts, paths, locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "capi/internal.h"
#include "capi/orvane_api.h"

namespace capi = orvane::capi;

TEST(CapiMapping, ServerCodesAsTheLibraryAnswersThem)
{
    // Codes that get mapped sit beside neighbours that stay: 24002 comes back unchanged while
    // 24003 becomes 10008. Others, such as 50 and -1, pass through as they are.
    const struct {
        int server, library;
    } cases[] = {
        {0, 0},         {1, 3},         {2, 4},         {20000, 10007}, {24002, 24002},
        {24003, 10008}, {24004, 10009}, {27000, 20011}, {50, 50},       {10006, 10006},
        {20012, 20012}, {22011, 22011}, {24005, 24005}, {-1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capi::MapServerCode(c.server), c.library) << c.server;
}

// Returns std::string so that EXPECT_EQ compares the characters; two const char* would be compared
// as addresses.
std::string English(int code)
{
    return capi::ErrorText(code, false);
}

TEST(CapiTexts, LookupByCode)
{
    EXPECT_EQ(English(0), "Normal completed");
    EXPECT_EQ(English(102), "Cannot use Orvane because other application is using");
    // A server code and the library code it maps to share one text, here 27000 and 20011; the same
    // goes for 24003 and 24004 below.
    EXPECT_EQ(English(27000), English(20011));
    EXPECT_EQ(English(20011), "Switched to Basic mode. Settings may change automatically.");
    EXPECT_EQ(English(20012), "Data file is not set when waveform type is arbitrary");
    EXPECT_EQ(English(24003), English(10008));
    EXPECT_EQ(English(24004), English(10009));
    const std::string reserved = "Reserved error code which isn't being used at present";
    for (int unknown : {22012, 10004, 20000, 24005, 2, -1, 123456})
        EXPECT_EQ(English(unknown), reserved) << unknown;
    EXPECT_STREQ(capi::ErrorText(10010, true), "無効なAppIDが指定されました");
    EXPECT_STREQ(capi::ErrorText(27000, true), capi::ErrorText(20011, true));
}

TEST(CapiTexts, EveryTextFitsTheBufferWhole)
{
    for (int code = 0; code <= 30000; ++code) {
        for (bool japanese : {false, true}) {
            // size() counts bytes, not characters, and strictly less leaves room for the
            // terminator. ASSERT ends the test at the first misfit among the 60002 lookups.
            ASSERT_LT(std::string(capi::ErrorText(code, japanese)).size(), size_t{GEN_ERROR_BUFFER_SIZE});
        }
    }
}

class CapiLocale : public ::testing::Test {
  protected:
    // Unsets the three variables without restoring earlier values, so a locale set by one test
    // does not reach the next, even after a failed ASSERT.
    void TearDown() override
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(name);
    }
};

TEST_F(CapiLocale, JapaneseWhenTheMessageLocaleIsJapanese)
{
    // The first non-empty value in the order LC_ALL, LC_MESSAGES, LANG decides. C in LC_MESSAGES
    // therefore hides a Japanese LANG, while an empty LC_MESSAGES lets it through.
    const struct {
        const char *all, *messages, *lang;
        bool japanese;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "ja_JP.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", true},
        {nullptr, "C", "ja_JP.UTF-8", false},
        {nullptr, "", "ja_JP.UTF-8", true},
        {"en_GB.UTF-8", "ja_JP.UTF-8", nullptr, false},
        {"ja", nullptr, "de_DE", true},
    };
    for (const auto& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(capi::JapaneseMessages(), c.japanese)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST_F(CapiLocale, GenGetErrorStringFollowsLang)
{
    char text[GEN_ERROR_BUFFER_SIZE];
    setenv("LANG", "ja_JP.UTF-8", 1);
    ASSERT_EQ(GenGetErrorString(102, text), 0);
    EXPECT_STREQ(text, "他アプリケーションが該当アプリケーションを使用しているため、実行できません");
    // Changing LANG between two calls in one process shows that the locale is read at each call,
    // not kept from the first.
    setenv("LANG", "en_US.UTF-8", 1);
    ASSERT_EQ(GenGetErrorString(102, text), 0);
    EXPECT_STREQ(text, "Cannot use Orvane because other application is using");
    EXPECT_EQ(GenGetErrorString(0, nullptr), GEN_INVALID_BUFFER);
}

TEST(CapiCut, NeverInsideACharacter)
{
    // "あ" is three bytes: a cut at 4 or 5 bytes backs up to 3.
    const std::string text = "aあい";
    // The text is 1 + 3 + 3 = 7 bytes, so its characters end at 1, 4 and 7. A limit of 5 or 6
    // falls inside the last one and backs up to 4.
    const struct {
        size_t max, kept;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 4}, {6, 4}, {7, 7}, {100, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(capi::Utf8Prefix(text.data(), text.size(), c.max), c.kept) << c.max;

    char buffer[GEN_NAME_BUFFER_SIZE];
    std::string long_name(252, 'x');
    long_name += "日本"; // the second character would end at byte 258
    // The first added character would take bytes 253 to 255, and the ASCII case below shows that
    // 254 is the most kept, so the result ends at 252.
    capi::CopyCut(long_name, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string(252, 'x'));
    std::string ascii(300, 'y');
    capi::CopyCut(ascii, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string(254, 'y'));
}

TEST(CapiPaths, RelativePathsFromTheWorkingDirectory)
{
    const std::string cwd = std::filesystem::current_path().string();
    std::string out;
    ASSERT_TRUE(capi::AbsolutePath("set.ini", out));
    EXPECT_EQ(out, cwd + "/set.ini");
    ASSERT_TRUE(capi::AbsolutePath("../a/b.csv", out));
    EXPECT_EQ(out, cwd + "/../a/b.csv");
    ASSERT_TRUE(capi::AbsolutePath("/tmp/x.ini", out));
    EXPECT_EQ(out, "/tmp/x.ini");
    // Empty stays empty: Orvane answers it with its own code.
    ASSERT_TRUE(capi::AbsolutePath("", out));
    // out still held /tmp/x.ini from the step before, so this also shows that an empty path
    // overwrites it.
    EXPECT_EQ(out, "");
}

TEST(CapiLock, HeldAgainstAnotherProcessUntilClosed)
{
    const std::string dir = testing::TempDir();
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    capi::LockFile lock;
    ASSERT_TRUE(lock.Open(dir_fd, "capi-parts-test.lock"));
    ASSERT_TRUE(lock.TryLock());
    EXPECT_EQ(std::filesystem::status(dir + "/capi-parts-test.lock").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    auto other_process_gets_it = [&] {
        // A LockFile opened anew in a child stands for another program. Exit status 0 needs both
        // the open and the lock to succeed, and a child ended by a signal counts as a no.
        pid_t child = fork();
        if (child == 0) {
            capi::LockFile other;
            _exit(other.Open(dir_fd, "capi-parts-test.lock") && other.TryLock() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(other_process_gets_it());
    lock.Close();
    EXPECT_TRUE(other_process_gets_it());
    close(dir_fd);
}

TEST(CapiNoBus, AFailedBindingFreesTheConnection)
{
    const std::string runtime = testing::TempDir() + "/capi-no-bus";
    std::filesystem::create_directories(runtime);
    // The runtime folder is closed to others, because the library passes over one that others may
    // enter and uses a folder of the user's own.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime + "/no-such-socket").c_str(), 1);
    char device[] = "DAC000";
    short app = -1;
    EXPECT_EQ(GenOpenApplication(device, &app, 1), GEN_CREATE_OBJECT_FAILED);
    EXPECT_EQ(GenOpenApplication(device, &app, 1), GEN_CREATE_OBJECT_FAILED) << "the lock stayed taken";
    EXPECT_EQ(app, -1);
    const int runtime_fd = open(runtime.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    capi::LockFile other;
    // The name has to match the file the library locks, or the TryLock below would say nothing
    // about it.
    ASSERT_TRUE(other.Open(runtime_fd, "orvane_api-connection.lock"));
    close(runtime_fd);
    EXPECT_TRUE(other.TryLock());
    EXPECT_EQ(GenStartOperation(0), GEN_INVALID_APPID);
}
