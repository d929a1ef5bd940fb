// Worker threads for the builds. They are started on first use and wait on a
// condition variable in between, so a build pays a wake-up, not a thread start.
#include "synthesis/parallel.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvane::detail {
namespace {

class Pool {
  public:
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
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
        if (helpers == 0) {
            for (int i = 0; i < count; ++i)
                task(i);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task_ = &task;
            count_ = count;
            next_.store(0, std::memory_order_relaxed);
            helpers_ = helpers;
            busy_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        Work(task, count);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        task_ = nullptr;
    }

  private:
    // Starts workers up to `wanted`; answers how many there are to use.
    int Grow(int wanted)
    {
        while (static_cast<int>(workers_.size()) < wanted) {
            const int id = static_cast<int>(workers_.size());
            try {
                workers_.emplace_back([this, id] { Loop(id); });
            } catch (const std::system_error&) {
                break; // fewer cores then; the result is the same
            }
        }
        return wanted < static_cast<int>(workers_.size()) ? (wanted < 0 ? 0 : wanted)
                                                          : static_cast<int>(workers_.size());
    }

    void Work(const std::function<void(int)>& task, int count)
    {
        for (;;) {
            const int i = next_.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            task(i);
        }
    }

    void Loop(int id)
    {
        unsigned long seen = 0;
        for (;;) {
            const std::function<void(int)>* task;
            int count;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && id < helpers_); });
                if (stopping_)
                    return;
                seen = generation_;
                task = task_;
                count = count_;
            }
            Work(*task, count);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (--busy_ == 0)
                    done_.notify_one();
            }
        }
    }

    std::mutex run_mutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> workers_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int helpers_ = 0;
    int busy_ = 0;
    unsigned long generation_ = 0;
    bool stopping_ = false;
    std::atomic<int> next_{0};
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
