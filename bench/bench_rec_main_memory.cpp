// The main program's memory while it records in real time, as an operator
// runs it: the real program with its window on a 1366 × 768 X display of its
// own (software renderer), its capture fed by a paced ALSA input (48 kHz
// stereo), "Aufnahme starten" pressed with real X input. The resident set
// and its anonymous part are read from /proc every minute; at the end the
// spread and the slope from minute 5 on are printed.
//
//   bench_rec_main_memory <tovu_rec_main> [minutes, default 35]
//
// A run takes the minutes asked for and writes the recording (about 23 MB a
// minute: 180 minutes need about 4.2 GB free in the temporary folder) into a
// temporary folder that is removed at the end. Its capture uses a
// shared-memory name of its own, so runs side by side do not meet.
#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "capture/process.hpp"
#include "process_memory.hpp"
#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/shm_test_support.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_process.hpp"
#include "tovu_verazed/testing/capture_test_support.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tovu;

using tovu::bench::resident_kib;

namespace {

// A tone that swells and fades, so that every view has something to draw.
float swelling_tone(std::uint64_t k) {
    const double t = double(k / 2) / 48000.0;
    const double level = 0.15 + 0.6 * std::abs(std::sin(std::numbers::pi * t / 2));
    return float(level * std::sin(2 * std::numbers::pi * 440 * t));
}

struct Sample {
    int minute;
    double rss_mb, anon_mb;
};

// The least-squares slope of `value` over the samples from `from` on (MB/min).
double slope(const std::vector<Sample>& samples, int from, double Sample::*value) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        if (s.minute < from) continue;
        n += 1;
        sx += s.minute;
        sy += s.*value;
        sxx += double(s.minute) * s.minute;
        sxy += s.minute * (s.*value);
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

// Set by SIGINT or SIGTERM: the run ends early, with its summary, and still
// removes its recording.
volatile std::sig_atomic_t stop_requested = 0;

int fail(const char* what) {
    std::fprintf(stderr, "bench_rec_main_memory: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: bench_rec_main_memory <tovu_rec_main> [minutes]");
    const fs::path program = argv[1];
    const int minutes = argc > 2 ? std::atoi(argv[2]) : 35;
    // The capture the main program starts outlives it: reaped here.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction stop {};
    stop.sa_handler = [](int) { stop_requested = 1; };
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);

    test::TempHome home;
    test::TempDir dumps;
    test::ScopedShmName shm_name;
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    test::EnvOverride runtime{"XDG_RUNTIME_DIR", (home.path() / "run").string()};
    test::EnvOverride no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()};
    {
        settings::VerazedToAll to_all = settings::default_verazed_to_all();
        to_all.target_dir = (home.path() / "Aufnahmen").string();
        to_all.export_dir = (home.path() / "Export").string();
        settings::VerazedConfig capture = settings::default_verazed_config();
        capture.active_channels = {0, 1};
        settings::MainConfig main = settings::default_main_config();
        main.setup_done = true;
        if (!settings::save_verazed_to_all(to_all) || !settings::save_verazed_config(capture) ||
            !settings::save_main_config(main) || !settings::save_update_server({"https://127.0.0.1:9", "tovu"}))
            return fail("the settings could not be written");
    }
    test::ui::XScreen screen{1366, 768};
    if (!screen.ok()) return fail("Xvfb or openbox did not start");
    test::DefaultFifoInput input{"TestEingang", "Test-Eingang", 2, swelling_tone};

    // Where the record button is: from a first start with the scene dump,
    // which the measured run goes without (it writes after every frame).
    QPoint record;
    {
        test::EnvOverride dump{"TOVU_SCENE_DUMP", dumps.path().string()};
        auto probe = spawn_program(program, {});
        if (!probe) return fail("the program could not be started");
        (void)screen.wait_window(*probe);
        // Its place on the screen: the measured run's window takes the same.
        const auto found = test::ui::wait_scene_item(dumps.path() / "Hauptfenster.json", "record_panel");
        if (found) record = found->centre();
        test::end_process(*probe, 20s);
        if (!found) return fail("the window shows no record button");
    }
    auto spawned = spawn_program(program, {});
    if (!spawned) return fail("the program could not be started");
    const pid_t main_pid = *spawned;
    if (!screen.wait_window(main_pid)) return fail("no main window");
    std::this_thread::sleep_for(5s);
    screen.click(record);
    if (!test::poll_until([] { return rec::capture::running_capture_pid().has_value(); }, 30s, 50ms))
        return fail("the record button started no capture");
    // The capture shows its own window; the main window to the front again.
    std::this_thread::sleep_for(5s);
    if (const auto main = screen.wait_window(main_pid, "", 5s)) screen.activate(*main);

    std::vector<Sample> samples;
    const auto start = std::chrono::steady_clock::now();
    std::printf("minute  RSS MB  anon MB\n");
    for (int m = 0; m <= minutes; ++m) {
        while (!stop_requested && std::chrono::steady_clock::now() < start + std::chrono::minutes(m))
            std::this_thread::sleep_for(200ms);
        if (stop_requested) break;
        const auto [rss, anon] = resident_kib(main_pid);
        if (rss == 0) {
            // Its capture would go on writing into the folder about to be removed.
            if (const auto capture = rec::capture::running_capture_pid()) test::end_process(*capture, 20s);
            return fail("the program ended");
        }
        samples.push_back({m, rss / 1024.0, anon / 1024.0});
        std::printf("%6d  %6.1f  %7.1f\n", m, rss / 1024.0, anon / 1024.0);
        std::fflush(stdout);
    }
    test::end_process(main_pid, 20s);
    if (const auto capture = rec::capture::running_capture_pid()) test::end_process(*capture, 20s);

    const int from = minutes >= 10 ? 5 : 1;
    double low = 1e12, high = 0;
    for (const Sample& s : samples)
        if (s.minute >= from) low = std::min(low, s.rss_mb), high = std::max(high, s.rss_mb);
    if (high == 0) return fail("ended before there was a spread to tell");
    std::printf("from minute %d: RSS %.1f .. %.1f MB (spread %.1f MB), slope %.3f MB/min RSS, %.3f MB/min anon\n", from,
                low, high, high - low, slope(samples, from, &Sample::rss_mb), slope(samples, from, &Sample::anon_mb));
    return 0;
}
