// AVX2/FMA kernels of the period tables. Compiled with -mavx2 -mfma and only
// called when the processor has both. Every step of a formula mirrors the
// scalar code operation by operation (no fused multiply-add), so the shapes
// come out bit for bit the same. The sine kinds use a faster sine whose error
// stays far below the single-precision step each entry is rounded to.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "synthesis/table_plan.h"

namespace orvane::detail {
namespace {

// sin(x) for |x| below kSinFastLimit: x - k*pi in two parts (exact products
// in the fused operations), then the odd series to x^15 on [-pi/2, pi/2].
// Its cut-off, below 7e-12, stays far under the single-precision step that
// every entry is rounded to. Larger arguments (long chirps) take the library
// sine.
inline __m256d SinFast(__m256d x)
{
    const __m256d k = _mm256_round_pd(_mm256_mul_pd(x, _mm256_set1_pd(0.31830988618379067154)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(3.141592653589793116), x);
    r = _mm256_fnmadd_pd(k, _mm256_set1_pd(1.2246467991473532072e-16), r);
    const __m256d z = _mm256_mul_pd(r, r);
    __m256d p = _mm256_set1_pd(-1.0 / 1307674368000.0); // -1/15!
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(1.0 / 6227020800.0));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(-1.0 / 39916800.0));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(1.0 / 362880.0));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(-1.0 / 5040.0));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(1.0 / 120.0));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(-1.0 / 6.0));
    const __m256d s = _mm256_fmadd_pd(_mm256_mul_pd(r, z), p, r);
    // sin(r + k pi) = (-1)^k sin(r)
    const __m256i odd = _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k)), 63);
    return _mm256_xor_pd(s, _mm256_castsi256_pd(odd));
}

// The library sine lane by lane, for arguments the fast one does not cover.
inline __m256d SinExact(__m256d x)
{
    alignas(32) double v[4];
    _mm256_store_pd(v, x);
    for (double& e : v)
        e = std::sin(e);
    return _mm256_load_pd(v);
}

// u = i / 100000 in single precision, for the 8 entries from i.
inline __m256 UAt8(int i)
{
    const __m256i idx = _mm256_add_epi32(_mm256_set1_epi32(i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return _mm256_div_ps(_mm256_cvtepi32_ps(idx), _mm256_set1_ps(100000.0f));
}

// sin and cos of 2pi u for every entry, so that the plain sine is
// sin(2pi u) cos(phase) + cos(2pi u) sin(phase): two products per entry, and
// at phase 0 exactly the sine of the formula's argument.
struct UnitCircle {
    double sin[kEntries];
    double cos[kEntries];
};

const UnitCircle& GetUnitCircle()
{
    static UnitCircle circle;
    static const bool ready = [] {
        for (int i = 0; i < kEntries; ++i) {
            const double x = kTwoPi * static_cast<double>(static_cast<float>(i) / 100000.0f);
            circle.sin[i] = std::sin(x);
            circle.cos[i] = std::cos(x);
        }
        return true;
    }();
    (void)ready;
    return circle;
}

// The constants of a sine kind, worked out once per range.
struct SineConstants {
    __m256d two_pi, phase, amp, s, span, k, h, inv_h, scale, cos_phase, sin_phase;
    __m128 o;
    explicit SineConstants(const TablePlan& p)
    {
        two_pi = _mm256_set1_pd(kTwoPi);
        phase = _mm256_set1_pd(p.phase_rad);
        amp = _mm256_set1_pd(static_cast<double>(p.a));
        s = _mm256_set1_pd(p.s);
        span = _mm256_set1_pd(p.e - p.s);
        k = _mm256_set1_pd((p.e - p.s) * p.h * 0.5);
        h = _mm256_set1_pd(p.h);
        inv_h = _mm256_set1_pd(1.0 / p.h);
        scale =
            _mm256_set1_pd(p.kind == TableKind::kAmpSweep ? kTwoPi * p.sweep_time : 2.0 * p.sweep_time * kPi);
        cos_phase = _mm256_set1_pd(std::cos(p.phase_rad));
        sin_phase = _mm256_set1_pd(std::sin(p.phase_rad));
        o = _mm_set1_ps(p.o);
    }
};

// 4 entries of a sine kind from u (double), as the scalar formula.
template <TableKind K, bool kChecked> inline __m128 Sine4(const SineConstants& c, __m256d u)
{
    __m256d arg;
    __m256d amp = c.amp;
    if constexpr (K == TableKind::kFreqSweep) {
        // Below kShortArgument the product with 1/h moves the argument by
        // less than 1e-9, far below what the rounded entry can show.
        const __m256d t = kChecked ? _mm256_div_pd(u, c.h) : _mm256_mul_pd(u, c.inv_h);
        const __m256d inner = _mm256_add_pd(_mm256_mul_pd(c.s, t), _mm256_mul_pd(c.k, _mm256_mul_pd(t, t)));
        arg = _mm256_add_pd(_mm256_mul_pd(c.two_pi, inner), c.phase);
    } else if constexpr (K == TableKind::kAmpSweep) {
        arg = _mm256_add_pd(_mm256_mul_pd(c.scale, u), c.phase);
        amp = _mm256_add_pd(c.s, _mm256_mul_pd(c.span, u));
    } else {
        arg = _mm256_add_pd(_mm256_mul_pd(c.scale, u), c.phase);
    }
    __m256d sine;
    if constexpr (kChecked) {
        // Also catches NaN, which the exact sine keeps.
        const __m256d abs = _mm256_andnot_pd(_mm256_set1_pd(-0.0), arg);
        const __m256d ok = _mm256_cmp_pd(abs, _mm256_set1_pd(kSinFastLimit), _CMP_LT_OQ);
        sine = _mm256_movemask_pd(ok) == 0xF ? SinFast(arg) : SinExact(arg);
    } else {
        sine = SinFast(arg);
    }
    const __m128 v = _mm256_cvtpd_ps(_mm256_mul_pd(amp, sine));
    if constexpr (K == TableKind::kOffsetSweep)
        return _mm_add_ps(v, _mm256_cvtpd_ps(_mm256_add_pd(c.s, _mm256_mul_pd(c.span, u))));
    return _mm_add_ps(v, c.o);
}

template <TableKind K, bool kChecked> void SineLoop(const SineConstants& c, float* t, int begin, int end)
{
    alignas(32) float tail[8];
    for (int i = begin; i < end; i += 8) {
        float* dst = end - i >= 8 ? t + i : tail;
        const __m256 u = UAt8(i);
        _mm_storeu_ps(dst, Sine4<K, kChecked>(c, _mm256_cvtps_pd(_mm256_castps256_ps128(u))));
        _mm_storeu_ps(dst + 4, Sine4<K, kChecked>(c, _mm256_cvtps_pd(_mm256_extractf128_ps(u, 1))));
        if (dst == tail) {
            for (int l = 0; i + l < end; ++l)
                t[i + l] = tail[l];
        }
    }
}

void PlainSine(const SineConstants& c, float* t, int begin, int end)
{
    const UnitCircle& circle = GetUnitCircle();
    int i = begin;
    if (_mm256_cvtsd_f64(c.phase) == 0.0) {
        // Phase 0: the sine of the argument itself, half the reading.
        for (; i + 4 <= end; i += 4) {
            const __m256d v = _mm256_mul_pd(c.amp, _mm256_loadu_pd(circle.sin + i));
            _mm_storeu_ps(t + i, _mm_add_ps(_mm256_cvtpd_ps(v), c.o));
        }
    }
    for (; i + 4 <= end; i += 4) {
        const __m256d s = _mm256_loadu_pd(circle.sin + i);
        const __m256d co = _mm256_loadu_pd(circle.cos + i);
        const __m256d sine = _mm256_add_pd(_mm256_mul_pd(s, c.cos_phase), _mm256_mul_pd(co, c.sin_phase));
        _mm_storeu_ps(t + i, _mm_add_ps(_mm256_cvtpd_ps(_mm256_mul_pd(c.amp, sine)), c.o));
    }
    const double cp = _mm256_cvtsd_f64(c.cos_phase);
    const double sp = _mm256_cvtsd_f64(c.sin_phase);
    const double a = _mm256_cvtsd_f64(c.amp);
    const float o = _mm_cvtss_f32(c.o);
    for (; i < end; ++i)
        t[i] = static_cast<float>(a * (circle.sin[i] * cp + circle.cos[i] * sp)) + o;
}

template <TableKind K> void SineRange(const TablePlan& p, float* t, int begin, int end)
{
    const SineConstants c(p);
    if constexpr (K == TableKind::kSine) {
        // Phases far outside +-360 degrees (unchecked files) take the formula.
        if (std::fabs(p.phase_rad) < 8.0) {
            PlainSine(c, t, begin, end);
            return;
        }
    }
    if (SineArgumentBound(p) < kShortArgument)
        SineLoop<K, false>(c, t, begin, end);
    else
        SineLoop<K, true>(c, t, begin, end);
}

// The affine step of the generator, composed `n` times.
struct Affine {
    uint32_t m;
    uint32_t c;
};
Affine Steps(uint64_t n)
{
    Affine r{1u, 0u};
    Affine b{214013u, 2531011u};
    while (n != 0) {
        if (n & 1u)
            r = Affine{r.m * b.m, r.c * b.m + b.c};
        b = Affine{b.m * b.m, b.c * b.m + b.c};
        n >>= 1;
    }
    return r;
}

inline __m256i Step(__m256i s, const Affine& a)
{
    return _mm256_add_epi32(_mm256_mullo_epi32(s, _mm256_set1_epi32(static_cast<int>(a.m))),
                            _mm256_set1_epi32(static_cast<int>(a.c)));
}

inline __m256i Drawn(__m256i s)
{
    return _mm256_and_si256(_mm256_srli_epi32(s, 16), _mm256_set1_epi32(0x7FFF));
}

// Entry indices k .. k+7 rotated by the table's shift, as u of the source.
inline __m256 RotatedU8(int k, int shift)
{
    __m256i idx = _mm256_add_epi32(_mm256_set1_epi32(k + shift), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i wrap = _mm256_cmpgt_epi32(idx, _mm256_set1_epi32(kEntries - 1));
    idx = _mm256_sub_epi32(idx, _mm256_and_si256(wrap, _mm256_set1_epi32(kEntries)));
    return _mm256_div_ps(_mm256_cvtepi32_ps(idx), _mm256_set1_ps(100000.0f));
}

// The scalar reduction below 360: a - floor(a / 360) * 360, corrected by one
// turn, where a >= 360. False when a lane is too large for it to be exact.
inline bool Reduce360(__m256d& a)
{
    const __m256d turn = _mm256_set1_pd(360.0);
    const __m256d big = _mm256_cmp_pd(a, _mm256_set1_pd(4503599627370496.0), _CMP_NLT_UQ);
    if (_mm256_movemask_pd(big) != 0)
        return false;
    const __m256d over = _mm256_cmp_pd(a, turn, _CMP_GE_OQ);
    if (_mm256_movemask_pd(over) == 0)
        return true;
    __m256d r = _mm256_sub_pd(a, _mm256_mul_pd(_mm256_floor_pd(_mm256_div_pd(a, turn)), turn));
    r = _mm256_add_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), turn));
    r = _mm256_sub_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, turn, _CMP_GE_OQ), turn));
    a = _mm256_blendv_pd(a, r, over);
    return true;
}

// The constants of a shape, worked out once per range exactly as the scalar
// code works them out per entry.
struct ShapeConstants {
    __m128 high, low, o;
    __m256d four_a, angle_scale, rise_limit, up_scale, a, down_base, down_scale, phase, duty, s, span;
    __m256 a_ps, two_a_ps, o_ps;
    ShapeConstants(const TablePlan& p)
    {
        const double ad = p.a;
        const double d = p.duty;
        const double g = 50.0 / (100.0 - d);
        high = _mm_set1_ps(p.o + p.a);
        low = _mm_set1_ps(p.o - p.a);
        o = _mm_set1_ps(p.o);
        four_a = _mm256_set1_pd(4.0 * ad);
        rise_limit = _mm256_set1_pd((d / 100.0) * 360.0);
        up_scale = _mm256_set1_pd(50.0 / d);
        a = _mm256_set1_pd(ad);
        down_base = _mm256_set1_pd(ad + 4.0 * ad * g * (d / 100.0));
        down_scale = _mm256_set1_pd(g);
        angle_scale = _mm256_set1_pd(p.sweep_time);
        phase = _mm256_set1_pd(p.phase_deg);
        duty = _mm256_set1_pd(d / 100.0);
        s = _mm256_set1_pd(p.s);
        span = _mm256_set1_pd(p.e - p.s);
        a_ps = _mm256_set1_ps(p.a);
        two_a_ps = _mm256_set1_ps(2.0f * p.a);
        o_ps = _mm256_set1_ps(p.o);
    }
};

// One shape entry for 4 lanes of u (double), as in the scalar code. False
// when the lanes need the scalar code.
template <TableKind K> inline bool Shape4(const ShapeConstants& c, __m256d u, __m128& out)
{
    const __m256d turn = _mm256_set1_pd(360.0);
    if constexpr (K == TableKind::kTriangle) {
        const __m256d a4u = _mm256_mul_pd(c.four_a, u);
        // u * 360 stays below 360, so no reduction is needed.
        const __m256d rising = _mm256_cmp_pd(c.rise_limit, _mm256_mul_pd(u, turn), _CMP_GT_OQ);
        const __m256d up = _mm256_sub_pd(_mm256_mul_pd(c.up_scale, a4u), c.a);
        const __m256d down = _mm256_sub_pd(c.down_base, _mm256_mul_pd(c.down_scale, a4u));
        out = _mm_add_ps(_mm256_cvtpd_ps(_mm256_blendv_pd(down, up, rising)), c.o);
        return true;
    } else if constexpr (K == TableKind::kSquare) {
        __m256d angle = _mm256_add_pd(_mm256_mul_pd(u, turn), c.phase);
        if (!Reduce360(angle))
            return false;
        const __m256d hi = _mm256_cmp_pd(c.duty, _mm256_div_pd(angle, turn), _CMP_GT_OQ);
        out = _mm_blendv_ps(c.low, c.high, _mm256_cvtpd_ps(hi));
        return true;
    } else {
        const __m256d w = _mm256_add_pd(c.s, _mm256_mul_pd(c.span, u));
        __m256d angle = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(c.angle_scale, u), turn), c.phase);
        if (!Reduce360(angle))
            return false;
        const __m256d hi =
            _mm256_cmp_pd(_mm256_div_pd(w, _mm256_set1_pd(100.0)), _mm256_div_pd(angle, turn), _CMP_GT_OQ);
        out = _mm_blendv_ps(c.low, c.high, _mm256_cvtpd_ps(hi));
        return true;
    }
}

template <TableKind K> void ShapeRange(const TablePlan& p, float* t, int begin, int end)
{
    const ShapeConstants c(p);
    const int shift = p.shift;
    alignas(32) float tail[8];
    for (int i = begin; i < end; i += 8) {
        const int n = end - i < 8 ? end - i : 8;
        float* dst = n == 8 ? t + i : tail;
        if constexpr (K == TableKind::kRamp) {
            const __m256 u = RotatedU8(i, shift);
            _mm256_storeu_ps(dst, _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(u, c.two_a_ps), c.a_ps), c.o_ps));
        } else {
            const __m256 uf = K == TableKind::kTriangle ? RotatedU8(i, shift) : UAt8(i);
            __m128 lo, hi;
            if (!Shape4<K>(c, _mm256_cvtps_pd(_mm256_castps256_ps128(uf)), lo) ||
                !Shape4<K>(c, _mm256_cvtps_pd(_mm256_extractf128_ps(uf, 1)), hi)) {
                FillRangeScalar(p, t, i, i + n, nullptr);
                continue;
            }
            _mm_storeu_ps(dst, lo);
            _mm_storeu_ps(dst + 4, hi);
        }
        if (n < 8) {
            for (int l = 0; l < n; ++l)
                t[i + l] = tail[l];
        }
    }
}

} // namespace

void ShapeRangeAvx2(const TablePlan& p, float* t, int begin, int end)
{
    switch (p.kind) {
    case TableKind::kTriangle:
        ShapeRange<TableKind::kTriangle>(p, t, begin, end);
        break;
    case TableKind::kRamp:
        ShapeRange<TableKind::kRamp>(p, t, begin, end);
        break;
    case TableKind::kSquare:
        ShapeRange<TableKind::kSquare>(p, t, begin, end);
        break;
    case TableKind::kDutySweep:
        ShapeRange<TableKind::kDutySweep>(p, t, begin, end);
        break;
    default:
        FillRangeScalar(p, t, begin, end, nullptr);
        break;
    }
}

void SineRangeAvx2(const TablePlan& p, float* t, int begin, int end)
{
    switch (p.kind) {
    case TableKind::kSine:
        SineRange<TableKind::kSine>(p, t, begin, end);
        break;
    case TableKind::kFreqSweep:
        SineRange<TableKind::kFreqSweep>(p, t, begin, end);
        break;
    case TableKind::kAmpSweep:
        SineRange<TableKind::kAmpSweep>(p, t, begin, end);
        break;
    case TableKind::kOffsetSweep:
        SineRange<TableKind::kOffsetSweep>(p, t, begin, end);
        break;
    default:
        break;
    }
}

void NoiseRangeAvx2(const TablePlan& plan, const NoiseFactors& f, float* t, int begin, int end,
                    NoiseSeam* seam)
{
    const TablePlan p = plan;
    // Lane l holds the state before entry i + l; each entry draws two numbers.
    const Affine one = Steps(1);
    const Affine two = Steps(2);
    const Affine eight = Steps(16); // the state before entry i + 8
    const Affine first = Steps(2 * static_cast<uint64_t>(begin));
    uint32_t start = p.noise_state * first.m + first.c;
    alignas(32) uint32_t lanes[8];
    for (int l = 0; l < 8; ++l) {
        lanes[l] = start;
        start = start * one.m + one.c;
        start = start * one.m + one.c;
    }
    __m256i state = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    const __m256 five = _mm256_set1_ps(5.0f);
    const __m256 a = _mm256_set1_ps(p.a);
    const __m256 o = _mm256_set1_ps(p.o);
    const __m256i zero = _mm256_setzero_si256();

    float g = 0.1f;
    bool known = begin == 0;
    bool has_value = false;
    int resolved = begin;
    alignas(32) float gs[8];
    alignas(32) float out[8];
    for (int i = begin; i < end; i += 8) {
        // Both draws from the lane's state directly: the only chain from one
        // round to the next is a single step.
        const __m256i s1 = Step(state, one);
        const __m256i s2 = Step(state, two);
        state = Step(state, eight);
        const __m256i r1 = Drawn(s1);
        const __m256i r2 = Drawn(s2);
        __m256 gv = _mm256_mul_ps(_mm256_i32gather_ps(f.root, r1, 4), _mm256_i32gather_ps(f.turn, r2, 4));
        const __m256i bad = _mm256_or_si256(_mm256_cmpeq_epi32(r1, zero), _mm256_cmpeq_epi32(r2, zero));
        const int n = end - i < 8 ? end - i : 8;
        if (!_mm256_testz_si256(bad, bad) || !known) {
            // A zero draw keeps the value before it: resolve lane by lane.
            alignas(32) int32_t badl[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(badl), bad);
            _mm256_store_ps(gs, gv);
            for (int l = 0; l < n; ++l) {
                if (badl[l] == 0) {
                    g = gs[l];
                    has_value = true;
                    if (!known) {
                        known = true;
                        resolved = i + l;
                    }
                }
                gs[l] = g;
            }
            gv = _mm256_load_ps(gs);
        } else {
            _mm256_store_ps(gs, gv);
            g = gs[n - 1];
            has_value = true;
        }
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_div_ps(gv, five), a), o);
        if (n == 8) {
            _mm256_storeu_ps(t + i, v);
        } else {
            _mm256_store_ps(out, v);
            for (int l = 0; l < n; ++l)
                t[i + l] = out[l];
        }
    }
    if (!known)
        resolved = end;
    if (seam != nullptr)
        *seam = NoiseSeam{begin, resolved, has_value, g};
}

} // namespace orvane::detail
