#include "parallel.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tovu::dsp_detail {

namespace {

// One request: its tasks are claimed one index at a time by the caller and
// the workers that join it.
struct Job {
    void (*fn)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    std::size_t count = 0;
    unsigned helpers_wanted = 0;
    unsigned joined = 0;   // workers that took the job (under the pool's lock)
    unsigned inside = 0;   // workers still working on it (under the pool's lock)
    std::atomic<std::size_t> next{0};

    void work() {
        for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed))
            fn(context, i);
    }
};

// The process's worker threads: started when a request first needs them,
// then parked on a condition variable. Never destroyed, so a worker never
// outlives what it waits on, even while the process exits.
class Pool {
public:
    void run(Job& job) {
        {
            std::lock_guard lock(mutex_);
            while (started_ < job.helpers_wanted && started_ < kMaxWorkers) {
                std::thread([this] { work_loop(); }).detach();
                ++started_;
            }
            queue_.push_back(&job);
        }
        for (unsigned i = 0; i < job.helpers_wanted; ++i) wake_.notify_one();
        job.work();
        // No worker joins once the job is out of the queue; wait for those
        // inside to finish the tasks they took.
        std::unique_lock lock(mutex_);
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if (*it == &job) {
                queue_.erase(it);
                break;
            }
        }
        done_.wait(lock, [&] { return job.inside == 0; });
    }

    unsigned started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    static constexpr unsigned kMaxWorkers = 63;

    void work_loop() {
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !queue_.empty(); });
                job = queue_.front();
                ++job->inside;
                if (++job->joined >= job->helpers_wanted) queue_.pop_front();
            }
            job->work();
            {
                std::lock_guard lock(mutex_);
                --job->inside;
            }
            // The job may be gone from here on; the condition variable is the pool's.
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job*> queue_;
    unsigned started_ = 0;
};

Pool& pool() {
    static Pool* const p = new Pool;
    return *p;
}

}  // namespace

void run_tasks(std::size_t count, unsigned threads, void (*fn)(void*, std::size_t), void* context) {
    const unsigned wanted = resolve_threads(threads);
    if (wanted <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) fn(context, i);
        return;
    }
    Job job;
    job.fn = fn;
    job.context = context;
    job.count = count;
    job.helpers_wanted = static_cast<unsigned>(std::min<std::size_t>(wanted, count) - 1);
    pool().run(job);
}

unsigned worker_threads() {
    return pool().started();
}

}  // namespace tovu::dsp_detail
