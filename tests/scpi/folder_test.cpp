// MMEMory commands: settings and data files inside the one folder the
// server's settings name, and every way out of it refused.
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "scpi/errors.h"
#include "scpi/folder.h"
#include "tests/scpi/scpi_fixture.h"

namespace orvane::scpi::test {

namespace fs = std::filesystem;

namespace {

TEST_P(ScpiFolderTest, StoreAndLoadInTheFolder)
{
    auto link = Open();
    Talk(*link, "MMEM:STOR:STAT 'setup'\nMMEM:STOR:STAT \"sub/other.ini\"\nMMEM:STOR:STAT '" +
                    (files / "abs") + "'\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    EXPECT_TRUE(fs::is_regular_file(files / "setup.ini"));
    EXPECT_TRUE(fs::is_regular_file(files / "sub/other.ini"));
    EXPECT_TRUE(fs::is_regular_file(files / "abs.ini"));

    EXPECT_EQ(Talk(*link, "FREQ 5\nMMEM:LOAD:STAT 'setup'\nFREQ?\n"), "1\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});

    Talk(*link, "MMEM:STOR:DATA 'samples'\nMMEM:STOR:DATA 'one.csv',1\nMMEM:STOR:DATA 'all',ALL\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    for (const char* name : {"samples.csv", "one.csv", "all.csv"})
        EXPECT_TRUE(fs::is_regular_file(files / name)) << name;
    Talk(*link, "MMEM:STOR:DATA 'x',17\nMMEM:STOR:DATA 'x',2\nMMEM:STOR:DATA setup\n");
    EXPECT_EQ(Errors(*link), (std::vector<int>{-222, 22000, -104}));
}

TEST_P(ScpiFolderTest, WaysOutAreRefused)
{
    fs::create_symlink(outside / "target.ini", files / "out.ini");
    {
        std::ofstream(outside / "real.ini") << "x";
    }
    fs::create_symlink(outside / "real.ini", files / "real.ini");
    fs::create_directory_symlink(outside.path(), files / "away");
    ASSERT_EQ(mkfifo((files / "fifo.ini").c_str(), 0600), 0);
    fs::create_directory(files / "dir.ini");

    auto link = Open();
    const std::vector<std::pair<std::string, int>> names = {
        {"../x", err::kFileName},
        {"sub/../setup", err::kFileName},
        {"/etc/passwd", err::kFileName},
        {outside / "x", err::kFileName},
        {"out", err::kFileName},    // a link to a missing file outside
        {"real", err::kFileName},   // a link to a file outside
        {"away/x", err::kFileName}, // a folder link leading outside
        {"fifo", err::kFileName},   // not a regular file, and no waiting for a writer
        {"dir", err::kFileName},    // a folder
        {"sub/", err::kFileName},   // names a folder
        {"", err::kFileName},
        {"nosuch/x", err::kFileNotFound},
    };
    for (const auto& [name, error] : names) {
        SCOPED_TRACE(name);
        Talk(*link, "MMEM:STOR:STAT '" + name + "'\nMMEM:LOAD:STAT '" + name + "'\n");
        EXPECT_EQ(Errors(*link), (std::vector<int>{error, error}));
    }
    EXPECT_FALSE(fs::exists(outside / "target.ini"));
    EXPECT_FALSE(fs::exists(outside / "x.ini"));
    Talk(*link, "MMEM:LOAD:STAT 'missing'\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{err::kFileNotFound});
    // The name is told back without its control bytes.
    Talk(*link, "MMEM:LOAD:STAT 'a\x01\tb'\n");
    EXPECT_EQ(NextError(*link), "-256,\"File name not found;a??b.ini\"");
}

TEST_P(ScpiFolderTest, LinksInsideTheFolderAreFollowed)
{
    fs::create_symlink("sub", files / "inner");
    auto link = Open();
    Talk(*link, "MMEM:STOR:STAT 'inner/x'\nMMEM:LOAD:STAT 'sub/x.ini'\n");
    EXPECT_EQ(Errors(*link), std::vector<int>{});
    EXPECT_TRUE(fs::is_regular_file(files / "sub/x.ini"));
}

TEST_P(ScpiFolderTest, LoadingChangesTheInstrumentAndObeysTheLock)
{
    auto a = Open(), b = Open();
    Talk(*a, "MMEM:STOR:STAT 'setup'\n");
    ASSERT_EQ(a->Lock(), Link::LockResult::kLocked);
    Talk(*b, "MMEM:LOAD:STAT 'setup'\nMMEM:STOR:STAT 'copy'\n");
    EXPECT_EQ(Errors(*b), std::vector<int>{err::kCommandProtected});
    EXPECT_TRUE(fs::is_regular_file(files / "copy.ini"));
}

// The folder named through a link: names spelt either way stay inside.
TEST(ScpiFolder, ConfiguredThroughALink)
{
    TempDir real, links;
    const std::string folder = links / "files";
    fs::create_directory_symlink(real.path(), folder);
    FolderPath p = ResolveInFolder(folder, folder + "/a", ".ini", false);
    EXPECT_EQ(p.error, 0) << p.info;
    EXPECT_EQ(p.path, fs::canonical(real.path()).string() + "/a.ini");
    p = ResolveInFolder(folder, fs::canonical(real.path()).string() + "/b.csv", ".csv", false);
    EXPECT_EQ(p.path, fs::canonical(real.path()).string() + "/b.csv");
    EXPECT_EQ(ResolveInFolder(folder, links / "a", ".ini", false).error, err::kFileName);
    EXPECT_EQ(ResolveInFolder("", "a", ".ini", false).error, err::kMassStorage);
    EXPECT_EQ(ResolveInFolder(links / "nosuch", "a", ".ini", false).error, err::kMassStorage);
    // The extension is the file method's: appended unless exactly there.
    EXPECT_EQ(ResolveInFolder(folder, "A.INI", ".ini", false).path,
              fs::canonical(real.path()).string() + "/A.INI.ini");
}

} // namespace
} // namespace orvane::scpi::test
