// The main window's input meters while the real capture program records: a
// paced ALSA input carries a 100 Hz sine on the left and a 5 kHz sine on the
// right, both at −23 dBFS; the capture monitor reads the newest samples the
// shared-memory reader brought in. The readouts labelled LUFS are loudness
// by BS.1770: each channel as dual mono, as libebur128 measures the same
// samples (a plain mean square read −26.0 for both).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "capture/capture_monitor.hpp"
#include "capture/shm_reader.hpp"
#include "capture_process.hpp"
#include "capture_test_support.hpp"
#include "run_state/shared_state.hpp"
#include "test_support/loudness_reference.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::capture {
namespace {

using namespace std::chrono_literals;
using tovu::test::poll_until;

constexpr std::uint32_t kRate = 48000;

float tones(std::uint64_t k) {
    const double t = static_cast<double>(k / 2) / kRate;
    const double freq = k % 2 == 0 ? 100.0 : 5000.0;
    return static_cast<float>(std::pow(10.0, -23.0 / 20.0) * std::sin(2.0 * std::numbers::pi * freq * t));
}

// One channel of the interleaved stereo samples.
std::vector<float> channel(const std::vector<float>& x, std::size_t c) {
    std::vector<float> out;
    for (std::size_t i = c; i < x.size(); i += 2) out.push_back(x[i]);
    return out;
}

TEST(CaptureMeters, TheLoudnessReadoutsOfTheRealCaptureAreBs1770Loudness) {
    tovu::test::TempHome home;
    tovu::test::ScopedShmName shm_name;
    tovu::test::DefaultFifoInput input("capin", "Testeingang", 2, tones);
    settings::VerazedConfig vc = settings::default_verazed_config();
    vc.active_channels = {0, 1};
    ASSERT_TRUE(settings::save_verazed_config(vc));

    tovu::test::CaptureProcess verazed({}, home.path(), TOVU_VERAZED_PROGRAM);
    ASSERT_GT(verazed.pid(), 0);
    std::optional<audio::ShmMapping> shm;
    ASSERT_TRUE(poll_until(
        [&] {
            if (!shm) {
                auto m = audio::open_shm(shm_name.name());
                if (m) shm.emplace(std::move(*m));
            }
            return shm && audio::shm_load(shm->header().recording) == 1;
        },
        20s, 20ms))
        << verazed.stderr_text();

    // The main program's side: reader and monitor on the capture's memory.
    auto state = std::make_shared<run_state::SharedState>();
    state->audio_shm.replace(std::make_shared<const audio::ShmMapping>(std::move(*shm)));
    state->verazed_pid.store(verazed.pid());
    ShmReader reader(run_state::member(state, &run_state::SharedState::chunk_buffer),
                     run_state::member(state, &run_state::SharedState::reader_overruns));
    reader.start(state->audio_shm.current());
    CaptureMonitor monitor({state, std::make_shared<CaptureLink>(), shm_name.name(), {}, 100ms, 20}, reader);

    // Past the short-term window and its warm-up, a cycle with the reader
    // stopped, so that no sample comes in meanwhile: the monitor saw exactly
    // the newest `seen` samples (a slow build's cycle outlasts the reader's
    // pace, so waiting for a quiet cycle could wait for good).
    const dsp::ChunkBuffer& buf = state->chunk_buffer;
    const std::uint64_t wanted = 2 * 4 * std::uint64_t{kRate} * 7 / 2;
    ASSERT_TRUE(poll_until([&] { return buf.written_bytes.load() >= wanted; }, 30s, 20ms));
    (void)monitor.cycle(false);
    reader.stop();
    const std::uint64_t seen = buf.written_bytes.load();
    const MonitorUpdate u = monitor.cycle(false);
    ASSERT_EQ(buf.written_bytes.load(), seen);
    ASSERT_TRUE(u.recording);
    ASSERT_TRUE(u.stereo);

    const std::uint64_t n = 2 * std::uint64_t{kRate} * 31 / 10;
    const std::vector<float> samples = dsp::chunk_buffer_latest(buf, seen - 4 * n, n);
    const auto left = tovu::test::reference_windows(channel(samples, 0), 1, kRate, EBUR128_DUAL_MONO);
    const auto right = tovu::test::reference_windows(channel(samples, 1), 1, kRate, EBUR128_DUAL_MONO);
    EXPECT_NEAR(u.left_momentary, -24.8, 0.1);
    EXPECT_NEAR(u.right_momentary, -19.7, 0.1);
    EXPECT_NEAR(u.left_momentary, left.momentary, 0.05);
    EXPECT_NEAR(u.right_momentary, right.momentary, 0.05);
    EXPECT_NEAR(u.left_short_term, left.short_term, 0.05);
    EXPECT_NEAR(u.right_short_term, right.short_term, 0.05);
    // The peaks stay sample peaks in percent of full scale.
    EXPECT_NEAR(u.left_peak, 100.0 * std::pow(10.0, -23.0 / 20.0), 0.2);

    // The device stalls: once the capture says it delivers nothing, the
    // meters fall back instead of holding the last samples' values.
    input.fifo.pause();
    ASSERT_TRUE(poll_until(
        [&] { return audio::read_input_fault(*state->audio_shm.current()).fault == audio::InputFault::Silent; }, 5s,
        20ms));
    const MonitorUpdate quiet = monitor.cycle(false);
    EXPECT_TRUE(quiet.recording) << "the capture still records";
    EXPECT_EQ(quiet.left_peak, 0.0f);
    EXPECT_EQ(quiet.right_recent_peak, 0.0f);
    EXPECT_EQ(quiet.left_momentary, dsp::kMeterSilentDb);
    EXPECT_EQ(quiet.right_short_term, dsp::kMeterSilentDb);

    state->running.store(false);
    verazed.signal(SIGTERM);
    (void)verazed.wait_exit(10s);
}

}  // namespace
}  // namespace tovu::rec::capture
