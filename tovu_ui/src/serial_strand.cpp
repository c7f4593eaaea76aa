/*
 * Runs posted jobs one after another in the order they came, on a thread of its own or, in manual
 * mode, on whichever thread calls flush or drain. Both ways go through take, which holds the mutex
 * except while a job runs. Destruction first finishes the queued jobs, whereas stop discards them
 * and signals the running one through its token.
 */
#include "tovu/ui/serial_strand.hpp"

#include <pthread.h>

namespace tovu::ui {

SerialStrand::SerialStrand(std::string name, Mode mode) {
    if (mode == Mode::Manual) return;
    thread_ = std::thread([this, name = std::move(name)] {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        run();
    });
}

SerialStrand::~SerialStrand() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    } else if (!stopped_) {
        drain();
    }
}

bool SerialStrand::post(std::function<void()> job) {
    if (!job) return false;
    // The empty check has to come before this wrapping, as the wrapper itself is never empty.
    return post(std::function<void(std::stop_token)>([job = std::move(job)](std::stop_token) { job(); }));
}

bool SerialStrand::post(std::function<void(std::stop_token)> job) {
    if (!job) return false;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
        jobs_.push_back(std::move(job));
    }
    // The worker and callers of flush wait on the same condition, so waking just one could miss
    // the worker.
    cv_.notify_all();
    return true;
}

bool SerialStrand::on_strand() const {
    std::lock_guard lock(mutex_);
    // runner_ keeps its value after a job ends; without busy_, a thread that once drained would
    // count as on the strand for good.
    return busy_ && runner_ == std::this_thread::get_id();
}

void SerialStrand::flush() {
    if (on_strand()) return;
    if (!thread_.joinable()) {
        drain();
        return;
    }
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stopped_ || (jobs_.empty() && !busy_); });
}

void SerialStrand::drain() {
    if (thread_.joinable()) {
        flush();
        return;
    }
    if (on_strand()) return;
    std::unique_lock lock(mutex_);
    std::function<void(std::stop_token)> job;
    while (take(job, lock)) {
    }
}

void SerialStrand::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        quit_ = true;
        jobs_.clear();
    }
    stop_.request_stop();
    cv_.notify_all();
    // A job may call stop: its thread cannot join itself, so the destructor does that later.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// Takes the next job and runs it with the lock released; false when none is
// queued.
bool SerialStrand::take(std::function<void(std::stop_token)>& job, std::unique_lock<std::mutex>& lock) {
    if (jobs_.empty() || stopped_) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    runner_ = std::this_thread::get_id();
    lock.unlock();
    job(stop_.get_token());
    job = nullptr;  // the job's captures go before the next one runs
    lock.lock();
    busy_ = false;
    cv_.notify_all();
    return true;
}

void SerialStrand::run() {
    std::unique_lock lock(mutex_);
    std::function<void(std::stop_token)> job;
    for (;;) {
        cv_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
        // take comes first, so that jobs queued before the destructor set quit_ still run.
        if (!take(job, lock) && quit_) return;  // quit with nothing left (or stopped)
    }
}

}  // namespace tovu::ui
