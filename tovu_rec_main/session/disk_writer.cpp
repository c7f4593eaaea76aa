/*
 * Runs queued jobs on one thread, with the mutex released during each job so that post() is not
 * held up. The same condition variable tells run() of new jobs and flush() of an idle queue, hence
 * notify_all.
 */
#include "session/disk_writer.hpp"

#include <pthread.h>

namespace tovu::rec::session {

DiskWriter::DiskWriter() {
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "tovu-disk");
        run();
    });
}

DiskWriter::~DiskWriter() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void DiskWriter::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_all();
}

void DiskWriter::flush() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

void DiskWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // The job has left the queue but is not done: without busy_, flush() would return while it
        // still runs.
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        cv_.notify_all();
    }
}

}  // namespace tovu::rec::session
