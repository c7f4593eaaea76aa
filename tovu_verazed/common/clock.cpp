#include "common/clock.hpp"

#include <thread>

namespace tovu::verazed {

namespace {

class SteadyClock final : public Clock {
public:
    SteadyTime now() override { return std::chrono::steady_clock::now(); }
    void sleep_until(SteadyTime t) override { std::this_thread::sleep_until(t); }
};

}  // namespace

std::shared_ptr<Clock> steady_clock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

}  // namespace tovu::verazed
