// What the board will not play as the user set it, channel by channel: too
// few samples in a period to keep the waveform's shape, or samples beyond the
// channel's range, which the board clips. These are notices: the set-up stays
// as it is, and the front ends (the window's status bar, the printout,
// orvane-cli info) all ask this one rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/settings.h"

namespace orvane {

// Fewer samples than this in one period do not show the waveform (a square
// or triangle read once per period plays a constant).
inline constexpr double kMinPointsPerPeriod = 4.0;

enum class FidelityKind { kFewPoints, kClipped };

struct FidelityNotice {
    int channel = 0; // position in the list, as the legend numbers it
    FidelityKind kind = FidelityKind::kFewPoints;
    double points_per_period = 0.0; // kFewPoints: samples in the shortest period
    double low = 0.0;               // kClipped: lowest and highest sample,
    double high = 0.0;
    double minimum = 0.0; // and the range they leave
    double maximum = 0.0;
    bool milliamperes = false; // a current range
};

// Samples that channel `channel` (a position in the list) gets in its
// shortest period, with the base block spanning `period_count` periods (the
// output's period count): data_num over the table's reads per block and the
// waveform's periods per table (a frequency sweep at its fastest). 0 for a
// waveform without a period (constant, noise) or a rate that cannot be had.
double PointsPerPeriod(const GenerationSettings& settings, int channel, int32_t period_count);

// The notices of the first `channels` records and of the output last built
// from them, by channel; none for an output whose build failed.
std::vector<FidelityNotice> FidelityNotices(const GenerationSettings& settings, const OutputBuffer& output);

// One notice in words, in language `lcid`.
std::string FidelityText(const FidelityNotice& notice, int lcid);
// The notices in a sentence per kind, naming their channels.
std::vector<std::string> FidelitySummary(const std::vector<FidelityNotice>& notices, int lcid);

} // namespace orvane
