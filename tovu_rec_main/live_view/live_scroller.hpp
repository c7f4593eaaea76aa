// The live scroller (module "live_scroller"): about thirty times a second it
// draws the newest ten seconds of the live chunk buffer for the first two
// channels, with the time ruler, and sends the frame to the render worker of
// wave view A. The image grows from the left edge until it fills the width,
// then the view jumps so that the newest sample stands in the middle.
//
// The pixel columns' (min, max) pairs are kept between frames: a frame reads
// only the audio appended since the last one and folds it into its columns.
// A jump, a new width or a new recording folds the shown stretch anew.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "live_view/view_math.hpp"
#include "run_state/scroller_frame.hpp"
#include "run_state/view_state.hpp"
#include "tovu/dsp/chunk_buffer.hpp"

namespace tovu::rec::live_view {

struct LiveScrollerParams {
    std::shared_ptr<const dsp::ChunkBuffer> chunk_buffer;
    std::shared_ptr<run_state::ViewState> view;  // wave_width, total_frames, db_scale in; live_view_* and frames out
    std::shared_ptr<const std::atomic<bool>> running;
    std::uint32_t channels = 1;
    std::uint32_t lane_height = 100;
    std::uint32_t sample_rate = 48000;
    // A review: no audio comes in; the view shows ten seconds of the file
    // from the detail view's start, drawn from the work peaks (the store, and
    // the file for what the store no longer holds).
    struct Review {
        std::filesystem::path work_peak_path;
        std::uint64_t work_samples_per_peak = 1;
    };
    std::optional<Review> review;
    // +1 with every new capture and every deleted recording (none: never).
    // The length the views knew may still be the last recording's for a
    // moment after it: the view starts over at 0 and takes no length until
    // a new one is known.
    std::shared_ptr<const std::atomic<std::uint64_t>> cleanup_epoch;
};

// The (min, max) pairs of the pixel columns of one or two channels over
// frames counted from a view's left edge: column i covers frames
// floor(i·fpc) … floor((i+1)·fpc). Frames are folded in as they come.
class LaneColumns {
public:
    // Empty columns for `columns` columns of `fpc` frames, `lanes` channels
    // (the first ones) of `channels`-channel frames.
    void reset(double fpc, std::uint32_t columns, std::uint32_t channels, std::uint32_t lanes);
    // Folds interleaved frames that begin at frame `first` (from the left
    // edge); frames past the last column are left out.
    void fold(std::span<const float> samples, std::uint64_t first);
    // Frames folded so far (the next frame fold expects).
    std::uint64_t end() const { return end_; }
    // The first `columns` columns of lane `lane` ((0, 0) where nothing was folded).
    std::vector<dsp::PeakPair> pairs(std::uint32_t lane, std::uint32_t columns) const;

private:
    double fpc_ = 1.0;
    std::uint32_t columns_ = 0, channels_ = 1, lanes_ = 0;
    std::uint64_t end_ = 0;
    std::uint32_t column_ = 0;       // the column frame end_ falls in
    std::vector<ColumnFold> folds_;  // lane-major
};

// The frame maker without the timing: one call per frame.
class LiveScroller {
public:
    explicit LiveScroller(LiveScrollerParams params);
    run_state::ScrollerFrame frame();

private:
    run_state::ScrollerFrame review_frame(const LiveScrollerParams::Review& review);
    // Folds the buffer's frames [from, to) into the columns (what the buffer
    // still holds of them).
    void fold_frames(std::uint64_t from, std::uint64_t to, std::uint64_t written);

    LiveScrollerParams p_;
    std::uint64_t buffer_origin_ = 0;  // the buffer's byte where the current recording begins
    std::uint64_t base_ = 0;           // recording frame of the buffer's first frame (from the origin)
    std::uint64_t origin_ = 0;         // buffer frame at the view's left edge
    bool known_ = false;
    std::uint64_t last_ = 0;
    std::uint64_t seen_epoch_ = 0;
    std::optional<std::uint64_t> stale_total_;  // the length known at the last epoch change
    LaneColumns columns_;
    // What the columns were made for; another value folds anew.
    std::uint64_t columns_origin_ = UINT64_MAX;
    double columns_fpc_ = 0.0;
    std::vector<float> fresh_;  // the audio read for one frame
};

// Per-column (min, max) of one channel of interleaved samples, drawn into
// columns × height: column i covers frames floor(i·fpc) … floor((i+1)·fpc).
dsp::RgbaImage render_live_lane(std::span<const float> samples, std::uint32_t channels, std::uint32_t channel,
                                double frames_per_column, std::uint32_t columns, std::uint32_t height, bool db_scale);

// Thread body: a frame every 33 ms (a late frame is not made up) until
// `running` is cleared; frames go to view->scroller_frames.
void run_live_scroller(LiveScrollerParams params);

}  // namespace tovu::rec::live_view
