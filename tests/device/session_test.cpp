/*
 * Checks how CDac lists and opens the devices of a simulated driver, and what each way of opening
 * writes into the settings. A Board, or Board::Reload for the built-in devices, sets up the driver
 * before CDac is used. OpenByIndex takes over the name, type and capabilities, while
 * OpenFirstUsable and OpenByName leave the resolution as it was and answer with a result code.
 * last_result keeps the code of a driver call, so it can be non-zero after a success and 0 after a
 * refused open.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/cdac.h"
#include "model/result_codes.h"
#include "tests/device/device_fixture.h"

using namespace orvane;
using orvane::testing::Board;

namespace {

// Only DEV_C has an analog output. Its 12 bits differ from the default of 16 in the settings,
// which shows whether an open stored the resolution.
constexpr const char* kThreeDevices = "[DEV_A]\ntype = TYPE-A\nanalog_output = 0\n"
                                      "[DEV_B]\ntype = TYPE-B\nanalog_output = 0\n"
                                      "[DEV_C]\ntype = TYPE-C\nresolution = 12\n";

} // namespace

TEST(DeviceList, DefaultBoardListsTwoDevicesAsNameSpaceType)
{
    ::unsetenv("DACDRV_CONFIG");
    Board::Reload(); // no configuration: the built-in devices
    CDac dac;
    // The list is built by querying one position after another until a query fails, so a non-zero
    // last_result is the normal end of a listing.
    const auto devices = dac.ListDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "DAC000");
    EXPECT_EQ(devices[1].name, "DAC001");
    EXPECT_EQ(devices[0].Label(), "DAC000 " + devices[0].type);
    EXPECT_FALSE(devices[0].type.empty());
    EXPECT_NE(dac.last_result, 0); // the query past the end failed
}

TEST(DeviceList, PreselectsTheLastMatchingNameElseTheFirst)
{
    // "B" stands at positions 1 and 2, and the later one wins. Position 0 is also the answer for
    // no match and for an empty list, so it does not prove that a device exists; OpenByIndex has
    // to refuse it then.
    const std::vector<DeviceEntry> devices = {{"A", "t"}, {"B", "t"}, {"B", "u"}, {"C", "t"}};
    EXPECT_EQ(PreselectedDevice(devices, "B"), 2);
    EXPECT_EQ(PreselectedDevice(devices, "C"), 3);
    EXPECT_EQ(PreselectedDevice(devices, "nope"), 0);
    EXPECT_EQ(PreselectedDevice({}, "A"), 0);
}

TEST(DeviceSession, NoDeviceInstalled)
{
    // An empty configuration means no devices at all, unlike a missing one, which gives the
    // built-in devices.
    Board board("");
    CDac dac;
    GenerationSettings s;
    EXPECT_TRUE(dac.ListDevices().empty());
    EXPECT_EQ(dac.OpenFirstUsable(s), result::kNoUsableDevice);
    EXPECT_FALSE(dac.OpenByIndex(0, s));
    EXPECT_FALSE(dac.IsOpen());
    EXPECT_TRUE(s.devname_name.empty());
}

TEST(DeviceSession, OpenByIndexReadsTheCapabilities)
{
    Board board("[DAC000]\n[DEV_X]\ntype = AO-0812\nresolution = 12\nchannels = 8\nmin_clock_us = 20\n"
                "memory = 65536\nrange = 100\n");
    CDac dac;
    GenerationSettings s;
    // A value the device does not report, so the 100 expected below can only come from the open.
    s.channel_list[0].range = 3;
    ASSERT_TRUE(dac.OpenByIndex(1, s));
    EXPECT_TRUE(dac.IsOpen());
    EXPECT_EQ(dac.last_result, 0);
    EXPECT_EQ(s.devname_name, "DEV_X");
    EXPECT_EQ(s.devname, "AO-0812");
    EXPECT_EQ(s.resolution, 12);
    EXPECT_EQ(s.channel_list[0].range, 100);
    EXPECT_FLOAT_EQ(s.min_sampling_clock, 20.0f);
    // One less than the configured memory: 65536 - 1 = 65535.
    EXPECT_FLOAT_EQ(s.max_samples, 65535.0f);
    EXPECT_EQ(dac.MaxChannels(), 8);

    // Reopening replaces the device: the old handle is exited first, so the
    // same device can be opened again.
    ASSERT_TRUE(dac.OpenByIndex(1, s));
    dac.Close();
    EXPECT_FALSE(dac.IsOpen());
    EXPECT_TRUE(dac.OpenByIndex(1, s));
}

TEST(DeviceSession, OnlyRanges0And100AreKeptFromTheDevice)
{
    const struct {
        int device_range;
        int expected;
    } cases[] = {{0, 0}, {5, 0}, {100, 100}, {101, 0}, {50, 0}};
    // The starting range 7 is in no row, so an expected 0 shows that the open wrote it. A device
    // range of 5, for example, is stored as 0, not as 5.
    for (const auto& c : cases) {
        Board board("[DAC000]\nrange = " + std::to_string(c.device_range) + "\n");
        CDac dac;
        GenerationSettings s;
        s.channel_list[0].range = 7;
        ASSERT_TRUE(dac.OpenByIndex(0, s)) << c.device_range;
        EXPECT_EQ(s.channel_list[0].range, c.expected) << c.device_range;
    }
}

TEST(DeviceSession, DeviceInfoFailureGivesTheDefaults)
{
    Board board("[DAC000]\nmin_clock_us = 50\nmemory = 1000\nfail.DacGetDeviceInfo = 7001\n");
    CDac dac;
    GenerationSettings s;
    // Set to an odd value to show that a failed query writes the default of 10 instead of keeping
    // the old clock. The 50 and 1000 configured on the board must not show up either.
    s.min_sampling_clock = 99.0f;
    ASSERT_TRUE(dac.OpenByIndex(0, s));
    EXPECT_FLOAT_EQ(s.min_sampling_clock, 10.0f);
    EXPECT_FLOAT_EQ(s.max_samples, 262143.0f);
}

TEST(DeviceSession, OpenByIndexFailures)
{
    const struct {
        const char* entry;
        int expected;
        bool driver_failed; // the last driver call failed, with its text kept
    } cases[] = {
        {"fail.DacInit = 7001", 0, true},
        {"fail.DacResetDevice = 7001", 0, true},
        {"fail.DacResetProcess = 7001", 1, false}, // only recorded
        {"analog_output = 0", 0, false},           // the resolution query succeeds with 0 bits
        {"fail.DacGetAoResolution = 7001", 0, true},
        {"fail.DacGetAoRange = 7001", 0, true},
    };
    for (const auto& c : cases) {
        Board board(std::string("[DAC000]\n") + c.entry + "\n");
        CDac dac;
        GenerationSettings s;
        EXPECT_EQ(dac.OpenByIndex(0, s), c.expected) << c.entry;
        // The name is taken over only once the open has succeeded, so a failure cannot leave the
        // settings naming a device that is not open.
        if (c.expected == 0) {
            EXPECT_TRUE(s.devname_name.empty()) << c.entry;
        }
        if (c.driver_failed) {
            // Still 7001 after the whole open has returned: whatever follows the failed call must
            // not overwrite its code, or the error text would be lost.
            EXPECT_EQ(dac.last_result, 7001) << c.entry;
            EXPECT_FALSE(dac.ErrorText().empty()) << c.entry;
        }
    }
    // A position past the list opens nothing.
    Board board(orvane::testing::kQuickBoard);
    CDac dac;
    GenerationSettings s;
    EXPECT_FALSE(dac.OpenByIndex(5, s));
    EXPECT_FALSE(dac.IsOpen());
}

TEST(DeviceSession, FailedExitDoesNotPreventTheNextOpen)
{
    Board board("[DAC000]\nfail.DacExit = 7001\n");
    CDac dac;
    GenerationSettings s;
    ASSERT_TRUE(dac.OpenByIndex(0, s));
    dac.Close();
    // Close has no result of its own here; the failed exit shows only in last_result.
    EXPECT_EQ(dac.last_result, 7001);
}

TEST(DeviceSession, OpenFirstUsableSkipsDevicesWithoutAnalogOutput)
{
    Board board(kThreeDevices);
    CDac dac;
    GenerationSettings s;
    EXPECT_EQ(dac.OpenFirstUsable(s), result::kOk);
    EXPECT_EQ(s.devname_name, "DEV_C");
    EXPECT_TRUE(s.devname.empty()); // only OpenByIndex refreshes the type and capabilities
    EXPECT_EQ(s.resolution, 16);
    // The first two were exited on the way: another session can open them.
    CDac other;
    // The first session still holds DEV_C while this one tries DEV_A.
    EXPECT_EQ(other.OpenByName("DEV_A", s), result::kDeviceOpen); // still no analog output
    EXPECT_EQ(other.last_result, 0);                              // but DacInit/DacResetDevice worked
}

TEST(DeviceSession, OpenFirstUsableWithoutUsableDevice)
{
    // The two devices are unusable for different reasons, one without an analog output and one
    // failing its reset. Both are passed over, and the answer is the same as for an empty board.
    Board board("[DEV_A]\nanalog_output = 0\n[DEV_B]\nfail.DacResetDevice = 7001\n");
    CDac dac;
    GenerationSettings s;
    EXPECT_EQ(dac.OpenFirstUsable(s), result::kNoUsableDevice);
    EXPECT_TRUE(s.devname_name.empty());
}

TEST(DeviceSession, OpenByName)
{
    Board board("[DAC000]\n[DAC_MA]\nrange = 100\nresolution = 12\n[DAC_NR]\nfail.DacGetAoRange = 7001\n");
    CDac dac;
    GenerationSettings s;
    s.devname_name = "before";
    EXPECT_EQ(dac.OpenByName("NO_SUCH", s), result::kDeviceOpen);
    // A failed open leaves the earlier name in place.
    EXPECT_EQ(s.devname_name, "before");

    EXPECT_EQ(dac.OpenByName("DAC_MA", s), result::kOk);
    EXPECT_EQ(s.devname_name, "DAC_MA");
    EXPECT_EQ(s.channel_list[0].range, 100);
    EXPECT_EQ(s.resolution, 16); // not stored by this open

    // The range query failing still opens, but the name is not taken over.
    EXPECT_EQ(dac.OpenByName("DAC_NR", s), result::kOk);
    // The open device is now DAC_NR while the settings still say DAC_MA, so after kOk the stored
    // name need not be that of the open device.
    EXPECT_EQ(s.devname_name, "DAC_MA");
    EXPECT_TRUE(dac.IsOpen());
}

// The longest name a device can have opens; a longer one, or one with a NUL
// (which would hand the driver a shorter, other name), names no device.
TEST(DeviceSession, OpenByNameRefusesNamesNoDeviceCanHave)
{
    // One character of the capacity is left for the terminating NUL.
    const std::string longest(kDriverTextCapacity - 1, 'D');
    Board board("[DAC000]\n[" + longest + "]\n");
    CDac dac;
    GenerationSettings s;
    EXPECT_EQ(dac.OpenByName(longest, s), result::kOk);
    EXPECT_EQ(s.devname_name, longest);
    // The length 8 is given because the literal would otherwise end at the NUL. Cut there, the
    // name would read DAC000, which exists on this board and would open.
    for (const std::string& name : {longest + "D", std::string(1 << 20, 'D'), std::string("DAC000\0x", 8)}) {
        EXPECT_EQ(dac.OpenByName(name, s), result::kDeviceOpen) << name.size();
        // The device with the longest name was open before the loop, so a refused name also leaves
        // the session closed.
        EXPECT_FALSE(dac.IsOpen());
        EXPECT_EQ(s.devname_name, longest);
    }
}
