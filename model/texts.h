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

// Status texts of a running output, shown by every front end.
namespace text {
inline constexpr int kRunning = 41001;
inline constexpr int kWaitingTrigger = 41002;
inline constexpr int kStopped = 41003;
}  // namespace text

}  // namespace orvane
