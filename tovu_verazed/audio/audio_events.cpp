/*
 * Empties the audio thread's record ring into the log, then reports how many records were lost
 * since the last report.
 */
#include "audio/audio_events.hpp"

namespace tovu::verazed {

std::size_t AudioEvents::drain() {
    std::size_t n = 0;
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    for (std::uint64_t tail = tail_.load(std::memory_order_relaxed); tail != head; ++tail, ++n) {
        const Slot& slot = slots_[tail % kSlots];
        if (log::enabled(slot.level, slot.target))
            log::write(slot.level, slot.target, std::string_view(slot.text, slot.length));
        // Released only after the write: once the tail moves on, post() may overwrite the slot
        // that `text` points into.
        tail_.store(tail + 1, std::memory_order_release);
    }
    const std::uint64_t lost = lost_.load(std::memory_order_relaxed);
    if (lost != lost_reported_) {
        log::warn("tovu_verazed::audio_thread", "{} Log-Einträge des Audio-Threads verloren (Puffer voll)",
                  lost - lost_reported_);
        lost_reported_ = lost;
    }
    return n;
}

}  // namespace tovu::verazed
