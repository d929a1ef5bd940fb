// Straightforward one-entry-at-a-time versions of the table formulas and the
// buffer assembly, written for clarity only: the fast build must agree with
// them to single precision, and exactly for the noise draws and table indices.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/settings.h"

namespace orvane::reference {

// These are the single-precision values of 2 pi and pi written out as doubles, and kDeg is that pi
// over 180. They leave the exact constants at about the eighth digit, so exact ones would shift
// long sweeps, whose arguments reach many radians.
inline constexpr double kTwoPi = 6.2831854820251465;
inline constexpr double kPi = 3.1415927410125732;
inline constexpr double kDeg = 0.017453293005625408;

// The state wraps modulo 2^32 and each draw is 15 of its upper bits, 0 to 32767. State 1 becomes
// 2745024, whose upper half gives 41.
struct Noise {
    uint32_t state;
    int Draw()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

inline double SweepHz(float v, int16_t field)
{
    // The unit codes exceed the int16_t range, so 42012 is stored as -23524; the unsigned cast
    // brings the code back before the comparisons.
    const int unit = static_cast<uint16_t>(field);
    if (unit == 42012)
        return v * 1000.0;
    if (unit == 42013)
        return 1.0 / v;
    if (unit == 42014)
        return (1.0 / v) * 1000.0;
    return v;
}

inline void Rotate(std::vector<float>& table, const std::vector<float>& base, float phase)
{
    // A negative phase moves up by one turn, so -90 becomes 270 and a shift of 75000. The phase
    // must be at least -360, or the index below would start negative.
    const double p = phase < 0 ? phase + 360.0 : phase;
    const int shift = static_cast<int>(100000.0f * static_cast<float>(p / 360.0));
    for (int k = 0; k < kTableLength; ++k)
        table[k] = base[(k + shift) % kTableLength];
}

inline void Ramp(const ChannelSetting& ch, float a, float o, std::vector<float>& t)
{
    std::vector<float> base(kTableLength);
    for (int i = 0; i < kTableLength; ++i) {
        const float u = static_cast<float>(i) / 100000.0f;
        // Runs from o - a to just under o + a; a negative amplitude makes it fall. With a = 10 and
        // o = 2, entry 25000 is 5 - 10 + 2 = -3.
        base[i] = u * 2.0f * a - a + o;
    }
    Rotate(t, base, ch.phase);
}

// The table of one channel; `noise` is the shared sequence. `before` is the
// table the channel's position had (what an arbitrary record without data and
// a waveform without formula start from); zeros when null.
inline std::vector<float> Table(const ChannelSetting& ch, int resolution, float frequency_hz, Noise& noise,
                                const PeriodTable* before = nullptr)
{
    std::vector<float> t(kTableLength, 0.0f);
    if (ch.waveform == kArbitrary && ch.arbitrary)
        t.assign(ch.arbitrary->begin(), ch.arbitrary->end());
    else if (before)
        t.assign(before->begin(), before->end());
    const bool lsb = ch.amplitude_unit == 1;
    const RangeSpan span = LookupRange(ch.range);
    const double full = std::pow(2.0, resolution);
    const float width = static_cast<float>(span.maximum - span.minimum);
    float a = ch.amplitude;
    // Vp-p is halved before the unit conversion, so the halving applies to volts and LSB alike.
    if (ch.amplitude_type == 1)
        a *= 0.5f;
    float o = ch.offset;
    if (lsb) {
        // An amplitude is only scaled, while an offset is also moved by the range minimum. At 16
        // bits on +-10 V, 16384 gives an amplitude of 5, and an offset of 32768 gives 10 - 10 = 0.
        a = span.known ? static_cast<float>((width * a) / full) : 0.0f;
        o = span.known ? static_cast<float>((width * ch.offset) / full + span.minimum) : 0.0f;
    }
    auto u_at = [](int i) { return static_cast<float>(i) / 100000.0f; };
    const double ph = ch.phase * kDeg;
    switch (ch.waveform) {
    case kSine: {
        double s = 0, e = 0;
        if (ch.sweep == 1) {
            s = SweepHz(ch.sweep_item1, ch.sweep_unit);
            e = SweepHz(ch.sweep_item2, ch.sweep_unit);
        } else if (ch.sweep == 2 || ch.sweep == 3) {
            auto level = [&](float item) {
                if (!lsb)
                    return static_cast<double>(item);
                if (!span.known)
                    return 0.0;
                // Here the item counts from mid-scale: on +-10 V an item of 0 gives 0 V. For sweep
                // 3, below, it counts from the range minimum, so 0 gives -10 V.
                if (ch.sweep == 2)
                    return (item + full * 0.5) * (span.maximum - span.minimum) / full + span.minimum;
                return (span.maximum - span.minimum) * item / full + span.minimum;
            };
            s = level(ch.sweep_item1);
            e = level(ch.sweep_item2);
        }
        for (int i = 0; i < kTableLength; ++i) {
            const double u = u_at(i);
            switch (ch.sweep) {
            case 1: {
                // The table covers sweep_time periods, so 1 / h is its length in seconds. The
                // sine's argument integrates a frequency going linearly from s to e; multiplying
                // the end frequency by time would sweep twice as far.
                const double h = frequency_hz / static_cast<double>(ch.sweep_time);
                const double time = u / h;
                t[i] = static_cast<float>(
                           a * std::sin(kTwoPi * (s * time + (e - s) * h * 0.5 * (time * time)) + ph)) +
                       o;
                break;
            }
            case 2:
                // The swept level replaces the amplitude, so a plays no part; in sweep 3 it
                // replaces the offset o instead.
                t[i] = static_cast<float>((s + (e - s) * u) * std::sin(kTwoPi * ch.sweep_time * u + ph)) + o;
                break;
            case 3:
                t[i] = static_cast<float>(a * std::sin(2.0 * ch.sweep_time * kPi * u + ph)) +
                       static_cast<float>(s + (e - s) * u);
                break;
            default:
                t[i] = static_cast<float>(a * std::sin(kTwoPi * u + ph)) + o;
                break;
            }
        }
        break;
    }
    case kConstant:
        for (float& v : t)
            v = o;
        break;
    case kTriangle: {
        const double d = ch.duty;
        // Duties of 100 and 0 go to the ramp first, because the slopes below divide by 100 - d and
        // by d.
        if (d == 100.0) {
            Ramp(ch, a, o, t);
            break;
        }
        if (d == 0.0) {
            Ramp(ch, -a, o, t);
            break;
        }
        std::vector<float> base(kTableLength);
        for (int i = 0; i < kTableLength; ++i) {
            const double u = u_at(i);
            double angle = u * 360.0;
            while (angle >= 360.0)
                angle -= 360.0;
            double v;
            if ((d / 100.0) * 360.0 > angle) {
                v = (50.0 / d) * (4.0 * a * u) - a;
            } else {
                // Both sides meet at the peak. With d = 25 and a = 10, g is 2/3, which gives 10 at
                // u = 0.25 and falls towards -10 at u = 1.
                const double g = 50.0 / (100.0 - d);
                v = a + 4.0 * a * g * (d / 100.0) - g * (4.0 * a * u);
            }
            base[i] = static_cast<float>(v) + o;
        }
        Rotate(t, base, ch.phase);
        break;
    }
    case kRamp:
        Ramp(ch, a, o, t);
        break;
    case kSquare: {
        const double phase = ch.phase < 0 ? ch.phase + 360.0 : ch.phase;
        for (int i = 0; i < kTableLength; ++i) {
            const double u = u_at(i);
            double w = ch.duty;
            double angle = u * 360.0 + phase;
            if (ch.sweep == 1) {
                w = ch.sweep_item1 + (static_cast<double>(ch.sweep_item2) - ch.sweep_item1) * u;
                angle = ch.sweep_time * u * 360.0 + phase;
            }
            while (angle >= 360.0)
                angle -= 360.0;
            // The strict comparison keeps duty 0 low throughout and duty 100 high throughout,
            // since the reduced angle stays below a full turn.
            t[i] = w / 100.0 > angle / 360.0 ? o + a : o - a;
        }
        break;
    }
    case kNoise: {
        // g outlives the loop pass: a pair with a zero draw repeats the previous value, and 0.1
        // serves until the first usable pair. Both numbers are drawn before the test, so an entry
        // uses exactly two.
        float g = 0.1f;
        for (int i = 0; i < kTableLength; ++i) {
            const double r1 = noise.Draw() / 32767.0;
            const double r2 = noise.Draw() / 32767.0;
            if (r1 != 0.0 && r2 != 0.0)
                g = static_cast<float>(std::sqrt(-2.0 * std::log(r1))) *
                    static_cast<float>(std::sin(kTwoPi * r2));
            t[i] = (g / 5.0f) * a + o;
        }
        break;
    }
    case kArbitrary: {
        std::vector<float> copy(kTableLength);
        int n = 0;
        while (n < kTableLength) {
            // The entry is copied before it is tested, so a bad first entry is available when n is
            // 0 and every index below becomes 0.
            copy[n] = t[n];
            if (t[n] < -10.0f || t[n] > 20.0f)
                break;
            ++n;
        }
        if (n == kTableLength)
            break;
        const float factor = static_cast<float>(n) / 100000.0f;
        for (int k = 0; k < kTableLength; ++k)
            t[k] = copy[static_cast<int>(k * factor)];
        break;
    }
    default:
        break;
    }
    return t;
}

// Index of frame j of a channel read m times per block.
inline int Index(int j, int data_num, int64_t m)
{
    // Each step is rounded to single precision, which decides the truncated index. Frame 600 of
    // 1000 read twice gives 60000, then 120000, then entry 20000.
    const float q = static_cast<float>(j) * 100000.0f / static_cast<float>(data_num);
    const float p = q * static_cast<float>(m);
    return static_cast<int>(static_cast<int64_t>(p) % 100000);
}

// The base block (no burst) from the given tables.
inline std::vector<float> Block(const GenerationSettings& s, const std::vector<std::vector<float>>& tables,
                                int64_t period)
{
    std::vector<float> out(kBufferSamples, 0.0f);
    for (int c = 0; c < s.channels; ++c) {
        const ChannelSetting& ch = s.channel_list[c];
        // A swept table already holds sweep_time periods, so it is read that many times less: 6
        // periods with a sweep_time of 3 take 2 passes.
        const int64_t r = ch.sweep != 0 && ch.sweep_time >= 1 ? period / ch.sweep_time : period;
        const int64_t m = (ch.freqrate + 1) * r;
        for (int j = 0; j < s.data_num; ++j)
            out[c + j * s.channels] = tables[c][Index(j, s.data_num, m)];
    }
    return out;
}

} // namespace orvane::reference
