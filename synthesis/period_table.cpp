// Period tables: the parameters of each waveform and the scalar formulas.
#include <atomic>
#include <cmath>

#include "synthesis/synthesis.h"
#include "synthesis/table_plan.h"
#include "synthesis/table_work.h"

namespace orvane {
namespace detail {
namespace {

// Units of a frequency sweep's start and end values: their text ids, which
// the signed 16-bit field holds as its unsigned bit pattern.
constexpr uint16_t kSweepKHz = 42012;
// Unlike kHz, this unit and the next describe a period, so SweepFrequency inverts the value.
constexpr uint16_t kSweepSec = 42013;
constexpr uint16_t kSweepMsec = 42014;

// Independent switches that guard no other data, so relaxed loads and stores are enough.
std::atomic<bool> g_vectorised{true};
std::atomic<bool> g_wide{true};

// Position within the period, from 0 up to just below 1, rounded to float on purpose of matching
// the kernels' float division; index 25000 gives 0.25. Dividing in double would change table
// values.
float UAt(int i)
{
    return static_cast<float>(i) / 100000.0f;
}

// a reduced below 360 by repeated subtraction. The subtractions are exact
// while a < 2^56, so this equals fmod there; past it the loop would never end.
double Reduce360(double a)
{
    // Written as a negation so that NaN returns at once too. Negative angles also pass unchanged,
    // which is why PlanTable adds a turn to a negative phase.
    if (!(a >= 360.0))
        return a;
    if (a < 4503599627370496.0) { // 2^52: n * 360 stays exact
        double r = a - std::floor(a / 360.0) * 360.0;
        // The rounded quotient can land on the wrong side of a whole number and leave r one turn
        // off; a single correction either way puts it back.
        if (r < 0.0)
            r += 360.0;
        else if (r >= 360.0)
            r -= 360.0;
        return r;
    }
    return std::fmod(a, 360.0);
}

// trunc(100000 * (phase' / 360)) as a table offset in 0..99999; phases far
// outside +-360 (only possible from unchecked files) wrap instead of overflowing.
int RotationShift(float phase)
{
    // A phase of -90 becomes 270, which is 0.75 of a turn and an offset of 75000.
    const double p = phase < 0.0f ? static_cast<double>(phase) + 360.0 : static_cast<double>(phase);
    const float x = 100000.0f * static_cast<float>(p / 360.0);
    // Converting NaN or infinity to int is undefined, so such a phase means no rotation.
    if (!std::isfinite(x))
        return 0;
    double r = std::fmod(std::trunc(static_cast<double>(x)), 100000.0);
    // Still negative for phases below -360: -450 gives -90, then -25000, and wraps to 75000.
    if (r < 0.0)
        r += 100000.0;
    return static_cast<int>(r);
}

double SweepFrequency(float item, int16_t unit)
{
    // The cast restores the id: 42012 is held as -23524 in the signed field.
    switch (static_cast<uint16_t>(unit)) {
    case kSweepKHz:
        return static_cast<double>(item) * 1000.0;
    case kSweepSec:
        return 1.0 / static_cast<double>(item);
    case kSweepMsec:
        // 20 ms gives 50 Hz. An item of zero gives an infinite frequency here and in the seconds
        // case.
        return (1.0 / static_cast<double>(item)) * 1000.0;
    default:
        return item;
    }
}

// Rises from -a to +a over the first `duty` percent of the period, then falls back to -a. With
// duty 25 and a = 1 it crosses zero at u = 0.125 and peaks at u = 0.25. Duty must be neither 0 nor
// 100, since both are divisors; PlanTable turns those into ramps.
float TriangleBase(const TablePlan& p, int i)
{
    const float u = UAt(i);
    const double a = p.a;
    const double d = p.duty;
    const double angle = Reduce360(static_cast<double>(u) * 360.0);
    double v;
    if ((d / 100.0) * 360.0 > angle) {
        v = (50.0 / d) * (4.0 * a * u) - a;
    } else {
        const double g = 50.0 / (100.0 - d);
        v = a + 4.0 * a * g * (d / 100.0) - g * (4.0 * a * u);
    }
    return static_cast<float>(v) + p.o;
}

// Runs from -a towards +a across the period; a negative amplitude makes it fall instead.
float RampBase(const TablePlan& p, int i)
{
    return UAt(i) * (2.0f * p.a) - p.a + p.o;
}

// Turns pairs of draws into normally distributed values (Box-Muller). A pair containing a zero
// repeats the previous value, so a range that starts mid-table with such pairs can't know its
// first entries. It writes zeros there and reports them in the seam for JoinNoiseSeams to fill.
void NoiseRangeScalar(const TablePlan& p, float* t, int begin, int end, NoiseSeam* seam)
{
    const NoiseFactors& f = GetNoiseFactors();
    // Each entry uses two draws, even when the pair is rejected, so a range can jump straight to
    // its own place in the sequence.
    uint32_t state = NoiseAdvance(p.noise_state, 2 * static_cast<uint64_t>(begin));
    // The value held until the first usable pair of the table; JoinNoiseSeams must start from the
    // same number.
    float g = 0.1f;
    bool known = begin == 0;
    int resolved = begin;
    bool has_value = false;
    for (int i = begin; i < end; ++i) {
        const int r1 = NoiseDraw(state);
        const int r2 = NoiseDraw(state);
        if (r1 != 0 && r2 != 0) {
            g = f.root[r1] * f.turn[r2];
            has_value = true;
            if (!known) {
                known = true;
                resolved = i;
            }
        }
        t[i] = known ? g / 5.0f * p.a + p.o : 0.0f;
    }
    // No usable pair at all: the whole range is left for the join, and has_value stays false.
    if (!known)
        resolved = end;
    if (seam != nullptr)
        *seam = NoiseSeam{begin, resolved, has_value, g};
}

} // namespace

// Portable form of the formulas, writing entries begin to end - 1. Each entry depends on its index
// alone, so the split into ranges doesn't matter, except for noise, which needs its seams joined,
// and for kArbitrary, which ignores the range and works on the whole table.
void FillRangeScalar(const TablePlan& p, float* t, int begin, int end, NoiseSeam* seam)
{
    const double a = p.a;
    switch (p.kind) {
    case TableKind::kSine:
        for (int i = begin; i < end; ++i) {
            const double u = UAt(i);
            // The product is narrowed to float before the offset is added in float. Adding in
            // double would round differently from the vector kernels.
            t[i] = static_cast<float>(a * std::sin(kTwoPi * u + p.phase_rad)) + p.o;
        }
        break;
    case TableKind::kFreqSweep: {
        const double k = (p.e - p.s) * p.h * 0.5;
        for (int i = begin; i < end; ++i) {
            const double time = static_cast<double>(UAt(i)) / p.h;
            t[i] = static_cast<float>(a * std::sin(kTwoPi * (p.s * time + k * (time * time)) + p.phase_rad)) +
                   p.o;
        }
        break;
    }
    case TableKind::kAmpSweep:
        for (int i = begin; i < end; ++i) {
            const double u = UAt(i);
            const double amp = p.s + (p.e - p.s) * u;
            t[i] = static_cast<float>(amp * std::sin(kTwoPi * p.sweep_time * u + p.phase_rad)) + p.o;
        }
        break;
    case TableKind::kOffsetSweep:
        for (int i = begin; i < end; ++i) {
            const double u = UAt(i);
            // The swept offset takes the place of p.o, which is not used for this kind.
            t[i] = static_cast<float>(a * std::sin(2.0 * p.sweep_time * kPi * u + p.phase_rad)) +
                   static_cast<float>(p.s + (p.e - p.s) * u);
        }
        break;
    case TableKind::kConstant:
        for (int i = begin; i < end; ++i)
            t[i] = p.o;
        break;
    case TableKind::kTriangle:
    case TableKind::kRamp: {
        // table[k] = base[(k + shift) mod 100000], without a scratch copy.
        const bool ramp = p.kind == TableKind::kRamp;
        // The shift is below one table length, so one subtraction is enough: begin 50000 with
        // shift 75000 starts reading at 25000.
        int src = begin + p.shift;
        if (src >= kEntries)
            src -= kEntries;
        for (int i = begin; i < end; ++i) {
            t[i] = ramp ? RampBase(p, src) : TriangleBase(p, src);
            if (++src == kEntries)
                src = 0;
        }
        break;
    }
    case TableKind::kSquare: {
        const double duty = p.duty / 100.0;
        for (int i = begin; i < end; ++i) {
            const double angle = Reduce360(static_cast<double>(UAt(i)) * 360.0 + p.phase_deg);
            // The comparison is strict, so at phase 0 a duty of 50 makes entries 0 to 49999 high
            // and entry 50000 low, and a duty of 0 is never high.
            t[i] = duty > angle / 360.0 ? p.o + p.a : p.o - p.a;
        }
        break;
    }
    case TableKind::kDutySweep:
        for (int i = begin; i < end; ++i) {
            const double u = UAt(i);
            // The duty moves linearly from s to e percent across the table while the angle runs
            // through sweep_time turns.
            const double w = p.s + (p.e - p.s) * u;
            const double angle = Reduce360(p.sweep_time * u * 360.0 + p.phase_deg);
            t[i] = w / 100.0 > angle / 360.0 ? p.o + p.a : p.o - p.a;
        }
        break;
    case TableKind::kNoise:
        NoiseRangeScalar(p, t, begin, end, seam);
        break;
    case TableKind::kNone:
        break;
    case TableKind::kArbitrary: {
        // Only the whole table: the leading valid part is stretched in place,
        // back to front, since every source index is at most its target.
        int n = 0;
        while (n < kEntries && !(t[n] < -10.0f || t[n] > 20.0f))
            ++n;
        if (n == kEntries)
            break;
        // With 50000 valid entries the factor is 0.5, so entry 99999 takes entry 49999 and each
        // source is used about twice. A front-to-back loop would overwrite sources before they
        // were read.
        const float factor = static_cast<float>(n) / 100000.0f;
        for (int k = kEntries - 1; k >= 0; --k)
            t[k] = t[static_cast<int>(static_cast<float>(k) * factor)];
        break;
    }
    }
}

bool Avx2Available()
{
#ifdef ORVANE_AVX2_KERNELS
    // The processor is asked once; the static keeps the answer for later calls.
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
#else
    return false;
#endif
}

bool Avx512Available()
{
#ifdef ORVANE_AVX512_KERNELS
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return available;
#else
    return false;
#endif
}

// Upper bound on the size of the sine argument over the whole table, which lets a kernel skip its
// check per step. It must not come out too low, or SinFast would be given arguments beyond its
// limit.
double SineArgumentBound(const TablePlan& p)
{
    const double phase = std::fabs(p.phase_rad);
    switch (p.kind) {
    case TableKind::kFreqSweep: {
        const double t = 1.0 / p.h; // time at the end of the table
        // Magnitudes are added so that start and rate of opposite sign can't cancel, and the
        // factor 1.001 leaves room for rounding. For s = 100, e = 300 and h = 1 this gives about
        // 1258 plus the phase.
        return kTwoPi * (std::fabs(p.s) * t + std::fabs((p.e - p.s) * p.h * 0.5) * t * t) * 1.001 + phase;
    }
    case TableKind::kAmpSweep:
        return std::fabs(kTwoPi * p.sweep_time) + phase;
    case TableKind::kOffsetSweep:
        return std::fabs(2.0 * p.sweep_time * kPi) + phase;
    default:
        return kTwoPi + phase;
    }
}

void SetWideVectors(bool on)
{
    g_wide.store(on, std::memory_order_relaxed);
}

bool WideVectorsOn()
{
    return g_wide.load(std::memory_order_relaxed);
}

// The AVX-512 path asks this as well, so switching vectors off disables both widths.
bool UseVectors()
{
    return g_vectorised.load(std::memory_order_relaxed) && Avx2Available();
}

void FillRange(const TablePlan& p, float* t, int begin, int end, NoiseSeam* seam)
{
#ifdef ORVANE_AVX512_KERNELS
    // The widest kernels come first. They refuse kinds other than the swept sines, and the call
    // then goes on to the AVX2 or scalar code.
    if (UseVectors() && g_wide.load(std::memory_order_relaxed) && Avx512Available() &&
        SweptSineRangeAvx512(p, t, begin, end))
        return;
#endif
#ifdef ORVANE_AVX2_KERNELS
    if (UseVectors()) {
        switch (p.kind) {
        case TableKind::kSine:
        case TableKind::kFreqSweep:
        case TableKind::kAmpSweep:
        case TableKind::kOffsetSweep:
            SineRangeAvx2(p, t, begin, end);
            return;
        case TableKind::kNoise:
            NoiseRangeAvx2(p, GetNoiseFactors(), t, begin, end, seam);
            return;
        case TableKind::kTriangle:
        case TableKind::kRamp:
        case TableKind::kSquare:
        case TableKind::kDutySweep:
            ShapeRangeAvx2(p, t, begin, end);
            return;
        // Constant, arbitrary and formula-less tables have no vector kernel and use the scalar
        // code.
        default:
            break;
        }
    }
#endif
    FillRangeScalar(p, t, begin, end, seam);
}

// Fills the entries that noise ranges left open with the last value of the range before. Run it
// after the ranges are filled, with the seams in table order, because the carried value passes
// from one to the next.
void JoinNoiseSeams(const TablePlan& p, float* t, const NoiseSeam* seams, int count)
{
    float carry = 0.1f;
    for (int s = 0; s < count; ++s) {
        for (int i = seams[s].begin; i < seams[s].resolved; ++i)
            t[i] = carry / 5.0f * p.a + p.o;
        // A range without a usable pair hands the earlier value on unchanged.
        if (seams[s].has_value)
            carry = seams[s].value;
    }
}

// Resolves a channel's settings into the numbers the formulas need, so that filling never looks at
// the channel. It updates context.range_known only for amplitude unit 1, and leaves noise_state to
// the caller.
TablePlan PlanTable(SynthesisContext& context, const ChannelSetting& ch)
{
    TablePlan p;
    const bool lsb = ch.amplitude_unit == 1;
    RangeSpan span;
    if (lsb) {
        span = LookupRange(ch.range);
        context.range_known = span.known;
    }
    const double full = std::ldexp(1.0, context.resolution);
    const double width = span.maximum - span.minimum;

    float a = ch.amplitude;
    // The formulas swing by `a` to either side of the offset, so a type 1 amplitude is halved
    // first.
    if (ch.amplitude_type == 1)
        a = a * 0.5f;
    float o = ch.offset;
    if (lsb) {
        // Converts codes to range units. For -10..10 at 16 bits, an amplitude of 16384 becomes 20
        // * 16384 / 65536 = 5, and an offset of 32768 becomes 10 - 10 = 0. An unknown range gives
        // zero for both.
        a = span.known ? static_cast<float>(static_cast<double>(static_cast<float>(width) * a) / full) : 0.0f;
        o = span.known
                ? static_cast<float>(static_cast<double>(static_cast<float>(width) * o) / full + span.minimum)
                : 0.0f;
    }
    p.a = a;
    p.o = o;
    p.phase_rad = static_cast<double>(ch.phase) * kDegToRad;
    p.phase_deg = ch.phase < 0.0f ? static_cast<double>(ch.phase) + 360.0 : static_cast<double>(ch.phase);
    p.sweep_time = ch.sweep_time;
    p.duty = ch.duty;

    // Start and end of an amplitude or offset sweep.
    auto level = [&](float item, bool amplitude) {
        if (!lsb)
            return static_cast<double>(item);
        if (!span.known)
            return 0.0;
        // Amplitude items count from the middle code: for -10..10 at 16 bits, 16384 gives (16384 +
        // 32768) * 20 / 65536 - 10 = 5.
        if (amplitude)
            return (item + full * 0.5) * width / full + span.minimum;
        return width * item / full + span.minimum;
    };

    switch (ch.waveform) {
    case kSine:
        switch (ch.sweep) {
        case 1: {
            p.kind = TableKind::kFreqSweep;
            p.s = SweepFrequency(ch.sweep_item1, ch.sweep_unit);
            p.e = SweepFrequency(ch.sweep_item2, ch.sweep_unit);
            // A sweep time below one is read as one period, as the buffer
            // reads it; dividing by it would fill the table with NaN.
            const int st = ch.sweep_time < 1 ? 1 : ch.sweep_time;
            // The table covers 1/h seconds: 1000 Hz with a sweep time of 10 gives h = 100, a span
            // of 10 ms.
            p.h = static_cast<double>(context.frequency_hz) / st;
            break;
        }
        case 2:
            p.kind = TableKind::kAmpSweep;
            p.s = level(ch.sweep_item1, true);
            p.e = level(ch.sweep_item2, true);
            break;
        case 3:
            p.kind = TableKind::kOffsetSweep;
            p.s = level(ch.sweep_item1, false);
            p.e = level(ch.sweep_item2, false);
            break;
        default:
            p.kind = TableKind::kSine;
            break;
        }
        break;
    case kConstant:
        p.kind = TableKind::kConstant;
        break;
    case kTriangle:
        if (ch.duty == 100.0f || ch.duty == 0.0f) {
            // The edges of the symmetry are ramps; symmetry 0 falls.
            p.kind = TableKind::kRamp;
            // Negating the amplitude turns the rising ramp into a falling one.
            if (ch.duty == 0.0f)
                p.a = -p.a;
        } else {
            p.kind = TableKind::kTriangle;
        }
        // Triangles and ramps apply the phase by rotating the table, not inside the formula.
        p.shift = RotationShift(ch.phase);
        break;
    case kRamp:
        p.kind = TableKind::kRamp;
        p.shift = RotationShift(ch.phase);
        break;
    case kSquare:
        if (ch.sweep == 1) {
            p.kind = TableKind::kDutySweep;
            p.s = ch.sweep_item1;
            p.e = ch.sweep_item2;
        } else {
            p.kind = TableKind::kSquare;
        }
        break;
    case kNoise:
        p.kind = TableKind::kNoise;
        break;
    case kArbitrary:
        p.kind = TableKind::kArbitrary;
        break;
    default:
        // No formula for other waveform numbers: the table is left as it is.
        p.kind = TableKind::kNone;
        break;
    }
    return p;
}

} // namespace detail

void SetSynthesisVectorised(bool on)
{
    detail::g_vectorised.store(on, std::memory_order_relaxed);
}

// Reports what is really in use: it stays false without AVX2, even after
// SetSynthesisVectorised(true).
bool SynthesisVectorised()
{
    return detail::UseVectors();
}

void BuildPeriodTable(SynthesisContext& context, const ChannelSetting& channel, PeriodTable& table,
                      uint32_t& noise_state)
{
    detail::TablePlan plan = detail::PlanTable(context, channel);
    // Must be set before filling, as the noise range starts from the plan's copy.
    plan.noise_state = noise_state;
    // The imported data has to be in place first, since the arbitrary case stretches the table
    // where it lies.
    if (plan.kind == detail::TableKind::kArbitrary && channel.arbitrary)
        table = *channel.arbitrary;
    float* t = table.data();
    detail::NoiseSeam seam;
    // One range from entry 0 leaves no open noise entries, so the seam needs no joining.
    detail::FillRange(plan, t, 0, detail::kEntries, &seam);
    // Filling doesn't touch the caller's state, so it is moved past this table's draws here.
    if (plan.kind == detail::TableKind::kNoise)
        noise_state = NoiseAdvance(noise_state, kNoiseDrawsPerTable);
}

} // namespace orvane
