#include "parallel.hpp"

#include <pthread.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tovu::dsp::detail {

namespace {

// One request: its tasks are claimed one index at a time by the caller and
// the workers that join it.
struct Job {
    void (*fn)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    std::size_t count = 0;
    unsigned helpers_wanted = 0;
    unsigned joined = 0;  // workers that took the job (under the pool's lock)
    unsigned inside = 0;  // workers still working on it (under the pool's lock)
    std::atomic<std::size_t> next{0};
    // The processors the threads working on the job were seen on, in the
    // order they began (-1: not known yet).
    static constexpr unsigned kSeen = 64;
    std::array<std::atomic<int>, kSeen> processors;
    std::atomic<unsigned> begun{0};

    Job() {
        for (auto& p : processors) p.store(-1, std::memory_order_relaxed);
    }

    void work() {
        spread();
        for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed))
            fn(context, i);
    }

    // Woken threads are put on the processor they last ran on while it is
    // idle, and two workers that last ran on the same one can both be put
    // there at once: they then share it at half speed each while another
    // processor idles, often for the whole job. A thread that finds its
    // processor taken by one of the job's threads moves off it once: it
    // narrows its affinity to the processors none of them was seen on,
    // which moves it, and then takes its old affinity back, staying where
    // it was moved to.
    void spread() {
        const unsigned me = begun.fetch_add(1, std::memory_order_acq_rel);
        if (me >= kSeen) return;
        const int cpu = sched_getcpu();
        processors[me].store(cpu, std::memory_order_release);
        if (cpu < 0) return;
        bool taken = false;
        for (unsigned i = 0; i < me && !taken; ++i) taken = processors[i].load(std::memory_order_acquire) == cpu;
        if (!taken) return;
        cpu_set_t allowed;
        if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) return;
        cpu_set_t elsewhere = allowed;
        const unsigned seen = std::min(begun.load(std::memory_order_acquire), kSeen);
        for (unsigned i = 0; i < seen; ++i) {
            const int c = processors[i].load(std::memory_order_acquire);
            if (c >= 0 && c < CPU_SETSIZE) CPU_CLR(c, &elsewhere);
        }
        if (CPU_COUNT(&elsewhere) == 0) return;
        if (pthread_setaffinity_np(pthread_self(), sizeof elsewhere, &elsewhere) != 0) return;
        processors[me].store(sched_getcpu(), std::memory_order_release);
        pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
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

}  // namespace tovu::dsp::detail
