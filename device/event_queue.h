// A thread-safe queue of driver messages for hosts without an event loop of
// their own (the command-line player, tests). The driver's thread only pushes;
// the host pops on its own thread and hands each message to HandleDriverMessage.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "device/dacdrv.h"

namespace orvane {

class EventQueue {
  public:
    EventQueue() = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // The window to register with the driver: posting enqueues into this queue.
    DacEventWindow Window() { return DacEventWindow{&EventQueue::PostThunk, this}; }

    void Post(uint32_t message);
    // The oldest message, waiting at most `timeout` for one.
    std::optional<uint32_t> Wait(std::chrono::milliseconds timeout);
    std::optional<uint32_t> TryPop() { return Wait(std::chrono::milliseconds(0)); }
    void Clear();

  private:
    static void PostThunk(void* context, uint32_t message)
    {
        static_cast<EventQueue*>(context)->Post(message);
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<uint32_t> messages_;
};

} // namespace orvane
