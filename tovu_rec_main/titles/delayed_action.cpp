/*
 * A worker thread waits for the time in due_, which restart pushes back, and runs the action with
 * the mutex released. The other methods touch due_ and stop_ under that mutex.
 */
#include "titles/delayed_action.hpp"

namespace tovu::rec {

DelayedAction::DelayedAction(std::chrono::milliseconds delay, std::function<void()> action)
    : delay_(delay), action_(std::move(action)), thread_([this] { run(); }) {}

DelayedAction::~DelayedAction() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void DelayedAction::restart() {
    {
        std::lock_guard lock(mutex_);
        due_ = std::chrono::steady_clock::now() + delay_;
    }
    cv_.notify_all();
}

bool DelayedAction::pending() const {
    std::lock_guard lock(mutex_);
    return due_.has_value();
}

void DelayedAction::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_) break;
        if (!due_) {
            cv_.wait(lock);
            continue;
        }
        if (cv_.wait_until(lock, *due_) == std::cv_status::no_timeout) continue;
        // restart may have moved due_ on before the lock was regained; then the loop waits again.
        if (due_ && std::chrono::steady_clock::now() >= *due_) {
            // Cleared before the action runs, so a restart during the action is kept as a new
            // request.
            due_.reset();
            lock.unlock();
            action_();
            lock.lock();
        }
    }
    if (due_) {
        due_.reset();
        lock.unlock();
        action_();
    }
}

}  // namespace tovu::rec
