// The process-wide noise sequence and the factors its draws map to.
#include <atomic>
#include <cmath>

#include "synthesis/synthesis.h"
#include "synthesis/table_plan.h"

namespace orvane {
namespace {
constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;

// Builds of different documents may run on different threads: each reserves
// its draws at once (ReserveNoise), so no two builds draw the same numbers.
std::atomic<uint32_t> g_noise_state{1u};
} // namespace

uint32_t NoiseState()
{
    return g_noise_state.load(std::memory_order_relaxed);
}

namespace detail {
void StoreNoiseState(uint32_t state)
{
    g_noise_state.store(state, std::memory_order_relaxed);
}

uint32_t ReserveNoise(uint64_t draws)
{
    uint32_t before = g_noise_state.load(std::memory_order_relaxed);
    while (
        !g_noise_state.compare_exchange_weak(before, NoiseAdvance(before, draws), std::memory_order_relaxed))
        ;
    return before;
}
} // namespace detail

int NoiseDraw(uint32_t& state)
{
    state = state * kMultiplier + kIncrement;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

uint32_t NoiseAdvance(uint32_t state, uint64_t draws)
{
    // The step is the affine map s -> m*s + c; square it for every bit of
    // `draws` and apply the squares that are set.
    uint32_t m = kMultiplier;
    uint32_t c = kIncrement;
    while (draws != 0) {
        if (draws & 1u)
            state = state * m + c;
        c = c * m + c;
        m = m * m;
        draws >>= 1;
    }
    return state;
}

namespace detail {
const NoiseFactors& GetNoiseFactors()
{
    // Only 32768 values can be drawn, so each factor is worked out once, with
    // exactly the arithmetic the formula names.
    static NoiseFactors factors;
    static const bool ready = [] {
        factors.root[0] = 0.0f;
        factors.turn[0] = 0.0f;
        for (int r = 1; r < 32768; ++r) {
            const double x = r / 32767.0;
            factors.root[r] = static_cast<float>(std::sqrt(-2.0 * std::log(x)));
            factors.turn[r] = static_cast<float>(std::sin(kTwoPi * x));
        }
        return true;
    }();
    (void)ready;
    return factors;
}
} // namespace detail

} // namespace orvane
