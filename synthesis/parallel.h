// Internal to synthesis/: a small pool that runs the independent pieces of one
// build on several cores. The caller's thread always takes part.
#pragma once

#include <functional>

namespace orvane::detail {

// Runs task(0) .. task(count - 1), each exactly once, over at most `threads`
// threads (the caller included), and returns when all are done.
void ParallelFor(int count, int threads, const std::function<void(int)>& task);

} // namespace orvane::detail
