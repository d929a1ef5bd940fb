// The step after every accepted edit (rebuild the output, redraw the graph),
// and the timing rules the panels evaluate with the values at hand before
// they accept a change (the timing solver's own, in synthesis/timing.h).
#pragma once

#include <cstdint>
#include <functional>

#include "model/document.h"
#include "model/settings.h"
#include "synthesis/timing.h"

namespace orvane {

// Whether a panel took its last operation (its `last_accepted`).
inline constexpr int32_t kStatusAccepted = 1;
inline constexpr int32_t kStatusRejected = 0;
inline constexpr int32_t kStatusNone = -1;

// Runs BuildOutput for the document's settings into its output and answers
// its result (the caller keeps it as the document's last build result).
// `build_result` becomes 0 on success and result::kBuildFailed (20009)
// otherwise; only on success `refresh_graph` (the child frame's RefreshGraph)
// redraws the graph and the channel names. `refresh_graph` may be empty.
bool RefreshOutput(DocumentRecords& doc, int32_t& build_result, const std::function<void()>& refresh_graph);

} // namespace orvane
