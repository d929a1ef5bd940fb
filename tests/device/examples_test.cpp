// The bundled examples name the simulated board as it is: opened on it and
// saved back, an example is the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "device/cdac.h"
#include "files/settings_file.h"
#include "tests/device/device_fixture.h"

namespace orvane {
namespace {

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(Examples, OpenedOnTheSimulatedBoardAndSavedBackUnchanged)
{
    ::unsetenv("DACDRV_CONFIG");
    testing::Board::Reload(); // the built-in devices
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("orvane-example-" + std::to_string(::getpid()) + ".ini");
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ORVANE_EXAMPLES)) {
        if (entry.path().extension() != ".ini")
            continue;
        ++seen;
        GenerationSettings s;
        int16_t mode = 0;
        ASSERT_EQ(ReadSettingsFile(entry.path().string(), s, mode), 0) << entry.path();
        CDac dac;
        ASSERT_TRUE(dac.OpenByIndex(PreselectedDevice(dac.ListDevices(), s.devname_name), s)) << entry.path();
        dac.Close();
        ASSERT_EQ(WriteSettingsFile(out.string(), s, mode), 0);
        EXPECT_EQ(Bytes(out), Bytes(entry.path())) << entry.path();
    }
    std::filesystem::remove(out);
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace orvane
