// The owner of a program's worker threads besides the UI thread:
//  - a fixed set of pool threads that run short jobs (post), and
//  - named threads of their own for long-running loops (spawn): a clock
//    ticker, a device watcher, a render worker.
// Every job and loop gets a stop token. At shutdown the pool requests stop
// on all of them, drops the jobs not yet started and joins every thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tovu::ui {

class WorkerPool {
public:
    // Starts `threads` pool threads named `name` (at most 15 characters).
    explicit WorkerPool(std::string name = "tovu-pool", unsigned threads = 2);
    // Stops and joins everything (without a limit).
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a job for the pool threads (any thread); false, and the job
    // dropped, after shutdown began.
    bool post(std::function<void(std::stop_token)> job);
    // Starts `body` on a thread of its own named `name` (at most 15
    // characters). The body should end soon after its stop token is set.
    // Throws std::system_error when no thread can be started.
    void spawn(std::string name, std::function<void(std::stop_token)> body);
    // The same for a body that ends by a flag of its own.
    void spawn(std::string name, std::function<void()> body);
    // Called instead of throwing when spawn cannot start a thread (a program
    // that ends then). Set it before the first spawn.
    void on_spawn_failure(std::function<void(const std::system_error&)> handler);

    // Waits until every job posted so far has run (tests, shutdown steps).
    void wait_idle();
    // Asks every job and thread to stop, drops queued jobs and joins; waits
    // at most `limit` in all. False when some did not end in time (they are
    // left running, detached). Later posts and spawns are refused.
    bool stop_and_join(std::chrono::milliseconds limit);
    // Threads started by spawn and not yet joined.
    std::size_t running() const;

private:
    // Shared with the threads, so that one left running never touches a
    // pool that is gone.
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::function<void(std::stop_token)>> jobs;
        std::size_t busy = 0;
        bool closed = false;
        std::stop_source stop;
    };
    struct Entry {
        std::jthread thread;
        bool done = false;  // guarded by Shared::mutex
    };
    static void run_jobs(const std::shared_ptr<Shared>& shared);
    void join_finished_locked();
    std::shared_ptr<Entry> start(std::string name, std::function<void(std::stop_token)> body);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::list<std::shared_ptr<Entry>> pool_;     // the fixed job threads
    std::list<std::shared_ptr<Entry>> entries_;  // spawned threads, guarded by shared_->mutex
    std::function<void(const std::system_error&)> spawn_failure_;
};

// Waits `d` or until the stop token is set; false when it was set.
bool sleep_for(std::stop_token stop, std::chrono::milliseconds d);

}  // namespace tovu::ui
