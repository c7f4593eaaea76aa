/*
 * Hands the latest channel selection and output format to the audio thread through three slots and
 * one atomic index. Posters change desired_ under the mutex and swap a full copy into the middle;
 * take() swaps its own slot in and reads the one it gets back.
 */
#include "audio/capture_state.hpp"

#include <algorithm>

namespace tovu::verazed {

void CaptureRequests::set_selection(std::vector<std::uint16_t> selection) {
    std::lock_guard lock(mutex_);
    desired_.selection_count = std::min(selection.size(), kMaxSelectionEntries);
    std::copy_n(selection.begin(), desired_.selection_count, desired_.selection.begin());
    ++desired_.selection_serial;
    publish();
}

void CaptureRequests::set_output_format(std::uint8_t code) {
    std::lock_guard lock(mutex_);
    desired_.output_format = code;
    ++desired_.format_serial;
    publish();
}

void CaptureRequests::publish() {
    // The whole wish is copied, not just the change: a selection in a slot that was never taken
    // still arrives with a later format post, because its serial still differs from
    // taken_selection_.
    slots_[back_] = desired_;
    back_ = std::uint8_t(middle_.exchange(std::uint8_t(back_ | kFresh), std::memory_order_acq_rel) & kIndex);
}

std::optional<CaptureRequests::Pending> CaptureRequests::take() noexcept {
    if (!(middle_.load(std::memory_order_acquire) & kFresh)) return std::nullopt;
    front_ = std::uint8_t(middle_.exchange(front_, std::memory_order_acq_rel) & kIndex);
    const Slot& slot = slots_[front_];
    Pending out;
    if (slot.selection_serial != taken_selection_) {
        taken_selection_ = slot.selection_serial;
        out.selection = std::span<const std::uint16_t>(slot.selection.data(), slot.selection_count);
    }
    if (slot.format_serial != taken_format_) {
        taken_format_ = slot.format_serial;
        out.output_format = slot.output_format;
    }
    return out;
}

}  // namespace tovu::verazed
