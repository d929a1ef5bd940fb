// SCPI's error and event numbers, their texts, how Orvane's result codes
// become queue entries, and the error queue of one connection.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace orvane::scpi {

// The standard numbers this layer raises (SCPI 1999, volume 2, chapter 21).
namespace err {
inline constexpr int kNone = 0;
inline constexpr int kInvalidCharacter = -101;
inline constexpr int kSyntax = -102;
inline constexpr int kInvalidSeparator = -103;
inline constexpr int kDataType = -104;
inline constexpr int kParameterNotAllowed = -108;
inline constexpr int kMissingParameter = -109;
inline constexpr int kHeaderSeparator = -111;
inline constexpr int kMnemonicTooLong = -112;
inline constexpr int kUndefinedHeader = -113;
inline constexpr int kHeaderSuffix = -114;
inline constexpr int kNumericData = -120;
inline constexpr int kInvalidCharacterInNumber = -121;
inline constexpr int kExponentTooLarge = -123;
inline constexpr int kTooManyDigits = -124;
inline constexpr int kNumericNotAllowed = -128;
inline constexpr int kInvalidSuffix = -131;
inline constexpr int kSuffixTooLong = -134;
inline constexpr int kSuffixNotAllowed = -138;
inline constexpr int kInvalidCharacterData = -141;
inline constexpr int kCharacterDataTooLong = -144;
inline constexpr int kCharacterNotAllowed = -148;
inline constexpr int kInvalidString = -151;
inline constexpr int kStringNotAllowed = -158;
inline constexpr int kInvalidBlock = -161;
inline constexpr int kBlockNotAllowed = -168;
inline constexpr int kExpression = -170;
inline constexpr int kExecution = -200;
inline constexpr int kCommandProtected = -203;
inline constexpr int kSettingsConflict = -221;
inline constexpr int kDataOutOfRange = -222;
inline constexpr int kTooMuchData = -223;
inline constexpr int kIllegalValue = -224;
inline constexpr int kMassStorage = -250;
inline constexpr int kFileNotFound = -256;
inline constexpr int kFileName = -257;
inline constexpr int kSelfTest = -330;
inline constexpr int kQueueOverflow = -350;
inline constexpr int kQueryInterrupted = -410;
inline constexpr int kQueryUnterminated = -420;
inline constexpr int kQueryDeadlocked = -430;
} // namespace err

// The text of a standard number ("Undefined header"); "" for a number
// outside the standard's list.
std::string_view StandardText(int number);

// The standard event status bit a number sets: command errors CME,
// execution errors EXE, device-specific errors (-300s and every positive
// number) DDE, query errors QYE.
uint8_t EventBitOf(int number);

// Orvane's result codes that have a meaning of their own in SCPI. A mapped
// code is queued under the SCPI number, with the Orvane code and its text
// after the ';' ("-221,\"Settings conflict;10006 Cannot execute ...\"");
// any other code is queued as a device-specific error of its own number.
// 0 when `code` has no SCPI number.
int ScpiNumberOf(int32_t code);

// One connection's error queue: oldest first, at most kCapacity entries;
// an error arriving at a full queue replaces the newest entry with -350.
class ErrorQueue {
  public:
    static constexpr size_t kCapacity = 32;
    // The longest text an entry keeps (SCPI: 255 characters, quotes
    // included).
    static constexpr size_t kMaxText = 253;

    struct Entry {
        int number = 0;
        std::string text; // without the quotes
    };

    void Push(int number, std::string text);
    // The oldest entry, removed; 0,"No error" when empty.
    Entry Pop();
    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

  private:
    std::deque<Entry> entries_;
};

// An entry as SYSTem:ERRor? answers it: the number, a comma and the text as
// string response data (inner double quotes doubled).
std::string FormatEntry(const ErrorQueue::Entry& entry);

} // namespace orvane::scpi
