// Line reading, field counting and number conversion shared by the settings
// file and the CSV readers and writers. Locale-independent: "." is always the
// decimal separator, whatever LC_NUMERIC the program runs under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/path_rules.h"

namespace orvane {

// What a file operation tells its caller beside its result code, for the
// message the user sees.
struct FileReport {
    // Why it failed, in the system's words where it has them; empty on success.
    std::string failure;
    // Positions of the channels whose data_filepath did not fit its line: the
    // path is left empty rather than cut to some other file's name.
    std::vector<int> long_paths;
};

// One line as the readers see it: at most kMaxLineChars characters (the rest
// of a longer line is ignored, it still counts as one line; `cut` tells),
// without its line end; `ended` tells whether a line end followed. The readers
// count that line end as text of the last field, which is how a trailing comma
// still leaves a field behind it.
struct Line {
    static constexpr size_t kMaxLineChars = 510;
    std::string_view text;
    bool ended = false;
    bool cut = false;
};

// Buffered reader of lines; CR LF and LF both end a line. Memory and time stay
// bounded whatever the input: a line that does not end within kMaxLineBytes
// (endless input such as /dev/zero, a huge file without line ends) is no text
// of ours, and the reader fails there.
class LineReader {
  public:
    static constexpr size_t kMaxLineBytes = size_t{1} << 16;

    // Only what the user names directly may be a pipe or a device.
    using Special = orvane::Special;

    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the path cannot be opened for reading, names a directory or,
    // unless allowed, anything but a regular file; failure() tells why.
    bool Open(const std::string& path, Special special = Special::kRefuse);
    // Reads the bytes of `text` as a file holding them; `text` must stay valid
    // while the reader uses it.
    void OpenText(std::string_view text);
    void Close();
    bool is_open() const { return fd_ >= 0 || text_ != nullptr; }

    // False at the end of the file, and where the input fails (failed()).
    // The view stays valid until the next call.
    bool Next(Line& line);
    // Open refused the file, or a line was longer than kMaxLineBytes: the
    // readers answer their failure code then, not what they read so far.
    bool failed() const { return !failure_.empty(); }
    // Why, in words for the user; empty while nothing failed.
    const std::string& failure() const { return failure_; }
    // Reads the next line; at the end of the file gives an empty line.
    Line NextOrEmpty();
    // The lines already whole in the buffer, each with its line end (empty
    // when none is whole: Next then refills), for callers that parse the bytes
    // in place and pass the lines they took to Skip. The view stays valid
    // until the next call of any other member; kReadAhead bytes past its end
    // can be read (what they hold is not part of the view).
    static constexpr size_t kReadAhead = 64;
    std::string_view WholeLines() const;
    void Skip(size_t bytes) { begin_ += bytes; }
    // False when no NUL was read: MakeLine need not search the lines for one.
    bool may_hold_nul() const { return has_nul_; }

  private:
    bool Fill();
    Line Finish(const char* begin, size_t size, bool ended);

    int fd_ = -1;
    const char* text_ = nullptr; // the in-memory source, while one is open
    size_t text_left_ = 0;
    bool eof_ = false;
    std::string failure_;
    bool has_nul_ = false; // a NUL was read: lines must be cut at it
    std::unique_ptr<char[]> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// The Line of the raw bytes of one line (`ended`: a line end followed them);
// `may_hold_nul` false skips the search for a NUL.
inline Line MakeLine(const char* begin, size_t size, bool ended, bool may_hold_nul)
{
    if (ended && size > 0 && begin[size - 1] == '\r')
        --size;
    // The readers see C strings: a NUL ends the line's text, line end included.
    if (may_hold_nul) {
        for (size_t i = 0; i < size; ++i) {
            if (begin[i] == '\0') {
                size = i;
                ended = false;
                break;
            }
        }
    }
    const bool cut = size > Line::kMaxLineChars;
    return Line{std::string_view(begin, cut ? Line::kMaxLineChars : size), ended, cut};
}

// Fields are the runs of characters between commas; consecutive commas count
// as one separator, so empty runs are not fields. Index 0 is the first field.
// The text of a field never holds the line end.
bool FieldAt(const Line& line, int index, std::string_view& field);
bool HasField(const Line& line, int index);
// Text of the field, empty when it is missing.
std::string_view FieldOr(const Line& line, int index);

// strtod-like: leading blanks and a sign allowed, parsing stops at the first
// other character, text without a number gives 0.
double ParseDouble(std::string_view text);
// ParseDouble with the plain decimals of a data CSV ("-12.345") taken in line.
inline double ParseDecimal(std::string_view text)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* const e = p + text.size();
    const bool negative = p < e && *p == '-';
    p += negative;
    const char* const whole = p;
    uint64_t mantissa = 0;
    while (p < e && static_cast<unsigned char>(*p - '0') < 10)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    const size_t digits = static_cast<size_t>(p - whole);
    size_t decimals = 0;
    if (p < e && *p == '.') {
        const char* const fraction = ++p;
        while (p < e && static_cast<unsigned char>(*p - '0') < 10)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        decimals = static_cast<size_t>(p - fraction);
    }
    // At most 15 digits are exact in a double: one correctly rounded division.
    if (digits == 0 || digits + decimals > 15 ||
        (p < e && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')))
        return ParseDouble(text);
    double v = static_cast<double>(mantissa);
    if (decimals)
        v /= kPow10[decimals];
    return negative ? -v : v;
}
// ParseDecimal of text that starts at `p`, read in place: answers the end of
// the number and stores its value, or answers nullptr where ParseDecimal
// takes the general path. The number must be followed by a character that is
// neither a digit nor a point (a line end will do): nothing past it is read.
inline const char* ScanDecimal(const char* p, double& value)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = *p == '-';
    p += negative;
    const char* const whole = p;
    uint64_t mantissa = 0;
    while (static_cast<unsigned char>(*p - '0') < 10)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    size_t digits = static_cast<size_t>(p - whole);
    if (digits == 0)
        return nullptr;
    size_t decimals = 0;
    if (*p == '.') {
        const char* const fraction = ++p;
        while (static_cast<unsigned char>(*p - '0') < 10)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        decimals = static_cast<size_t>(p - fraction);
    }
    if (digits + decimals > 15 || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')
        return nullptr;
    double v = static_cast<double>(mantissa);
    if (decimals)
        v /= kPow10[decimals];
    value = negative ? -v : v;
    return p;
}
// atoi-like, saturating at the 32-bit limits; callers store it at their
// field's width.
int32_t ParseInt(std::string_view text);
// The integer part of a double as the machine truncates it; NaN and values
// outside the 32-bit range give INT32_MIN, as the hardware conversion does.
int32_t TruncToInt32(double value);

// Formatting. Each writes at most the stated bytes at `out` and answers the end.
inline constexpr size_t kMaxFixedChars = 350;             // "%.6f" of the largest double
char* FormatInt(char* out, int64_t value);                // "%d"
char* FormatFixed(char* out, double value, int decimals); // "%.<decimals>f"
// "%.3f" of a float widened to double, byte for byte; the fast path of the
// data CSV writer.
char* FormatFloat3(char* out, float value);

} // namespace orvane
