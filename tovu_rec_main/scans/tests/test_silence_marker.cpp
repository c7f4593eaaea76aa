#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "scan_test_support.hpp"
#include "scans/silence_marker.hpp"

using namespace tovu;
using namespace tovu::rec::scans;
using namespace tovu::rec::scans::test_support;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kRate = 8000;
constexpr std::uint64_t kSec = kRate;

struct Rig {
    std::shared_ptr<dsp::ChunkBuffer> buffer = std::make_shared<dsp::ChunkBuffer>(4096);
    std::shared_ptr<std::atomic<std::uint64_t>> total_frames = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<MemoryMarkers> markers = std::make_shared<MemoryMarkers>();
    SilenceMarkerState state;
    std::uint32_t channels;
    Clock::time_point now = Clock::now();

    explicit Rig(std::uint32_t ch) : channels(ch) {
        state.chunk_buffer = buffer;
        state.total_frames = total_frames;
        state.markers = markers;
        state.format = {kRate, static_cast<std::uint16_t>(ch)};
        state.settings = silence_settings_from(settings::default_verazed_config(), kRate);
        state.last_reload = now;
    }
    // Appends samples as the shared-memory reader does (pieces of any length,
    // the UI timer's frame count following) and runs one pass.
    std::uint32_t push_and_pass(std::span<const float> samples) {
        dsp::chunk_buffer_push(*buffer, samples);
        total_frames->store(buffer->written_bytes.load() / 4 / channels);
        now += std::chrono::milliseconds(100);
        return silence_marker_pass(state, now);
    }
    void feed(const std::vector<float>& audio, std::size_t piece) {
        for (std::size_t i = 0; i < audio.size(); i += piece)
            push_and_pass(std::span(audio).subspan(i, std::min(piece, audio.size() - i)));
    }
    std::vector<settings::Marker> silences() const {
        return of_type(*markers->snapshot(), settings::MarkerType::Silence);
    }
};

}  // namespace

TEST(SilenceMarker, ASilenceOverManyPassesGivesOneMarker) {
    Rig rig(2);
    // 100 ms passes of 800 frames; the silence spans 40 of them.
    rig.feed(make_audio({{true, kSec}, {false, 4 * kSec}, {true, kSec}}, 2, kRate), 2 * 800);
    const auto m = rig.silences();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].position_samples, kSec + 800);
    EXPECT_EQ(m[0].end_position_samples, 5 * kSec - 800);
    EXPECT_EQ(m[0].label, "Stille (3s)");
}

TEST(SilenceMarker, ASilenceStillRunningGetsItsMarkerOnlyWhenSoundReturns) {
    Rig rig(1);
    rig.feed(make_audio({{true, kSec}, {false, 5 * kSec}}, 1, kRate), 800);
    EXPECT_TRUE(rig.silences().empty());
    rig.feed(make_audio({{true, kSec / 2}}, 1, kRate), 800);
    EXPECT_EQ(rig.silences().size(), 1u);
}

// A stretch is silence only when every channel is silent: speech on any
// channel keeps it from being marked.
TEST(SilenceMarker, ASilenceNeedsEveryChannelQuiet) {
    const std::uint32_t ch = 3;
    for (std::uint32_t speaking = 0; speaking <= ch; ++speaking) {
        SCOPED_TRACE(speaking < ch ? "channel " + std::to_string(speaking) + " speaks" : "all quiet");
        std::vector<float> audio = make_audio({{true, kSec}, {false, 4 * kSec}, {true, 2 * kSec}}, ch, kRate);
        if (speaking < ch) {
            const auto loud = make_audio({{true, 7 * kSec}}, 1, kRate);
            for (std::size_t f = 0; f < loud.size(); ++f) audio[f * ch + speaking] = loud[f];
        }
        Rig rig(ch);
        rig.feed(audio, ch * 800);
        EXPECT_EQ(rig.silences().size(), speaking < ch ? 0u : 1u);
    }
}

TEST(SilenceMarker, PiecesThatEndInsideAFrameKeepWholeFrames) {
    // Three channels. The reader hands over 16384-sample pieces, which end
    // inside a frame (16384 = 3 · 5461 + 1): a position inside a frame would
    // shift the channels and the frame count.
    const std::uint32_t ch = 3;
    const std::vector<float> audio = make_audio({{true, kSec}, {false, 4 * kSec}, {true, 2 * kSec}}, ch, kRate);
    Rig rig(ch);
    rig.feed(audio, 16384);
    const auto m = rig.silences();
    ASSERT_EQ(m.size(), 1u);
    // Pass boundaries cut windows short, so edges may move by up to a window.
    EXPECT_NEAR(static_cast<double>(m[0].position_samples), static_cast<double>(kSec + 800), 80.0);
    EXPECT_NEAR(static_cast<double>(*m[0].end_position_samples), static_cast<double>(5 * kSec - 800), 80.0);
    EXPECT_EQ(rig.state.consumed % ch, 0u);
}

TEST(SilenceMarker, PositionsFollowTheRecordingNotTheBuffer) {
    // A recording joined late: the UI timer counts 60 s more than the buffer holds.
    Rig rig(1);
    const auto audio = make_audio({{true, kSec}, {false, 3 * kSec}, {true, kSec}}, 1, kRate);
    for (std::size_t i = 0; i < audio.size(); i += 800) {
        dsp::chunk_buffer_push(*rig.buffer, std::span(audio).subspan(i, 800));
        rig.total_frames->store(60 * kSec + rig.buffer->written_bytes.load() / 4);
        rig.now += std::chrono::milliseconds(100);
        silence_marker_pass(rig.state, rig.now);
    }
    const auto m = rig.silences();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].position_samples, 61 * kSec + 800);
}

TEST(SilenceMarker, ASecondRecordingIsMarkedFromItsOwnStart) {
    // 20 s recorded and deleted ("Aufräumen"); the next capture's samples
    // follow in the buffer, and the recording counts from 0 again.
    Rig rig(2);
    rig.feed(make_audio({{true, 20 * kSec}}, 2, kRate), 2 * 800);
    rig.buffer->origin_bytes.store(rig.buffer->written_bytes.load());
    const auto second = make_audio({{true, kSec}, {false, 3 * kSec}, {true, 2 * kSec}}, 2, kRate);
    for (std::size_t i = 0; i < second.size(); i += 2 * 800) {
        dsp::chunk_buffer_push(*rig.buffer, std::span(second).subspan(i, 2 * 800));
        rig.total_frames->store((rig.buffer->written_bytes.load() - rig.buffer->origin_bytes.load()) / 4 / 2);
        rig.now += std::chrono::milliseconds(100);
        silence_marker_pass(rig.state, rig.now);
    }
    const auto m = rig.silences();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].position_samples, kSec + 800);
    EXPECT_EQ(m[0].end_position_samples, 4 * kSec - 800);
}

TEST(SilenceMarker, AnExistingSilenceMarkerIsNotDuplicated) {
    settings::Marker offline;
    offline.id = 77;
    offline.marker_type = settings::MarkerType::Silence;
    offline.position_samples = kSec + 800 + kSec / 4;  // within half a second of the live region's start
    offline.end_position_samples = 4 * kSec;
    Rig rig(1);
    rig.markers = std::make_shared<MemoryMarkers>(std::vector<settings::Marker>{offline});
    rig.state.markers = rig.markers;
    rig.feed(make_audio({{true, kSec}, {false, 3 * kSec}, {true, kSec}}, 1, kRate), 800);
    ASSERT_EQ(rig.silences().size(), 1u);
    EXPECT_EQ(rig.silences()[0].id, 77u);
}

TEST(SilenceMarker, SettingsAreReadAgainEveryTwoSeconds) {
    Rig rig(1);
    int loads = 0;
    rig.state.reload = [&]() -> std::optional<SilenceSettings> {
        ++loads;
        SilenceSettings s = rig.state.settings;
        s.threshold_db = -6.0f;
        s.threshold = 0.5f;  // the tone (RMS 0.35) now counts as quiet
        return s;
    };
    rig.feed(make_audio({{true, kSec}}, 1, kRate), 800);  // 1 s of passes: no reload yet
    EXPECT_EQ(loads, 0);
    rig.feed(make_audio({{true, kSec + 800}}, 1, kRate), 800);
    EXPECT_EQ(loads, 1);
    EXPECT_FLOAT_EQ(rig.state.settings.threshold, 0.5f);
    // Nothing new in the buffer: no pass, no reload.
    rig.now += std::chrono::seconds(5);
    EXPECT_EQ(silence_marker_pass(rig.state, rig.now), 0u);
    EXPECT_EQ(loads, 1);
}

TEST(SilenceMarker, JobEndsWhenAskedToStop) {
    Rig rig(1);
    std::jthread t([state = rig.state](std::stop_token stop) { run_silence_marker(state, stop); });
    dsp::chunk_buffer_push(*rig.buffer, make_audio({{true, kSec}, {false, 3 * kSec}, {true, kSec}}, 1, kRate));
    rig.total_frames->store(5 * kSec);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (rig.silences().empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    t.request_stop();
    t.join();
    EXPECT_EQ(rig.silences().size(), 1u);
}
