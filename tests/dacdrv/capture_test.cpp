#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dacdrv/capture.h"

namespace fs = std::filesystem;
using namespace dacdrv;

namespace {

class CaptureFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("dacdrv-capture-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Read(const std::string& name)
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

} // namespace

TEST_F(CaptureFile, HeaderThenOneLinePerFrame)
{
    const float samples[] = {0.0f, -10.0f, 1.25f, 9.9999996f, -0.0000004f, 3.5f};
    CaptureRecord r;
    r.channels = 2;
    r.range = 100;
    r.clock_type = 1;
    r.start_trigger = 2;
    r.stop_trigger = 1;
    r.sampling_clock_us = 12.5f;
    r.repeat_times = 7;
    r.frames = 3;
    r.samples = samples;
    std::string error;
    // A decimal comma locale of the host must not reach the file.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ASSERT_TRUE(WriteCapture(dir_.string(), "DAC000", r, error)) << error;
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(Read("DAC000.capture"), "channels=2\nrange=100\nclock_type=1\nstart_trigger=2\nstop_trigger=1\n"
                                      "sampling_clock_us=12.5\nrepeat_times=7\nframes=3\ndata\n"
                                      "0.000000,-10.000000\n1.250000,10.000000\n-0.000000,3.500000\n");

    // A second start replaces the record whole and leaves no temporary file behind.
    r.frames = 1;
    ASSERT_TRUE(WriteCapture(dir_.string(), "DAC000", r, error)) << error;
    EXPECT_NE(Read("DAC000.capture").find("frames=1\ndata\n0.000000,-10.000000\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(CaptureFile, UnwritableFolderIsReported)
{
    const float sample = 1.0f;
    CaptureRecord r;
    r.channels = 1;
    r.frames = 1;
    r.samples = &sample;
    std::string error;
    EXPECT_FALSE(WriteCapture((dir_ / "missing").string(), "DAC000", r, error));
    EXPECT_NE(error.find("DAC000.capture"), std::string::npos) << error;
}

// A writer killed on the way (here by the file size limit, whose signal ends
// the process as kill -9 would) leaves nothing in the folder; temporary files
// of writers that are gone are removed by the next capture, and the longest
// device name still gives a capture file.
TEST_F(CaptureFile, KilledWritersLeaveNothingBehind)
{
    std::vector<float> samples(16 * 100000, 1.0f);
    CaptureRecord r;
    r.channels = 16;
    r.frames = 100000;
    r.samples = samples.data();
    const pid_t child = ::fork();
    if (child == 0) {
        struct rlimit small {
            65536, 65536
        };
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        std::string error;
        WriteCapture(dir_.string(), "DAC000", r, error);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not stopped on the way";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);

    std::ofstream(dir_ / (".capture.tmp" + std::to_string(child) + ".x1y2z3")) << "left over";
    r.frames = 1;
    const std::string longest(247, 'D');
    std::string error;
    ASSERT_TRUE(WriteCapture(dir_.string(), longest, r, error)) << error;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{longest + ".capture"});
}
