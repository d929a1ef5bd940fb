#include "files/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/files/temp_dir.h"

namespace orvane {
namespace {

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// A process id that no process has any more.
pid_t GonePid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// While the new content is written nothing new shows in the folder, so a
// writer killed on the way leaves nothing behind; the file appears, or is
// replaced, only when complete.
TEST(AtomicFile, ShowsNothingUntilComplete)
{
    TempDir dir;
    for (const bool existing : {false, true}) {
        const std::string path = dir.path() + "/set-up.ini";
        if (existing)
            WriteBytes(path, "old");
        const std::set<std::string> before = Entries(dir.path());
        AtomicFile file;
        ASSERT_TRUE(file.Open(path));
        file.Write(std::string(200000, 'n'));
        EXPECT_EQ(Entries(dir.path()), before) << existing;
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"set-up.ini"});
        EXPECT_EQ(ReadBytes(path), std::string(200000, 'n'));
    }
}

// Temporary files a killed writer left (where the folder allows no unnamed
// files) are removed by the next save of that file; those of a live
// process, and other files, stay.
TEST(AtomicFile, RemovesTheTemporaryFilesOfGoneWriters)
{
    TempDir dir;
    const std::string gone = ".data.csv.tmp" + std::to_string(GonePid()) + "-3";
    const std::string live = ".data.csv.tmp" + std::to_string(::getppid()) + "-0";
    for (const std::string& name :
         {gone, live, std::string(".data.csv.tmpx-1"), std::string(".other.tmp1-1")})
        WriteBytes(dir.path() + "/" + name, "left over");
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir.path() + "/data.csv"));
    file.Write("new");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Entries(dir.path()),
              (std::set<std::string>{"data.csv", live, ".data.csv.tmpx-1", ".other.tmp1-1"}));
}

} // namespace
} // namespace orvane
