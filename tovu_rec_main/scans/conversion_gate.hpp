// At most one block-boundary conversion at a time: the request that finds
// one running is refused, so a double click converts once.
#pragma once

#include <atomic>

namespace tovu::rec::scans {

class ConversionGate {
public:
    // True when no conversion was running; from then on one is running until
    // finish() is called.
    bool try_begin() noexcept {
        bool expected = false;
        return running_.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }
    void finish() noexcept { running_.store(false, std::memory_order_release); }
    bool running() const noexcept { return running_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> running_{false};
};

}  // namespace tovu::rec::scans
