// What the audio thread has to say, on its way to the log. The audio thread
// never logs itself: it formats each record into a fixed-size slot of a
// ring made at start-up (without allocating, locking or waiting) and a
// thread that may log hands the records to the log later, in order, with
// their level and target. A record longer than a slot is cut; when the ring
// is full, records are counted as lost and the next drain says how many.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "tovu/core/log.hpp"

namespace tovu::verazed {

class AudioEvents {
public:
    static constexpr std::size_t kSlots = 256;
    static constexpr std::size_t kTextBytes = 480;

    AudioEvents() : slots_(std::make_unique<Slot[]>(kSlots)) {}
    AudioEvents(const AudioEvents&) = delete;
    AudioEvents& operator=(const AudioEvents&) = delete;

    // The one producer (the audio thread). `target` must outlive the drain
    // (a string literal).
    template <class... Args>
    void post(log::Level level, std::string_view target, fmt::format_string<Args...> f, Args&&... args) noexcept {
        const std::uint64_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) >= kSlots) {
            lost_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        Slot& slot = slots_[head % kSlots];
        slot.level = level;
        slot.target = target;
        try {
            const auto written = fmt::format_to_n(slot.text, kTextBytes, f, std::forward<Args>(args)...);
            slot.length = std::min<std::size_t>(written.size, kTextBytes);
        } catch (...) {
            slot.length = 0;
        }
        head_.store(head + 1, std::memory_order_release);
    }

    // The one consumer: logs what was posted, oldest first; returns how many
    // records it logged.
    std::size_t drain();

private:
    struct Slot {
        log::Level level = log::Level::Info;
        std::string_view target;
        std::size_t length = 0;
        char text[kTextBytes];
    };

    std::unique_ptr<Slot[]> slots_;
    std::atomic<std::uint64_t> head_{0};
    std::atomic<std::uint64_t> tail_{0};
    std::atomic<std::uint64_t> lost_{0};
    std::uint64_t lost_reported_ = 0;  // the consumer's
};

// Says it through `events` when there are any (on the audio thread), else
// logs it at once.
template <class... Args>
void report(AudioEvents* events, log::Level level, std::string_view target, fmt::format_string<Args...> f,
            Args&&... args) {
    if (events) {
        events->post(level, target, f, std::forward<Args>(args)...);
    } else if (log::enabled(level, target)) {
        log::write(level, target, fmt::format(f, std::forward<Args>(args)...));
    }
}

}  // namespace tovu::verazed
