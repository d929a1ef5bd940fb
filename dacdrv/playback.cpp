// The playback thread: paces the programmed buffer by the programmed clock
// and posts the driver's messages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dacdrv/capture.h"
#include "dacdrv/handles.h"

namespace dacdrv {
namespace {

// What one output needs and keeps for its whole duration.
struct Run {
    int64_t frames = 0;
    int64_t repeat_times = 0; // 0: until stopped
    bool start_trigger = false;
    int64_t trigger_delay_ms = 0;      // 0: the trigger never comes
    int64_t stop_trigger_delay_ms = 0; // 0, or no stop trigger set: never
    int64_t clock_error_after_ms = 0;  // 0: never
    DacEventWindow window{};
    int32_t mask = 0;
};

bool Wants(const Run& run, uint32_t message)
{
    // A message needs both a post function and its mask bit; a mask set without a window therefore
    // posts nothing.
    if (run.window.post == nullptr)
        return false;
    for (const auto& e : kEventBits) {
        if (e.message == message)
            return (run.mask & e.bit) != 0;
    }
    return false;
}

// The bound keeps the conversion in range: 2e16 µs, for example, is more than a signed 64-bit
// count of nanoseconds can hold.
SteadyClock::duration Micros(double us)
{
    // About eleven days: the thread wakes then and simply computes again.
    us = std::min(us, 1e12);
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double, std::micro>(us));
}

// Works on its own copy of the settings, so later changes to the Handle do not reach it; only the
// stop request and the clock come in through p. The mutex is held except while waiting or posting.
void PlayThread(Playback* p, Run run)
{
    std::unique_lock lock(p->mutex);
    auto end = [&](uint32_t message) {
        // The flags are cleared before the message goes out, so the output already counts as ended
        // when post runs. The unlock keeps the mutex free for other threads meanwhile.
        p->busy = false;
        p->waiting = false;
        if (message != 0 && Wants(run, message)) {
            lock.unlock();
            run.window.post(run.window.context, message);
        }
    };
    if (run.start_trigger) {
        if (run.trigger_delay_ms > 0)
            p->wake.wait_until(lock, SteadyClock::now() + std::chrono::milliseconds(run.trigger_delay_ms),
                               [&] { return p->stop; });
        else
            p->wake.wait(lock, [&] { return p->stop; });
        // The wait ends by a stop or by the delay running out, which stands for the trigger. If
        // both happen, the stop wins.
        if (p->stop)
            return end(0);
        p->waiting = false;
    }
    if (Wants(run, DAC_MSG_RUNNING)) {
        lock.unlock();
        run.window.post(run.window.context, DAC_MSG_RUNNING);
        lock.lock();
    }

    // Taken after the running message, so time spent in post does not count as played. The clock
    // error and stop trigger delays also run from here.
    const auto begin = SteadyClock::now();
    const auto never = SteadyClock::time_point::max();
    const auto clock_error_at =
        run.clock_error_after_ms > 0 ? begin + std::chrono::milliseconds(run.clock_error_after_ms) : never;
    const auto stop_trigger_at =
        run.stop_trigger_delay_ms > 0 ? begin + std::chrono::milliseconds(run.stop_trigger_delay_ms) : never;
    const double total_frames = static_cast<double>(run.frames) * static_cast<double>(run.repeat_times);
    double played = 0.0; // frames played so far
    auto segment_start = begin;
    double segment_clock = p->clock_us;
    while (!p->stop) {
        // The clock may have changed since the last look: what was played so
        // far was played at the clock in force then.
        const auto now = SteadyClock::now();
        // For 1000 frames repeated twice at 1000 µs, 500 of 2000 frames are played after half a
        // second. If the clock then changes to 500 µs, the other 1500 take 0.75 s more.
        played += std::chrono::duration<double, std::micro>(now - segment_start).count() / segment_clock;
        segment_start = now;
        segment_clock = p->clock_us;

        struct {
            SteadyClock::time_point at;
            uint32_t message;
        } events[] = {
            {run.repeat_times > 0 ? now + Micros(std::max(0.0, total_frames - played) * segment_clock)
                                  : never,
             DAC_MSG_REPEAT_END},
            {clock_error_at, DAC_MSG_CLOCK_ERROR},
            {stop_trigger_at, DAC_MSG_STOP_TRIGGER},
        };
        // On equal times min_element keeps the earlier entry, so the repeat end goes before the
        // clock error and that before the stop trigger.
        const auto* first = std::min_element(std::begin(events), std::end(events),
                                             [](auto& a, auto& b) { return a.at < b.at; });
        // With no event to come, only a notify matters: a stop or a new clock period.
        if (first->at == never) {
            p->wake.wait(lock);
            continue;
        }
        if (first->at <= now || (first->message == DAC_MSG_REPEAT_END && played >= total_frames))
            return end(first->message);
        // An early or spurious wake does no harm, as the loop works out the frames and times
        // again.
        p->wake.wait_until(lock, first->at);
    }
    end(0);
}

} // namespace

void StopPlayback(Handle& h)
{
    Playback& p = h.play;
    {
        std::lock_guard lock(p.mutex);
        // Set under the mutex, so the thread cannot miss it between testing stop and going to
        // sleep.
        p.stop = true;
    }
    p.wake.notify_all();
    // Joined without holding p.mutex, which the thread needs in order to finish. A post still
    // running has to return first.
    if (p.thread.joinable())
        p.thread.join();
    std::lock_guard lock(p.mutex);
    p.stop = false;
    p.busy = false;
    p.waiting = false;
}

bool Busy(Handle& h)
{
    std::lock_guard lock(h.play.mutex);
    // True also during the wait for the start trigger, and false once the output has ended, even
    // if its thread is not joined yet.
    return h.play.busy;
}

int32_t StartOutput(Handle& h)
{
    if (Busy(h))
        return kBusy;
    if (h.data.empty())
        return kNoData;
    if (h.data_channels != h.channels)
        return kDataLayout;
    StopPlayback(h); // joins the thread of an output that ended by itself

    if (const char* dir = std::getenv("DACDRV_CAPTURE"); dir != nullptr && *dir != '\0') {
        const CaptureRecord record{h.channels, h.range,        h.clock_type, h.start_trigger, h.stop_trigger,
                                   h.clock_us, h.repeat_times, h.frames,     h.data.data()};
        std::string error;
        // The capture only watches the board: the output runs without it.
        if (!WriteCapture(dir, h.device->config.name, record, error))
            std::fprintf(stderr, "dacdrv: %s\n", error.c_str());
    }

    const DeviceConfig& c = h.device->config;
    Run run;
    run.frames = h.frames;
    run.repeat_times = h.repeat_times;
    run.start_trigger = h.start_trigger != 0;
    run.trigger_delay_ms = c.trigger_delay_ms;
    run.stop_trigger_delay_ms = h.stop_trigger != 0 ? c.stop_trigger_delay_ms : 0;
    run.clock_error_after_ms = c.clock_error_after_ms;
    run.window = h.window;
    run.mask = h.mask;

    Playback& p = h.play;
    // Held while the thread is made: PlayThread takes the same mutex first, so it cannot change
    // the flags before they are set here.
    std::lock_guard lock(p.mutex);
    p.stop = false;
    p.busy = true;
    p.waiting = run.start_trigger;
    p.clock_us = h.clock_us;
    try {
        p.thread = std::thread(PlayThread, &p, run);
    } catch (...) {
        // Without this the handle would go on answering kBusy although no thread runs.
        p.busy = false;
        p.waiting = false;
        return kSystem;
    }
    return kOk;
}

} // namespace dacdrv
