/*
 * Turns configuration text into a list of simulated devices. ParseConfig walks the text once, line
 * by line: a "[NAME]" line adds a device, and a "key = value" line goes through ApplyKey to the
 * device added last, so a section must come before its keys. ApplyKey handles the type, the
 * "fail." keys through ParseFailure, and the numbers through a table of limits. The first bad line
 * ends the parse with its number in the message and an empty list, so a caller gets all devices or
 * none. DefaultDevices supplies a ready list without any text.
 */
#include "dacdrv/config.h"

#include <charconv>
#include <limits>
#include <unordered_set>

namespace dacdrv {

namespace {

// One row of the table below: the key as written, the member it sets and its inclusive limits. A
// new numeric key with an int64_t member needs just a row, as ApplyKey finds, checks and stores
// through it.
struct NumericKey {
    const char* name;
    int64_t DeviceConfig::*field;
    int64_t minimum;
    int64_t maximum;
};

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Numeric keys of a device section with the values the board accepts. The
// memory cap keeps a mistyped size from reserving gigabytes on the first
// DacSetAoSamplingDataEx.
constexpr NumericKey kNumericKeys[] = {
    {"resolution", &DeviceConfig::resolution, 1, 32},
    {"channels", &DeviceConfig::channels, 1, 256},
    {"range", &DeviceConfig::range, 0, 150},
    {"min_clock_us", &DeviceConfig::min_clock_us, 1, 1000000},
    {"memory", &DeviceConfig::memory, 1, 1 << 27},
    {"max_repeat", &DeviceConfig::max_repeat, 0, kInt32Max},
    {"analog_output", &DeviceConfig::analog_output, 0, 1},
    {"trigger_delay_ms", &DeviceConfig::trigger_delay_ms, 0, kInt32Max},
    {"stop_trigger_delay_ms", &DeviceConfig::stop_trigger_delay_ms, 0, kInt32Max},
    {"clock_error_after_ms", &DeviceConfig::clock_error_after_ms, 0, kInt32Max},
};

// Built from the same list as the Function enum, so position i here names the function whose
// failure is in device.fail[i].
constexpr const char* kFunctionNames[] = {
#define DACDRV_FUNCTION(name) #name,
#include "dacdrv/functions.def"
#undef DACDRV_FUNCTION
};
// Stops the build if the names and the enum come to differ in number.
static_assert(std::size(kFunctionNames) == kFunctionCount);

// Inclusive spans of the range codes: ±10 V … ±10 mV, 0–10 V … 0–10 mV,
// 0–20 mA, 4–20 mA and 1–5 V.
constexpr struct {
    int64_t first;
    int64_t last;
} kRangeSpans[] = {{0, 14}, {50, 62}, {100, 101}, {150, 150}};

std::string_view Trim(std::string_view s)
{
    // Carriage returns are trimmed too, so files with Windows line ends parse the same. Text of
    // blanks alone gives an empty view.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool ParseInteger(std::string_view text, int64_t& value)
{
    if (text.empty())
        return false;
    // from_chars takes a leading "-" but not a "+".
    if (text.front() == '+')
        text.remove_prefix(1);
    // Fails on trailing characters and on numbers beyond 64 bits, so callers need only check their
    // own limits.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// "CODE" or "CODE after N".
bool ParseFailure(std::string_view text, Failure& failure, std::string& error)
{
    // "-5 after 2" splits at the first blank into the code "-5" and the rest "after 2", giving
    // Failure{true, -5, 2}. With "-5" alone the count stays 0.
    std::string_view code_text = text;
    int64_t after = 0;
    const auto space = text.find_first_of(" \t");
    if (space != std::string_view::npos) {
        code_text = text.substr(0, space);
        std::string_view rest = Trim(text.substr(space));
        // A blank must follow the word, so "after2" is refused. The size is tested before rest[5]
        // is read, since a bare "after" has no such character.
        if (rest.substr(0, 5) != "after" || rest.size() == 5 || (rest[5] != ' ' && rest[5] != '\t')) {
            error = "expected \"CODE\" or \"CODE after N\"";
            return false;
        }
        if (!ParseInteger(Trim(rest.substr(5)), after) || after < 0 || after > kInt32Max) {
            error = "the count after \"after\" must be a whole number from 0 to 2147483647";
            return false;
        }
    }
    int64_t code = 0;
    if (!ParseInteger(code_text, code) || code < std::numeric_limits<int32_t>::min() || code > kInt32Max ||
        code == 0) {
        error = "the failure code must be a non-zero 32-bit whole number";
        return false;
    }
    // Assigned once both numbers have passed, so a refused value leaves the device's entry as it
    // was.
    failure = Failure{true, static_cast<int32_t>(code), after};
    return true;
}

// Applies one "key = value" to the device; false with `error` set when the
// key or the value is not acceptable.
bool ApplyKey(DeviceConfig& device, std::string_view key, std::string_view value, std::string& error)
{
    if (key == "type") {
        if (value.empty() || value.size() > kMaxNameLength) {
            error = "the type must have 1 to 255 characters";
            return false;
        }
        device.type = std::string(value);
        return true;
    }
    // The prefix is cut off and the rest must equal a driver function's name exactly, case
    // included.
    if (key.substr(0, 5) == "fail.") {
        const std::string_view function = key.substr(5);
        for (int i = 0; i < kFunctionCount; ++i) {
            if (function == kFunctionNames[i])
                return ParseFailure(value, device.fail[i], error);
        }
        error = "no driver function can fail by the name \"" + std::string(function) + "\"";
        return false;
    }
    for (const NumericKey& k : kNumericKeys) {
        if (key != k.name)
            continue;
        int64_t number = 0;
        if (!ParseInteger(value, number) || number < k.minimum || number > k.maximum) {
            error = std::string(k.name) + " must be a whole number from " + std::to_string(k.minimum) +
                    " to " + std::to_string(k.maximum);
            return false;
        }
        // The table's limits of 0 to 150 have gaps: 15 lies within them but belongs to no span, so
        // a range code is checked a second time.
        if (k.field == &DeviceConfig::range && !KnownRange(number)) {
            error = "range " + std::to_string(number) + " is not a known range code";
            return false;
        }
        // Stores through the member pointer of the matching row.
        device.*k.field = number;
        return true;
    }
    error = "unknown key \"" + std::string(key) + "\"";
    return false;
}

} // namespace

bool KnownRange(int64_t code)
{
    for (const auto& span : kRangeSpans) {
        if (code >= span.first && code <= span.last)
            return true;
    }
    return false;
}

std::vector<DeviceConfig> DefaultDevices()
{
    // Everything but the names keeps the defaults of DeviceConfig.
    std::vector<DeviceConfig> devices(2);
    devices[0].name = "DAC000";
    devices[1].name = "DAC001";
    return devices;
}

ParsedConfig ParseConfig(std::string_view text)
{
    ParsedConfig parsed;
    std::vector<std::string> seen_keys; // keys of the current section
    // Names seen so far, as views into `text`: a file of many sections is
    // checked in linear time.
    std::unordered_set<std::string_view> names;
    int line_number = 0;
    // Drops the devices read so far and returns the failed result. It reads line_number when
    // called, so the message names the current line.
    auto fail = [&](const std::string& message) {
        parsed.ok = false;
        parsed.error = "line " + std::to_string(line_number) + ": " + message;
        parsed.devices.clear();
        return parsed;
    };
    while (!text.empty()) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++line_number;
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // Moves just the view, not the characters, so the names kept in the set stay valid. A last
        // line without a line break is still read, and the view is then empty, which ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // A comment must have a line to itself: in "type = A # B" the value is "A # B".
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.find('\0') != std::string_view::npos)
            return fail("the line holds a NUL byte");
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail("a section line must end with \"]\"");
            // The line has at least two characters here, because a lone "[" failed the test for
            // "]"; "[]" leaves an empty name, refused next.
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            if (name.empty() || name.size() > kMaxNameLength)
                return fail("a device name must have 1 to 255 characters");
            // The name becomes a capture file name.
            if (name.find('/') != std::string_view::npos)
                return fail("a device name must not contain \"/\"");
            // Compared after trimming, so "[DAC000]" and "[ DAC000 ]" are the same device.
            if (!names.insert(name).second)
                return fail("device \"" + std::string(name) + "\" is described twice");
            if (parsed.devices.size() >= static_cast<std::size_t>(std::numeric_limits<int16_t>::max()))
                return fail("too many devices");
            parsed.devices.emplace_back().name = std::string(name);
            // The same key may appear again under the next device.
            seen_keys.clear();
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            return fail("expected \"[DEVICE]\" or \"key = value\"");
        // Split at the first "=", so a value may contain more of them: "type = a=b" sets the type
        // to "a=b".
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (parsed.devices.empty())
            return fail("\"" + std::string(key) + "\" comes before the first [DEVICE] section");
        // A plain scan is enough: an unknown key ends the parse, so the list cannot outgrow the
        // set of known keys.
        for (const std::string& k : seen_keys) {
            if (k == key)
                return fail("\"" + std::string(key) + "\" is given twice");
        }
        seen_keys.emplace_back(key);
        std::string error;
        if (!ApplyKey(parsed.devices.back(), key, value, error))
            return fail(error);
    }
    // Text without any section also gets here and gives a successful result with no devices.
    parsed.ok = true;
    return parsed;
}

} // namespace dacdrv
