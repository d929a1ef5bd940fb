/*
 * Feeds configuration text straight to ParseConfig as strings, with no file or open device
 * involved, and checks the devices or the error that come back. Good text is compared field by
 * field, with keys left out held to the same values that DefaultDevices has to give. Bad text goes
 * through one table of inputs and expected message starts, and each case must also return an empty
 * device list. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dacdrv/config.h"

using namespace dacdrv;
using namespace std::string_view_literals;

namespace {

const Failure& FailureOf(const DeviceConfig& d, Function f)
{
    // The Function value itself is the index into fail, so the array must have an entry for each
    // function asked about here.
    return d.fail[static_cast<int>(f)];
}

} // namespace

TEST(BoardConfig, ReadsEveryKeyAndKeepsTheDefaultsOfMissingOnes)
{
    // The first lines end in CRLF and the later ones in LF, so the checks on name and type also
    // show that no carriage return stays in a value. The last section line has blanks outside and
    // just inside the brackets, which must go, while the blank within DAC 001 belongs to the name.
    const ParsedConfig p = ParseConfig("# two boards\r\n"
                                       "[DAC000]\r\n"
                                       "type = AO-1616-SIM\r\n"
                                       "resolution = 12\n"
                                       "channels = 8\n"
                                       "range = 100\n"
                                       "min_clock_us = 20\n"
                                       "memory = 65536\n"
                                       "max_repeat = 100\n"
                                       "analog_output = 1\n"
                                       "trigger_delay_ms = 0\n"
                                       "stop_trigger_delay_ms = 40\n"
                                       "clock_error_after_ms = 250\n"
                                       "fail.DacSetAoChannels = 11000\n"
                                       "fail.DacStartAo = 11100 after 2\n"
                                       "\n"
                                       "; the second keeps the defaults\n"
                                       "  [ DAC 001 ]  \n");
    ASSERT_TRUE(p.ok) << p.error;
    // Stops the test on a wrong count, because devices[0] and devices[1] are used below without a
    // further check.
    ASSERT_EQ(p.devices.size(), 2u);
    const DeviceConfig& a = p.devices[0];
    EXPECT_EQ(a.name, "DAC000");
    EXPECT_EQ(a.type, "AO-1616-SIM");
    EXPECT_EQ(a.resolution, 12);
    EXPECT_EQ(a.channels, 8);
    EXPECT_EQ(a.range, 100);
    EXPECT_EQ(a.min_clock_us, 20);
    EXPECT_EQ(a.memory, 65536);
    EXPECT_EQ(a.max_repeat, 100);
    EXPECT_EQ(a.trigger_delay_ms, 0);
    EXPECT_EQ(a.stop_trigger_delay_ms, 40);
    EXPECT_EQ(a.clock_error_after_ms, 250);
    EXPECT_TRUE(FailureOf(a, Function::DacSetAoChannels).set);
    EXPECT_EQ(FailureOf(a, Function::DacSetAoChannels).code, 11000);
    // An entry without "after" has the count 0, which means failing from the first call on; "11100
    // after 2" keeps its 2.
    EXPECT_EQ(FailureOf(a, Function::DacSetAoChannels).after, 0);
    EXPECT_EQ(FailureOf(a, Function::DacStartAo).code, 11100);
    EXPECT_EQ(FailureOf(a, Function::DacStartAo).after, 2);
    EXPECT_FALSE(FailureOf(a, Function::DacInit).set);

    const DeviceConfig& b = p.devices[1];
    // The type is compared with DefaultDevices instead of a literal, so the parser's default and
    // the built-in boards have to agree.
    const DeviceConfig defaults = DefaultDevices()[0];
    EXPECT_EQ(b.name, "DAC 001");
    EXPECT_EQ(b.type, defaults.type);
    EXPECT_EQ(b.resolution, 16);
    EXPECT_EQ(b.channels, 16);
    EXPECT_EQ(b.range, 0);
    EXPECT_EQ(b.min_clock_us, 10);
    EXPECT_EQ(b.memory, 262144);
    EXPECT_EQ(b.max_repeat, 65535);
    EXPECT_EQ(b.analog_output, 1);
}

TEST(BoardConfig, EmptyFileDescribesNoDevice)
{
    const ParsedConfig p = ParseConfig("# nothing installed\n");
    // A file without devices is valid. Only ok tells it from a refused file, since both leave the
    // list empty.
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.devices.empty());
}

TEST(BoardConfig, DefaultDevices)
{
    const auto devices = DefaultDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "DAC000");
    EXPECT_EQ(devices[1].name, "DAC001");
    for (const DeviceConfig& d : devices) {
        EXPECT_EQ(d.resolution, 16);
        EXPECT_EQ(d.channels, 16);
        EXPECT_EQ(d.range, 0);
        EXPECT_EQ(d.min_clock_us, 10);
        EXPECT_EQ(d.memory, 262144);
        EXPECT_EQ(d.max_repeat, 65535);
        EXPECT_EQ(d.analog_output, 1);
    }
}

TEST(BoardConfig, BadFilesNameTheLineAndDescribeNoDevice)
{
    // text is a std::string because the NUL case needs its full length: the sv literal counts the
    // characters after the NUL, where a plain C string would end at "chan".
    const struct {
        std::string text;
        const char* error; // the start of the message
    } cases[] = {
        {"[DAC000]\nresolution = sixteen\n", "line 2: resolution must be a whole number from 1 to 32"},
        {"[DAC000]\nchannels = 0\n", "line 2: channels must be"},
        {"[DAC000]\nchannels = 8x\n", "line 2: channels must be"},
        {"[DAC000]\nmemory = 99999999999999999999\n", "line 2: memory must be"},
        {"[DAC000]\nrange = 20\n", "line 2: range 20 is not a known range code"},
        {"[DAC000]\ncolour = red\n", "line 2: unknown key \"colour\""},
        {"type = X\n", "line 1: \"type\" comes before the first [DEVICE] section"},
        {"[DAC000\n", "line 1: a section line must end with \"]\""},
        {"[]\n", "line 1: a device name must have 1 to 255 characters"},
        {"[" + std::string(256, 'D') + "]\n", "line 1: a device name must have 1 to 255 characters"},
        {"[../etc]\n", "line 1: a device name must not contain \"/\""},
        {"[A]\n[A]\n", "line 2: device \"A\" is described twice"},
        {"[A]\nchannels = 4\nchannels = 8\n", "line 3: \"channels\" is given twice"},
        {"[A]\njust words\n", "line 2: expected \"[DEVICE]\" or \"key = value\""},
        {"[A]\ntype =\n", "line 2: the type must have 1 to 255 characters"},
        {"[A]\nfail.DacFly = 7001\n", "line 2: no driver function can fail by the name \"DacFly\""},
        {"[A]\nfail.DacGetErrorString = 7001\n", "line 2: no driver function"},
        {"[A]\nfail.DacInit = 0\n", "line 2: the failure code must be a non-zero"},
        {"[A]\nfail.DacInit = 7001 before 2\n", "line 2: expected \"CODE\" or \"CODE after N\""},
        {"[A]\nfail.DacInit = 7001 after -1\n", "line 2: the count after \"after\""},
        {"[A]\nfail.DacInit = 7001 after\n", "line 2: expected \"CODE\" or \"CODE after N\""},
        {std::string("[A]\nchan\0nels = 4\n"sv), "line 2: the line holds a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedConfig p = ParseConfig(c.text);
        EXPECT_FALSE(p.ok);
        // rfind with position 0 can match at the very start alone, so this is a prefix test and
        // the rest of the message stays free to change.
        EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << p.error;
        // Where a good section line comes before the bad line, that device must not come back half
        // described.
        EXPECT_TRUE(p.devices.empty());
    }
}

TEST(BoardConfig, KnownRanges)
{
    for (int code : {0, 14, 50, 62, 100, 101, 150})
        EXPECT_TRUE(KnownRange(code)) << code;
    // Close neighbours, such as 15 and 49 between the codes 14 and 50, would be let through by a
    // check for spans instead of exact codes.
    for (int code : {-1, 15, 49, 63, 99, 102, 149, 151})
        EXPECT_FALSE(KnownRange(code)) << code;
}
