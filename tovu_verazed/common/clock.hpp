// The time of the capture program's timed loops. The program runs them on
// the monotonic clock; tests hand them a clock of their own that moves only
// when a loop sleeps, so a loop runs its cycles without waiting.
#pragma once

#include <chrono>
#include <memory>

namespace tovu::verazed {

using SteadyTime = std::chrono::steady_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual SteadyTime now() = 0;
    // Returns at `t` (at once when it has passed).
    virtual void sleep_until(SteadyTime t) = 0;
};

// The monotonic clock.
std::shared_ptr<Clock> steady_clock();

}  // namespace tovu::verazed
