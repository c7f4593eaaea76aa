// The threads the capture program starts besides the audio thread (clock
// ticker, device watcher, device switch, device listing, update checks):
// each gets a stop token, and the orderly shutdown asks them all to stop and
// joins them within a time limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tovu::verazed {

// Runs a thread body on a thread of its own (the program's Workers).
using StartThread = std::function<void(std::function<void(std::stop_token)>)>;

class Workers {
public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    // Stops and joins what is left (without a limit).
    ~Workers();

    // Starts `body` on a thread named `name` (at most 15 characters). The
    // body should end soon after its stop token is set. Throws
    // std::system_error when no thread can be started.
    void spawn(const char* name, std::function<void(std::stop_token)> body);
    // Asks every thread to stop and joins them; waits at most `limit` in
    // all. False when some did not end in time (they are left running).
    bool stop_and_join(std::chrono::milliseconds limit);
    // Threads started and not yet joined.
    std::size_t running() const;

private:
    // Shared with the threads, so that one left running never touches a
    // Workers that is gone.
    struct Sync {
        std::mutex mutex;
        std::condition_variable cv;
    };
    struct Entry {
        std::jthread thread;
        bool done = false;  // guarded by Sync::mutex
    };
    void join_finished_locked();

    std::shared_ptr<Sync> sync_ = std::make_shared<Sync>();
    std::list<std::shared_ptr<Entry>> entries_;  // guarded by sync_->mutex
};

// Waits `d` or until the stop token is set; false when it was set.
bool sleep_for(std::stop_token stop, std::chrono::milliseconds d);

}  // namespace tovu::verazed
