/*
 * Runs posted jobs on a fixed set of threads and spawned bodies on a thread each, all ended by one
 * stop source. post fills the queue that run_jobs empties; a spawned thread that has finished is
 * joined by a later spawn or by stop_and_join. Queue, flags and stop source live in a shared block
 * to which each thread holds a reference, so a thread detached at shutdown can outlive the pool
 * object.
 */
#include "tovu/ui/worker_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <new>

#include "tovu/core/log.hpp"

namespace tovu::ui {

namespace {

// A job that throws (memory ran out, say) is reported and ends alone: the
// program and every other job go on.
template <class F>
void run_guarded(const std::string& name, F&& f) noexcept {
    try {
        f();
    } catch (const std::bad_alloc&) {
        log::error("tovu_ui", "Hintergrundauftrag ({}) abgebrochen: zu wenig Speicher", name);
    } catch (const std::exception& e) {
        log::error("tovu_ui", "Hintergrundauftrag ({}) abgebrochen: {}", name, e.what());
    } catch (...) {
        log::error("tovu_ui", "Hintergrundauftrag ({}) abgebrochen", name);
    }
}

}  // namespace

WorkerPool::WorkerPool(std::string name, unsigned threads) {
    std::lock_guard lock(shared_->mutex);
    for (unsigned i = 0; i < threads; ++i)
        pool_.push_back(start(name, [shared = shared_](std::stop_token) { run_jobs(shared); }));
}

WorkerPool::~WorkerPool() {
    (void)stop_and_join(std::chrono::hours(24));
}

// The caller holds the mutex until the entry is listed: the new thread cannot set done before
// entry->thread is assigned.
std::shared_ptr<WorkerPool::Entry> WorkerPool::start(std::string name, std::function<void(std::stop_token)> body) {
    auto entry = std::make_shared<Entry>();
    // The thread sees the pool's stop token: one request stops every thread.
    std::stop_token stop = shared_->stop.get_token();
    entry->thread = std::jthread([shared = shared_, entry, stop, name = std::move(name), body = std::move(body)] {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        run_guarded(name, [&] { body(stop); });
        {
            std::lock_guard done_lock(shared->mutex);
            entry->done = true;
        }
        shared->cv.notify_all();
    });
    return entry;
}

void WorkerPool::run_jobs(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->cv.wait(lock, [&] { return shared->closed || !shared->jobs.empty(); });
        if (shared->closed) return;
        auto job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        ++shared->busy;
        lock.unlock();
        run_guarded("pool", [&] { job(shared->stop.get_token()); });
        // The captures go without the lock, as their destructors might post, and before busy
        // drops, so that wait_idle does not count the job as finished too early.
        job = nullptr;
        lock.lock();
        --shared->busy;
        shared->cv.notify_all();
    }
}

bool WorkerPool::post(std::function<void(std::stop_token)> job) {
    if (!job) return false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed || pool_.empty()) return false;
        shared_->jobs.push_back(std::move(job));
    }
    shared_->cv.notify_all();
    return true;
}

void WorkerPool::spawn(std::string name, std::function<void(std::stop_token)> body) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->closed) return;
    join_finished_locked();
    try {
        entries_.push_back(start(std::move(name), std::move(body)));
    } catch (const std::system_error& e) {
        if (!spawn_failure_) throw;
        // Released first: a handler that called post or wait_idle would otherwise wait for a mutex
        // its own thread holds.
        lock.unlock();
        spawn_failure_(e);
    }
}

void WorkerPool::spawn(std::string name, std::function<void()> body) {
    spawn(std::move(name), std::function<void(std::stop_token)>([body = std::move(body)](std::stop_token) { body(); }));
}

void WorkerPool::on_spawn_failure(std::function<void(const std::system_error&)> handler) {
    std::lock_guard lock(shared_->mutex);
    spawn_failure_ = std::move(handler);
}

// Waits for posted jobs, not for spawned threads. A posted job must not call this, since it counts
// as busy itself.
void WorkerPool::wait_idle() {
    std::unique_lock lock(shared_->mutex);
    shared_->cv.wait(lock, [&] { return shared_->closed || (shared_->jobs.empty() && shared_->busy == 0); });
}

void WorkerPool::join_finished_locked() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Joining with the mutex held works because the thread sets done in its last locked
        // section here.
        if ((*it)->done) {
            (*it)->thread.join();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

bool WorkerPool::stop_and_join(std::chrono::milliseconds limit) {
    std::unique_lock lock(shared_->mutex);
    shared_->closed = true;
    shared_->jobs.clear();
    // Pool threads move in with the spawned ones, so one wait covers both, and post finds pool_
    // empty from now on.
    entries_.splice(entries_.end(), pool_);
    shared_->stop.request_stop();
    shared_->cv.notify_all();
    const bool all = shared_->cv.wait_for(lock, limit, [&] {
        return std::all_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->done; });
    });
    join_finished_locked();
    if (!all) {
        // Destroying a joinable jthread would join it and so wait past the limit; these threads
        // are let go instead.
        for (auto& e : entries_) e->thread.detach();
        entries_.clear();
    }
    return all;
}

// A spawned thread that has finished still counts until it is joined; before a stop, the pool's
// own threads are left out.
std::size_t WorkerPool::running() const {
    std::lock_guard lock(shared_->mutex);
    return entries_.size();
}

bool sleep_for(std::stop_token stop, std::chrono::milliseconds d) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate never holds, so a chance wakeup goes back to waiting; the time limit or a stop
    // request ends the sleep.
    cv.wait_for(lock, stop, d, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace tovu::ui
