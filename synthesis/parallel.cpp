// Worker threads for the builds. They are started on first use and wait in
// between, so a build pays a wake-up, not a thread start. The caller works on
// the pieces too and returns as soon as every piece is done: a helper that
// wakes late finds nothing left and goes back to sleep. A job wakes only the
// helpers it asked for: each wake-up costs the caller a system call, and a
// woken helper that is not needed still queues for the pool's lock.
#include "synthesis/parallel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVANE_PAUSE() _mm_pause()
#else
#define ORVANE_PAUSE() std::this_thread::yield()
#endif

namespace orvane::detail {
namespace {

// Helpers spin this many rounds for the next job before they sleep: a build
// hands out two jobs in a row (tables, then the buffer).
constexpr int kSpinRounds = 2000;

class Pool {
  public:
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            published_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    void Run(int count, int threads, const std::function<void(int)>& task)
    {
        // One build at a time; a second caller waits for the first.
        std::lock_guard<std::mutex> run_lock(run_mutex_);
        const int helpers = Grow(threads - 1);
        uint32_t job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job = ++job_;
            task_ = &task;
            count_ = count;
            seats_ = helpers;
            done_.store(0, std::memory_order_relaxed);
            // Pieces are claimed from a counter tagged with the job, so a
            // helper still holding an older job can never claim one of these.
            next_.store(static_cast<uint64_t>(job) << 32, std::memory_order_relaxed);
            published_.fetch_add(1, std::memory_order_release);
        }
        // Helpers still spinning take their seats without a wake-up; one
        // notify more than needed is harmless (no seat left: back to sleep).
        for (int i = 0; i < helpers; ++i)
            wake_.notify_one();
        Work(job, count, task);
        if (done_.load(std::memory_order_acquire) != count) {
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == count; });
        }
    }

  private:
    // Starts workers up to `wanted`; answers how many there are to use.
    int Grow(int wanted)
    {
        while (static_cast<int>(workers_.size()) < wanted) {
            try {
                workers_.emplace_back([this] { Loop(); });
            } catch (const std::system_error&) {
                break; // fewer cores then; the result is the same
            }
        }
        const int have = static_cast<int>(workers_.size());
        return wanted < 0 ? 0 : (wanted < have ? wanted : have);
    }

    // Claims and runs pieces of job `job` until none is left.
    void Work(uint32_t job, int count, const std::function<void(int)>& task)
    {
        uint64_t v = next_.load(std::memory_order_relaxed);
        for (;;) {
            if ((v >> 32) != job || static_cast<int>(v & 0xFFFFFFFFu) >= count)
                return;
            if (!next_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
                continue;
            task(static_cast<int>(v & 0xFFFFFFFFu));
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_.notify_all();
            }
            v = next_.load(std::memory_order_relaxed);
        }
    }

    void Loop()
    {
        uint64_t seen = 0;
        for (;;) {
            // Spin a little for the next job, then sleep.
            for (int i = 0; i < kSpinRounds && published_.load(std::memory_order_acquire) == seen; ++i)
                ORVANE_PAUSE();
            const std::function<void(int)>* task;
            uint32_t job;
            int count;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return published_.load(std::memory_order_relaxed) != seen; });
                seen = published_.load(std::memory_order_relaxed);
                if (stopping_)
                    return;
                // Any helper may serve: the first ones to look take the seats.
                if (seats_ == 0)
                    continue;
                --seats_;
                task = task_;
                job = job_;
                count = count_;
            }
            Work(job, count, *task);
        }
    }

    std::mutex run_mutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::vector<std::thread> workers_;
    const std::function<void(int)>* task_ = nullptr;
    uint32_t job_ = 0;
    int count_ = 0;
    int seats_ = 0; // helpers the current job still takes
    bool stopping_ = false;
    // Each counter on its own cache line: helpers spinning on `published_`
    // must not slow the claims and completions of the others.
    alignas(64) std::atomic<uint64_t> published_{0};
    alignas(64) std::atomic<uint64_t> next_{0};
    alignas(64) std::atomic<int> done_{0};
};

} // namespace

void ParallelFor(int count, int threads, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    if (threads <= 1 || count == 1) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    static Pool pool;
    pool.Run(count, threads < count ? threads : count, task);
}

} // namespace orvane::detail
