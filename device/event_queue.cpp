/*
 * Hands driver messages from the posting thread to the waiting host in arrival order, with one
 * mutex guarding the deque.
 */
#include "device/event_queue.h"

namespace orvane {

void EventQueue::Post(uint32_t message)
{
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
    }
    ready_.notify_one();
}

std::optional<uint32_t> EventQueue::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // The predicate absorbs spurious wakeups and finds messages posted before the wait began.
    if (!ready_.wait_for(lock, timeout, [this] { return !messages_.empty(); }))
        return std::nullopt;
    const uint32_t message = messages_.front();
    messages_.pop_front();
    return message;
}

void EventQueue::Clear()
{
    std::lock_guard lock(mutex_);
    messages_.clear();
}

} // namespace orvane
