/*
 * Gives error numbers their texts and event status bits, maps result codes to SCPI numbers, and
 * holds a bounded queue of errors. The lookups are pure functions over constant tables and number
 * ranges; the queue is the only state. Push trims and stores a text, and uses StandardText when
 * the queue is full; Pop hands back the oldest entry, which FormatEntry turns into a reply. The
 * queue takes no lock, so calls on one queue must not overlap.
 */
#include "scpi/errors.h"

#include <iterator>

#include "model/result_codes.h"
#include "scpi/status.h"

namespace orvane::scpi {

namespace {

struct StandardRow {
    int number;
    const char* text;
};

// Ordered by number, most negative first.
constexpr StandardRow kStandard[] = {
    {-440, "Query UNTERMINATED after indefinite response"},
    {-430, "Query DEADLOCKED"},
    {-420, "Query UNTERMINATED"},
    {-410, "Query INTERRUPTED"},
    {-400, "Query error"},
    {-350, "Queue overflow"},
    {-330, "Self-test failed"},
    {-310, "System error"},
    {-300, "Device-specific error"},
    {-257, "File name error"},
    {-256, "File name not found"},
    {-250, "Mass storage error"},
    {-224, "Illegal parameter value"},
    {-223, "Too much data"},
    {-222, "Data out of range"},
    {-221, "Settings conflict"},
    {-220, "Parameter error"},
    {-203, "Command protected"},
    {-200, "Execution error"},
    {-170, "Expression error"},
    {-168, "Block data not allowed"},
    {-161, "Invalid block data"},
    {-160, "Block data error"},
    {-158, "String data not allowed"},
    {-151, "Invalid string data"},
    {-150, "String data error"},
    {-148, "Character data not allowed"},
    {-144, "Character data too long"},
    {-141, "Invalid character data"},
    {-140, "Character data error"},
    {-138, "Suffix not allowed"},
    {-134, "Suffix too long"},
    {-131, "Invalid suffix"},
    {-130, "Suffix error"},
    {-128, "Numeric data not allowed"},
    {-124, "Too many digits"},
    {-123, "Exponent too large"},
    {-121, "Invalid character in number"},
    {-120, "Numeric data error"},
    {-114, "Header suffix out of range"},
    {-113, "Undefined header"},
    {-112, "Program mnemonic too long"},
    {-111, "Header separator error"},
    {-109, "Missing parameter"},
    {-108, "Parameter not allowed"},
    {-104, "Data type error"},
    {-103, "Invalid separator"},
    {-102, "Syntax error"},
    {-101, "Invalid character"},
    {-100, "Command error"},
    {0, "No error"},
};

// Orvane result code -> SCPI number. Only codes whose meaning SCPI names.
struct MappedRow {
    int32_t code;
    int number;
};
// ScpiNumberOf reports "not mapped" as 0, so no row here may map to 0.
constexpr MappedRow kMapped[] = {
    {result::kDeviceBusy, err::kSettingsConflict}, // the output runs: the change conflicts with it
};

} // namespace

// A linear search, so the lookup does not depend on the table's order. The view points at a string
// literal and stays valid for the whole run.
std::string_view StandardText(int number)
{
    for (const StandardRow& row : kStandard)
        if (row.number == number)
            return row.text;
    return {};
}

// The hundreds group decides: -113 gives the command bit, -222 the execution bit, -410 the query
// bit. Whatever matches no range, such as -350 or 10006, falls through to the device bit, and 0
// sets none.
uint8_t EventBitOf(int number)
{
    if (number <= -100 && number > -200)
        return esr::kCommandError;
    if (number <= -200 && number > -300)
        return esr::kExecutionError;
    if (number <= -400 && number > -500)
        return esr::kQueryError;
    if (number != 0)
        return esr::kDeviceError;
    return 0;
}

int ScpiNumberOf(int32_t code)
{
    for (const MappedRow& row : kMapped)
        if (row.code == code)
            return row.number;
    return 0;
}

void ErrorQueue::Push(int number, std::string text)
{
    if (text.size() > kMaxText) {
        // Cut on a character boundary: the texts may be UTF-8.
        size_t cut = kMaxText;
        // text[cut] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut
        // would split a character, so it moves back to the lead byte: a character on bytes 252 to
        // 254 leaves 252 bytes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    if (entries_.size() >= kCapacity) {
        // With 32 entries held, the 33rd error is dropped and the 32nd is overwritten too. Further
        // errors rewrite that same entry until Pop or Clear makes room.
        Entry& last = entries_.back();
        last.number = err::kQueueOverflow;
        last.text = std::string(StandardText(err::kQueueOverflow));
        return;
    }
    entries_.push_back({number, std::move(text)});
}

ErrorQueue::Entry ErrorQueue::Pop()
{
    if (entries_.empty())
        return {0, std::string(StandardText(0))};
    Entry e = std::move(entries_.front());
    entries_.pop_front();
    return e;
}

std::string FormatEntry(const ErrorQueue::Entry& entry)
{
    std::string out = std::to_string(entry.number);
    out += ",\"";
    // Doubling a quote keeps it from ending the string early: a"b goes out as a""b. The unsigned
    // cast matters where char is signed, since UTF-8 bytes would otherwise be negative and turn
    // into '?'.
    for (char c : entry.text) {
        if (c == '"')
            out += '"';
        // A client's file name may carry control bytes; the answer does not.
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    out += '"';
    return out;
}

} // namespace orvane::scpi
