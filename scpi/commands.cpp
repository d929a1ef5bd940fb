/*
 * Turns parsed SCPI commands into Backend calls, and their results into answer text, queued errors
 * and status bits. FindCommand matches a header against patterns compiled from kCommands and
 * yields the table entry whose set or query handler runs with an Exec holding the parameters,
 * channel, link and backend. A typical set handler converts its parameter, reads the current group
 * of settings, changes one field and writes the whole group back, so its neighbours keep their
 * values. Failures reach the link's error queue through Exec::Error for SCPI numbers and Exec::Ok
 * for backend codes. Registers, enable masks and byte order live in the LinkState, the lock in the
 * instrument.
 */
#include "scpi/commands.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "model/result_codes.h"
#include "scpi/folder.h"

namespace orvane::scpi {

// ---------------------------------------------------------------------------
// Errors and the status byte

void QueueError(LinkState& link, Backend& be, int number, const std::string& info)
{
    // Positive numbers are the system's own result codes, worded by the backend; zero and negative
    // ones are SCPI's and take the standard text. Any info follows after a semicolon, as in SCPI's
    // "text;detail" form.
    std::string text = number > 0 ? be.ResultText(number) : std::string(StandardText(number));
    if (!info.empty()) {
        text += ';';
        text += info;
    }
    // The event bit is set apart from the queue, so *ESR? still reports the class of the error
    // after the entry has been read.
    link.esr |= EventBitOf(number);
    // SCPI's command error class runs from -100 down to -199: -113 (undefined header) raises the
    // flag, -222 (data out of range) is an execution error and does not.
    if (number <= -100 && number > -200)
        link.command_error = true;
    link.errors.Push(number, std::move(text));
}

void Exec::Error(int number, const std::string& info)
{
    QueueError(link, be, number, info);
}

// Passes success through as true and otherwise queues the failure and returns false, so a handler
// can chain backend calls on it and simply stop. A non-empty `why` replaces the backend's text for
// the code.
bool Exec::Ok(int32_t code, const std::string& why)
{
    if (code == result::kOk)
        return true;
    const std::string text = why.empty() ? be.ResultText(code) : why;
    // A code with an SCPI equivalent is queued under that number, and the code itself moves into
    // the info in front of the text, so the client can still read it.
    if (const int number = ScpiNumberOf(code)) {
        Error(number, std::to_string(code) + " " + text);
    } else {
        // Pushed here rather than through QueueError, which would ask the backend for the text
        // again and lose `why`.
        link.esr |= EventBitOf(code);
        link.errors.Push(code, text);
    }
    return false;
}

namespace {

// The operation condition as the board reports it now; the event register
// latches its rising edges.
uint16_t Operation(LinkState& link, Backend& be)
{
    // A failing status call counts as neither running nor waiting and queues nothing. The next
    // successful call then sees the running bit as a new edge.
    int32_t status = 0;
    uint16_t condition = 0;
    if (be.Status(status) == result::kOk) {
        if (status & 1)
            condition |= oper::kRunning;
        if (status & 2)
            condition |= oper::kWaitingForTrigger;
    }
    // Needs the previous oper_seen, so it must run before the assignment below. With running
    // already seen and waiting newly set, only the waiting bit is latched; a bit that falls
    // latches nothing.
    link.oper_event |= static_cast<uint16_t>(condition & ~link.oper_seen);
    link.oper_seen = condition;
    return condition;
}

} // namespace

// Computes the byte afresh from the queue, the registers and `pending`, and clears none of them.
// The queue and the registers therefore have to be emptied by their own commands before their bits
// go away.
uint8_t StatusByteOf(LinkState& link, Backend& be, size_t pending)
{
    // With no operation bit enabled the summary below cannot be set, so the backend call is
    // spared.
    if (link.oper_enable)
        Operation(link, be);
    uint8_t b = 0;
    if (!link.errors.Empty())
        b |= stb::kErrorAvailable;
    if (pending)
        b |= stb::kMessageAvailable;
    if (link.esr & link.ese)
        b |= stb::kEventSummary;
    if (link.oper_event & link.oper_enable)
        b |= stb::kOperation;
    // Has to come last, because it summarises the bits gathered above through the service request
    // mask.
    if (b & link.sre)
        b |= stb::kServiceRequest;
    return b;
}

namespace {

// ---------------------------------------------------------------------------
// Parameters

struct Limits {
    // A NaN limit makes the matching keyword an illegal value. These bounds serve the keywords;
    // numbers sent by the client are not compared with them here.
    double min = NAN, max = NAN, def = NAN; // NaN: not offered
};

// The name is compared exactly, in upper case, and the factor brings the number to the base unit:
// 5 KHZ becomes 5 * 1000 = 5000 Hz.
struct Suffix {
    const char* name;
    double factor;
};
// Selects the suffix table of a parameter. kNone has no table, so a suffix there is reported as
// not allowed, whereas an unknown one on the other kinds is reported as invalid.
enum class Dim { kNone, kFrequency, kTime, kVolt, kPercent, kDegree };

// Unit suffixes by what a value measures. SCPI reads "MHZ" as megahertz.
constexpr Suffix kFrequencySuffixes[] = {{"HZ", 1.0}, {"KHZ", 1e3}, {"MHZ", 1e6}, {"MAHZ", 1e6}};
// Here M is milli, so 20 MS is 0.02 s.
constexpr Suffix kTimeSuffixes[] = {{"S", 1.0}, {"MS", 1e-3}, {"US", 1e-6}};
// MV is millivolts, unlike the mega of MHZ: 500 MV is 0.5.
constexpr Suffix kVoltSuffixes[] = {{"V", 1.0}, {"MV", 1e-3}};
constexpr Suffix kPercentSuffixes[] = {{"PCT", 1.0}};
constexpr Suffix kDegreeSuffixes[] = {{"DEG", 1.0}};

// The span points into the constant tables above, so iterators into it outlive the call.
std::span<const Suffix> SuffixesOf(Dim dim)
{
    switch (dim) {
    case Dim::kFrequency:
        return kFrequencySuffixes;
    case Dim::kTime:
        return kTimeSuffixes;
    case Dim::kVolt:
        return kVoltSuffixes;
    case Dim::kPercent:
        return kPercentSuffixes;
    case Dim::kDegree:
        return kDegreeSuffixes;
    case Dim::kNone:
        break;
    }
    return {};
}

// "SINusoid" -> "SIN"; a name without lower case is its own short form.
std::string ShortOf(std::string_view mixed)
{
    std::string s;
    for (char c : mixed)
        if (!(c >= 'a' && c <= 'z'))
            s += c;
    return s;
}
// Converts ASCII letters alone and ignores the locale, so matching does not vary with the host's
// language.
std::string UpperOf(std::string_view mixed)
{
    std::string s(mixed);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}
// `given` must already be upper case. Just the full and the short form count: for "SINusoid", SIN
// and SINUSOID match while SINUS does not.
bool IsMnemonic(std::string_view given, std::string_view mixed)
{
    return given == UpperOf(mixed) || given == ShortOf(mixed);
}

enum class Special { kNone, kMin, kMax, kDef };
// Bare words alone can be keywords: a quoted "MAX" is string data and yields kNone.
Special SpecialOf(const Param& p)
{
    if (p.type != Param::Type::kCharacter)
        return Special::kNone;
    if (IsMnemonic(p.text, "MINimum"))
        return Special::kMin;
    if (IsMnemonic(p.text, "MAXimum"))
        return Special::kMax;
    if (IsMnemonic(p.text, "DEFault"))
        return Special::kDef;
    return Special::kNone;
}

// Chooses the error from the type that was sent, with `wanted` as its info: a number where a name
// belongs gives kNumericNotAllowed.
bool WrongType(Exec& x, const Param& p, const char* wanted)
{
    switch (p.type) {
    case Param::Type::kNumber:
        x.Error(err::kNumericNotAllowed, wanted);
        break;
    case Param::Type::kCharacter:
        x.Error(err::kCharacterNotAllowed, wanted);
        break;
    case Param::Type::kString:
        x.Error(err::kStringNotAllowed, wanted);
        break;
    case Param::Type::kBlock:
        x.Error(err::kBlockNotAllowed, wanted);
        break;
    }
    return false;
}

// A number in the value's base unit (Hz, s, V, %, degrees), its suffix
// applied; MINimum, MAXimum, DEFault where `limits` offers them.
std::optional<double> Number(Exec& x, size_t i, Dim dim, const Limits& limits = {})
{
    // Parameter i must exist, as nothing here checks the count. The handlers index params[0] on
    // the strength of the minimum count in their table entry.
    const Param& p = x.params[i];
    if (p.type == Param::Type::kCharacter) {
        const Special s = SpecialOf(p);
        const double v = s == Special::kMin   ? limits.min
                         : s == Special::kMax ? limits.max
                         : s == Special::kDef ? limits.def
                                              : NAN;
        // Tells apart three refusals. With no limits at all an unknown word is simply the wrong
        // type, as in SWE:STAR FOO. Where limits exist it is invalid character data, as in FREQ
        // FOO. A real keyword whose limit is NaN is an illegal value, as in VOLT:OFFS MAX, since
        // the offset offers DEFault alone.
        if (s == Special::kNone && std::isnan(limits.min) && std::isnan(limits.max) &&
            std::isnan(limits.def)) {
            WrongType(x, p, "a number");
            return std::nullopt;
        }
        if (std::isnan(v)) {
            x.Error(s == Special::kNone ? err::kInvalidCharacterData : err::kIllegalValue, p.text);
            return std::nullopt;
        }
        // Limits are written in the base unit, so no suffix factor applies to them.
        return v;
    }
    if (p.type != Param::Type::kNumber) {
        WrongType(x, p, "a number");
        return std::nullopt;
    }
    double factor = 1.0;
    if (!p.suffix.empty()) {
        const auto suffixes = SuffixesOf(dim);
        if (suffixes.empty()) {
            x.Error(err::kSuffixNotAllowed, p.suffix);
            return std::nullopt;
        }
        auto it = std::find_if(suffixes.begin(), suffixes.end(),
                               [&](const Suffix& s) { return p.suffix == s.name; });
        if (it == suffixes.end()) {
            x.Error(err::kInvalidSuffix, p.suffix);
            return std::nullopt;
        }
        factor = it->factor;
    }
    // The multiplication can itself overflow, which is why finiteness is tested on the product
    // rather than on the number as sent.
    const double v = p.number * factor;
    if (!std::isfinite(v)) {
        x.Error(err::kDataOutOfRange);
        return std::nullopt;
    }
    return v;
}

// A value handed to the board as a float: beyond float's range it is out of
// range here rather than infinite there.
std::optional<float> Float(Exec& x, size_t i, Dim dim, const Limits& limits = {})
{
    const auto v = Number(x, i, dim, limits);
    if (!v)
        return std::nullopt;
    if (std::fabs(*v) > std::numeric_limits<float>::max()) {
        x.Error(err::kDataOutOfRange);
        return std::nullopt;
    }
    return static_cast<float>(*v);
}

// A whole number (rounded, as IEEE 488.2 rounds decimal data) in lo..hi.
std::optional<long> Integer(Exec& x, size_t i, long lo, long hi, const Limits& limits = {})
{
    // Passing kNone makes a suffix on a whole number an error.
    const auto v = Number(x, i, Dim::kNone, limits);
    if (!v)
        return std::nullopt;
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. The range is tested after rounding, so 255.4 fits 0..255, and before the cast, because
    // converting a double that long cannot hold is undefined.
    const double r = std::nearbyint(*v);
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) {
        x.Error(err::kDataOutOfRange);
        return std::nullopt;
    }
    return static_cast<long>(r);
}
// Checks the int16_t range alone; `limits` supplies the keywords. A value such as BURS:NCYC 20
// therefore passes here, and the backend's own check decides on it.
std::optional<int16_t> Int16(Exec& x, size_t i, const Limits& limits = {})
{
    const auto v = Integer(x, i, INT16_MIN, INT16_MAX, limits);
    if (!v)
        return std::nullopt;
    return static_cast<int16_t>(*v);
}

// The index of the character data among `names` (mixed case: long and
// short form).
std::optional<int> Choice(Exec& x, size_t i, std::initializer_list<const char*> names)
{
    // The result is the position in `names`. Several handlers store it directly as the backend's
    // code, so the order of their lists is part of the meaning.
    const Param& p = x.params[i];
    if (p.type != Param::Type::kCharacter) {
        WrongType(x, p, "a name");
        return std::nullopt;
    }
    int index = 0;
    for (const char* name : names) {
        if (IsMnemonic(p.text, name))
            return index;
        ++index;
    }
    x.Error(err::kInvalidCharacterData, p.text);
    return std::nullopt;
}

// Accepts ON and OFF or a number, which is rounded first: 0.4 is off, 0.6 and -1 are on.
std::optional<bool> Boolean(Exec& x, size_t i)
{
    const Param& p = x.params[i];
    if (p.type == Param::Type::kNumber) {
        if (!p.suffix.empty()) {
            x.Error(err::kSuffixNotAllowed, p.suffix);
            return std::nullopt;
        }
        return std::nearbyint(p.number) != 0.0;
    }
    // OFF stands first so that index 1 means on.
    const auto c = Choice(x, i, {"OFF", "ON"});
    if (!c)
        return std::nullopt;
    return *c == 1;
}

std::optional<std::string> String(Exec& x, size_t i)
{
    const Param& p = x.params[i];
    if (p.type != Param::Type::kString) {
        // A bare word such as SETUP gets the general data type error; numbers and blocks get the
        // error named after their own type.
        if (p.type == Param::Type::kCharacter)
            x.Error(err::kDataType, "a quoted string");
        else
            WrongType(x, p, "a quoted string");
        return std::nullopt;
    }
    return p.text;
}

// A query of a value with limits: "FREQ? MAX" answers the limit. True when
// the query had such a parameter (answered or refused).
bool LimitQuery(Exec& x, const Limits& limits);

// ---------------------------------------------------------------------------
// Answers

// A float as it is stored, in its shortest form ("1000", "0.1", "1e-05").
std::string FloatText(double v)
{
    if (std::isnan(v))
        return "9.91E37"; // SCPI's not-a-number
    if (std::fabs(v) > std::numeric_limits<float>::max())
        return v > 0 ? "9.9E37" : "-9.9E37"; // SCPI's infinities
    float f = static_cast<float>(v);
    if (f == 0.0f)
        f = 0.0f; // no "-0"
    // to_chars writes the shortest text that reads back as the same float, so a stored 0.1f
    // answers "0.1" and not the longer digits of its double value. The buffer is ample for that
    // form.
    char buf[32];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

// A stored float's decimal value: the panels and the methods keep values
// rounded to their decimals, so conversions start from that, not from the
// float's binary neighbour.
double Decimal(float f)
{
    // For 0.1f a plain widening gives about 0.10000000149; printing it as "0.1" and parsing that
    // as a double gives 0.1, so its reciprocal comes out as 10. Should the printing fail, the
    // widened value stands.
    char buf[32];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    if (ec == std::errc())
        std::from_chars(buf, ptr, d);
    return d;
}

void AnswerFloat(Exec& x, double v)
{
    x.answer = FloatText(v);
}
void AnswerInt(Exec& x, long v)
{
    x.answer = std::to_string(v);
}
// Answers carry the short form, as SCPI expects: "TRIangle" is sent as TRI.
void AnswerName(Exec& x, const char* mixed)
{
    x.answer = ShortOf(mixed);
}

// String response data: double quotes, inner ones doubled.
std::string Quoted(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        // Doubling keeps an inner quote from ending the string: a"b is sent as "a""b". A newline
        // becomes a space because it would end the whole response.
        if (c == '"')
            out += '"';
        out += c == '\n' ? ' ' : c;
    }
    out += '"';
    return out;
}

// Arbitrary ASCII response data: what would end a field or the message
// becomes a space.
std::string Field(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == ',' || c == ';' || c == '\n' || c == '"')
            c = ' ';
    return out;
}

bool LimitQuery(Exec& x, const Limits& limits)
{
    // No parameter means that the caller goes on to answer the stored value. After a true result
    // the caller must return, because an answer or an error has already been made.
    if (x.params.empty())
        return false;
    const Param& p = x.params[0];
    const Special s = SpecialOf(p);
    if (s == Special::kNone) {
        if (p.type == Param::Type::kCharacter)
            x.Error(err::kInvalidCharacterData, p.text);
        else
            WrongType(x, p, "MINimum, MAXimum or DEFault");
        return true;
    }
    // kNone has been dealt with above, so the last arm stands for DEFault. A maximum of 20 answers
    // "20"; a minimum of 0.0001 is not whole and goes through FloatText, which gives "1e-04".
    const double v = s == Special::kMin ? limits.min : s == Special::kMax ? limits.max : limits.def;
    if (std::isnan(v)) {
        x.Error(err::kIllegalValue, p.text);
        return true;
    }
    // Limits of whole-number values answer as whole numbers.
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        AnswerInt(x, static_cast<long>(v));
    else
        AnswerFloat(x, v);
    return true;
}

// ---------------------------------------------------------------------------
// IEEE 488.2 common commands

void Cls(Exec& x)
{
    // Clears the queue and the event registers but leaves the enable masks and oper_seen. An
    // output that was already seen running therefore does not latch its bit again after *CLS.
    x.link.errors.Clear();
    x.link.esr = 0;
    x.link.oper_event = 0;
}
void EseSet(Exec& x)
{
    if (auto v = Integer(x, 0, 0, 255))
        x.link.ese = static_cast<uint8_t>(*v);
}
void EseQuery(Exec& x)
{
    AnswerInt(x, x.link.ese);
}
void EsrQuery(Exec& x)
{
    // Reading is destructive: the value is put into the answer before the register is cleared, so
    // a second *ESR? in a row reports no old events.
    AnswerInt(x, x.link.esr);
    x.link.esr = 0;
}
void IdnQuery(Exec& x)
{
    // The response must have exactly four comma-separated fields. Field turns commas inside a name
    // into spaces, so clients that split on commas still count four.
    const Config& c = *x.inst.config;
    x.answer = Field(c.manufacturer) + "," + Field(x.be.BoardType()) + "," + Field(x.be.BoardName()) + "," +
               Field(c.firmware);
}
void OpcSet(Exec& x)
{
    // Every command has finished when the next one is parsed.
    x.link.esr |= esr::kOperationComplete;
}
void OpcQuery(Exec& x)
{
    x.answer = "1";
}
void RstSet(Exec& x)
{
    // The byte order returns to little-endian whatever the backend answers. The status masks and
    // the error queue are not touched here.
    x.link.big_endian = false;
    x.Ok(x.be.Reset());
}
void SreSet(Exec& x)
{
    // The request bit is removed from the mask because StatusByteOf derives it from the other
    // bits; *SRE 255 thus reads back without it.
    if (auto v = Integer(x, 0, 0, 255))
        x.link.sre = static_cast<uint8_t>(*v & ~stb::kServiceRequest);
}
void SreQuery(Exec& x)
{
    AnswerInt(x, x.link.sre);
}
void StbQuery(Exec& x)
{
    AnswerInt(x, StatusByteOf(x.link, x.be, x.pending));
}
void TstQuery(Exec& x)
{
    // Passes when the board offers channels and answers its status. The outcome is given solely as
    // 0 or 1; a failing status call puts nothing into the error queue.
    int32_t status = 0;
    const bool pass = x.be.MaxChannels() > 0 && x.be.Status(status) == result::kOk;
    x.answer = pass ? "0" : "1";
}
// *WAI needs a real handler although it does nothing, because FindCommand takes a null pointer to
// mean that the form does not exist.
void Nothing(Exec&) {}

// ---------------------------------------------------------------------------
// SYSTem, INSTrument, STATus, FORMat

void ErrorNext(Exec& x)
{
    x.answer = FormatEntry(x.link.errors.Pop());
}
void ErrorCount(Exec& x)
{
    AnswerInt(x, static_cast<long>(x.link.errors.Count()));
}
void ErrorAll(Exec& x)
{
    // Pops at least once, so an empty queue still yields the entry that Pop gives for it instead
    // of an empty answer. Afterwards the queue is drained.
    std::string all;
    do {
        if (!all.empty())
            all += ',';
        all += FormatEntry(x.link.errors.Pop());
    } while (!x.link.errors.Empty());
    x.answer = std::move(all);
}
void Version(Exec& x)
{
    x.answer = "1999.0";
}

void LockRequest(Exec& x)
{
    // The instrument's mutex is held: the holder can be looked at directly.
    uint64_t& holder = x.inst.lock_holder;
    // Holder 0 means free. A repeated request by the holder is granted again without counting, so
    // one release is enough to free the lock. A refusal is the answer 0, not an error.
    const bool granted = holder == 0 || holder == x.link.id;
    if (granted) {
        holder = x.link.id;
        x.inst.lock_peer = x.link.peer;
    }
    x.answer = granted ? "1" : "0";
}
void LockRelease(Exec& x)
{
    // Releasing needs ownership, so one connection cannot drop another's lock, and releasing a
    // free lock is an error as well.
    if (x.inst.lock_holder != x.link.id) {
        x.Error(err::kSettingsConflict, "this connection holds no lock");
        return;
    }
    x.inst.lock_holder = 0;
    x.inst.lock_peer.clear();
}
void LockOwner(Exec& x)
{
    const uint64_t holder = x.inst.lock_holder;
    x.answer = holder == 0 ? "NONE" : holder == x.link.id ? "SELF" : "OTHER";
}

void ModeSet(Exec& x)
{
    // The positions match SetMode's codes, 0 Basic and 1 Advanced. Switching to Basic can take
    // effect and still queue an entry, since the backend answers 27000 when it had to change the
    // set-up.
    if (auto m = Choice(x, 0, {"BASic", "ADVanced"}))
        x.Ok(x.be.SetMode(static_cast<int16_t>(*m)));
}
void ModeQuery(Exec& x)
{
    AnswerName(x, x.be.Mode() == 0 ? "BASic" : "ADVanced");
}

Limits ChannelLimits(Exec& x)
{
    // A board that cannot be asked reports 0 channels; the clamp turns this into 1, so MAXimum
    // never falls below MINimum. More than 16 is cut to 16.
    const int most = std::clamp(x.be.MaxChannels(), 1, 16);
    return {1, static_cast<double>(most), 1};
}
void ChannelsSet(Exec& x)
{
    auto n = Int16(x, 0, ChannelLimits(x));
    if (!n)
        return;
    // SetDeviceSetting takes the channel count and the frequency together, so the frequency is
    // read first and handed back with its own type and unit unchanged.
    int16_t channels = 0, type = 0, unit = 0;
    float frequency = 0.0f;
    if (x.Ok(x.be.GetDeviceSetting(channels, frequency, type, unit)))
        x.Ok(x.be.SetDeviceSetting(*n, frequency, type, unit));
}
void ChannelsQuery(Exec& x)
{
    if (LimitQuery(x, ChannelLimits(x)))
        return;
    int16_t channels = 0, type = 0, unit = 0;
    float frequency = 0.0f;
    if (x.Ok(x.be.GetDeviceSetting(channels, frequency, type, unit)))
        AnswerInt(x, channels);
}

void Catalog(Exec& x)
{
    std::string out;
    for (const std::string& name : x.be.Boards()) {
        if (!out.empty())
            out += ',';
        out += Quoted(name);
    }
    // Without boards the answer is one empty quoted string, so the client still receives a
    // well-formed response.
    x.answer = out.empty() ? "\"\"" : out;
}
void CatalogFull(Exec& x)
{
    std::string out;
    long index = 0;
    for (const std::string& name : x.be.Boards()) {
        if (!out.empty())
            out += ',';
        // Each name is paired with its position in the driver's list, the same number that
        // SelectSet accepts after INST.
        out += Quoted(name) + "," + std::to_string(index++);
    }
    x.answer = out.empty() ? "\"\",0" : out;
}
void SelectSet(Exec& x)
{
    // A connection talks to the one instrument it opened: "selecting" names
    // it, and another board's name says where that one is.
    const Param& p = x.params[0];
    if (p.type != Param::Type::kCharacter && p.type != Param::Type::kString) {
        WrongType(x, p, "a board name");
        return;
    }
    // Quoted names may arrive in mixed case, so both sides are converted before the comparison. A
    // number picks a board as well: INST0 is the first in the list.
    const std::string given = UpperOf(p.text);
    if (given == UpperOf(x.inst.name) || given == "INST" + std::to_string(x.inst.index))
        return;
    const auto boards = x.be.Boards();
    for (size_t i = 0; i < boards.size(); ++i) {
        if (UpperOf(boards[i]) == given || given == "INST" + std::to_string(i)) {
            x.Error(err::kIllegalValue,
                    boards[i] + " is instrument inst" + std::to_string(i) + ": open a connection to it");
            return;
        }
    }
    x.Error(err::kIllegalValue, "no such board");
}
void SelectQuery(Exec& x)
{
    x.answer = Quoted(x.inst.name);
}

void OperEvent(Exec& x)
{
    // Order matters: polling first latches edges since the last look, then the register is
    // answered and cleared. While the output keeps running a second query answers 0 for that bit,
    // as oper_seen still holds it.
    Operation(x.link, x.be);
    AnswerInt(x, x.link.oper_event);
    x.link.oper_event = 0;
}
void OperCondition(Exec& x)
{
    // The condition is live and not cleared by reading, but the poll also latches new edges for
    // the event register as a side effect.
    AnswerInt(x, Operation(x.link, x.be));
}
void OperEnableSet(Exec& x)
{
    if (auto v = Integer(x, 0, 0, 32767))
        x.link.oper_enable = static_cast<uint16_t>(*v);
}
void OperEnableQuery(Exec& x)
{
    AnswerInt(x, x.link.oper_enable);
}
void QuesZero(Exec& x)
{
    x.answer = "0"; // nothing is questionable here
}
void QuesEnableSet(Exec& x)
{
    if (auto v = Integer(x, 0, 0, 32767))
        x.link.ques_enable = static_cast<uint16_t>(*v);
}
void QuesEnableQuery(Exec& x)
{
    AnswerInt(x, x.link.ques_enable);
}
void StatusPreset(Exec& x)
{
    // Resets the two enable masks alone; latched events stay until they are read or *CLS clears
    // them.
    x.link.oper_enable = 0;
    x.link.ques_enable = 0;
}

void BorderSet(Exec& x)
{
    // SWAPped, at index 0, is little-endian and NORMal big-endian. The setting decides how
    // ArbitrarySet reads the floats of a block.
    if (auto c = Choice(x, 0, {"SWAPped", "NORMal"}))
        x.link.big_endian = *c == 1;
}
void BorderQuery(Exec& x)
{
    AnswerName(x, x.link.big_endian ? "NORMal" : "SWAPped");
}

// ---------------------------------------------------------------------------
// The set-up: frequency, period, channels in use, output

constexpr Limits kFrequencyLimits{0.1, 10000.0, 1.0};
// The reciprocals of the frequency limits: 1 / 10000 Hz is 0.0001 s and 1 / 0.1 Hz is 10 s.
constexpr Limits kPeriodLimits{0.0001, 10.0, 1.0};

// The set-up's frequency in Hz from what the document holds.
double FrequencyHz(float value, int16_t type, int16_t unit)
{
    // A value of 2.5 with type 0 and unit 1 is 2500 Hz. With type 1 and unit 1 a value of 4 is
    // 0.004 s, hence 250 Hz. A period of zero or less gives 0 instead of dividing by it.
    const double v = Decimal(value);
    if (type == 0)
        return unit == 1 ? v * 1000.0 : v;
    const double seconds = unit == 1 ? v / 1000.0 : v;
    return seconds > 0.0 ? 1.0 / seconds : 0.0;
}

// `value` must already be in the unit that `type` and `unit` name. The magnitude is checked before
// the cast, since a double beyond float's range has no defined conversion. The channel count is
// read so that it can be written back unchanged.
void SetFrequency(Exec& x, double value, int16_t type, int16_t unit)
{
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        x.Error(err::kDataOutOfRange);
        return;
    }
    int16_t channels = 0, old_type = 0, old_unit = 0;
    float old = 0.0f;
    if (x.Ok(x.be.GetDeviceSetting(channels, old, old_type, old_unit)))
        x.Ok(x.be.SetDeviceSetting(channels, static_cast<float>(value), type, unit));
}

void FrequencySet(Exec& x)
{
    // Number has already applied the suffix, so the kHz case divides it out again: 2 KHZ arrives
    // as 2000 and is stored as 2 with unit 1. 2 MHZ is passed on as 2000000 Hz.
    auto hz = Number(x, 0, Dim::kFrequency, kFrequencyLimits);
    if (!hz)
        return;
    // The unit follows the suffix: kHz for KHZ, otherwise Hz.
    if (x.params[0].suffix == "KHZ")
        SetFrequency(x, *hz / 1000.0, 0, 1);
    else
        SetFrequency(x, *hz, 0, 0);
}
void FrequencyQuery(Exec& x)
{
    if (LimitQuery(x, kFrequencyLimits))
        return;
    int16_t channels = 0, type = 0, unit = 0;
    float value = 0.0f;
    if (x.Ok(x.be.GetDeviceSetting(channels, value, type, unit)))
        AnswerFloat(x, FrequencyHz(value, type, unit));
}
void PeriodSet(Exec& x)
{
    auto s = Number(x, 0, Dim::kTime, kPeriodLimits);
    if (!s)
        return;
    // Milliseconds and microseconds are both stored in msec: 250 US arrives as 0.00025 s and is
    // stored as 0.25. Other values stay in seconds.
    const std::string& suffix = x.params[0].suffix;
    if (suffix == "MS" || suffix == "US")
        SetFrequency(x, *s * 1000.0, 1, 1);
    else
        SetFrequency(x, *s, 1, 0);
}
void PeriodQuery(Exec& x)
{
    if (LimitQuery(x, kPeriodLimits))
        return;
    int16_t channels = 0, type = 0, unit = 0;
    float value = 0.0f;
    if (!x.Ok(x.be.GetDeviceSetting(channels, value, type, unit)))
        return;
    // A set-up held as a period is answered directly, without the detour through a frequency, so
    // that two divisions cannot alter its last digits.
    if (type == 1) {
        AnswerFloat(x, unit == 1 ? Decimal(value) / 1000.0 : Decimal(value));
        return;
    }
    const double hz = FrequencyHz(value, type, unit);
    // A frequency of 0 answers 0 instead of an infinite period.
    AnswerFloat(x, hz > 0.0 ? 1.0 / hz : 0.0);
}

void OutputSet(Exec& x)
{
    auto on = Boolean(x, 0);
    if (!on)
        return;
    std::string why;
    // Ok takes `why` by reference and reads it inside the call, after Start has filled it. A
    // refused start can therefore be reported with the session's own wording.
    x.Ok(*on ? x.be.Start(why) : x.be.Stop(), why);
    // Polls at once so that a run which ends before the client's next status query can still leave
    // its event. After a stop the poll clears oper_seen, so the next start counts as a new edge.
    Operation(x.link, x.be);
}
void OutputQuery(Exec& x)
{
    int32_t status = 0;
    // Reports the running bit alone; a status with just the bit for waiting on the trigger set
    // reads as 0.
    if (x.Ok(x.be.Status(status)))
        AnswerInt(x, status & 1);
}

// ---------------------------------------------------------------------------
// Burst

constexpr int16_t kBurstNone = 0, kBurstAuto = 1, kBurstRising = 2, kBurstFalling = 3;
// Tells how the burst's stop value is to be read: seconds for the triggered types, a number of
// waves for the others.
bool Triggered(int16_t type)
{
    return type == kBurstRising || type == kBurstFalling;
}

// `stop` carries two meanings by `type`: waves for 0 and 1, seconds for 2 and 3. Its user has to
// test Triggered before interpreting or changing it.
struct Burst {
    int16_t type = 0, waves = 0;
    float stop = 0.0f;
};
// An empty result means that the error is already queued, so callers just return.
std::optional<Burst> GetBurst(Exec& x)
{
    Burst b;
    if (!x.Ok(x.be.GetBurst(b.type, b.waves, b.stop)))
        return std::nullopt;
    return b;
}

void BurstModeSet(Exec& x)
{
    auto mode = Choice(x, 0, {"OFF", "AUTO", "TRIGgered"});
    if (!mode)
        return;
    auto b = GetBurst(x);
    if (!b)
        return;
    // TRIGgered does not state a slope: a falling burst stays falling, and anything else becomes
    // rising.
    int16_t type = *mode == 0                 ? kBurstNone
                   : *mode == 1               ? kBurstAuto
                   : b->type == kBurstFalling ? kBurstFalling
                                              : kBurstRising;
    // Stop waves and a stop time do not convert: a change between the two
    // starts from the smallest stop.
    float stop = b->stop;
    // Going from AUTO with 3 stop waves to TRIGgered would otherwise turn 3 waves into 3 seconds,
    // so the stop becomes 0.0001 s. The way back starts at 0 waves. A change from OFF to AUTO
    // keeps the number.
    if (Triggered(type) != Triggered(b->type))
        stop = Triggered(type) ? 0.0001f : 0.0f;
    x.Ok(x.be.SetBurst(type, b->waves, stop));
}
void BurstModeQuery(Exec& x)
{
    if (auto b = GetBurst(x))
        AnswerName(x, b->type == kBurstNone ? "OFF" : b->type == kBurstAuto ? "AUTO" : "TRIGgered");
}
void BurstSlopeSet(Exec& x)
{
    auto slope = Choice(x, 0, {"POSitive", "NEGative"});
    if (!slope)
        return;
    auto b = GetBurst(x);
    if (!b)
        return;
    if (!Triggered(b->type)) {
        x.Error(err::kSettingsConflict, "the slope belongs to a triggered burst");
        return;
    }
    x.Ok(x.be.SetBurst(*slope == 0 ? kBurstRising : kBurstFalling, b->waves, b->stop));
}
void BurstSlopeQuery(Exec& x)
{
    // A burst without a trigger has no slope and answers POS, although BurstSlopeSet refuses to
    // set one there.
    if (auto b = GetBurst(x))
        AnswerName(x, b->type == kBurstFalling ? "NEGative" : "POSitive");
}

constexpr Limits kBurstWaveLimits{1, 15, 2};
constexpr Limits kBurstStopWaveLimits{0, 15, 2};
constexpr Limits kBurstStopTimeLimits{0.0001, 10.0, 1.0};

void BurstCyclesSet(Exec& x)
{
    auto waves = Int16(x, 0, kBurstWaveLimits);
    if (!waves)
        return;
    // Type and stop go back as they were read; SetBurst takes the three together.
    if (auto b = GetBurst(x))
        x.Ok(x.be.SetBurst(b->type, *waves, b->stop));
}
void BurstCyclesQuery(Exec& x)
{
    if (LimitQuery(x, kBurstWaveLimits))
        return;
    if (auto b = GetBurst(x))
        AnswerInt(x, b->waves);
}
void BurstStopCyclesSet(Exec& x)
{
    auto waves = Int16(x, 0, kBurstStopWaveLimits);
    if (!waves)
        return;
    auto b = GetBurst(x);
    if (!b)
        return;
    // Both stop commands write the same float, so the type must be checked: 5 cycles written to a
    // triggered burst would be taken as 5 seconds.
    if (Triggered(b->type)) {
        x.Error(err::kSettingsConflict, "a triggered burst stops for a time: BURSt:STOP:TIME");
        return;
    }
    x.Ok(x.be.SetBurst(b->type, b->waves, static_cast<float>(*waves)));
}
void BurstStopCyclesQuery(Exec& x)
{
    // Limits are answered before the type is looked at, so BURS:STOP:NCYC? MAX gives 15 even while
    // the burst is triggered.
    if (LimitQuery(x, kBurstStopWaveLimits))
        return;
    auto b = GetBurst(x);
    if (!b)
        return;
    if (Triggered(b->type)) {
        x.Error(err::kSettingsConflict, "a triggered burst stops for a time: BURSt:STOP:TIME?");
        return;
    }
    AnswerInt(x, static_cast<long>(b->stop));
}
void BurstStopTimeSet(Exec& x)
{
    auto seconds = Float(x, 0, Dim::kTime, kBurstStopTimeLimits);
    if (!seconds)
        return;
    auto b = GetBurst(x);
    if (!b)
        return;
    // The mirror of the check in BurstStopCyclesSet: on the untriggered types the value would
    // count waves.
    if (!Triggered(b->type)) {
        x.Error(err::kSettingsConflict, "the stop time belongs to a triggered burst: BURSt:STOP:NCYCles");
        return;
    }
    x.Ok(x.be.SetBurst(b->type, b->waves, *seconds));
}
void BurstStopTimeQuery(Exec& x)
{
    if (LimitQuery(x, kBurstStopTimeLimits))
        return;
    auto b = GetBurst(x);
    if (!b)
        return;
    if (!Triggered(b->type)) {
        x.Error(err::kSettingsConflict, "the stop time belongs to a triggered burst: BURSt:STOP:NCYCles?");
        return;
    }
    AnswerFloat(x, b->stop);
}

// ---------------------------------------------------------------------------
// Triggers, clock, repeat count

template <class Change> void EditTriggers(Exec& x, Change change)
{
    // Reads the four trigger fields, lets `change` edit them and writes them back together. A
    // `change` that returns false has queued its own error, and nothing is written.
    Triggers t;
    if (!x.Ok(x.be.GetTriggers(t)))
        return;
    if (change(t))
        x.Ok(x.be.SetTriggers(t));
}
std::optional<Triggers> GetTriggers(Exec& x)
{
    Triggers t;
    if (!x.Ok(x.be.GetTriggers(t)))
        return std::nullopt;
    return t;
}

// A trigger field: 0 none (software start, or the repeat count's end), 1
// external rising, 2 external falling.
void TriggerSourceSet(Exec& x, int16_t Triggers::*field, const char* internal)
{
    auto source = Choice(x, 0, {internal, "EXTernal"});
    if (!source)
        return;
    EditTriggers(x, [&](Triggers& t) {
        // Choosing EXTernal on a field that is already external keeps its slope, so a falling
        // trigger (2) stays falling; from 0 it becomes rising (1).
        if (*source == 0)
            t.*field = 0;
        else if (t.*field == 0)
            t.*field = 1;
        return true;
    });
}
void TriggerSlopeSet(Exec& x, int16_t Triggers::*field)
{
    auto slope = Choice(x, 0, {"POSitive", "NEGative"});
    if (!slope)
        return;
    EditTriggers(x, [&](Triggers& t) {
        // With 0 in the field there is no external trigger, and storing a slope would silently
        // switch one on.
        if (t.*field == 0) {
            x.Error(err::kSettingsConflict, "the slope belongs to an external trigger");
            return false;
        }
        // Slopes are stored one above their position in the list: POSitive 0 becomes 1, NEGative 1
        // becomes 2.
        t.*field = static_cast<int16_t>(*slope + 1);
        return true;
    });
}

void StartSourceSet(Exec& x)
{
    TriggerSourceSet(x, &Triggers::start_trigger, "IMMediate");
}
void StartSourceQuery(Exec& x)
{
    if (auto t = GetTriggers(x))
        AnswerName(x, t->start_trigger == 0 ? "IMMediate" : "EXTernal");
}
void StartSlopeSet(Exec& x)
{
    TriggerSlopeSet(x, &Triggers::start_trigger);
}
void StartSlopeQuery(Exec& x)
{
    // A software start has no slope and answers POS as well; the source query tells the two apart.
    if (auto t = GetTriggers(x))
        AnswerName(x, t->start_trigger == 2 ? "NEGative" : "POSitive");
}
void StopSourceSet(Exec& x)
{
    TriggerSourceSet(x, &Triggers::stop_trigger, "COUNt");
}
void StopSourceQuery(Exec& x)
{
    if (auto t = GetTriggers(x))
        AnswerName(x, t->stop_trigger == 0 ? "COUNt" : "EXTernal");
}
void StopSlopeSet(Exec& x)
{
    TriggerSlopeSet(x, &Triggers::stop_trigger);
}
void StopSlopeQuery(Exec& x)
{
    if (auto t = GetTriggers(x))
        AnswerName(x, t->stop_trigger == 2 ? "NEGative" : "POSitive");
}
void ClockSourceSet(Exec& x)
{
    auto source = Choice(x, 0, {"INTernal", "EXTernal"});
    if (!source)
        return;
    EditTriggers(x, [&](Triggers& t) {
        // The position in the list is the stored code, 0 internal and 1 external.
        t.clock_type = static_cast<int16_t>(*source);
        return true;
    });
}
void ClockSourceQuery(Exec& x)
{
    if (auto t = GetTriggers(x))
        AnswerName(x, t->clock_type == 0 ? "INTernal" : "EXTernal");
}

// Since 0 means running until stopped, MINimum and DEFault both select endless output.
constexpr Limits kRepeatLimits{0, 2147483647.0, 0};
void RepeatSet(Exec& x)
{
    long count = 0;
    const Param& p = x.params[0];
    // Has to be tested before Number, which would refuse INFinity as an unknown keyword.
    if (p.type == Param::Type::kCharacter && IsMnemonic(p.text, "INFinity")) {
        count = 0; // until stopped
    } else {
        auto v = Number(x, 0, Dim::kNone, kRepeatLimits);
        if (!v)
            return;
        // A small negative such as -0.4 rounds to zero and is accepted as 0, while -1 is refused.
        // 3000000000 is stored as 2147483647, without an error.
        const double r = std::nearbyint(*v);
        if (r < 0.0) {
            x.Error(err::kDataOutOfRange);
            return;
        }
        // As the device settings dialog stores it: a larger count is the
        // largest one.
        count = r > 2147483647.0 ? 2147483647L : static_cast<long>(r);
    }
    EditTriggers(x, [&](Triggers& t) {
        t.repeat_times = static_cast<int32_t>(count);
        return true;
    });
}
void RepeatQuery(Exec& x)
{
    if (LimitQuery(x, kRepeatLimits))
        return;
    // Endless output is answered as 0, not as INFinity.
    if (auto t = GetTriggers(x))
        AnswerInt(x, t->repeat_times);
}

// ---------------------------------------------------------------------------
// Channels: waveform, levels, duty, phase, magnification, sweep, data

constexpr const char* kWaveNames[] = {"SINusoid", "DC", "TRIangle", "RAMP", "SQUare", "NOISe", "ARBitrary"};
// These are the backend's waveform numbers, equal to the positions in kWaveNames. The sweep
// handlers compare with them to interpret a sweep type.
constexpr int16_t kSine = 0, kSquare = 4;

void FunctionSet(Exec& x)
{
    // The index goes to SetWaveform as the waveform's number, so kWaveNames must stay in the
    // backend's order: SQUare is at 4 because 4 is the square wave.
    auto w = Choice(x, 0,
                    {kWaveNames[0], kWaveNames[1], kWaveNames[2], kWaveNames[3], kWaveNames[4], kWaveNames[5],
                     kWaveNames[6]});
    if (w)
        x.Ok(x.be.SetWaveform(x.channel, static_cast<int16_t>(*w)));
}
void FunctionQuery(Exec& x)
{
    int16_t w = 0;
    if (!x.Ok(x.be.GetWaveform(x.channel, w)))
        return;
    // The value indexes kWaveNames below, which has entries 0 to 6, so a number outside them
    // becomes an execution error.
    if (w < 0 || w > 6) {
        x.Error(err::kExecution, "unknown waveform " + std::to_string(w));
        return;
    }
    AnswerName(x, kWaveNames[w]);
}

std::optional<ChannelLevels> GetLevels(Exec& x)
{
    ChannelLevels lv;
    if (!x.Ok(x.be.GetLevels(x.channel, lv)))
        return std::nullopt;
    return lv;
}
Limits AmplitudeLimits(const ChannelLevels& lv)
{
    // The keywords depend on the channel's unit: MAX is 65535 in LSB and 20 otherwise. DEF is 10
    // in both, read in the respective unit.
    return lv.amplitude_unit == 1 ? Limits{0, 65535, 10} : Limits{0, 20, 10};
}
// Only DEFault is offered for an offset; MIN and MAX are answered with an illegal value error.
constexpr Limits kOffsetLimits{NAN, NAN, 0};
constexpr Limits kDutyLimits{0, 100, 50};
constexpr Limits kPhaseLimits{-360, 360, 0};
constexpr Limits kMagnificationLimits{1, 10, 1};

// A level in the channel's unit: volts (mA on a current range) take V or MV;
// LSB take no suffix.
std::optional<float> Level(Exec& x, const ChannelLevels& lv, const Limits& limits)
{
    // A volt suffix would be scaled and then stored as a count of LSB, so it is refused. Without a
    // suffix the number is taken in the channel's own unit.
    if (lv.amplitude_unit == 1 && !x.params[0].suffix.empty()) {
        x.Error(err::kInvalidSuffix, x.params[0].suffix + ": the channel's levels are in LSB");
        return std::nullopt;
    }
    return Float(x, 0, Dim::kVolt, limits);
}

// The levels are read before `change` runs because the amplitude and offset edits need the
// channel's unit to judge their parameter. A false result leaves the channel as it was.
template <class Change> void EditLevels(Exec& x, Change change)
{
    auto lv = GetLevels(x);
    if (lv && change(*lv))
        x.Ok(x.be.SetLevels(x.channel, *lv));
}

void AmplitudeSet(Exec& x)
{
    EditLevels(x, [&](ChannelLevels& lv) {
        // Parsed inside the edit, unlike most parameters, since the limits and the accepted suffix
        // depend on the levels just read.
        auto v = Level(x, lv, AmplitudeLimits(lv));
        if (v)
            lv.amplitude = *v;
        return v.has_value();
    });
}
void AmplitudeQuery(Exec& x)
{
    // The levels are read even for a MIN or MAX query, because the limits follow the channel's
    // unit. If the read fails, its error is queued and LimitQuery is not reached.
    auto lv = GetLevels(x);
    if (lv && !LimitQuery(x, AmplitudeLimits(*lv)))
        AnswerFloat(x, lv->amplitude);
}
void OffsetSet(Exec& x)
{
    EditLevels(x, [&](ChannelLevels& lv) {
        auto v = Level(x, lv, kOffsetLimits);
        if (v)
            lv.offset = *v;
        return v.has_value();
    });
}
void OffsetQuery(Exec& x)
{
    auto lv = GetLevels(x);
    if (lv && !LimitQuery(x, kOffsetLimits))
        AnswerFloat(x, lv->offset);
}
void VoltUnitSet(Exec& x)
{
    auto type = Choice(x, 0, {"VPK", "VPP"});
    if (!type)
        return;
    EditLevels(x, [&](ChannelLevels& lv) {
        // Changes how the amplitude is understood, not its number: an amplitude of 5 is sent back
        // as 5 after switching from VPK to VPP.
        lv.amplitude_type = static_cast<int16_t>(*type);
        return true;
    });
}
void VoltUnitQuery(Exec& x)
{
    if (auto lv = GetLevels(x))
        x.answer = lv->amplitude_type == 1 ? "VPP" : "VPK";
}
void LsbSet(Exec& x)
{
    auto on = Boolean(x, 0);
    if (!on)
        return;
    EditLevels(x, [&](ChannelLevels& lv) {
        // The stored numbers are not converted: an amplitude of 10 V is passed back as 10 with the
        // unit now LSB. A client should set the unit first and the levels after it.
        lv.amplitude_unit = *on ? 1 : 0;
        return true;
    });
}
void LsbQuery(Exec& x)
{
    if (auto lv = GetLevels(x))
        AnswerInt(x, lv->amplitude_unit == 1);
}
void DutySet(Exec& x)
{
    EditLevels(x, [&](ChannelLevels& lv) {
        // One field serves two headers, the duty cycle of a square wave and the symmetry of a
        // triangle, so setting either changes the other.
        auto v = Float(x, 0, Dim::kPercent, kDutyLimits);
        if (v)
            lv.duty = *v;
        return v.has_value();
    });
}
void DutyQuery(Exec& x)
{
    if (LimitQuery(x, kDutyLimits))
        return;
    if (auto lv = GetLevels(x))
        AnswerFloat(x, lv->duty);
}
void PhaseSet(Exec& x)
{
    EditLevels(x, [&](ChannelLevels& lv) {
        auto v = Float(x, 0, Dim::kDegree, kPhaseLimits);
        if (v)
            lv.phase = *v;
        return v.has_value();
    });
}
void PhaseQuery(Exec& x)
{
    if (LimitQuery(x, kPhaseLimits))
        return;
    if (auto lv = GetLevels(x))
        AnswerFloat(x, lv->phase);
}

void MagnificationSet(Exec& x)
{
    // Unlike the setters that go through Int16, this one enforces the range itself: 11 is refused
    // without a backend call, and 2.5 is rounded to 2.
    if (auto m = Integer(x, 0, 1, 10, kMagnificationLimits))
        x.Ok(x.be.SetMagnification(x.channel, static_cast<int>(*m)));
}
void MagnificationQuery(Exec& x)
{
    if (LimitQuery(x, kMagnificationLimits))
        return;
    int m = 0;
    if (x.Ok(x.be.GetMagnification(x.channel, m)))
        AnswerInt(x, m);
}

// Positions 1 to 3 equal the sweep types of a sine. DCYCle at 4 is a name index alone; on a square
// wave its backend type is 1.
constexpr const char* kSweepNames[] = {"NONE", "FREQuency", "AMPLitude", "OFFSet", "DCYCle"};
constexpr Limits kSweepCycleLimits{1, 10, 1};

// Reads the channel's sweep, applies `change` and writes it back whole, so setting the type leaves
// the length, start and stop as they were.
template <class Change> void EditSweep(Exec& x, Change change)
{
    ChannelSweep s;
    if (!x.Ok(x.be.GetSweep(x.channel, s)))
        return;
    if (change(s))
        x.Ok(x.be.SetSweep(x.channel, s));
}

void SweepTypeSet(Exec& x)
{
    auto name =
        Choice(x, 0, {kSweepNames[0], kSweepNames[1], kSweepNames[2], kSweepNames[3], kSweepNames[4]});
    if (!name)
        return;
    // The waveform is needed because the same type number differs by it: 1 is a frequency sweep on
    // a sine and a duty sweep on a square wave. NONE enters neither branch below and stays 0, so
    // it is accepted on every waveform.
    int16_t wave = 0;
    if (!x.Ok(x.be.GetWaveform(x.channel, wave)))
        return;
    // The sweep's number means something else on each waveform: a name
    // that does not fit the channel's waveform is the method's 22008.
    int16_t type = 0;
    if (*name >= 1 && *name <= 3) {
        if (wave != kSine) {
            // Ok is called with a fixed failing code merely to queue it with the backend's
            // wording, as if the method had refused the call.
            x.Ok(result::kSweepType);
            return;
        }
        type = static_cast<int16_t>(*name);
    } else if (*name == 4) {
        if (wave != kSquare) {
            x.Ok(result::kSweepType);
            return;
        }
        type = 1;
    }
    EditSweep(x, [&](ChannelSweep& s) {
        s.type = type;
        return true;
    });
}
void SweepTypeQuery(Exec& x)
{
    int16_t wave = 0;
    ChannelSweep s;
    if (!x.Ok(x.be.GetWaveform(x.channel, wave)) || !x.Ok(x.be.GetSweep(x.channel, s)))
        return;
    // Combinations that fit neither a sine nor a square sweep answer NONE, so the index into
    // kSweepNames stays within 0..4.
    int name = 0;
    if (wave == kSine && s.type >= 1 && s.type <= 3)
        name = s.type;
    else if (wave == kSquare && s.type == 1)
        name = 4;
    AnswerName(x, kSweepNames[name]);
}
void SweepCyclesSet(Exec& x)
{
    auto n = Int16(x, 0, kSweepCycleLimits);
    if (!n)
        return;
    EditSweep(x, [&](ChannelSweep& s) {
        s.times = *n;
        return true;
    });
}
void SweepCyclesQuery(Exec& x)
{
    if (LimitQuery(x, kSweepCycleLimits))
        return;
    ChannelSweep s;
    if (x.Ok(x.be.GetSweep(x.channel, s)))
        AnswerInt(x, s.times);
}
void SweepValueSet(Exec& x, float ChannelSweep::*field)
{
    // What the value measures depends on the sweep type, so neither a unit nor a keyword is taken:
    // SWE:STAR 100HZ is refused for its suffix, and a bare 100 is passed on.
    auto v = Float(x, 0, Dim::kNone);
    if (!v)
        return;
    EditSweep(x, [&](ChannelSweep& s) {
        s.*field = *v;
        return true;
    });
}
void SweepStartSet(Exec& x)
{
    SweepValueSet(x, &ChannelSweep::start);
}
void SweepStopSet(Exec& x)
{
    SweepValueSet(x, &ChannelSweep::stop);
}
void SweepStartQuery(Exec& x)
{
    ChannelSweep s;
    if (x.Ok(x.be.GetSweep(x.channel, s)))
        AnswerFloat(x, s.start);
}
void SweepStopQuery(Exec& x)
{
    ChannelSweep s;
    if (x.Ok(x.be.GetSweep(x.channel, s)))
        AnswerFloat(x, s.stop);
}

void ArbitrarySet(Exec& x)
{
    // The points are gathered completely before the single backend call, so a bad parameter in the
    // middle of the list leaves the channel's data unchanged.
    std::vector<float> points;
    if (x.params[0].type == Param::Type::kBlock) {
        if (x.params.size() > 1) {
            x.Error(err::kParameterNotAllowed, "one block holds every point");
            return;
        }
        const std::string_view bytes = x.params[0].bytes;
        // Each point is 4 bytes: a block of 4096 bytes holds 1024 points, one of 4098 is refused.
        if (bytes.size() % 4 != 0) {
            x.Error(err::kInvalidBlock, "not a whole number of float32 points");
            return;
        }
        points.resize(bytes.size() / 4);
        // An empty block is skipped because memcpy must not be given null pointers, even for zero
        // bytes. The empty list then goes to the backend, whose contract asks for at least 2
        // points.
        if (!points.empty())
            std::memcpy(points.data(), bytes.data(), bytes.size());
        // True when the link's order differs from the host's: on a little-endian host NORMal data
        // is swapped and SWAPped data is used as it came.
        const bool swap = x.link.big_endian != (std::endian::native == std::endian::big);
        if (swap) {
            for (float& f : points) {
                // The bytes are reversed in an integer, reached through memcpy: reading a float
                // through an integer pointer would break the aliasing rules.
                uint32_t u;
                std::memcpy(&u, &f, 4);
                u = __builtin_bswap32(u);
                std::memcpy(&f, &u, 4);
            }
        }
    } else {
        points.reserve(x.params.size());
        for (size_t i = 0; i < x.params.size(); ++i) {
            const Param& p = x.params[i];
            if (p.type != Param::Type::kNumber) {
                WrongType(x, p, "a number");
                return;
            }
            if (!p.suffix.empty()) {
                x.Error(err::kSuffixNotAllowed, p.suffix);
                return;
            }
            // A value beyond float's range is kept infinite: the data
            // check refuses it as a file's would be.
            constexpr float kInf = std::numeric_limits<float>::infinity();
            // The magnitude is compared before the cast, which is undefined beyond float's range:
            // 1e39 becomes plus infinity and -1e39 minus infinity.
            const double v = p.number;
            points.push_back(std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v)
                             : v < 0                                           ? -kInf
                                                                               : kInf);
        }
    }
    x.Ok(x.be.SetArbitraryPoints(x.channel, points));
}

// ---------------------------------------------------------------------------
// MMEMory

std::optional<std::string> FolderFile(Exec& x, std::string_view extension, bool must_exist)
{
    auto name = String(x, 0);
    if (!name)
        return std::nullopt;
    // The backend's file calls expect an absolute path already confined to the permitted folder;
    // this is the step that settles it. An error here ends the command before the backend sees a
    // path.
    FolderPath f = ResolveInFolder(x.inst.config->files_folder, *name, extension, must_exist);
    if (f.error) {
        x.Error(f.error, f.info);
        return std::nullopt;
    }
    return f.path;
}
void LoadState(Exec& x)
{
    // Loading requires the file to exist; the two store commands pass false, so they can create a
    // new one.
    if (auto path = FolderFile(x, ".ini", true))
        x.Ok(x.be.LoadSettings(*path));
}
void StoreState(Exec& x)
{
    if (auto path = FolderFile(x, ".ini", false))
        x.Ok(x.be.SaveSettings(*path));
}
void StoreData(Exec& x)
{
    bool all = true;
    int16_t channel = 0;
    // The channel is optional and its absence means ALL. It is parsed before the file name is
    // resolved, so a bad channel ends the command first. SCPI counts from 1, so 3 is passed on as
    // 2.
    if (x.params.size() > 1) {
        const Param& p = x.params[1];
        if (!(p.type == Param::Type::kCharacter && IsMnemonic(p.text, "ALL"))) {
            // The bound is the fixed 16 of the table's syntax, not the board's own count; a
            // channel the board lacks is left to SaveData.
            auto n = Integer(x, 1, 1, 16);
            if (!n)
                return;
            all = false;
            channel = static_cast<int16_t>(*n - 1);
        }
    }
    if (auto path = FolderFile(x, ".csv", false))
        x.Ok(x.be.SaveData(*path, all, channel));
}

// ---------------------------------------------------------------------------
// The table

using namespace cmd;
constexpr uint8_t kLink = kLinkOnly;
// The upper parameter count for DATA:ARBitrary, which takes one value per point; it is the largest
// number a uint16_t holds.
constexpr uint16_t kMany = 65535;

// clang-format off
const Command kCommands[] = {
    // header                                   params                               flags     sfx set     query  set handler       query handler
    {"*CLS",                                    "",                                  kLink,    1, 0, 0, 0, Cls,               nullptr},
    {"*ESE",                                    "<0..255>",                          kLink,    1, 1, 1, 0, EseSet,            EseQuery},
    {"*ESR",                                    "",                                  kLink,    1, 0, 0, 0, nullptr,           EsrQuery},
    {"*IDN",                                    "",                                  0,        1, 0, 0, 0, nullptr,           IdnQuery},
    {"*OPC",                                    "",                                  kLink,    1, 0, 0, 0, OpcSet,            OpcQuery},
    {"*RST",                                    "",                                  kChanges, 1, 0, 0, 0, RstSet,            nullptr},
    {"*SRE",                                    "<0..255>",                          kLink,    1, 1, 1, 0, SreSet,            SreQuery},
    {"*STB",                                    "",                                  0,        1, 0, 0, 0, nullptr,           StbQuery},
    {"*TST",                                    "",                                  0,        1, 0, 0, 0, nullptr,           TstQuery},
    {"*WAI",                                    "",                                  kLink,    1, 0, 0, 0, Nothing,           nullptr},

    {"SYSTem:ERRor[:NEXT]",                     "",                                  kLink,    1, 0, 0, 0, nullptr,           ErrorNext},
    {"SYSTem:ERRor:COUNt",                      "",                                  kLink,    1, 0, 0, 0, nullptr,           ErrorCount},
    {"SYSTem:ERRor:ALL",                        "",                                  kLink,    1, 0, 0, 0, nullptr,           ErrorAll},
    {"SYSTem:VERSion",                          "",                                  kLink,    1, 0, 0, 0, nullptr,           Version},
    {"SYSTem:LOCK:REQuest",                     "",                                  0,        1, 0, 0, 0, nullptr,           LockRequest},
    {"SYSTem:LOCK:RELease",                     "",                                  0,        1, 0, 0, 0, LockRelease,       nullptr},
    {"SYSTem:LOCK:OWNer",                       "",                                  0,        1, 0, 0, 0, nullptr,           LockOwner},
    {"SYSTem:MODE",                             "BASic|ADVanced",                    kChanges, 1, 1, 1, 0, ModeSet,           ModeQuery},
    {"SYSTem:CHANnels",                         "<1..16>|MIN|MAX|DEF",               kChanges, 1, 1, 1, 1, ChannelsSet,       ChannelsQuery},

    {"INSTrument:CATalog",                      "",                                  0,        1, 0, 0, 0, nullptr,           Catalog},
    {"INSTrument:CATalog:FULL",                 "",                                  0,        1, 0, 0, 0, nullptr,           CatalogFull},
    {"INSTrument[:SELect]",                     "<board name>",                      0,        1, 1, 1, 0, SelectSet,         SelectQuery},

    {"STATus:OPERation[:EVENt]",                "",                                  0,        1, 0, 0, 0, nullptr,           OperEvent},
    {"STATus:OPERation:CONDition",              "",                                  0,        1, 0, 0, 0, nullptr,           OperCondition},
    {"STATus:OPERation:ENABle",                 "<0..32767>",                        kLink,    1, 1, 1, 0, OperEnableSet,     OperEnableQuery},
    {"STATus:QUEStionable[:EVENt]",             "",                                  kLink,    1, 0, 0, 0, nullptr,           QuesZero},
    {"STATus:QUEStionable:CONDition",           "",                                  kLink,    1, 0, 0, 0, nullptr,           QuesZero},
    {"STATus:QUEStionable:ENABle",              "<0..32767>",                        kLink,    1, 1, 1, 0, QuesEnableSet,     QuesEnableQuery},
    {"STATus:PRESet",                           "",                                  kLink,    1, 0, 0, 0, StatusPreset,      nullptr},

    {"FORMat:BORDer",                           "NORMal|SWAPped",                    kLink,    1, 1, 1, 0, BorderSet,         BorderQuery},

    {"[SOURce#:]FREQuency[:CW]",                "<Hz>[HZ|KHZ|MHZ]|MIN|MAX|DEF",      kChanges, 1, 1, 1, 1, FrequencySet,      FrequencyQuery},
    {"[SOURce#:]FREQuency:FIXed",               "<Hz>[HZ|KHZ|MHZ]|MIN|MAX|DEF",      kChanges, 1, 1, 1, 1, FrequencySet,      FrequencyQuery},
    {"[SOURce#:]PERiod",                        "<s>[S|MS|US]|MIN|MAX|DEF",          kChanges, 1, 1, 1, 1, PeriodSet,         PeriodQuery},
    {"[SOURce#:]FREQuency:MULTiplier",          "<1..10>|MIN|MAX|DEF",               kChanges, 16, 1, 1, 1, MagnificationSet, MagnificationQuery},
    {"[SOURce#:]FUNCtion[:SHAPe]",              "SINusoid|SQUare|TRIangle|RAMP|NOISe|DC|ARBitrary", kChanges, 16, 1, 1, 0, FunctionSet, FunctionQuery},
    {"[SOURce#:]FUNCtion:SQUare:DCYCle",        "<%>[PCT]|MIN|MAX|DEF",              kChanges, 16, 1, 1, 1, DutySet,          DutyQuery},
    {"[SOURce#:]FUNCtion:TRIangle:SYMMetry",    "<%>[PCT]|MIN|MAX|DEF",              kChanges, 16, 1, 1, 1, DutySet,          DutyQuery},
    {"[SOURce#:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", "<amplitude>[V|MV]|MIN|MAX|DEF", kChanges, 16, 1, 1, 1, AmplitudeSet, AmplitudeQuery},
    {"[SOURce#:]VOLTage[:LEVel][:IMMediate]:OFFSet", "<offset>[V|MV]|DEF",           kChanges, 16, 1, 1, 1, OffsetSet,        OffsetQuery},
    {"[SOURce#:]VOLTage:UNIT",                  "VPK|VPP",                           kChanges, 16, 1, 1, 0, VoltUnitSet,      VoltUnitQuery},
    {"[SOURce#:]VOLTage:LSB",                   "ON|OFF|1|0",                        kChanges, 16, 1, 1, 0, LsbSet,           LsbQuery},
    {"[SOURce#:]PHASe[:ADJust]",                "<degrees>[DEG]|MIN|MAX|DEF",        kChanges, 16, 1, 1, 1, PhaseSet,         PhaseQuery},
    {"[SOURce#:]SWEep:TYPE",                    "NONE|FREQuency|AMPLitude|OFFSet|DCYCle", kChanges, 16, 1, 1, 0, SweepTypeSet, SweepTypeQuery},
    {"[SOURce#:]SWEep:CYCLes",                  "<1..10>|MIN|MAX|DEF",               kChanges, 16, 1, 1, 1, SweepCyclesSet,   SweepCyclesQuery},
    {"[SOURce#:]SWEep:STARt",                   "<value>",                           kChanges, 16, 1, 1, 0, SweepStartSet,    SweepStartQuery},
    {"[SOURce#:]SWEep:STOP",                    "<value>",                           kChanges, 16, 1, 1, 0, SweepStopSet,     SweepStopQuery},
    {"[SOURce#:]DATA:ARBitrary",                "<block>|<value>{,<value>}",         kChanges, 16, 1, kMany, 0, ArbitrarySet, nullptr},

    {"BURSt:MODE",                              "OFF|AUTO|TRIGgered",                kChanges, 1, 1, 1, 0, BurstModeSet,      BurstModeQuery},
    {"BURSt:SLOPe",                             "POSitive|NEGative",                 kChanges, 1, 1, 1, 0, BurstSlopeSet,     BurstSlopeQuery},
    {"BURSt:NCYCles",                           "<1..15>|MIN|MAX|DEF",               kChanges, 1, 1, 1, 1, BurstCyclesSet,    BurstCyclesQuery},
    {"BURSt:STOP:NCYCles",                      "<0..15>|MIN|MAX|DEF",               kChanges, 1, 1, 1, 1, BurstStopCyclesSet, BurstStopCyclesQuery},
    {"BURSt:STOP:TIME",                         "<s>[S|MS|US]|MIN|MAX|DEF",          kChanges, 1, 1, 1, 1, BurstStopTimeSet,  BurstStopTimeQuery},

    {"TRIGger[:SEQuence]:SOURce",               "IMMediate|EXTernal",                kChanges, 1, 1, 1, 0, StartSourceSet,    StartSourceQuery},
    {"TRIGger[:SEQuence]:SLOPe",                "POSitive|NEGative",                 kChanges, 1, 1, 1, 0, StartSlopeSet,     StartSlopeQuery},
    {"TRIGger:STOP:SOURce",                     "COUNt|EXTernal",                    kChanges, 1, 1, 1, 0, StopSourceSet,     StopSourceQuery},
    {"TRIGger:STOP:SLOPe",                      "POSitive|NEGative",                 kChanges, 1, 1, 1, 0, StopSlopeSet,      StopSlopeQuery},
    {"CLOCk:SOURce",                            "INTernal|EXTernal",                 kChanges, 1, 1, 1, 0, ClockSourceSet,    ClockSourceQuery},

    {"OUTPut#:REPeat",                          "<0..2147483647>|INFinity|MIN|MAX|DEF", kChanges, 1, 1, 1, 1, RepeatSet,      RepeatQuery},
    {"OUTPut#[:STATe]",                         "ON|OFF|1|0",                        kChanges, 1, 1, 1, 0, OutputSet,         OutputQuery},

    {"MMEMory:LOAD:STATe",                      "\"<name>\"",                        kChanges, 1, 1, 1, 0, LoadState,         nullptr},
    {"MMEMory:STORe:STATe",                     "\"<name>\"",                        0,        1, 1, 1, 0, StoreState,        nullptr},
    {"MMEMory:STORe:DATA",                      "\"<name>\"[,ALL|<channel>]",        0,        1, 1, 2, 0, StoreData,         nullptr},
};
// clang-format on

// ---------------------------------------------------------------------------
// Matching a header

struct Node {
    std::string long_form; // upper case
    std::string short_form;
    // An optional node may be left out of a header. A node with `suffix` was written with '#' and
    // may be followed by a number, as in SOURce2.
    bool optional = false;
    bool suffix = false;
};
// `command` points into the static kCommands table. For a common command the leading '*' is kept
// as the flag alone, not in the nodes.
struct Pattern {
    const Command* command;
    bool common;
    std::vector<Node> nodes;
};

// Splits the table's headers into nodes. "[SOURce#:]FREQuency[:CW]" becomes SOURCE/SOUR (optional,
// with suffix), FREQUENCY/FREQ and CW (optional).
std::vector<Pattern> Compile()
{
    std::vector<Pattern> out;
    for (const Command& c : kCommands) {
        Pattern p{&c, c.header[0] == '*', {}};
        std::string_view h = c.header;
        if (p.common)
            h.remove_prefix(1);
        size_t i = 0;
        // Nodes are "NAME", ":NAME", "[:NAME]" or "[NAME:]", each NAME
        // with an optional '#'.
        while (i < h.size()) {
            Node n;
            if (h[i] == ':')
                ++i;
            if (i < h.size() && h[i] == '[') {
                n.optional = true;
                ++i;
            }
            if (i < h.size() && h[i] == ':')
                ++i;
            std::string mixed;
            while (i < h.size() && h[i] != ':' && h[i] != '[' && h[i] != ']' && h[i] != '#')
                mixed += h[i++];
            if (i < h.size() && h[i] == '#') {
                n.suffix = true;
                ++i;
            }
            // Consumes the closing of both bracket styles: "[NAME:]" leaves a colon and a bracket,
            // "[:NAME]" just the bracket.
            if (n.optional) {
                if (i < h.size() && h[i] == ':')
                    ++i;
                if (i < h.size() && h[i] == ']')
                    ++i;
            }
            n.long_form = UpperOf(mixed);
            n.short_form = ShortOf(mixed);
            p.nodes.push_back(std::move(n));
        }
        out.push_back(std::move(p));
    }
    return out;
}

const std::vector<Pattern>& Patterns()
{
    // Compiled on first use. A local static is initialised exactly once even when several threads
    // arrive together, and it is constant afterwards.
    static const std::vector<Pattern> patterns = Compile();
    return patterns;
}

// Whether mnemonic `m` names node `n`; its numeric suffix (1 when none,
// -1 when it is too long to be one) in `suffix`.
bool Names(const Node& n, std::string_view m, int& suffix)
{
    // Without '#' in the table digits belong to the name, so FREQ2 does not match FREQuency.
    if (!n.suffix)
        return m == n.long_form || m == n.short_form;
    size_t k = m.size();
    // Splits off the trailing digits: SOUR12 becomes SOUR and 12. The number is not compared with
    // the command's highest suffix here, so SOUR0 yields 0.
    while (k > 0 && m[k - 1] >= '0' && m[k - 1] <= '9')
        --k;
    const std::string_view alpha = m.substr(0, k), digits = m.substr(k);
    if (alpha != n.long_form && alpha != n.short_form)
        return false;
    suffix = 1;
    if (!digits.empty()) {
        long v = 0;
        for (char c : digits) {
            v = v * 10 + (c - '0');
            // Leaving the loop early keeps `v` from overflowing on a long run of digits.
            if (v > 1000000)
                break;
        }
        suffix = v > 1000000 ? -1 : static_cast<int>(v);
    }
    return true;
}

// Matches mnemonics from j against nodes from i, trying to use a node before skipping it if it is
// optional. For FREQ against "[SOURce#:]FREQuency[:CW]" the first node does not fit and is
// skipped, the second matches, and CW may be missing.
bool Matches(const std::vector<Node>& nodes, size_t i, const std::vector<std::string>& m, size_t j,
             int& suffix)
{
    // Must be tested before the end of the nodes: when both lists run out together the header
    // matches.
    if (j == m.size()) {
        for (; i < nodes.size(); ++i)
            if (!nodes[i].optional)
                return false;
        return true;
    }
    if (i == nodes.size())
        return false;
    // Held locally and copied out once the rest of the header has matched, so a branch that fails
    // leaves the caller's suffix alone. A left-out node leaves the caller's preset 1.
    int here = 1;
    if (Names(nodes[i], m[j], here) && Matches(nodes, i + 1, m, j + 1, suffix)) {
        if (nodes[i].suffix)
            suffix = here;
        return true;
    }
    return nodes[i].optional && Matches(nodes, i + 1, m, j, suffix);
}

} // namespace

std::span<const Command> Commands()
{
    return kCommands;
}

// Returns the first table entry that matches and has a handler for the requested form. The
// mnemonics must be upper case, as the patterns are. A null command comes with the undefined
// header error.
Found FindCommand(const Header& header, const std::vector<std::string>& mnemonics)
{
    bool other_form = false;
    for (const Pattern& p : Patterns()) {
        if (p.common != header.common)
            continue;
        int suffix = 1;
        if (!Matches(p.nodes, 0, mnemonics, 0, suffix))
            continue;
        // A known header without the requested form is remembered and the search goes on. *IDN
        // without its question mark thus ends in the same error as an unknown header, but with the
        // hint "query only".
        if ((header.query ? p.command->query : p.command->set) == nullptr) {
            other_form = true;
            continue;
        }
        return {p.command, suffix, 0};
    }
    return {nullptr, 1, err::kUndefinedHeader,
            other_form ? (header.query ? "no query form" : "query only") : ""};
}

} // namespace orvane::scpi
