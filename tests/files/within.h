// A time bound for calls that used to hang: the call runs on a thread of its
// own, and one that has not returned in time ends the test program with a
// failure rather than leaving it hanging.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace orvane {

template <class F> auto Within(std::chrono::seconds bound, F f) -> decltype(f())
{
    auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
    auto result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(bound) != std::future_status::ready) {
        std::fprintf(stderr, "a call did not return within %lld s\n", static_cast<long long>(bound.count()));
        std::_Exit(1);
    }
    return result.get();
}

} // namespace orvane
