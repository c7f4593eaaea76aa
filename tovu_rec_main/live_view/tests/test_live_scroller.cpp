#include <gtest/gtest.h>

#include <thread>

#include "live_view/live_scroller.hpp"

using namespace tovu;
using namespace tovu::rec::live_view;

namespace {

struct Rig {
    std::shared_ptr<dsp::ChunkBuffer> buffer = std::make_shared<dsp::ChunkBuffer>();
    std::shared_ptr<rec::run_state::ViewState> view = std::make_shared<rec::run_state::ViewState>();
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<std::uint64_t>> epoch = std::make_shared<std::atomic<std::uint64_t>>(0);

    LiveScrollerParams params(std::uint32_t channels) {
        return {buffer, view, running, channels, 100, 48000, std::nullopt, epoch};
    }
    // Appends `seconds` of frames whose first channel is 0.5 and second -0.25.
    void record(double seconds, std::uint32_t channels) {
        const auto frames = static_cast<std::size_t>(seconds * 48000);
        std::vector<float> v;
        v.reserve(frames * channels);
        for (std::size_t f = 0; f < frames; ++f)
            for (std::uint32_t c = 0; c < channels; ++c) v.push_back(c == 0 ? 0.5f : -0.25f);
        dsp::chunk_buffer_push(*buffer, v);
    }
};

}  // namespace

TEST(LiveScroller, NothingRecordedYet) {
    Rig rig;
    rig.view->wave_width.store(150);  // counts as 200
    LiveScroller s(rig.params(2));
    const rec::run_state::ScrollerFrame f = s.frame();
    EXPECT_TRUE(f.lane0.empty());
    EXPECT_TRUE(f.lane1.empty());
    EXPECT_EQ(f.drawn_width, 0.0f);
    EXPECT_EQ(f.width, 200u);
    EXPECT_EQ(f.ruler.width, 200u);
    EXPECT_EQ(f.ruler.height, 24u);
    EXPECT_EQ(rig.view->live_view_start.load(), 0u);
    EXPECT_EQ(rig.view->live_view_span.load(), 480000u);
}

TEST(LiveScroller, GrowsThenJumpsSoTheNewestSampleIsInTheMiddle) {
    Rig rig;
    rig.view->wave_width.store(800);  // 600 frames per column, 480 000 frames across
    LiveScroller s(rig.params(2));
    rig.record(7.0, 2);
    rig.view->total_frames.store(7 * 48000);
    rec::run_state::ScrollerFrame f = s.frame();
    EXPECT_EQ(f.drawn_width, 560.0f);
    ASSERT_EQ(f.lane0.size(), 1u);
    ASSERT_EQ(f.lane1.size(), 1u);
    EXPECT_EQ(f.lane0[0].pixel_width, 560u);
    EXPECT_EQ(f.lane0[0].pixel_height, 100u);
    EXPECT_EQ(f.lane0[0].pixels.size(), 560u * 100 * 4);

    rig.record(3.0, 2);  // 10 s: the view is full and jumps
    rig.view->total_frames.store(10 * 48000);
    f = s.frame();
    EXPECT_EQ(f.drawn_width, 400.0f);
    EXPECT_EQ(rig.view->live_view_start.load(), 240000u);
    EXPECT_EQ(rig.view->live_view_span.load(), 480000u);
}

TEST(LiveScroller, MonoHasOneLaneAndALateJoinShowsTheRecordingsTime) {
    Rig rig;
    rig.record(2.0, 1);
    rig.view->total_frames.store(3600 * 48000 + 2 * 48000);  // joined an hour into the recording
    LiveScroller s(rig.params(1));
    const rec::run_state::ScrollerFrame f = s.frame();
    EXPECT_EQ(f.lane0.size(), 1u);
    EXPECT_TRUE(f.lane1.empty());
    EXPECT_EQ(rig.view->live_view_start.load(), 3600u * 48000);
}

TEST(LiveScroller, ANewRecordingStartsAgainAtTheLeftEdge) {
    Rig rig;
    rig.record(4.0, 2);
    rig.view->total_frames.store(4 * 48000);
    LiveScroller s(rig.params(2));
    s.frame();
    // A cleanup and a new capture: the buffer's origin moves to its end and
    // the new recording's length counts from 0.
    rig.buffer->origin_bytes.store(rig.buffer->written_bytes.load());
    rig.record(1.0, 2);
    rig.view->total_frames.store(48000);
    rec::run_state::ScrollerFrame f = s.frame();
    EXPECT_EQ(f.drawn_width, 20.0f);  // one second at 2400 frames per column (200 px)
    EXPECT_EQ(rig.view->live_view_start.load(), 0u);
    rig.record(1.0, 2);
    rig.view->total_frames.store(2 * 48000);
    f = s.frame();
    EXPECT_EQ(f.drawn_width, 40.0f);
    EXPECT_EQ(rig.view->live_view_start.load(), 0u);
}

TEST(LiveScroller, ADeletedRecordingLeavesTheRulerOfAnEmptyOne) {
    Rig rig;
    const rec::run_state::ScrollerFrame empty = LiveScroller(rig.params(2)).frame();
    rig.record(40.0, 2);
    rig.view->total_frames.store(40 * 48000);
    LiveScroller s(rig.params(2));
    s.frame();
    ASSERT_NE(rig.view->live_view_start.load(), 0u);
    // "Aufräumen": the buffer's origin moves and the epoch counts on; the
    // views' length is still the deleted recording's for some frames.
    rig.buffer->origin_bytes.store(rig.buffer->written_bytes.load());
    s.frame();
    rig.epoch->fetch_add(1);
    for (int i = 0; i < 2; ++i) {
        const rec::run_state::ScrollerFrame f = s.frame();
        EXPECT_EQ(rig.view->live_view_start.load(), 0u);
        EXPECT_TRUE(f.ruler.pixels == empty.ruler.pixels) << "the ruler is not that of an empty recording";
        EXPECT_TRUE(f.lane0.empty());
        rig.view->total_frames.store(0);
    }
    // The next recording (a new capture's memory) is shown from its start.
    rig.buffer->origin_bytes.store(rig.buffer->written_bytes.load());
    rig.record(1.0, 2);
    rig.view->total_frames.store(48000);
    const rec::run_state::ScrollerFrame f = s.frame();
    EXPECT_EQ(f.drawn_width, 20.0f);
    EXPECT_EQ(rig.view->live_view_start.load(), 0u);
    EXPECT_TRUE(f.ruler.pixels == empty.ruler.pixels) << "the ruler is not that of an empty recording";
}

TEST(LiveScroller, ThreadSendsFramesUntilStopped) {
    Rig rig;
    rig.record(1.0, 2);
    std::thread t(run_live_scroller, rig.params(2));
    const auto frame = rig.view->scroller_frames.receive_for(std::chrono::milliseconds(2000));
    rig.running->store(false);
    t.join();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->channels, 2u);
    EXPECT_LE(rig.view->scroller_frames.pending(), rec::run_state::FrameChannel::kMaxPending);
}

TEST(LiveScroller, LaneColumnsHoldTheMinAndMaxOfTheirFrames) {
    // Two channels, 6 frames, 2 columns of 3 frames: channel 1 is drawn from its own samples.
    const std::vector<float> s = {0.1f, -0.9f, 0.2f, 0.9f, 0.3f, 0.0f, -0.5f, 0.4f, 0.5f, 0.4f, 0.6f, 0.4f};
    const auto a = render_live_lane(s, 2, 1, 3.0, 2, 20, false);
    const auto b = render_live_lane(s, 2, 0, 3.0, 2, 20, false);
    EXPECT_EQ(a.width, 2u);
    EXPECT_NE(a.pixels, b.pixels);
}

// Each frame folds only the audio appended since the one before; what it
// draws must be what drawing the whole shown stretch from scratch gives,
// through growing, jumping and a change of width.
TEST(LiveScroller, FramesFromNewAudioOnlyEqualFramesDrawnFromScratch) {
    Rig rig;
    rig.view->wave_width.store(800);
    const std::uint32_t ch = 2;
    LiveScroller s(rig.params(ch));
    std::uint64_t seed = 7, pushed = 0, piece = 1;
    int compared = 0;
    while (pushed < 13 * 48000) {
        std::vector<float> v(piece * ch);
        for (float& x : v) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            x = static_cast<float>(seed >> 40) / 8388608.0f - 1.0f;
        }
        dsp::chunk_buffer_push(*rig.buffer, v);
        pushed += piece;
        piece = piece * 7 % 5003 + 1;
        if (pushed > 6 * 48000 && pushed < 6 * 48000 + 6000) rig.view->wave_width.store(1000);
        const rec::run_state::ScrollerFrame f = s.frame();
        if (f.drawn_width == 0.0f) continue;  // less than a column so far
        ASSERT_EQ(f.lane0.size(), 1u);
        ASSERT_EQ(f.lane1.size(), 1u);
        const std::uint64_t origin = rig.view->live_view_start.load();
        const double fpc = 10.0 * 48000 / f.width;
        const auto shown = dsp::chunk_buffer_latest(*rig.buffer, 4 * origin * ch, (pushed - origin) * ch);
        const auto drawn = static_cast<std::uint32_t>(f.drawn_width);
        ASSERT_EQ(f.lane0[0].pixels, render_live_lane(shown, ch, 0, fpc, drawn, 100, false).pixels) << pushed;
        ASSERT_EQ(f.lane1[0].pixels, render_live_lane(shown, ch, 1, fpc, drawn, 100, false).pixels) << pushed;
        ++compared;
    }
    EXPECT_GT(rig.view->live_view_start.load(), 0u);  // it jumped
    EXPECT_GT(compared, 100);
}
