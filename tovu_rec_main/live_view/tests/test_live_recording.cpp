// The live view while the real capture program records: tovu_verazed reads a
// paced ALSA input (a tone with silences), the main program's shared-memory
// reader fills the chunk buffer, and the live view's threads follow — peak
// files, the main window's views, the health line, the live scroller and the
// live silence markers. Afterwards the offline silence scan finds nothing new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <thread>

#include "capture/shm_reader.hpp"
#include "capture_process.hpp"
#include "capture_test_support.hpp"
#include "live_view/start.hpp"
#include "live_view/tests/window_port_of.hpp"
#include "markers/marker_store.hpp"
#include "peaks/peak_file.hpp"
#include "scans/silence_marker.hpp"
#include "scans/store_marker_port.hpp"
#include "window/tests/window_fixture.hpp"

#include <QCoreApplication>

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kRate = 48000;

// Two channels: a 440 Hz tone, silent from 2 to 4.5 s, from 6.5 to 9 s and
// from 11 s on.
float programme(std::uint64_t k) {
    const double t = static_cast<double>(k / 2) / kRate;
    const bool quiet = (t >= 2.0 && t < 4.5) || (t >= 6.5 && t < 9.0) || t >= 11.0;
    if (quiet) return 0.0f;
    return 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * t));
}

class LiveRecording : public window::test::WindowFixture {};

using tovu::test::ui::process_until;

std::uint64_t peaks_in(const fs::path& p) {
    const auto info = peaks::open_overview_peaks(p);
    return info ? info->peak_count : 0;
}

}  // namespace

TEST_F(LiveRecording, TheViewsFilesAndSilenceMarkersFollowTheRealCaptureProgram) {
    tovu::test::TempHome home;
    tovu::test::ScopedShmName shm_name;
    tovu::test::DefaultFifoInput input("capin", "Testeingang", 2, programme);
    settings::VerazedConfig vc = settings::default_verazed_config();
    vc.active_channels = {0, 1};
    ASSERT_TRUE(settings::save_verazed_config(vc));

    // tovu_verazed with the test's HOME, shared-memory name and ALSA setup.
    tovu::test::CaptureProcess verazed({}, home.path(), TOVU_VERAZED_PROGRAM);
    ASSERT_GT(verazed.pid(), 0);
    std::optional<audio::ShmMapping> shm;
    ASSERT_TRUE(process_until(
        [&] {
            if (!shm) {
                auto m = audio::open_shm(shm_name.name());
                if (m) shm.emplace(std::move(*m));
            }
            return shm && audio::shm_load(shm->header().recording) == 1;
        },
        20s));
    const fs::path session_dir = nlohmann::json::parse(tovu::test::read_file(home.work_dir() / "session.json"))
                                     .at("base_dir")
                                     .get<std::string>();

    // The main program's side, as its start-up builds it.
    auto state = std::make_shared<run_state::SharedState>();
    state->audio_shm.replace(std::make_shared<const audio::ShmMapping>(std::move(*shm)));
    auto view = std::make_shared<run_state::ViewState>();
    run_state::SessionInfo info;
    info.sample_rate = kRate;
    info.channels = 2;
    info.paths =
        run_state::make_session_paths(home.path() / "Aufnahmen", home.path() / "Export", session_dir, "session");
    info.work_samples_per_peak = peaks::work_samples_per_peak(kRate);
    info.peak_cache_budget = 128u << 20;
    auto markers = std::make_shared<rec::MarkerStore>(info.paths.marker_dir, std::vector<settings::Marker>{}, kRate);
    rec::capture::ShmReader reader(run_state::member(state, &run_state::SharedState::chunk_buffer),
                                   run_state::member(state, &run_state::SharedState::reader_overruns));
    reader.start(state->audio_shm.current());
    tovu::ui::WorkerPool workers("tovu-test", 0);
    live_view::start_live_view({info, state, view, markers, live_view::test::port_of(*w)}, workers);
    auto port = std::make_shared<scans::StoreMarkerPort>(markers);
    workers.spawn("silence_marker", [&](std::stop_token stop) {
        scans::run_silence_marker(
            scans::new_silence_marker_state(run_state::member(state, &run_state::SharedState::chunk_buffer),
                                            std::shared_ptr<std::atomic<std::uint64_t>>(view, &view->total_frames),
                                            port, {kRate, 2}),
            stop);
    });

    // While it records: the length, the views and the peak files grow.
    std::vector<std::int64_t> lengths;
    std::vector<std::uint64_t> work_counts;
    ASSERT_TRUE(process_until(
        [&] {
            if (lengths.empty() || lengths.back() != w->capture_model().recording_length_frames()) {
                lengths.push_back(w->capture_model().recording_length_frames());
                work_counts.push_back(peaks_in(info.paths.work_peaks));
            }
            return w->capture_model().recording_length_frames() >= std::int64_t{kRate} * 13;
        },
        40s));
    EXPECT_GE(lengths.size(), 10u);
    EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
    EXPECT_LT(work_counts[1], work_counts.back());
    EXPECT_EQ(w->view_model().wave_channel_count(), 2);
    EXPECT_EQ(w->wave_c_model().lane0_tiles_model()->count(), 1);
    EXPECT_EQ(w->wave_c_model().lane1_tiles_model()->count(), 1);
    EXPECT_EQ(w->wave_b_model().lane0_tiles_model()->count(), 1);
    EXPECT_GT(w->wave_b_model().lane0_tiles_model()->images().at(0).width(), 0);
    EXPECT_TRUE(w->capture_model().position_text().endsWith(QStringLiteral("0:13")) ||
                w->capture_model().position_text().endsWith(QStringLiteral("0:14")))
        << w->capture_model().position_text().toStdString();
    // Nothing is said of a recording that runs as it should; only a machine
    // too busy to feed the test's device in time may show, as what it is.
    const QString health = w->capture_model().health_text();
    EXPECT_TRUE(health.isEmpty() ||
                health.startsWith(QStringLiteral("Das Eingabegerät lieferte in einer Sekunde zu wenig Samples")))
        << health.toStdString();
    EXPECT_GT(view->live_view_span.load(), 0u);
    const auto frame = view->scroller_frames.receive_for(1s);
    ASSERT_TRUE(frame);
    EXPECT_GT(frame->drawn_width, 0.0f);

    // A gap counted by the capture shows in the health line.
    audio::shm_store(state->audio_shm.current()->header().gap_count, 1u);
    EXPECT_TRUE(process_until(
        [&] { return w->capture_model().health_text().startsWith(QStringLiteral("Aufnahme-Lücke erkannt (1×)")); },
        5s));

    // The two closed silences are marked live; the one the recording ends in is not.
    auto silences = [&] {
        std::vector<settings::Marker> out;
        for (const settings::Marker& m : markers->snapshot().markers())
            if (m.marker_type == settings::MarkerType::Silence) out.push_back(m);
        return out;
    };
    ASSERT_TRUE(process_until([&] { return silences().size() >= 2; }, 10s));
    verazed.signal(SIGTERM);
    (void)verazed.wait_exit(10s);
    std::this_thread::sleep_for(500ms);  // the builders' last cycles
    const auto live = silences();
    for (const settings::Marker& m : live)
        std::cout << "[live silence] " << static_cast<double>(m.position_samples) / kRate << " .. "
                  << static_cast<double>(*m.end_position_samples) / kRate << " s (" << *m.label << ")\n";
    ASSERT_EQ(live.size(), 2u);
    EXPECT_NEAR(static_cast<double>(live[0].position_samples) / kRate, 2.1, 0.1);
    EXPECT_NEAR(static_cast<double>(*live[0].end_position_samples) / kRate, 4.4, 0.1);
    EXPECT_NEAR(static_cast<double>(live[1].position_samples) / kRate, 6.6, 0.1);
    EXPECT_NEAR(static_cast<double>(*live[1].end_position_samples) / kRate, 8.9, 0.1);

    // The offline scan of the same recording adds no duplicates.
    EXPECT_EQ(scans::scan_raw_for_silence(info.paths.raw, *port, {kRate, 2}).added, 0u);
    EXPECT_EQ(silences().size(), 2u);

    // Both peak files cover the whole raw file.
    const std::uint64_t frames = fs::file_size(info.paths.raw) / 8;
    EXPECT_EQ(peaks_in(info.paths.work_peaks), frames / 200);
    EXPECT_EQ(peaks_in(info.paths.overview_peaks), frames / 5000);

    state->running.store(false);
    workers.stop_and_join(std::chrono::hours(1));
    reader.stop();
    markers->flush();
}

int main(int argc, char** argv) {
    return window::test::run_window_tests(argc, argv);
}
