// AVX-512 kernels of the swept sine kinds: the same steps as the AVX2 ones in
// kernels_avx2.cpp, eight entries per operation. Compiled with -mavx512f
// -mavx512dq and only called when the processor has both.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "synthesis/table_plan.h"

namespace orvane::detail {
namespace {

// As in kernels_avx2.cpp: two-part reduction by pi, odd series to x^15.

inline __m512d SinFast(__m512d x)
{
    // k is the whole number nearest x/pi, which leaves r within about half a pi of zero, where the
    // short series is accurate. For x = 3, 3/pi is 0.955, so k = 1 and r = -0.1416.
    const __m512d k = _mm512_roundscale_pd(_mm512_mul_pd(x, _mm512_set1_pd(0.31830988618379067154)),
                                           _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // The fused step subtracts k*pi without rounding the product first; the next line then removes
    // what the double nearest pi leaves out. With one step alone the error would grow with k.
    __m512d r = _mm512_fnmadd_pd(k, _mm512_set1_pd(3.141592653589793116), x);
    r = _mm512_fnmadd_pd(k, _mm512_set1_pd(1.2246467991473532072e-16), r);
    const __m512d z = _mm512_mul_pd(r, r);
    __m512d p = _mm512_set1_pd(-1.0 / 1307674368000.0); // -1/15!
    p = _mm512_fmadd_pd(p, z, _mm512_set1_pd(1.0 / 6227020800.0));
    p = _mm512_fmadd_pd(p, z, _mm512_set1_pd(-1.0 / 39916800.0));
    p = _mm512_fmadd_pd(p, z, _mm512_set1_pd(1.0 / 362880.0));
    p = _mm512_fmadd_pd(p, z, _mm512_set1_pd(-1.0 / 5040.0));
    p = _mm512_fmadd_pd(p, z, _mm512_set1_pd(1.0 / 120.0));
    p = _mm512_fmadd_pd(p, z, _mm512_set1_pd(-1.0 / 6.0));
    const __m512d s = _mm512_fmadd_pd(_mm512_mul_pd(r, z), p, r);
    // sin(r + k pi) = (-1)^k sin(r)
    const __m512i odd = _mm512_slli_epi64(_mm512_cvtepi32_epi64(_mm512_cvtpd_epi32(k)), 63);
    // Only the lowest bit of k survives the shift, landing on the sign bit: k = 1 flips s, k = 2
    // leaves it.
    return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(s), odd));
}

// Sends each lane through the library sine, for arguments too large for SinFast. The buffer needs
// its 64-byte alignment because the store and load are the aligned forms.
inline __m512d SinExact(__m512d x)
{
    alignas(64) double v[8];
    _mm512_store_pd(v, x);
    for (double& e : v)
        e = std::sin(e);
    return _mm512_load_pd(v);
}

struct Constants {
    __m512d two_pi, phase, amp, s, span, k, h, inv_h, scale;
    __m256 o;
    explicit Constants(const TablePlan& p)
    {
        two_pi = _mm512_set1_pd(kTwoPi);
        phase = _mm512_set1_pd(p.phase_rad);
        amp = _mm512_set1_pd(static_cast<double>(p.a));
        s = _mm512_set1_pd(p.s);
        span = _mm512_set1_pd(p.e - p.s);
        // Half the sweep rate: the cycles passed at time t are s*t + k*t*t. With s = 100, e = 300
        // and h = 1, k is 100 and the table holds 200 cycles, the mean frequency times its length.
        k = _mm512_set1_pd((p.e - p.s) * p.h * 0.5);
        h = _mm512_set1_pd(p.h);
        inv_h = _mm512_set1_pd(1.0 / p.h);
        scale =
            _mm512_set1_pd(p.kind == TableKind::kAmpSweep ? kTwoPi * p.sweep_time : 2.0 * p.sweep_time * kPi);
        o = _mm256_set1_ps(p.o);
    }
};

template <TableKind K, bool kChecked> inline __m256 Sine8(const Constants& c, __m512d u)
{
    __m512d arg;
    __m512d amp = c.amp;
    if constexpr (K == TableKind::kFreqSweep) {
        // The checked form divides as the scalar formula does; the short-argument form multiplies
        // by the reciprocal, which is cheaper but may round differently in the last bit.
        const __m512d t = kChecked ? _mm512_div_pd(u, c.h) : _mm512_mul_pd(u, c.inv_h);
        const __m512d inner = _mm512_add_pd(_mm512_mul_pd(c.s, t), _mm512_mul_pd(c.k, _mm512_mul_pd(t, t)));
        arg = _mm512_add_pd(_mm512_mul_pd(c.two_pi, inner), c.phase);
    } else if constexpr (K == TableKind::kAmpSweep) {
        arg = _mm512_add_pd(_mm512_mul_pd(c.scale, u), c.phase);
        amp = _mm512_add_pd(c.s, _mm512_mul_pd(c.span, u));
    } else {
        arg = _mm512_add_pd(_mm512_mul_pd(c.scale, u), c.phase);
    }
    __m512d sine;
    if constexpr (kChecked) {
        const __m512d abs = _mm512_abs_pd(arg);
        const __mmask8 ok = _mm512_cmp_pd_mask(abs, _mm512_set1_pd(kSinFastLimit), _CMP_LT_OQ);
        // A single lane at or past the limit sends all eight to SinExact. The ordered compare is
        // false for NaN, so NaN goes there too.
        sine = ok == 0xFF ? SinFast(arg) : SinExact(arg);
    } else {
        sine = SinFast(arg);
    }
    const __m256 v = _mm512_cvtpd_ps(_mm512_mul_pd(amp, sine));
    if constexpr (K == TableKind::kOffsetSweep)
        return _mm256_add_ps(v, _mm512_cvtpd_ps(_mm512_add_pd(c.s, _mm512_mul_pd(c.span, u))));
    return _mm256_add_ps(v, c.o);
}

template <TableKind K, bool kChecked> void SineLoop(const Constants& c, float* t, int begin, int end)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 n = _mm256_set1_ps(100000.0f);
    for (int i = begin; i < end; i += 8) {
        // u comes from the index itself, not from a running sum, so an entry doesn't depend on
        // where its range begins.
        const __m256 u = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(i), lanes)), n);
        const __m256 v = Sine8<K, kChecked>(c, _mm512_cvtps_pd(u));
        // The last step may hold fewer than eight entries. For 0..12 the step at 8 computes eight
        // but copies four, so nothing at or past `end` is written.
        if (end - i >= 8) {
            _mm256_storeu_ps(t + i, v);
        } else {
            alignas(32) float tail[8];
            _mm256_store_ps(tail, v);
            for (int l = 0; i + l < end; ++l)
                t[i + l] = tail[l];
        }
    }
}

template <TableKind K> void Range(const TablePlan& p, float* t, int begin, int end)
{
    const Constants c(p);
    // A NaN bound fails this comparison and so takes the checked loop.
    if (SineArgumentBound(p) < kShortArgument)
        SineLoop<K, false>(c, t, begin, end);
    else
        SineLoop<K, true>(c, t, begin, end);
}

} // namespace

bool SweptSineRangeAvx512(const TablePlan& p, float* t, int begin, int end)
{
    switch (p.kind) {
    case TableKind::kFreqSweep:
        Range<TableKind::kFreqSweep>(p, t, begin, end);
        return true;
    case TableKind::kAmpSweep:
        Range<TableKind::kAmpSweep>(p, t, begin, end);
        return true;
    case TableKind::kOffsetSweep:
        Range<TableKind::kOffsetSweep>(p, t, begin, end);
        return true;
    // Nothing has been written here, so the caller can still fill the range another way; the plain
    // sine takes this path.
    default:
        return false;
    }
}

} // namespace orvane::detail
