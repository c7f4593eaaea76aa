// An ordered executor: jobs posted from any thread run one at a time, in the
// order they were posted, on a worker thread of the strand's own, so the
// thread posting them (the UI thread) never waits on the disk, a device or a
// process.
//
// Shutdown: the destructor runs what is still queued, then joins the thread.
// stop() asks the job in hand to stop (its stop token), drops the queued jobs
// and joins. flush() waits for everything posted so far (shutdown, tests).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace tovu::ui {

class SerialStrand {
public:
    // Whether the strand has a thread of its own or its jobs are run by
    // drain() on the caller's thread (tests that step through the jobs).
    enum class Mode { Thread, Manual };

    // `name` names the thread for ps and gdb (at most 15 characters are kept).
    explicit SerialStrand(std::string name, Mode mode = Mode::Thread);
    // Runs what is still queued (unless stopped), then joins the thread.
    ~SerialStrand();
    SerialStrand(const SerialStrand&) = delete;
    SerialStrand& operator=(const SerialStrand&) = delete;

    // Queues a job (any thread); false, and the job dropped, once stop() was
    // called. A job that takes a stop token sees the strand's.
    bool post(std::function<void()> job);
    bool post(std::function<void(std::stop_token)> job);

    // Waits until every job posted so far has run, or the strand was stopped.
    // Called on the strand's own thread (from a job) it returns at once.
    void flush();
    // Runs the queued jobs on the calling thread, also those they post
    // (Manual mode; with a thread it waits like flush()).
    void drain();
    // Asks the job in hand to stop, drops the queued jobs and joins the
    // thread. Later posts are dropped.
    void stop();

    // True on the strand's own thread (inside a job).
    bool on_strand() const;
    // The token the jobs see; set by stop().
    std::stop_token stop_token() const { return stop_.get_token(); }

private:
    void run();
    bool take(std::function<void(std::stop_token)>& job, std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void(std::stop_token)>> jobs_;
    bool busy_ = false;
    bool quit_ = false;     // end once the queue is empty
    bool stopped_ = false;  // queue dropped, nothing more is taken
    std::stop_source stop_;
    std::thread::id runner_;  // the thread running jobs now (Manual mode: the drainer)
    std::thread thread_;
};

}  // namespace tovu::ui
