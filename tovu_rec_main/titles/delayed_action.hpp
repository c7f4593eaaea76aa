// An action that runs once on its own thread a fixed time after the last
// request for it (a single-shot timer restarted by every request).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tovu::rec {

class DelayedAction {
public:
    DelayedAction(std::chrono::milliseconds delay, std::function<void()> action);
    // A pending action runs at once before the object goes.
    ~DelayedAction();
    DelayedAction(const DelayedAction&) = delete;
    DelayedAction& operator=(const DelayedAction&) = delete;

    // Any thread: the action runs `delay` after the last call.
    void restart();
    bool pending() const;

private:
    void run();

    const std::chrono::milliseconds delay_;
    const std::function<void()> action_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<std::chrono::steady_clock::time_point> due_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tovu::rec
