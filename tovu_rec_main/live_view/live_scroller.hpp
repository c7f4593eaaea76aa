// The live scroller (module "live_scroller"): about thirty times a second it
// draws the newest ten seconds of the live chunk buffer for the first two
// channels, with the time ruler, and sends the frame to the render worker of
// wave view A. The image grows from the left edge until it fills the width,
// then the view jumps so that the newest sample stands in the middle.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "live_view/scroller_frame.hpp"
#include "live_view/view_state.hpp"
#include "tovu/dsp/chunk_buffer.hpp"

namespace tovu::rec::live_view {

struct LiveScrollerParams {
    std::shared_ptr<const waveform::ChunkBuffer> chunk_buffer;
    std::shared_ptr<ViewState> view;  // wave_width, total_frames, db_scale in; live_view_* and frames out
    std::shared_ptr<const std::atomic<bool>> running;
    std::uint32_t channels = 1;
    std::uint32_t lane_height = 100;
    std::uint32_t sample_rate = 48000;
};

// The frame maker without the timing: one call per frame.
class LiveScroller {
public:
    explicit LiveScroller(LiveScrollerParams params);
    ScrollerFrame frame();

private:
    LiveScrollerParams p_;
    std::uint64_t base_ = 0;    // recording frame of the buffer's first frame
    std::uint64_t origin_ = 0;  // buffer frame at the view's left edge
    bool known_ = false;
    std::uint64_t last_ = 0;
};

// Per-column (min, max) of one channel of interleaved samples, drawn into
// columns × height: column i covers frames floor(i·fpc) … floor((i+1)·fpc).
waveform::RgbaImage render_live_lane(std::span<const float> samples, std::uint32_t channels, std::uint32_t channel,
                                     double frames_per_column, std::uint32_t columns, std::uint32_t height,
                                     bool db_scale);

// Thread body: a frame every 33 ms (a late frame is not made up) until
// `running` is cleared; frames go to view->scroller_frames.
void run_live_scroller(LiveScrollerParams params);

}  // namespace tovu::rec::live_view
