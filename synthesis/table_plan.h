// Internal to synthesis/: one table's parameters, worked out once so that the
// table can then be filled in independent ranges (by the scalar code or the
// vector kernels). Plain data only: the kernel files are compiled for other
// instruction sets and must not share inline code with the rest.
#pragma once

#include <cstdint>

namespace orvane::detail {

// The single-precision values of 2*pi and pi, used in double precision, and
// the degree factor as the tables have always used them.
inline constexpr double kTwoPi = 6.2831854820251465;
inline constexpr double kPi = 3.1415927410125732;
inline constexpr double kDegToRad = 0.017453293005625408;
inline constexpr int kEntries = 100000;

enum class TableKind : int {
    kSine,        // a*sin(2pi u + phase) + o
    kFreqSweep,   // linear chirp from s to e Hz over the table
    kAmpSweep,    // amplitude from s to e
    kOffsetSweep, // offset from s to e
    kConstant,
    kTriangle,
    kRamp, // rising when a > 0; also the triangle at symmetry 0 and 100
    kSquare,
    kDutySweep,
    kNoise,
    kArbitrary, // post-processing of the imported samples, in place
    kNone,      // unknown waveform number: the table is left as it is
};

struct TablePlan {
    TableKind kind = TableKind::kConstant;
    float a = 0.0f; // converted amplitude
    float o = 0.0f; // converted offset
    double phase_rad = 0.0;
    double phase_deg = 0.0;   // square: phase made non-negative
    double s = 0.0;           // sweep start
    double e = 0.0;           // sweep end
    double h = 1.0;           // frequency sweep: base frequency / sweep time
    double sweep_time = 1.0;  // as a factor
    double duty = 50.0;       // square duty, triangle symmetry
    int shift = 0;            // phase rotation of triangle and ramp, 0..99999
    uint32_t noise_state = 0; // state before the table's first draw
};

// What a noise range leaves for the pass that joins the ranges of one table:
// entries [begin, resolved) still wait for the running value of the range
// before (a pair with a zero draw keeps the previous value).
struct NoiseSeam {
    int begin = 0;
    int resolved = 0;
    bool has_value = false; // the range set the running value itself
    float value = 0.1f;     // running value at the end of the range
};

// Box-Muller factors of every possible draw: root[r] = sqrt(-2 ln(r/32767)),
// turn[r] = sin(2pi r/32767), each rounded to single precision (index 0 unused).
struct NoiseFactors {
    float root[32768];
    float turn[32768];
};
const NoiseFactors& GetNoiseFactors();

// The vector sine is exact enough below kSinFastLimit; tables whose whole
// argument range lies below kShortArgument take a loop without checks (and
// may multiply by 1/h where the formula divides by h).
inline constexpr double kSinFastLimit = 1.0e9;
inline constexpr double kShortArgument = 1.0e6;
// Largest |argument| of a sine kind's sine over the table; NaN or infinity
// when it cannot be bounded.
double SineArgumentBound(const TablePlan& plan);

// Scalar kernels (the reference behaviour of each formula).
void FillRangeScalar(const TablePlan& plan, float* table, int begin, int end, NoiseSeam* seam);

// Vector kernels: sine kinds and noise, for AVX2 with FMA. Ranges start at a
// multiple of 8; `end` may be anything.
bool Avx2Available();
void SineRangeAvx2(const TablePlan& plan, float* table, int begin, int end);
// The swept sine kinds on AVX-512; false for other kinds.
bool Avx512Available();
bool SweptSineRangeAvx512(const TablePlan& plan, float* table, int begin, int end);
// Triangle, ramp, square and duty sweep.
void ShapeRangeAvx2(const TablePlan& plan, float* table, int begin, int end);
void NoiseRangeAvx2(const TablePlan& plan, const NoiseFactors& f, float* table, int begin, int end,
                    NoiseSeam* seam);

} // namespace orvane::detail
