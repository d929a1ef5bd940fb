// The driver library as a program sees it: only the functions of dacdrv.h.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "dacdrv/codes.h"
#include "device/dacdrv.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The event bits that Program sets. With them the tests receive the running, repeat end, clock
// error and stop trigger messages; EventMaskChoosesTheMessages narrows them to 0x00002.
constexpr int32_t kMask = 0x60022;

std::string ErrorText(int32_t code)
{
    char text[256] = {};
    EXPECT_EQ(DacGetErrorString(code, text), 0);
    return text;
}

// The messages the driver posts, as a window would receive them.
class Messages {
  public:
    // The window carries a pointer to this object, so the object must outlive any device that may
    // still post to it. Board keeps that rule by exiting its devices in TearDown, before its
    // members are destroyed.
    DacEventWindow Window() { return DacEventWindow{&Messages::Post, this}; }
    // Waits until `count` messages have arrived.
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(mutex_);
        // The condition is tested under the lock before waiting, so messages that came earlier
        // count too. The list is never cleared, so count is the total since the fixture began: a
        // second run that posts two messages waits for 4. False means the limit passed, which
        // tests use to show that nothing came.
        return arrived_.wait_for(lock, limit, [&] { return received_.size() >= count; });
    }
    std::vector<uint32_t> Received()
    {
        // Returns a copy made under the lock, because Post may append from another thread while
        // the caller compares.
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    static void Post(void* context, uint32_t message)
    {
        auto* self = static_cast<Messages*>(context);
        {
            std::lock_guard lock(self->mutex_);
            self->received_.push_back(message);
        }
        // Notifies after the inner block has released the mutex, so a woken waiter can take it at
        // once.
        self->arrived_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<uint32_t> received_;
};

// A board described by its own file, loaded by listing the devices from the start.
class Board : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("dacdrv-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // Devices must be closed before Reload, since an open device keeps the old list in place.
        // The result is ignored because a test may have closed a handle itself, which makes this
        // second exit answer kBadHandle.
        for (int16_t id : opened_)
            DacExit(id);
        ::unsetenv("DACDRV_CONFIG");
        ::unsetenv("DACDRV_CAPTURE");
        // Runs after both variables are unset, so the next test starts from the built-in devices
        // and not from a file in the folder removed below.
        Reload();
        fs::remove_all(dir_);
    }
    void Describe(const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before Reload makes the driver read it.
        std::ofstream(dir_ / "board.ini") << text;
        ::setenv("DACDRV_CONFIG", (dir_ / "board.ini").c_str(), 1);
        Reload();
    }
    static void Reload()
    {
        char name[256];
        char type[256];
        // Asking for index 0 is what makes the driver read its configuration again. The answer
        // does not matter, as the list may well be empty.
        DacQueryDeviceName(0, name, type);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        char name[256];
        char type[256];
        // Starts at 0, so each call of Names also asks for a fresh reading, and stops at the first
        // index that is refused.
        for (int16_t i = 0; DacQueryDeviceName(i, name, type) == 0; ++i)
            names.push_back(std::string(name) + " " + type);
        return names;
    }
    int16_t Open(const char* name = "DAC000")
    {
        int16_t id = -1;
        EXPECT_EQ(DacInit(name, &id), 0);
        // Recorded even when DacInit failed; the id is then whatever the call left there, and
        // TearDown ignores the answer for it.
        opened_.push_back(id);
        return id;
    }
    // Programs `frames` frames of `channels` channels, every sample its own index.
    void Program(int16_t id, int16_t channels, int32_t frames, float clock_us, int32_t repeat)
    {
        std::vector<float> samples(static_cast<std::size_t>(channels * frames));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(i) * 0.001f;
        // The channel count goes first because the sample data is laid out for the count in force
        // when it is set. Changing the count afterwards makes DacStartAo answer kDataLayout. A
        // failed ASSERT here leaves Program but not the test that called it.
        ASSERT_EQ(DacSetAoChannels(id, channels), 0);
        ASSERT_EQ(DacSetAoSamplingDataEx(id, frames, samples.data()), 0);
        ASSERT_EQ(DacSetAoSamplingClock(id, clock_us), 0);
        ASSERT_EQ(DacSetAoRepeatTimes(id, repeat), 0);
        const DacEventWindow window = messages_.Window();
        ASSERT_EQ(DacSetAoEvent(id, &window, kMask), 0);
    }
    static int32_t Status(int16_t id)
    {
        int32_t status = -1;
        EXPECT_EQ(DacGetAoStatus(id, &status), 0);
        return status;
    }

    fs::path dir_;
    std::vector<int16_t> opened_;
    Messages messages_;
};

} // namespace

TEST_F(Board, WithoutAFileTheTwoBuiltInDevices)
{
    ::unsetenv("DACDRV_CONFIG");
    Reload();
    EXPECT_EQ(Names(), (std::vector<std::string>{"DAC000 AO-1616-SIM", "DAC001 AO-1616-SIM"}));
    const int16_t id = Open("DAC001");
    int16_t value = 0;
    EXPECT_EQ(DacGetAoResolution(id, &value), 0);
    EXPECT_EQ(value, 16);
    EXPECT_EQ(DacGetAoMaxChannels(id, &value), 0);
    EXPECT_EQ(value, 16);
    EXPECT_EQ(DacGetAoRange(id, 0, &value), 0);
    EXPECT_EQ(value, 0);
    const struct {
        int16_t item;
        int32_t value;
    } items[] = {{DAC_INFO_MIN_CLOCK, 10}, {DAC_INFO_MEMORY, 262144}, {DAC_INFO_MAX_REPEAT, 65535}};
    for (const auto& item : items) {
        int32_t answer = 0;
        EXPECT_EQ(DacGetDeviceInfo("AO-1616-SIM", item.item, &answer, nullptr, 0), 0);
        EXPECT_EQ(answer, item.value) << item.item;
    }
    int32_t answer = 0;
    // The first call has a known type with an unknown item, the second an unknown type with a
    // known item, so each code is tied to one fault.
    EXPECT_EQ(DacGetDeviceInfo("AO-1616-SIM", 20099, &answer, nullptr, 0), dacdrv::kUnknownItem);
    EXPECT_EQ(DacGetDeviceInfo("NO-SUCH-TYPE", DAC_INFO_MEMORY, &answer, nullptr, 0), dacdrv::kUnknownType);
}

TEST_F(Board, BadFilesGiveAMessageAndNoDevices)
{
    const struct {
        const char* file; // nullptr: the file does not exist
        const char* said;
    } cases[] = {
        {nullptr, "cannot read DACDRV_CONFIG file"},
        {"[DAC000]\nchannels = many\n", "line 2: channels must be a whole number"},
        {"[DAC000]\nfail.DacStartAo = 7001 soon\n", "line 2: expected \"CODE\" or \"CODE after N\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const fs::path path = dir_ / "bad.ini";
        // Clears the file of the round before, so that the nullptr case really finds nothing at
        // the path.
        fs::remove(path);
        if (c.file != nullptr)
            std::ofstream(path) << c.file;
        ::setenv("DACDRV_CONFIG", path.c_str(), 1);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(Names().empty());
        // Listing a second time reads the same bad file again; the find and rfind check below then
        // shows that the message was not repeated.
        EXPECT_TRUE(Names().empty());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find(path.string()), std::string::npos) << said;
        EXPECT_EQ(said.find("dacdrv:"), said.rfind("dacdrv:")) << "said once: " << said;
        int16_t id = -1;
        EXPECT_EQ(DacInit("DAC000", &id), dacdrv::kUnknownDevice);
    }
    // A folder is no file either, nor a FIFO, which is refused without
    // waiting for a writer.
    const fs::path fifo = dir_ / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {dir_, fifo}) {
        ::setenv("DACDRV_CONFIG", path.c_str(), 1);
        ::testing::internal::CaptureStderr();
        // Runs on a thread of its own, because opening a FIFO for reading can block until a writer
        // appears, and the test must be able to notice that.
        auto listed = std::async(std::launch::async, [&] { return Names(); });
        if (listed.wait_for(20s) != std::future_status::ready) {
            std::fprintf(stderr, "listing the devices of %s does not return\n", path.c_str());
            // Leaves the process at once. A normal return would destroy the future, whose
            // destructor waits for the async thread, and so would hang as well.
            std::_Exit(1);
        }
        EXPECT_TRUE(listed.get().empty());
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
    }
}

// With captures on, a name whose capture file name would be too long is
// refused with the configuration, not at the first start.
TEST_F(Board, CaptureNamesMustFitAFileName)
{
    // The suffix .capture has 8 characters: 247 + 8 gives 255, which still fits, while the second
    // name of 248 would give 256.
    const std::string longest(247, 'L');
    const std::string text = "[" + longest + "]\n[" + std::string(248, 'M') + "]\n";
    Describe(text);
    EXPECT_EQ(Names().size(), 2u); // without captures any name of 255 characters will do
    ::setenv("DACDRV_CAPTURE", dir_.c_str(), 1);
    ::testing::internal::CaptureStderr();
    Describe(text);
    EXPECT_TRUE(Names().empty());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("at most 247 characters"), std::string::npos);
    Describe("[" + longest + "]\n");
    const int16_t id = Open(longest.c_str());
    Program(id, 1, 2, 100.0f, 1);
    ASSERT_EQ(DacStartAo(id), 0);
    EXPECT_EQ(DacStopAo(id), 0);
    EXPECT_TRUE(fs::exists(dir_ / (longest + ".capture")));
}

TEST_F(Board, TheListIsReadAgainFromTheStart)
{
    Describe("[A]\n[B]\ntype = T-B\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A AO-1616-SIM", "B T-B"}));
    // Written without Reload: the listing on the next line starts at index 0 and has to pick up
    // the change by itself.
    std::ofstream(dir_ / "board.ini") << "[C]\n";
    EXPECT_EQ(Names(), std::vector<std::string>{"C AO-1616-SIM"});

    // While a device is open the same file is kept: its handle stays good.
    const int16_t id = Open("C");
    std::ofstream(dir_ / "board.ini") << "[D]\n";
    EXPECT_EQ(Names(), std::vector<std::string>{"C AO-1616-SIM"});
    int16_t bits = 0;
    EXPECT_EQ(DacGetAoResolution(id, &bits), 0);
}

TEST_F(Board, EachCheckHasItsOwnCodeAndText)
{
    // The limits differ from the defaults, so a refusal of 5 channels or 101 repeats shows that
    // the board's own values are used. Memory is counted in samples, not bytes.
    Describe("[DAC000]\nchannels = 4\nmin_clock_us = 20\nmemory = 1000\nmax_repeat = 100\n"
             "[NOAO]\nanalog_output = 0\n");
    const int16_t id = Open();
    const float data[1001] = {};
    float not_numbers[8] = {};
    not_numbers[5] = std::numeric_limits<float>::quiet_NaN();
    int16_t value = 0;
    int32_t status = 0;
    char name[256];
    char type[256];
    const DacEventWindow window{};
    // The calls are made while the array is being filled, in the order written. "start without
    // data" relies on that: the data calls above it were all refused, so nothing has been stored
    // yet.
    const struct {
        const char* what;
        int32_t code;
        int32_t answer;
    } cases[] = {
        {"channels above the maximum", dacdrv::kChannelCount, DacSetAoChannels(id, 5)},
        {"no channels", dacdrv::kChannelCount, DacSetAoChannels(id, 0)},
        {"unknown range code", dacdrv::kRangeCode, DacSetAoRangeAll(id, 15)},
        {"clock below the shortest", dacdrv::kSamplingClock, DacSetAoSamplingClock(id, 19.9f)},
        {"clock above one second", dacdrv::kSamplingClock, DacSetAoSamplingClock(id, 1000000.5f)},
        {"more frames than memory", dacdrv::kMemoryExceeded, DacSetAoSamplingDataEx(id, 1001, data)},
        {"no frames", dacdrv::kFrameCount, DacSetAoSamplingDataEx(id, 0, data)},
        {"a sample that is not a number", dacdrv::kSampleValue, DacSetAoSamplingDataEx(id, 8, not_numbers)},
        {"repeat count above the largest", dacdrv::kRepeatCount, DacSetAoRepeatTimes(id, 101)},
        {"unknown handle", dacdrv::kBadHandle, DacSetAoChannels(1234, 1)},
        {"channel out of range", dacdrv::kChannelNumber, DacEnableAo(id, 4)},
        {"negative channel", dacdrv::kChannelNumber, DacGetAoRange(id, -1, &value)},
        {"transfer mode", dacdrv::kTransferMode, DacSetAoTransferMode(id, 3)},
        {"memory type", dacdrv::kMemoryType, DacSetAoMemoryType(id, 2)},
        {"clock type", dacdrv::kClockType, DacSetAoClockType(id, 2)},
        {"start trigger", dacdrv::kStartTrigger, DacSetAoStartTrigger(id, 3)},
        {"stop trigger", dacdrv::kStopTrigger, DacSetAoStopTrigger(id, -1)},
        {"event bits", dacdrv::kEventMask, DacSetAoEvent(id, &window, 0x1)},
        {"start without data", dacdrv::kNoData, DacStartAo(id)},
        {"unknown device", dacdrv::kUnknownDevice, DacInit("NOPE", &value)},
        {"no such index", dacdrv::kNoSuchIndex, DacQueryDeviceName(9, name, type)},
        {"missing buffer", dacdrv::kMissingArgument, DacGetAoStatus(id, nullptr)},
    };
    std::set<int32_t> codes;
    std::set<std::string> texts;
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, c.code) << c.what;
        codes.insert(c.code);
        texts.insert(ErrorText(c.code));
    }
    // Several cases share a code, so the distinct codes are compared with the distinct texts. Two
    // codes with the same text would make texts the smaller set.
    EXPECT_EQ(texts.size(), codes.size()) << "every code has a text of its own";
    EXPECT_EQ(DacGetAoStatus(id, &status), 0);
    // None of the refused calls, the refused start among them, may leave the device busy.
    EXPECT_EQ(status, 0);

    // The limits themselves are accepted.
    EXPECT_EQ(DacSetAoChannels(id, 4), 0);
    EXPECT_EQ(DacSetAoSamplingDataEx(id, 250, data), 0);
    EXPECT_EQ(DacSetAoSamplingDataEx(id, 251, data), dacdrv::kMemoryExceeded); // 4 × 251 samples
    not_numbers[5] = -std::numeric_limits<float>::infinity();
    // With 4 channels, 2 frames cover samples 0 to 7 and so include the infinity at index 5. The
    // single frame on the next line covers 0 to 3 and is accepted.
    EXPECT_EQ(DacSetAoSamplingDataEx(id, 2, not_numbers), dacdrv::kSampleValue);
    EXPECT_EQ(DacSetAoSamplingDataEx(id, 1, not_numbers), 0); // the frames given are checked, no more
    EXPECT_EQ(DacSetAoSamplingClock(id, 20.0f), 0);
    EXPECT_EQ(DacSetAoSamplingClock(id, 1000000.0f), 0);
    EXPECT_EQ(DacSetAoRepeatTimes(id, 100), 0);
    for (int16_t range : {0, 14, 50, 62, 100, 101, 150})
        EXPECT_EQ(DacSetAoRangeAll(id, range), 0) << range;
    EXPECT_EQ(DacGetAoRange(id, 3, &value), 0);
    // 150 is the last code the loop set, and channel 3 is the last of the four, so the setting
    // reached beyond the first channel.
    EXPECT_EQ(value, 150);

    // A device without analog output opens but has no resolution and no output.
    const int16_t none = Open("NOAO");
    EXPECT_EQ(DacGetAoResolution(none, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(DacSetAoChannels(none, 1), dacdrv::kNoAnalogOutput);

    // Unknown codes still get a text.
    EXPECT_EQ(ErrorText(7001), "Unknown error code 7001");
}

TEST_F(Board, EnablingTwiceAnswersTheAlreadySetCode)
{
    Describe("[DAC000]\n");
    const int16_t id = Open();
    EXPECT_EQ(DacEnableAo(id, 0), 0);
    EXPECT_EQ(DacEnableAo(id, 0), dacdrv::kAlreadySet);
    EXPECT_EQ(DacDisableAo(id, 0), 0);
    EXPECT_EQ(DacDisableAo(id, 0), dacdrv::kAlreadySet);
    EXPECT_EQ(dacdrv::kAlreadySet, 20001); // which the callers take as success
}

TEST_F(Board, FailEntriesAnswerTheirCodeFromTheFirstCallOrAfterN)
{
    // An entry without "after" fails at once, while "after 2" lets two successful calls through
    // first.
    Describe("[DAC000]\nfail.DacSetAoChannels = 11000\nfail.DacSetAoRepeatTimes = 11100 after 2\n"
             "[DAC001]\nfail.DacInit = -5\nfail.DacQueryDeviceName = 9 after 1\n");
    const int16_t id = Open();
    EXPECT_EQ(DacSetAoChannels(id, 1), 11000);
    EXPECT_EQ(DacSetAoChannels(id, 1), 11000);
    // Refused calls are no successes: the count only runs on the good ones.
    EXPECT_EQ(DacSetAoRepeatTimes(id, 70000), dacdrv::kRepeatCount);
    EXPECT_EQ(DacSetAoRepeatTimes(id, 1), 0);
    EXPECT_EQ(DacSetAoRepeatTimes(id, 2), 0);
    EXPECT_EQ(DacSetAoRepeatTimes(id, 3), 11100);
    EXPECT_EQ(DacSetAoRepeatTimes(id, 3), 11100);
    // Other functions and devices are not touched.
    EXPECT_EQ(DacSetAoRangeAll(id, 0), 0);
    int16_t other = -1;
    EXPECT_EQ(DacInit("DAC001", &other), -5);
    char name[256];
    char type[256];
    EXPECT_EQ(DacQueryDeviceName(1, name, type), 0);
    // "after 1" allows one good answer for this device. The reading in Describe asks for index 0,
    // which is DAC000, and so does not use it up.
    EXPECT_EQ(DacQueryDeviceName(1, name, type), 9);
}

TEST_F(Board, PlaysTheRepeatsAndPostsRunningThenDone)
{
    Describe("[DAC000]\n");
    const int16_t id = Open();
    Program(id, 2, 100, 100.0f, 3); // 3 × 10 ms
    EXPECT_EQ(DacStartAo(id), 0);
    ASSERT_TRUE(messages_.WaitFor(2));
    EXPECT_EQ(messages_.Received(), (std::vector<uint32_t>{DAC_MSG_RUNNING, DAC_MSG_REPEAT_END}));
    EXPECT_EQ(Status(id), 0);

    // Once ended, it can be started again.
    EXPECT_EQ(DacStartAo(id), 0);
    // Two messages from the first run plus two from this one.
    ASSERT_TRUE(messages_.WaitFor(4));
    EXPECT_EQ(DacStopAo(id), 0);
}

TEST_F(Board, StopAndExitEndTheOutputPromptly)
{
    Describe("[DAC000]\n[DAC001]\n");
    for (bool by_exit : {false, true}) {
        SCOPED_TRACE(by_exit ? "DacExit" : "DacStopAo");
        const int16_t id = Open(by_exit ? "DAC001" : "DAC000");
        Program(id, 1, 1000, 1000000.0f, 0); // one frame a second, for ever
        // The second round starts with the message of the first already in the list, so the counts
        // below are taken relative to this one.
        const std::size_t before = messages_.Received().size();
        ASSERT_EQ(DacStartAo(id), 0);
        // Waits until the output has begun; the busy checks and the timing below are about a board
        // that is playing.
        ASSERT_TRUE(messages_.WaitFor(before + 1)); // running
        EXPECT_EQ(Status(id) & 1, 1);
        EXPECT_EQ(DacStartAo(id), dacdrv::kBusy);
        EXPECT_EQ(DacSetAoChannels(id, 1), dacdrv::kBusy);
        EXPECT_EQ(DacSetAoSamplingClock(id, 500000.0f), 0); // the one setting taken while running
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(by_exit ? DacExit(id) : DacStopAo(id), 0);
        // With a repeat count of 0 the output would not end by itself, and one pass alone would
        // take 1000 s, so returning this soon means the stop cut the wait short.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        if (!by_exit) {
            EXPECT_EQ(Status(id), 0);
        }
        EXPECT_EQ(messages_.Received().size(), before + 1) << "a stop posts nothing";
    }
    EXPECT_EQ(DacStopAo(opened_[0]), 0) << "stopping again is no fault";
}

TEST_F(Board, StartTriggerKeepsTheBoardWaiting)
{
    // A delay of 0 stands for a trigger that does not come, not for one that comes at once.
    Describe("[DAC000]\ntrigger_delay_ms = 20\n[NEVER]\ntrigger_delay_ms = 0\n");
    const int16_t id = Open();
    Program(id, 1, 10, 100.0f, 1);
    ASSERT_EQ(DacSetAoStartTrigger(id, 1), 0);
    ASSERT_EQ(DacStartAo(id), 0);
    ASSERT_TRUE(messages_.WaitFor(2));
    EXPECT_EQ(messages_.Received(), (std::vector<uint32_t>{DAC_MSG_RUNNING, DAC_MSG_REPEAT_END}));

    const int16_t never = Open("NEVER");
    Program(never, 1, 10, 100.0f, 1);
    ASSERT_EQ(DacSetAoStartTrigger(never, 2), 0);
    ASSERT_EQ(DacStartAo(never), 0);
    // The first device left two messages, so a third would mean that this one had begun to play.
    // Not even the running message may come before the trigger.
    EXPECT_FALSE(messages_.WaitFor(3, 100ms));
    EXPECT_EQ(Status(never), 3); // busy and waiting
    EXPECT_EQ(DacStopAo(never), 0);
    EXPECT_EQ(Status(never), 0);
}

TEST_F(Board, ClockErrorAndStopTriggerEndTheOutput)
{
    Describe("[CLOCK]\nclock_error_after_ms = 20\n[STOP]\nstop_trigger_delay_ms = 20\n");
    const int16_t clock = Open("CLOCK");
    Program(clock, 1, 100, 100.0f, 0);
    ASSERT_EQ(DacStartAo(clock), 0);
    ASSERT_TRUE(messages_.WaitFor(2));
    // Index 0 is the running message. The output repeats without end, so the clock error is what
    // finishes it, and the status must then be back at 0.
    EXPECT_EQ(messages_.Received()[1], static_cast<uint32_t>(DAC_MSG_CLOCK_ERROR));
    EXPECT_EQ(Status(clock), 0);

    // The stop trigger only fires when one is set.
    const int16_t stop = Open("STOP");
    Program(stop, 1, 100, 100.0f, 0);
    ASSERT_EQ(DacStartAo(stop), 0);
    // Two messages came from CLOCK and the running message here is the third, so a fourth would be
    // a stop trigger that was not asked for.
    EXPECT_FALSE(messages_.WaitFor(4, 100ms));
    EXPECT_EQ(DacStopAo(stop), 0);
    ASSERT_EQ(DacSetAoStopTrigger(stop, 1), 0);
    ASSERT_EQ(DacStartAo(stop), 0);
    // The new start posts running as the fourth message, which puts the stop trigger fifth, at
    // index 4.
    ASSERT_TRUE(messages_.WaitFor(5));
    EXPECT_EQ(messages_.Received()[4], static_cast<uint32_t>(DAC_MSG_STOP_TRIGGER));
}

TEST_F(Board, EventMaskChoosesTheMessages)
{
    Describe("[DAC000]\n");
    const int16_t id = Open();
    Program(id, 1, 10, 100.0f, 1);
    const DacEventWindow window = messages_.Window();
    // Replaces the full mask that Program set. The running message is now held back, so the first
    // to arrive is the end.
    ASSERT_EQ(DacSetAoEvent(id, &window, 0x00002), 0); // the end only
    ASSERT_EQ(DacStartAo(id), 0);
    ASSERT_TRUE(messages_.WaitFor(1));
    EXPECT_EQ(messages_.Received(), std::vector<uint32_t>{DAC_MSG_REPEAT_END});
}

TEST_F(Board, ANewClockWhileRunningPacesTheRest)
{
    Describe("[DAC000]\n");
    const int16_t id = Open();
    Program(id, 1, 1000, 100000.0f, 1); // 100 s at this clock
    ASSERT_EQ(DacStartAo(id), 0);
    ASSERT_TRUE(messages_.WaitFor(1));
    // The lower limit, 10 by default, holds during output as well.
    EXPECT_EQ(DacSetAoSamplingClock(id, 5.0f), dacdrv::kSamplingClock);
    EXPECT_EQ(DacSetAoSamplingClock(id, 10.0f), 0); // the rest takes 10 ms
    // The default limit of 10 s is far below the 100 s of the old clock, so this passes only if
    // the new clock reaches the run already under way.
    ASSERT_TRUE(messages_.WaitFor(2));
    EXPECT_EQ(messages_.Received()[1], static_cast<uint32_t>(DAC_MSG_REPEAT_END));
}

TEST_F(Board, StartWritesTheCaptureOfWhatWasProgrammed)
{
    Describe("[DAC000]\n");
    ::setenv("DACDRV_CAPTURE", dir_.c_str(), 1);
    const int16_t id = Open();
    ASSERT_EQ(DacSetAoRangeAll(id, 50), 0);
    ASSERT_EQ(DacSetAoClockType(id, 1), 0);
    ASSERT_EQ(DacSetAoStopTrigger(id, 2), 0);
    Program(id, 2, 3, 250.5f, 4);
    // The capture is written by the start itself, so stopping straight away still leaves the whole
    // record of all 3 frames, whatever part of it was played.
    ASSERT_EQ(DacStartAo(id), 0);
    EXPECT_EQ(DacStopAo(id), 0);
    std::ifstream in(dir_ / "DAC000.capture");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "channels=2\nrange=50\nclock_type=1\nstart_trigger=0\nstop_trigger=2\n"
                          "sampling_clock_us=250.5\nrepeat_times=4\nframes=3\ndata\n"
                          "0.000000,0.001000\n0.002000,0.003000\n0.004000,0.005000\n");

    // Data for another channel count is not played.
    ASSERT_EQ(DacSetAoChannels(id, 3), 0);
    // The stored samples were set for 2 channels and the count is now 3. Resetting the memory
    // drops them, which turns the answer into kNoData.
    EXPECT_EQ(DacStartAo(id), dacdrv::kDataLayout);
    ASSERT_EQ(DacResetAoMemory(id), 0);
    EXPECT_EQ(DacStartAo(id), dacdrv::kNoData);
}

TEST_F(Board, HandlesOfExitedDevicesAreRefused)
{
    Describe("[DAC000]\n");
    int16_t first = -1;
    // Calls DacInit directly instead of Open, since this test closes both handles itself and
    // checks each answer.
    ASSERT_EQ(DacInit("DAC000", &first), 0);
    int16_t second = -1;
    ASSERT_EQ(DacInit("DAC000", &second), 0); // a second document on the same device
    EXPECT_NE(first, second);
    EXPECT_EQ(DacExit(first), 0);
    EXPECT_EQ(DacExit(first), dacdrv::kBadHandle);
    int16_t bits = 0;
    // The device stays open for the second handle after the first is gone; each handle ends with
    // its own DacExit.
    EXPECT_EQ(DacGetAoResolution(second, &bits), 0);
    EXPECT_EQ(DacExit(second), 0);
}
