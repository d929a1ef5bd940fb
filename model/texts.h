// The program's user-visible texts by id, in English (1033) and Japanese (1041).
#pragma once

#include <string>

namespace orvane {

inline constexpr int kLcidEnglish = 1033;
inline constexpr int kLcidJapanese = 1041;

// Chosen once at start-up; every text lookup then uses it.
void SetLanguage(int lcid);
int Language();

// UTF-8 text of `id` in the current language; empty for an unknown id.
std::string LoadText(int id);
std::string LoadText(int id, int lcid);
bool HasText(int id);

// Text of a result code (0, 10002, 20009, 27000, ...), as the error texts map
// them: unknown codes give the text of 9999.
std::string ResultText(int code, int lcid = kLcidEnglish);

// Texts the code names: the status texts of a running output, shown by every
// front end, then the panels' labels and units.
namespace text {
inline constexpr int kRunning = 41001;
inline constexpr int kWaitingTrigger = 41002;
inline constexpr int kStopped = 41003;

// Labels and units of the settings panels, the graph and the report.
inline constexpr int kAmplitudeLabel = 42007;
inline constexpr int kVoltsPeakToPeak = 42008;
inline constexpr int kLsb = 42010;
inline constexpr int kHz = 42011;
inline constexpr int kKiloHz = 42012;
inline constexpr int kSec = 42013;
inline constexpr int kMsec = 42014;
inline constexpr int kNone = 42015;
inline constexpr int kBurstAuto = 42016;
inline constexpr int kBurstTriggerRising = 42017;
inline constexpr int kBurstTriggerFalling = 42018;
inline constexpr int kSweepFrequency = 42019;
inline constexpr int kSweepAmplitude = 42020;
inline constexpr int kSweepOffset = 42021;
inline constexpr int kSweepDuty = 42022;
inline constexpr int kWaveNumber = 42023;
inline constexpr int kFrequencyLabel = 42024;
inline constexpr int kPeriodLabel = 42025;
inline constexpr int kVolt = 42026;
inline constexpr int kMilliampere = 42027;
inline constexpr int kSymmetry = 42028;
inline constexpr int kDutyRatio = 42029;
inline constexpr int kPercent = 42030;
inline constexpr int kRangeForOutput = 52003;

// Texts of the refusals and failures the document session reports.
inline constexpr int kFailedToOpen = 4465;
inline constexpr int kFailedToLoad = 4466;
inline constexpr int kError = 51000;
inline constexpr int kSetOutputFailed = 51015;
inline constexpr int kAllocationError = 60003;
// "%1": the board's name.
inline constexpr int kBoardPlayedElsewhere = 60012;

// What the board will not play as set (synthesis/fidelity.h): one channel's
// notice, and a sentence naming the channels of each kind.
inline constexpr int kFewPointsNotice = 60040;
inline constexpr int kClippedNotice = 60041;
inline constexpr int kFewPointsSummary = 60042;
inline constexpr int kClippedSummary = 60043;
} // namespace text

} // namespace orvane
