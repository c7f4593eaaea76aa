/*
 * Runs queued jobs one by one on a named thread and can end in two ways: the destructor alone lets
 * run() empty the queue first, while stop() clears it, so that only the job in hand is finished.
 */
#include "session/job_thread.hpp"

#include <pthread.h>

namespace tovu::rec::session {

JobThread::JobThread(std::string name) {
    thread_ = std::thread([this, name = std::move(name)] {
        // Linux refuses thread names longer than 15 characters instead of shortening them.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        run();
    });
}

JobThread::~JobThread() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    // After stop() the thread is already joined, and joining it again would throw.
    if (thread_.joinable()) thread_.join();
}

void JobThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        jobs_.push_back(std::move(job));
    }
    cv_.notify_all();
}

void JobThread::flush() {
    std::unique_lock lock(mutex_);
    // stopped_ ends the wait too, even while the last job is still running; stop() itself waits
    // for that job by joining.
    cv_.wait(lock, [&] { return stopped_ || (jobs_.empty() && !busy_); });
}

void JobThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        quit_ = true;
        jobs_.clear();
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void JobThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // quit with nothing left
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        cv_.notify_all();
    }
}

}  // namespace tovu::rec::session
