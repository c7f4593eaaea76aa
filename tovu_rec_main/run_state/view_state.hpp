// The live view's part of the run-time state: the recording length as the
// views know it, the positions, zoom and sizes of the wave views, the peak
// stores, the player and the values of a running playback. One object,
// created by the start-up before any thread (SharedState::view holds it);
// every member is an atomic or locks its own data.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "peaks/peak_file.hpp"
#include "run_state/scroller_frame.hpp"
#include "tovu/audio/playback.hpp"

namespace tovu::rec::run_state {

// A stretch of the recording that playback jumps over, start < end (frames).
struct SkipRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const SkipRange&) const = default;
};

struct LockedPlayer {
    std::mutex mutex;
    audio::AudioPlayer player;
};

struct ViewState {
    // ---- the recording as the views know it (written by the UI timer)
    std::atomic<std::uint64_t> total_frames{0};       // frames recorded so far; 0 after a cleanup
    std::atomic<std::uint64_t> view_limit_frames{0};  // the same, written only while it is not 0

    // ---- detail view (C) and overview (B)
    std::atomic<std::uint64_t> view_start_frame{0};
    std::atomic<std::int32_t> detail_zoom{0};  // -4 … 4
    std::atomic<std::uint64_t> overview_start{0};
    std::atomic<std::uint32_t> wave_width{200};          // px, from the window's wave_a_width
    std::atomic<std::uint32_t> overview_width{200};      // px, from wave_b_width
    std::atomic<std::uint32_t> detail_lane_height{300};  // px, from wave_c_lane_height
    std::atomic<bool> db_scale{false};
    std::atomic<bool> overview_enabled{true};

    // ---- live view (A): written by the live scroller
    std::atomic<std::uint64_t> live_view_start{0};
    std::atomic<std::uint64_t> live_view_span{0};
    FrameChannel scroller_frames;  // live scroller → render worker

    // ---- analysis
    std::atomic<bool> live_block_scan{false};  // the "Live" check box (block_live_scan)
    peaks::LockedPeakStore work_peaks;         // filled by the work peak builder
    peaks::LockedPeakStore overview_peaks;     // filled by the overview peak builder

    // ---- playback from the cursor
    LockedPlayer playback;  // playback_state
    std::atomic<std::uint64_t> playback_start_frame{0};
    std::atomic<bool> playback_active{false};
    std::atomic<float> playback_gain{1.0f};
    std::mutex skip_mutex;  // playback_skip_ranges; taken after playback.mutex when both
    std::vector<SkipRange> skip_ranges;
};

}  // namespace tovu::rec::run_state
