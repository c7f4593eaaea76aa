/*
 * Tests the skip ranges, the raw file reader and the gain functions directly, then whole playbacks
 * through an ALSA device that writes what it receives to a file. The raw files mostly hold a
 * counter, so the output shows exactly which frames were played and in what order. The
 * PlaybackDevice fixture supplies the temporary home, the ALSA configuration and the ViewState
 * that the Playback under test shares with the checks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#include <cmath>
#include <thread>

#include "playback/playback.hpp"
#include "session_model/session_model.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/settings/rec_main.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::playback;
using namespace std::chrono_literals;

namespace {

// Takes its id from the shared counter, so markers built in one test differ in id even at equal
// positions.
settings::Marker marker(settings::MarkerType t, std::uint64_t pos, std::optional<std::uint64_t> end = {}) {
    settings::Marker m;
    m.id = settings::next_marker_id.fetch_add(1);
    m.marker_type = t;
    m.position_samples = pos;
    m.end_position_samples = end;
    return m;
}

// A raw file whose sample k (interleaved) holds k itself, so every sample
// tells where it came from.
void write_counting_raw(const fs::path& p, std::uint64_t samples) {
    std::vector<float> v(samples);
    for (std::uint64_t k = 0; k < samples; ++k) v[k] = static_cast<float>(k);
    tovu::test::write_file(p, std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4));
}

// The values write_counting_raw() stores for the frames from_frame up to, but not including,
// to_frame. In stereo, frames 5 to 7 give 10, 11, 12, 13.
std::vector<float> counting(std::uint64_t from_frame, std::uint64_t to_frame, std::uint32_t ch) {
    std::vector<float> v;
    for (std::uint64_t k = from_frame * ch; k < to_frame * ch; ++k) v.push_back(static_cast<float>(k));
    return v;
}

}  // namespace

// Mixes valid ranges with each kind that must vanish: a pair in the wrong order, a silence without
// an end, an unpaired start and an empty silence.
TEST(Playback, SkipRangesFromSilenceAndPauseMarkers) {
    const std::vector<settings::Marker> markers = {
        marker(settings::MarkerType::PauseEnd, 50),  // sorts before its partner: start ≥ end, nothing
        marker(settings::MarkerType::Silence, 100, 200), marker(settings::MarkerType::PauseStart, 150),
        marker(settings::MarkerType::Silence, 300),  // no end: nothing
        marker(settings::MarkerType::PauseStart, 400),   marker(settings::MarkerType::PauseEnd, 500),
        marker(settings::MarkerType::PauseStart, 900),    // unpaired: nothing
        marker(settings::MarkerType::Silence, 700, 700),  // empty: nothing
    };
    // Starts 150, 400, 900 and ends 50, 500 pair as (150, 50) and (400, 500).
    EXPECT_EQ(collect_skip_ranges(markers), (std::vector<SkipRange>{{100, 200}, {400, 500}}));
}

// At 10 frames a second, a window of 2 s spans 20 frames of the timeline. Skipped frames use up
// the window and are not made up for: from frame 10 with {5, 20} skipped, only frames 20 to 29
// remain of 10 to 29.
TEST(Playback, ReadingJumpsOverTheSkippedStretches) {
    tovu::test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    const std::uint32_t rate = 10;      // ten frames a second keep the numbers small
    write_counting_raw(raw, 2 * 1000);  // 1000 stereo frames
    struct Case {
        const char* name;
        std::uint64_t start, seconds;
        std::vector<SkipRange> skips;
        std::vector<float> expected;
    };
    // Joins the stretches that should follow each other without a gap once the skipped frames are
    // gone.
    auto cat = [](std::vector<std::vector<float>> parts) {
        std::vector<float> v;
        for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const Case cases[] = {
        {"plain", 10, 2, {}, counting(10, 30, 2)},
        {"inside a range: from its end", 10, 2, {{5, 20}}, counting(20, 30, 2)},
        {"overlapping: the later end", 0, 2, {{5, 10}, {8, 15}}, cat({counting(0, 5, 2), counting(15, 20, 2)})},
        {"a range past the window: stops at its start", 0, 2, {{12, 500}}, counting(0, 12, 2)},
        {"ten frames before the end", 990, 60, {}, counting(990, 1000, 2)},
        {"at the end", 1000, 60, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_raw_skipping(raw, 2, rate, c.start, c.seconds, c.skips), c.expected);
    }
    // A file that cannot be opened gives the same empty result as a cursor at the end.
    EXPECT_TRUE(read_raw_skipping(dir.path() / "none.raw", 2, rate, 0, 60, {}).empty());
}

// -20 dB is a tenth of the amplitude and 0 dB leaves it unchanged; negative and NaN gains must
// come out as silence.
TEST(Playback, VolumeLaw) {
    EXPECT_NEAR(sanitized_gain(gain_of_db(-20.0)), 0.1f, 1e-7f);
    EXPECT_FLOAT_EQ(sanitized_gain(gain_of_db(0.0)), 1.0f);
    EXPECT_EQ(sanitized_gain(-0.5), 0.0f);
    EXPECT_EQ(sanitized_gain(std::nan("")), 0.0f);
}

// Plays through an ALSA `file` PCM whose file name carries the stream's rate
// and channel count.
class PlaybackDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // The device puts the rate for %r and the channel count for %c, so a stereo playback at
        // 48000 Hz lands in out-48000-2.raw. A stream opened with other values would miss the file
        // the test reads.
        alsa_.add_file_output("out", "Ausgang", alsa_.dir() / "out-%r-%c.raw").set_default("out").apply();
        ASSERT_TRUE(settings::load_main_config());  // defaults in the temporary HOME
    }
    std::shared_ptr<rec::run_state::ViewState> view_ = std::make_shared<rec::run_state::ViewState>();
    tovu::test::TempHome home_;
    tovu::test::AlsaTestConfig alsa_;
    // Must stay declared after home_, whose path it uses: members are initialised in the order of
    // their declaration.
    fs::path raw_ = home_.path() / "session.raw";

    // Waits until the samples are used up, stops, and gives what the device got.
    std::vector<float> played(Playback& p, const std::string& file) {
        // Needs a playback that has started, as player.playing is dereferenced unchecked. The lock
        // is held for one poll at a time, which leaves stop() free to take it afterwards. The file
        // is read only after stop() has dropped the stream.
        EXPECT_TRUE(tovu::test::poll_until([&] {
            std::lock_guard lock(view_->playback.mutex);
            return !view_->playback.player.playing->load();
        }));
        p.stop();
        return tovu::test::raw_values<float>(tovu::test::read_file(alsa_.dir() / file));
    }
};

// At 44100 Hz the cursor is at frame 11025, the silence covers 22050 to 44100 and the pause 88200
// to 99225. What remains is 11025 to 22050, 44100 to 88200 and 99225 to 132300, together 88200
// frames or 176400 values. The file ends long before the 60 s window does.
TEST_F(PlaybackDevice, SkippedStretchesAreNotPlayedAndEachSessionPlaysAtItsOwnRate) {
    for (std::uint32_t rate : {44100u, 96000u}) {
        SCOPED_TRACE(rate);
        write_counting_raw(raw_, 2ull * rate * 3);  // 3 s, stereo; exact as floats up to 2^24
        auto markers = std::make_shared<rec::scans::MemoryMarkers>(std::vector<settings::Marker>{
            marker(settings::MarkerType::Silence, rate / 2, rate), marker(settings::MarkerType::PauseStart, 2 * rate),
            marker(settings::MarkerType::PauseEnd, 2 * rate + rate / 4)});
        Playback p(view_, markers, raw_, rate, 2, {});
        ASSERT_EQ(p.play_from_cursor(tovu::rec::SamplePosition{rate / 4}), std::nullopt);
        EXPECT_TRUE(view_->playback_active.load());
        EXPECT_EQ(view_->playback_start_frame.load(), rate / 4);
        const auto out = played(p, "out-" + std::to_string(rate) + "-2.raw");
        std::vector<float> expected = counting(rate / 4, rate / 2, 2);
        for (auto part : {counting(rate, 2 * rate, 2), counting(2 * rate + rate / 4, 3 * rate, 2)})
            expected.insert(expected.end(), part.begin(), part.end());
        // The device may receive more than the samples, such as a filled-up last period, so the
        // output may be longer, but the rest must be silent.
        ASSERT_GE(out.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        EXPECT_TRUE(
            std::all_of(out.begin() + std::ptrdiff_t(expected.size()), out.end(), [](float x) { return x == 0; }));
        {
            // One range from the silence and one from the paired pause markers, as
            // play_from_cursor() published them.
            std::lock_guard lock(view_->skip_mutex);
            EXPECT_EQ(view_->skip_ranges.size(), 2u);
        }
        // played() has called stop(), which clears the flag; samples running out do not clear it
        // in Playback itself.
        EXPECT_FALSE(view_->playback_active.load());
    }
}

// The volume is set before anything plays, so this also checks that play_from_cursor() passes the
// stored gain on to the player: 0.5 times 0.1 gives 0.05.
TEST_F(PlaybackDevice, VolumeScalesWhatIsPlayed) {
    std::vector<float> half(2 * 4800, 0.5f);
    tovu::test::write_file(raw_, std::string(reinterpret_cast<const char*>(half.data()), half.size() * 4));
    Playback p(view_, std::make_shared<rec::scans::MemoryMarkers>(), raw_, 48000, 2, {});
    p.volume_changed(gain_of_db(-20.0));
    ASSERT_EQ(p.play_from_cursor(tovu::rec::SamplePosition::from_window(0.0)), std::nullopt);
    auto out = played(p, "out-48000-2.raw");
    ASSERT_GE(out.size(), half.size());
    EXPECT_NEAR(out[0], 0.05f, 1e-6f);
    EXPECT_NEAR(out[half.size() - 1], 0.05f, 1e-6f);

    // Both playbacks are stereo at 48000 Hz and share a file name; without the removal, the first
    // one's samples could be taken for the second's.
    fs::remove(alsa_.dir() / "out-48000-2.raw");
    p.volume_changed(std::nan(""));
    ASSERT_EQ(p.play_from_cursor(tovu::rec::SamplePosition::from_window(0.0)), std::nullopt);
    out = played(p, "out-48000-2.raw");
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0; }));
}

TEST_F(PlaybackDevice, NothingToPlayAndTheCaptureBackend) {
    Playback p(view_, std::make_shared<rec::scans::MemoryMarkers>(), raw_, 48000, 2, {});
    tovu::test::LogCapture logs;
    // raw_ has not been written yet, so the read fails at opening the file.
    EXPECT_EQ(p.play_from_cursor(tovu::rec::SamplePosition::from_window(0.0)),
              std::optional<std::string>("Keine Audio-Daten"));
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_rec_main::callbacks::playback",
                              "play-from-cursor: Keine Audio-Daten an Position 0"));
    write_counting_raw(raw_, 2 * 4800);
    // Now the file exists with 4800 frames, but the cursor lies far behind them, which must give
    // the same text.
    EXPECT_EQ(p.play_from_cursor(tovu::rec::SamplePosition::from_window(1e12)),
              std::optional<std::string>("Keine Audio-Daten"));

    // The raw file has to hold audio at this point: the check for samples comes before the one for
    // the backend and would otherwise answer first. The saved setting reaches the existing
    // Playback because each start loads the configuration again.
    auto cfg = *settings::load_main_config();
    cfg.audio_backend = settings::AudioBackend::Verazed;
    ASSERT_TRUE(settings::save_main_config(cfg));
    EXPECT_EQ(p.play_from_cursor(tovu::rec::SamplePosition::from_window(0.0)),
              std::optional<std::string>("tovu_verazed-Wiedergabe nur unter Windows verfügbar"));
    EXPECT_FALSE(view_->playback_active.load());
}

TEST_F(PlaybackDevice, StopEndsARunningPlayback) {
    // The device file is a FIFO read slowly, so the playback runs in real time.
    const fs::path fifo = alsa_.dir() / "out-48000-2.raw";
    // Has to exist under the name the device will use before the playback starts, so that the
    // device opens the FIFO instead of creating a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> reading{true};
    std::atomic<std::uint64_t> got{0};
    std::thread reader([&] {
        // Blocks until the device opens the FIFO for writing, which is why the reader needs a
        // thread of its own.
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        std::vector<char> buf(4096);
        while (reading.load()) {
            // The whole recording is 23,040,000 bytes, or at least 5625 reads of 4096 bytes with 1
            // ms after each. It therefore takes over 5 s to drain, which leaves time to stop in
            // the middle.
            const ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n <= 0) break;
            got += static_cast<std::uint64_t>(n);
            std::this_thread::sleep_for(1ms);  // about 4 MB/s: well below the 60 s in a flash
        }
        // Drains the FIFO until the writer has closed it and read returns 0. Closing the read end
        // earlier would make a further write by the device fail with a broken pipe.
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
        ::close(fd);
    });
    write_counting_raw(raw_, 2 * 48000 * 60);
    Playback p(view_, std::make_shared<rec::scans::MemoryMarkers>(), raw_, 48000, 2, {});
    ASSERT_EQ(p.play_from_cursor(tovu::rec::SamplePosition::from_window(0.0)), std::nullopt);
    // Stopped while it runs: once the device has taken its first samples.
    for (int i = 0; i < 1000 && got.load() == 0; ++i) std::this_thread::sleep_for(10ms);
    // The reader goes on during stop() and is told to finish only afterwards, so a device write
    // waiting on a full FIFO can still complete.
    p.stop();
    reading.store(false);
    {
        std::lock_guard lock(view_->playback.mutex);
        EXPECT_FALSE(view_->playback.player.playing->load());
        EXPECT_FALSE(view_->playback.player.stream.has_value());
    }
    EXPECT_FALSE(view_->playback_active.load());
    // Returns once the write end is closed, so the stream must be gone by now. The byte count is
    // compared after the join, when nothing can add to it.
    reader.join();
    EXPECT_GT(got.load(), 0u);
    EXPECT_LT(got.load(), 2u * 48000 * 60 * 4);  // far from all of it
}

// The volume is saved through the owner of main_config.json, so a window
// state saved right after it does not undo it, nor it the window state.
TEST_F(PlaybackDevice, SavedVolumeGoesThroughTheSettingsOwnerAndIsLoaded) {
    const fs::path session = home_.path() / "Aufnahmen" / "s";
    fs::create_directories(session / "marker");
    auto model =
        rec::SessionModel::open({session / "marker", session / "tracklist.json", rec::SessionFormat{48000, 2}});
    // The callback holds its own shared reference to the model, so the model lives at least as
    // long as this Playback.
    Playback p(view_, std::make_shared<rec::scans::MemoryMarkers>(), raw_, 48000, 2,
               [model](std::function<void(settings::MainConfig&)> edit) { model->change_settings(std::move(edit)); });
    const settings::RecWindowState window{10, 20, 1200, 700, 300.0f, false};
    // Two edits of different fields in a row: each changes only its own field of the same
    // configuration, so both must be present at the end.
    p.save_volume(-20.0);
    model->change_settings([window](settings::MainConfig& c) { c.window_state = window; });
    // The file is loaded only after the flush, so that edits the model may still hold back are on
    // disk.
    model->flush();
    const auto saved = settings::load_main_config();
    ASSERT_TRUE(saved);
    EXPECT_FLOAT_EQ(saved->playback_volume_db, -20.0f);
    EXPECT_EQ(saved->window_state, window);
    EXPECT_FLOAT_EQ(model->settings().playback_volume_db, -20.0f);
    EXPECT_EQ(model->settings().window_state, window);
    // Reads from the file, not from the model. The exact comparison works because -20 survives the
    // step through float unchanged; a value such as -20.3 would not.
    EXPECT_DOUBLE_EQ(p.load_volume(), -20.0);
    EXPECT_NEAR(view_->playback_gain.load(), 0.1f, 1e-7f);
    // Taken after load_volume(), which locks the same mutex itself.
    std::lock_guard lock(view_->playback.mutex);
    EXPECT_NEAR(view_->playback.player.state->volume(), 0.1f, 1e-7f);
}
