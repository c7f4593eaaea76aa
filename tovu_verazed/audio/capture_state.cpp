#include "audio/capture_state.hpp"

#include <utility>

namespace tovu::verazed {

void CaptureRequests::set_selection(std::vector<std::uint16_t> selection) {
    std::lock_guard lock(mutex_);
    pending_.selection = std::move(selection);
    any_.store(true, std::memory_order_release);
}

void CaptureRequests::set_output_format(std::uint8_t code) {
    std::lock_guard lock(mutex_);
    pending_.output_format = code;
    any_.store(true, std::memory_order_release);
}

std::optional<CaptureRequests::Pending> CaptureRequests::take() {
    if (!any_.load(std::memory_order_acquire)) return std::nullopt;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    Pending out = std::exchange(pending_, Pending{});
    any_.store(false, std::memory_order_relaxed);
    return out;
}

}  // namespace tovu::verazed
