// One frame of wave view A, from the live scroller to the render worker that
// adds the markers and posts it to the window, and the unbounded channel
// between the two threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "tovu/dsp/renderer.hpp"

namespace tovu::rec::run_state {

struct LaneTile {
    std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
    std::uint32_t pixel_width = 0;
    std::uint32_t pixel_height = 0;
    std::int32_t x = 0;       // always 0
    std::uint32_t width = 0;  // px, equal to pixel_width
};

struct ScrollerFrame {
    std::vector<LaneTile> lane0;  // one tile, or none when nothing is drawn
    std::vector<LaneTile> lane1;  // none with fewer than two channels
    dsp::RgbaImage ruler;         // width × 24
    std::uint64_t channels = 1;   // at least 1
    std::uint32_t width = 200;    // view width in px (also the ruler's)
    std::uint32_t ruler_height = 24;
    float drawn_width = 0.0f;  // pixel columns that hold waveform
};

// One producer and one consumer; sending never blocks. A frame replaces
// everything the one before showed, so when the consumer falls behind (or is
// not there) the oldest frames are let go instead of piling up.
class FrameChannel {
public:
    static constexpr std::size_t kMaxPending = 8;

    void send(ScrollerFrame frame) {
        {
            std::lock_guard lock(mutex_);
            if (frames_.size() >= kMaxPending) frames_.pop_front();
            frames_.push_back(std::move(frame));
        }
        ready_.notify_one();
    }
    // The next frame, or none when none came within `timeout`.
    std::optional<ScrollerFrame> receive_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, timeout, [&] { return !frames_.empty(); })) return std::nullopt;
        ScrollerFrame f = std::move(frames_.front());
        frames_.pop_front();
        return f;
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ScrollerFrame> frames_;
};

}  // namespace tovu::rec::run_state
