// Result codes shared by the engine, the automation server and the C API.
#pragma once

namespace orvane::result {
// CoerceToBasic returns this when the set-up already fits, so a zero result there also means that
// nothing was changed.
inline constexpr int kOk = 0;
inline constexpr int kNotOpened = 50;
inline constexpr int kBadOpenMode = 10000;
inline constexpr int kStatusFailed = 10001;
inline constexpr int kFilePath = 10002;
inline constexpr int kFileType = 10003;
// Each number is written out because the sequence has gaps: 10003 is followed by 10005, and 20010
// by 20012. A new code needs its own explicit value. The SCPI fuzz target answers with the plain
// numbers 10002, 20012 and 27000, so renumbering would part it from these names.
inline constexpr int kSaveFailed = 10005;
inline constexpr int kDeviceBusy = 10006;
inline constexpr int kDeviceOpen = 20000;
inline constexpr int kChannels = 20002;
inline constexpr int kFrequency = 20003;
inline constexpr int kFrequencyType = 20004;
inline constexpr int kFrequencyUnit = 20005;
inline constexpr int kOscillationType = 20006;
inline constexpr int kOscillationWaves = 20007;
inline constexpr int kOscillationStop = 20008;
inline constexpr int kBuildFailed = 20009;
inline constexpr int kNoUsableDevice = 20010;
inline constexpr int kNoDataFile = 20012;
inline constexpr int kChannelNumber = 22000;
inline constexpr int kAmplitude = 22001; // also: the channel's range code is unknown
inline constexpr int kOffset = 22002;
inline constexpr int kAmplitudeType = 22003;
inline constexpr int kAmplitudeUnit = 22004;
inline constexpr int kDuty = 22005;
inline constexpr int kPhase = 22006;
inline constexpr int kWaveType = 22007;
inline constexpr int kSweepType = 22008;
inline constexpr int kSweepTimes = 22009; // also: the sweep needs a clock outside the window
inline constexpr int kSweepStart = 22010;
inline constexpr int kSweepStop = 22011;
inline constexpr int kProgramFailed = 24001;
inline constexpr int kEnableFailed = 24002;
inline constexpr int kStartFailed = 24003;
inline constexpr int kStopFailed = 24004;
inline constexpr int kDeviceName = 24005;
// Returned by CoerceToBasic after it has already altered the settings, so a nonzero code does not
// mean here that nothing was done.
inline constexpr int kBasicNotice = 27000;
} // namespace orvane::result
