#include "files/text_io.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace orvane {
namespace {

// A line must end within the buffer.
constexpr size_t kReadBuffer = LineReader::kMaxLineBytes;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Everything the fast path does not take: exponents, hex, inf/nan, long
// mantissas. The C library gives the exact strtod answer.
double ParseDoubleSlow(const char* begin, const char* end)
{
    char buf[Line::kMaxLineChars + 2];
    const size_t n = std::min(static_cast<size_t>(end - begin), sizeof buf - 1);
    std::memcpy(buf, begin, n);
    buf[n] = '\0';
    return strtod_l(buf, nullptr, CLocale());
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// One spare read buffer a thread: a reader made after another went takes its
// buffer back instead of allocating and zeroing 64 KiB again.
thread_local std::unique_ptr<char[]> t_spare_buffer;

std::unique_ptr<char[]> TakeBuffer()
{
    if (t_spare_buffer)
        return std::move(t_spare_buffer);
    // Zeroed once, so that reads past the data meet no uninitialised bytes.
    return std::unique_ptr<char[]>(new char[kReadBuffer + LineReader::kReadAhead]());
}

} // namespace

LineReader::LineReader() : buffer_(TakeBuffer()) {}

LineReader::~LineReader()
{
    Close();
    if (!t_spare_buffer)
        t_spare_buffer = std::move(buffer_);
}

bool LineReader::Open(const std::string& path, Special special)
{
    Close();
    failure_.clear();
    // Without O_NONBLOCK the open of a FIFO waits for a writer, maybe forever;
    // on the regular files that pass the check below it changes nothing.
    const int flags = O_RDONLY | O_CLOEXEC | (special == Special::kRefuse ? O_NONBLOCK : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        failure_ = std::generic_category().message(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
        failure_ = std::generic_category().message(errno);
    else if (S_ISDIR(st.st_mode))
        failure_ = std::generic_category().message(EISDIR);
    else if (special == Special::kRefuse && !S_ISREG(st.st_mode))
        failure_ = "not a regular file";
    if (!failure_.empty()) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    eof_ = false;
    has_nul_ = false;
    begin_ = end_ = 0;
    return true;
}

void LineReader::OpenText(std::string_view text)
{
    Close();
    failure_.clear();
    // An empty text is an open, empty file all the same.
    text_ = text.data() ? text.data() : "";
    text_left_ = text.size();
    eof_ = false;
    has_nul_ = false;
}

void LineReader::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    text_ = nullptr;
    text_left_ = 0;
    eof_ = true;
    begin_ = end_ = 0;
}

bool LineReader::Fill()
{
    for (;;) {
        ssize_t n = 0;
        if (text_) {
            n = static_cast<ssize_t>(std::min(text_left_, kReadBuffer - end_));
            std::memcpy(buffer_.get() + end_, text_, static_cast<size_t>(n));
            text_ += n;
            text_left_ -= static_cast<size_t>(n);
        } else {
            n = ::read(fd_, buffer_.get() + end_, kReadBuffer - end_);
        }
        if (n > 0) {
            // Text files rarely hold a NUL; only then is each line searched for one.
            if (!has_nul_ && std::memchr(buffer_.get() + end_, '\0', static_cast<size_t>(n)))
                has_nul_ = true;
            end_ += static_cast<size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A read error ends the file as far as the readers are concerned.
        eof_ = true;
        return false;
    }
}

Line LineReader::Finish(const char* begin, size_t size, bool ended)
{
    return MakeLine(begin, size, ended, has_nul_);
}

bool LineReader::Next(Line& line)
{
    if (!is_open())
        return false;
    char* const base = buffer_.get();
    size_t scanned = begin_;
    for (;;) {
        if (const void* nl = std::memchr(base + scanned, '\n', end_ - scanned)) {
            const size_t at = static_cast<size_t>(static_cast<const char*>(nl) - base);
            line = Finish(base + begin_, at - begin_, true);
            begin_ = at + 1;
            return true;
        }
        if (eof_) {
            if (begin_ == end_)
                return false;
            line = Finish(base + begin_, end_ - begin_, false);
            begin_ = end_;
            return true;
        }
        if (begin_ == 0 && end_ == kReadBuffer) {
            // No line end within the buffer: endless or foreign input, which
            // would otherwise be read to its end, maybe never.
            failure_ = "a line longer than " + std::to_string(kMaxLineBytes) + " bytes";
            Close();
            return false;
        }
        if (begin_ > 0) {
            std::memmove(base, base + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        scanned = end_;
        Fill();
    }
}

std::string_view LineReader::WholeLines() const
{
    if (!is_open() || begin_ == end_)
        return {};
    const char* const base = buffer_.get() + begin_;
    const void* last = memrchr(base, '\n', end_ - begin_);
    if (!last)
        return {};
    return std::string_view(base, static_cast<size_t>(static_cast<const char*>(last) - base) + 1);
}

Line LineReader::NextOrEmpty()
{
    Line line;
    if (!Next(line))
        line = Line{};
    return line;
}

bool FieldAt(const Line& line, int index, std::string_view& field)
{
    if (index < 0)
        return false;
    const char* p = line.text.data();
    const char* const e = p + line.text.size();
    int i = 0;
    for (;;) {
        while (p < e && *p == ',')
            ++p;
        if (p == e)
            break;
        const char* s = p;
        while (p < e && *p != ',')
            ++p;
        if (i == index) {
            field = std::string_view(s, static_cast<size_t>(p - s));
            return true;
        }
        ++i;
    }
    // After a trailing comma the line end is a field of its own.
    if (i == index && line.ended && (line.text.empty() || line.text.back() == ',')) {
        field = std::string_view();
        return true;
    }
    return false;
}

bool HasField(const Line& line, int index)
{
    std::string_view unused;
    return FieldAt(line, index, unused);
}

std::string_view FieldOr(const Line& line, int index)
{
    std::string_view f;
    return FieldAt(line, index, f) ? f : std::string_view();
}

double ParseDouble(std::string_view text)
{
    const char* p = text.data();
    const char* const e = p + text.size();
    while (p < e && IsBlank(*p))
        ++p;
    const char* const start = p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Clinger's fast path: a mantissa below 2^53 over an exact power of ten is
    // one correctly rounded division, the same double strtod gives. Up to 19
    // digits cannot overflow the mantissa; anything longer takes the slow path.
    uint64_t mantissa = 0;
    const char* const whole = p;
    while (p < e && IsDigit(*p))
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    size_t digits = static_cast<size_t>(p - whole);
    size_t decimals = 0;
    if (p < e && *p == '.') {
        const char* const fraction = ++p;
        while (p < e && IsDigit(*p))
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        decimals = static_cast<size_t>(p - fraction);
        digits += decimals;
    }
    if (p < e) {
        const char c = *p;
        if (c == 'e' || c == 'E' || c == 'x' || c == 'X' ||
            (!digits && (c == 'i' || c == 'I' || c == 'n' || c == 'N')))
            return ParseDoubleSlow(start, e);
    }
    if (!digits)
        return 0.0;
    if (digits > 19 || mantissa > (uint64_t{1} << 53) || decimals > 22)
        return ParseDoubleSlow(start, e);
    double v = static_cast<double>(mantissa);
    if (decimals)
        v /= kPow10[decimals];
    return negative ? -v : v;
}

int32_t ParseInt(std::string_view text)
{
    const char* p = text.data();
    const char* const e = p + text.size();
    while (p < e && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int64_t v = 0;
    for (; p < e && IsDigit(*p); ++p) {
        if (v <= INT64_C(1) << 32)
            v = v * 10 + (*p - '0');
    }
    if (negative)
        v = -v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t TruncToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

char* FormatInt(char* out, int64_t value)
{
    return std::to_chars(out, out + 24, value).ptr;
}

char* FormatFixed(char* out, double value, int decimals)
{
    return std::to_chars(out, out + kMaxFixedChars, value, std::chars_format::fixed, decimals).ptr;
}

char* FormatFloat3(char* out, float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    const uint32_t fraction = bits & 0x7FFFFF;
    if (biased == 0xFF)
        return FormatFixed(out, value, 3); // inf, nan
    // value = m * 2^exponent exactly; m * 1000 fits in 34 bits.
    const uint64_t m = biased ? (fraction | 0x800000u) : fraction;
    const int exponent = biased ? biased - 150 : -149;
    const uint64_t scaled = m * 1000;
    uint64_t thousandths;
    if (exponent >= 0) {
        if (exponent > 29)
            return FormatFixed(out, value, 3);
        thousandths = scaled << exponent;
    } else if (-exponent >= 40) {
        thousandths = 0; // below 2^-6 thousandths: rounds to zero
    } else {
        // Round half to even, as printf does on the exact binary value.
        const int s = -exponent;
        const uint64_t q = scaled >> s;
        const uint64_t r = scaled & ((uint64_t{1} << s) - 1);
        const uint64_t half = uint64_t{1} << (s - 1);
        thousandths = q + ((r > half || (r == half && (q & 1))) ? 1 : 0);
    }
    if (bits >> 31)
        *out++ = '-';
    out = std::to_chars(out, out + 24, thousandths / 1000).ptr;
    const unsigned f = static_cast<unsigned>(thousandths % 1000);
    out[0] = '.';
    out[1] = static_cast<char>('0' + f / 100);
    out[2] = static_cast<char>('0' + f / 10 % 10);
    out[3] = static_cast<char>('0' + f % 10);
    return out + 4;
}

} // namespace orvane
