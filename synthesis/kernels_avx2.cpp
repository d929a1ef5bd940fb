// AVX2/FMA kernels of the sine kinds and the noise. Compiled with -mavx2 -mfma
// and only called when the processor has both. Every step mirrors the scalar
// formula operation by operation (no fused multiply-add), so the results
// differ from it only by the last bit of the double-precision sine.
#include <immintrin.h>
#include <sleef.h>

#include <cstdint>

#include "synthesis/table_plan.h"

namespace orvane::detail {
namespace {

// u = i / 100000 in single precision, for the 8 entries from i.
inline __m256 UAt8(int i)
{
    const __m256i idx = _mm256_add_epi32(_mm256_set1_epi32(i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return _mm256_div_ps(_mm256_cvtepi32_ps(idx), _mm256_set1_ps(100000.0f));
}

// The double-precision argument and factor of 4 entries, per kind.
struct SineParts {
    __m256d arg;
    __m256d amp;
    __m128 add; // added in single precision after rounding
};

template <TableKind K> inline SineParts Parts(const TablePlan& p, __m256d u)
{
    const __m256d phase = _mm256_set1_pd(p.phase_rad);
    SineParts r;
    if constexpr (K == TableKind::kSine) {
        r.arg = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kTwoPi), u), phase);
        r.amp = _mm256_set1_pd(static_cast<double>(p.a));
        r.add = _mm_set1_ps(p.o);
    } else if constexpr (K == TableKind::kFreqSweep) {
        const __m256d t = _mm256_div_pd(u, _mm256_set1_pd(p.h));
        const double k = (p.e - p.s) * p.h * 0.5;
        const __m256d inner = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(p.s), t),
                                            _mm256_mul_pd(_mm256_set1_pd(k), _mm256_mul_pd(t, t)));
        r.arg = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kTwoPi), inner), phase);
        r.amp = _mm256_set1_pd(static_cast<double>(p.a));
        r.add = _mm_set1_ps(p.o);
    } else if constexpr (K == TableKind::kAmpSweep) {
        r.arg = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kTwoPi * p.sweep_time), u), phase);
        r.amp = _mm256_add_pd(_mm256_set1_pd(p.s), _mm256_mul_pd(_mm256_set1_pd(p.e - p.s), u));
        r.add = _mm_set1_ps(p.o);
    } else {
        r.arg = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(2.0 * p.sweep_time * kPi), u), phase);
        r.amp = _mm256_set1_pd(static_cast<double>(p.a));
        const __m256d level = _mm256_add_pd(_mm256_set1_pd(p.s), _mm256_mul_pd(_mm256_set1_pd(p.e - p.s), u));
        r.add = _mm256_cvtpd_ps(level);
    }
    return r;
}

template <TableKind K> inline __m128 Sine4(const TablePlan& p, __m128 u)
{
    const SineParts parts = Parts<K>(p, _mm256_cvtps_pd(u));
    const __m256d v = _mm256_mul_pd(parts.amp, Sleef_sind4_u10avx2(parts.arg));
    return _mm_add_ps(_mm256_cvtpd_ps(v), parts.add);
}

template <TableKind K> void SineRange(const TablePlan& p, float* t, int begin, int end)
{
    int i = begin;
    for (; i + 8 <= end; i += 8) {
        const __m256 u = UAt8(i);
        _mm_storeu_ps(t + i, Sine4<K>(p, _mm256_castps256_ps128(u)));
        _mm_storeu_ps(t + i + 4, Sine4<K>(p, _mm256_extractf128_ps(u, 1)));
    }
    if (i < end) {
        alignas(32) float tail[8];
        const __m256 u = UAt8(i);
        _mm_store_ps(tail, Sine4<K>(p, _mm256_castps256_ps128(u)));
        _mm_store_ps(tail + 4, Sine4<K>(p, _mm256_extractf128_ps(u, 1)));
        for (int k = 0; i < end; ++i, ++k)
            t[i] = tail[k];
    }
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

} // namespace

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

void NoiseRangeAvx2(const TablePlan& p, const NoiseFactors& f, float* t, int begin, int end, NoiseSeam* seam)
{
    // Lane l holds the state before entry i + l; each entry draws two numbers.
    const Affine one = Steps(1);
    const Affine skip = Steps(14); // from the second draw of i to the state before i + 8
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
        const __m256i s1 = Step(state, one);
        const __m256i s2 = Step(s1, one);
        state = Step(s2, skip);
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
