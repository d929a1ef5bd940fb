/*
 * Turns the text of one program message unit into a header and a list of typed parameters, or into
 * the first syntax error met. ParseUnit clears the result and hands the unit to a Cursor, whose
 * single position moves through the text: the header first, then parameters parted by commas, with
 * the reader chosen by a parameter's first character. A reader that succeeds leaves the position
 * just after what it took, and an error number of 0 means go on. Block data is not read from the
 * text but looked up by position in the unit's block list. Whether a command exists is not decided
 * here.
 */
#include "scpi/parser.h"

#include <charconv>
#include <cmath>

#include "scpi/errors.h"

namespace orvane::scpi {

namespace {

// Plain range tests keep the answer independent of the locale and well defined for a negative
// char, which <cctype> would not be.
bool IsAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

class Cursor {
  public:
    // Keeps a reference to the unit and a view of its text, so the unit must outlive the cursor.
    Cursor(const Unit& unit) : unit_(unit), s_(unit.text) {}

    // On an error `out` keeps what was parsed so far, with `empty` already false, so the caller
    // must look at the error number first. White space alone is no error and leaves `empty` true.
    SyntaxError Parse(ParsedUnit& out)
    {
        SkipWhite();
        if (AtEnd())
            return {};
        out.empty = false;
        if (SyntaxError e = ParseHeader(out.header); e.number)
            return e;
        // The header must end at white space or at the end of the text: "*RST5" gives the mnemonic
        // RST5, but "*IDN?X" stops at the X and is refused here.
        if (!AtEnd() && !IsWhite(Peek()))
            return {Invalid(Peek()) ? err::kInvalidCharacter : err::kHeaderSeparator, Near()};
        SkipWhite();
        while (!AtEnd()) {
            Param p;
            if (SyntaxError e = ParseParam(p); e.number)
                return e;
            out.params.push_back(std::move(p));
            SkipWhite();
            if (AtEnd())
                break;
            if (Peek() != ',')
                return {Invalid(Peek()) ? err::kInvalidCharacter : err::kInvalidSeparator, Near()};
            ++pos_;
            SkipWhite();
            // Without this test the loop would simply end and "VOLT 1," would pass as one
            // parameter.
            if (AtEnd())
                return {err::kSyntax, "parameter expected after ','"};
        }
        return {};
    }

  private:
    bool AtEnd() const { return pos_ >= s_.size(); }
    // Has no bounds check of its own; a caller must have ruled out AtEnd() first.
    char Peek() const { return s_[pos_]; }
    void SkipWhite()
    {
        while (!AtEnd() && IsWhite(Peek()))
            ++pos_;
    }
    // DEL and every byte above it. The cast matters where char is signed, since such bytes would
    // otherwise compare as negative.
    static bool Invalid(char c) { return static_cast<unsigned char>(c) >= 0x7F; }
    // A few characters of the text from the current position, for the
    // error's information part.
    std::string Near() const
    {
        std::string near;
        for (size_t i = pos_; i < s_.size() && near.size() < 16; ++i)
            near += Invalid(s_[i]) || IsWhite(s_[i]) ? '?' : s_[i];
        return near;
    }

    // Appends to `out`, so callers pass an empty string. Too long a name is read to its end before
    // it is refused, and the error then carries its first 12 characters.
    SyntaxError Mnemonic(std::string& out)
    {
        if (AtEnd() || !IsAlpha(Peek()))
            return {AtEnd() || !Invalid(Peek()) ? err::kSyntax : err::kInvalidCharacter, Near()};
        const size_t start = pos_;
        while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()) || Peek() == '_'))
            out += Upper(s_[pos_++]);
        if (pos_ - start > kMaxMnemonic)
            return {err::kMnemonicTooLong, out.substr(0, kMaxMnemonic)};
        return {};
    }

    SyntaxError ParseHeader(Header& h)
    {
        // A common header takes a single mnemonic and never looks for ':', so "*RST:X" is refused
        // by Parse as a missing header separator.
        if (Peek() == '*') {
            h.common = true;
            ++pos_;
            std::string m;
            if (SyntaxError e = Mnemonic(m); e.number)
                return e;
            h.mnemonics.push_back(std::move(m));
        } else {
            if (Peek() == ':') {
                h.absolute = true;
                ++pos_;
            }
            // Runs at least once, so a header that parses has one mnemonic or more; the session
            // relies on that when it drops the last node. A trailing ':' as in "VOLT:" fails in
            // Mnemonic, which finds no letter.
            for (;;) {
                std::string m;
                if (SyntaxError e = Mnemonic(m); e.number)
                    return e;
                h.mnemonics.push_back(std::move(m));
                if (AtEnd() || Peek() != ':')
                    break;
                ++pos_;
            }
        }
        if (!AtEnd() && Peek() == '?') {
            h.query = true;
            ++pos_;
        }
        return {};
    }

    // Needs a character at the current position. The first one settles the type, so nothing is
    // ever read twice to try another.
    SyntaxError ParseParam(Param& p)
    {
        const char c = Peek();
        if (c == '"' || c == '\'')
            return String(p);
        if (c == '#')
            return Hash(p);
        if (IsDigit(c) || c == '+' || c == '-' || c == '.')
            return Decimal(p);
        if (IsAlpha(c)) {
            p.type = Param::Type::kCharacter;
            // Character data has a mnemonic's form but its own error for excess length, hence the
            // translation. The first letter is already known, so length is all that can fail here.
            if (SyntaxError e = Mnemonic(p.text); e.number)
                return {e.number == err::kMnemonicTooLong ? err::kCharacterDataTooLong : e.number, e.info};
            return {};
        }
        if (c == '(')
            return {err::kExpression, Near()};
        return {Invalid(c) ? err::kInvalidCharacter : err::kSyntax, Near()};
    }

    // A doubled quote stands for one, and the other kind of quote is ordinary: 'it''s' gives it's,
    // and "it's" gives the same.
    SyntaxError String(Param& p)
    {
        const char quote = s_[pos_++];
        p.type = Param::Type::kString;
        while (!AtEnd()) {
            const char c = s_[pos_++];
            if (c == quote) {
                if (!AtEnd() && Peek() == quote) {
                    p.text += quote;
                    ++pos_;
                    continue;
                }
                return {};
            }
            p.text += c;
        }
        return {err::kInvalidString, "no closing quote"};
    }

    SyntaxError Hash(Param& p)
    {
        const size_t at = pos_;
        // The position decides between a block and a non-decimal number, as both begin with '#'.
        // For a block, one character is stepped over and the bytes come from the unit, so the
        // parameter's view is good no longer than the unit's data.
        for (const Block& b : unit_.blocks) {
            if (b.at != at)
                continue;
            ++pos_;
            switch (b.state) {
            case Block::State::kComplete:
                p.type = Param::Type::kBlock;
                p.bytes = b.bytes;
                return {};
            case Block::State::kInvalid:
                return {err::kInvalidBlock, "bad block header"};
            case Block::State::kTruncated:
                return {err::kInvalidBlock, "block shorter than announced"};
            case Block::State::kTooLarge:
                return {err::kTooMuchData, "block larger than the board's buffer"};
            }
        }
        // Non-decimal numeric data: #H hexadecimal, #Q octal, #B binary.
        ++pos_;
        if (AtEnd())
            return {err::kSyntax, "#"};
        int base = 0;
        switch (Upper(Peek())) {
        case 'H':
            base = 16;
            break;
        case 'Q':
            base = 8;
            break;
        case 'B':
            base = 2;
            break;
        default:
            return {err::kSyntax, Near()};
        }
        ++pos_;
        double value = 0.0;
        size_t digits = 0;
        while (!AtEnd()) {
            const char c = Upper(Peek());
            // 99 is above every base, so a character that is no digit at all ends the loop just as
            // one too large for the base does. "#H1F" gives 1, then 1 * 16 + 15 = 31.
            int d = IsDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
            if (d >= base)
                break;
            value = value * base + d;
            ++pos_;
            ++digits;
        }
        // A letter or digit left over means the number was cut short by a wrong digit: "#B102"
        // stops at the 2 and is refused, not read as 2.
        if (digits == 0 || (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()))))
            return {err::kInvalidCharacterInNumber, Near()};
        // Leading zeros count too. At the limit, 255 hexadecimal digits stay below 2^1020, so a
        // value that gets past this is finite.
        if (digits > kMaxDigits)
            return {err::kTooManyDigits, {}};
        p.type = Param::Type::kNumber;
        p.number = value;
        return {};
    }

    // Scans the number by hand to give each fault its own error, then has from_chars convert the
    // same range. "-2.5E3 V" gives -2500 with the suffix V.
    SyntaxError Decimal(Param& p)
    {
        const size_t start = pos_;
        if (Peek() == '+' || Peek() == '-')
            ++pos_;
        size_t digits = 0;
        while (!AtEnd() && IsDigit(Peek())) {
            ++pos_;
            ++digits;
        }
        if (!AtEnd() && Peek() == '.') {
            ++pos_;
            while (!AtEnd() && IsDigit(Peek())) {
                ++pos_;
                ++digits;
            }
        }
        // Digits on either side of the point will do, so "5." and ".5" pass while "." and "+" do
        // not.
        if (digits == 0)
            return {err::kInvalidCharacterInNumber, Near()};
        if (digits > kMaxDigits)
            return {err::kTooManyDigits, {}};
        long exponent = 0;
        if (!AtEnd() && (Peek() == 'E' || Peek() == 'e')) {
            size_t q = pos_ + 1;
            bool negative = false;
            if (q < s_.size() && (s_[q] == '+' || s_[q] == '-'))
                negative = s_[q++] == '-';
            // An E directly after the digits is always taken as an exponent, never as the start of
            // a suffix, so "5EX" is an error.
            if (q >= s_.size() || !IsDigit(s_[q]))
                return {err::kInvalidCharacterInNumber, Near()};
            while (q < s_.size() && IsDigit(s_[q])) {
                // Stops accumulating once the value has six digits, which keeps a long run of
                // digits from overflowing; it is at most 999999 and still fails the limit below.
                if (exponent < 100000)
                    exponent = exponent * 10 + (s_[q] - '0');
                ++q;
            }
            if (exponent > 32000)
                return {err::kExponentTooLarge, {}};
            if (negative)
                exponent = -exponent;
            pos_ = q;
        }
        // from_chars takes no leading '+'.
        size_t from = start;
        if (s_[from] == '+')
            ++from;
        const char* first = s_.data() + from;
        const char* last = s_.data() + pos_;
        double value = 0.0;
        auto [ptr, ec] = std::from_chars(first, last, value);
        // The exponent's sign is enough to tell the two cases apart: with at most 255 mantissa
        // digits a number needs a positive exponent to overflow and a negative one to underflow.
        // So "1E400" becomes infinity and "1E-400" zero.
        if (ec == std::errc::result_out_of_range) {
            // Beyond double's range: an overflow goes to infinity, which
            // every range check refuses; an underflow is zero.
            value = exponent > 0 ? HUGE_VAL : 0.0;
            if (s_[start] == '-')
                value = -value;
        } else if (ec != std::errc() || ptr != last) {
            return {err::kInvalidCharacterInNumber, Near()};
        }
        // Refuses a second number run on to the first, as in "1.2.3" or "1+2".
        if (!AtEnd() && (Peek() == '.' || IsDigit(Peek()) || Peek() == '+' || Peek() == '-'))
            return {err::kInvalidCharacterInNumber, Near()};
        p.type = Param::Type::kNumber;
        p.number = value;
        // A suffix may follow after white space: "1 KHZ".
        size_t q = pos_;
        while (q < s_.size() && IsWhite(s_[q]))
            ++q;
        if (q < s_.size() && IsAlpha(s_[q])) {
            pos_ = q;
            const size_t suffix_start = pos_;
            while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()) || Peek() == '/'))
                p.suffix += Upper(s_[pos_++]);
            if (pos_ - suffix_start > kMaxMnemonic)
                return {err::kSuffixTooLong, p.suffix.substr(0, kMaxMnemonic)};
        }
        return {};
    }

    const Unit& unit_;
    std::string_view s_;
    size_t pos_ = 0;
};

} // namespace

SyntaxError ParseUnit(const Unit& unit, ParsedUnit& out)
{
    // Clears whatever a reused `out` held, since the cursor appends to its vectors.
    out = ParsedUnit{};
    Cursor cursor(unit);
    return cursor.Parse(out);
}

} // namespace orvane::scpi
