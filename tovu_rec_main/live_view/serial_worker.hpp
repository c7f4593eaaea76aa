// Jobs that must not hold up the UI thread (reading audio, opening the sound
// device) run one after another on a worker thread of their own, in the
// order they were handed in.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tovu::rec::live_view {

class SerialWorker {
public:
    // Queues a job (any thread).
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

    // Thread body: runs the jobs until `running` is cleared (looked at at
    // least every 100 ms); jobs still queued then are dropped.
    void run(const std::atomic<bool>& running) {
        while (running.load()) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                if (!ready_.wait_for(lock, std::chrono::milliseconds(100), [&] { return !jobs_.empty(); })) continue;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    // Runs what is queued on the calling thread (tests).
    void drain() {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
};

}  // namespace tovu::rec::live_view
