// What the main window offers, done as the operator does it: the real
// program (and its capture) on a 1366 × 768 display of its own with a window
// manager, driven by X input, judged by the scene it shows and the X
// server's pixels. Stopping a capture started on its own, undoing marker
// deletions, cleaning up, the folder settings, the texts of results.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/process.hpp"
#include "live_view/view_math.hpp"
#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/markers.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/tracklist.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_process.hpp"
#include "tovu_verazed/testing/capture_test_support.hpp"

namespace tovu::rec::app::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovu::test::poll_until;
using tovu::test::ui::FoundItem;
using tovu::test::ui::SceneDump;
using tovu::test::ui::XScreen;

const fs::path kProgram = TOVU_REC_MAIN_PROGRAM;
constexpr const char* kShots = "screen_recorder";

QRgb rgb(const waveform::Rgba& c) {
    return qRgb(c[0], c[1], c[2]);
}

tovu::test::ui::PictureColours wave_colours() {
    return {{rgb(live_view::lane_style(false).background), rgb(live_view::overview_style(false).background)},
            {rgb(live_view::lane_style(false).wave)}};
}

// A 440 Hz tone that swells and fades, so that the pictures show a shape.
float swelling_tone(std::uint64_t k) {
    const double t = double(k / 2) / 48000.0;
    const double level = 0.15 + 0.6 * std::abs(std::sin(std::numbers::pi * t / 2));
    return float(level * std::sin(2 * std::numbers::pi * 440 * t));
}

class RecorderScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A capture the main program started outlives it: it becomes this
        // process's child, to be ended and reaped here.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
        fs::create_directories(home.path() / "run");
        fs::permissions(home.path() / "run", fs::perms::owner_all);
        config::VerazedToAll to_all = config::default_verazed_to_all();
        to_all.target_dir = (home.path() / "Aufnahmen").string();
        to_all.export_dir = (home.path() / "Export").string();
        ASSERT_TRUE(config::save_verazed_to_all(to_all));
        config::VerazedConfig capture = config::default_verazed_config();
        capture.active_channels = {0, 1};
        ASSERT_TRUE(config::save_verazed_config(capture));
        config::MainConfig main = config::default_main_config();
        main.setup_done = true;
        ASSERT_TRUE(config::save_main_config(main));
        ASSERT_TRUE(config::save_update_server({"https://127.0.0.1:9", "tovu"}));
    }
    void TearDown() override {
        if (HasFailure() && screen.ok())
            tovu::test::ui::save_screenshot(
                screen.grab_screen(), kShots,
                QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_fault");
        for (pid_t pid : pids) tovu::test::end_process(pid, 10s);
        end_capture();
        if (HasFailure() && std::getenv("TOVU_KEEP_FAILED_HOME")) {
            std::error_code ec;
            fs::copy(home.path(), std::getenv("TOVU_KEEP_FAILED_HOME"), fs::copy_options::recursive, ec);
            fs::copy(dumps.path(), fs::path(std::getenv("TOVU_KEEP_FAILED_HOME")) / "dumps",
                     fs::copy_options::recursive, ec);
        }
    }

    // Starts the main program and waits for its window.
    pid_t start_main(const std::vector<std::string>& args = {}) {
        auto spawned = spawn_program(kProgram, args);
        EXPECT_TRUE(spawned) << spawned.error().to_string();
        if (!spawned) return -1;
        pids.push_back(*spawned);
        main_pid = *spawned;
        EXPECT_TRUE(screen.wait_window(*spawned)) << "no main window";
        EXPECT_TRUE(item("record_panel")) << "the window shows no record button";
        return *spawned;
    }

    pid_t spawn(const fs::path& program, const std::vector<std::string>& args) {
        auto spawned = spawn_program(program, args);
        EXPECT_TRUE(spawned) << spawned.error().to_string();
        if (!spawned) return -1;
        pids.push_back(*spawned);
        return *spawned;
    }

    // Ends the capture that runs now (it finishes its raw file on SIGTERM).
    void end_capture() {
        const auto pid = capture::running_capture_pid();
        if (!pid) return;
        tovu::test::end_process(*pid, 20s);
        EXPECT_TRUE(poll_until([] { return !capture::running_capture_pid(); }, 30s, 20ms)) << "the capture did not end";
    }

    fs::path dump_file() const { return dumps.path() / "Hauptfenster.json"; }
    std::optional<SceneDump> dump() const { return tovu::test::ui::read_scene_dump(dump_file()); }

    // The item named `name` (on the screen), once the window shows one.
    std::optional<FoundItem> item(const QString& name, std::chrono::milliseconds limit = 30s) const {
        return tovu::test::ui::wait_scene_item(dump_file(), name, {}, 0, limit);
    }
    // Clicks the item named `name` in its middle.
    void click(const QString& name) {
        const auto found = item(name);
        ASSERT_TRUE(found) << "no " << name.toStdString();
        screen.click(found->centre());
    }
    // Whether the item named `name` comes to show a text for which `pred` holds.
    template <class Pred>
    bool comes_to_show_if(const QString& name, Pred pred, std::chrono::milliseconds limit = 30s) const {
        return poll_until(
            [&] {
                const auto d = dump();
                if (!d) return false;
                const auto* it = d->named(name);
                return it != nullptr && pred(it->text);
            },
            limit, 50ms);
    }
    bool comes_to_show(const QString& name, const QString& text, std::chrono::milliseconds limit = 30s) const {
        return comes_to_show_if(
            name, [&](const QString& t) { return t == text; }, limit);
    }
    // The text the item named `name` shows now (empty without one).
    QString text_of(const QString& name) const {
        const auto d = dump();
        const auto* it = d ? d->named(name) : nullptr;
        return it ? it->text : QString();
    }

    // The session folder this run records into.
    fs::path session_dir() const { return config::load_session_config().value().base_dir; }

    // "Aufnahme starten" on the screen, then the recording grows to `seconds`.
    void record_for(int seconds) {
        click("record_panel");
        ASSERT_TRUE(poll_until([] { return capture::running_capture_pid().has_value(); }, 30s, 20ms))
            << "the record button started no capture";
        bring_main_to_front();
        ASSERT_TRUE(recording_reaches(seconds)) << "the recording did not grow to " << seconds << " s";
    }
    // The capture shows its own window over the main window; the operator
    // brings the main window to the front again.
    void bring_main_to_front() {
        const auto capture_pid = capture::running_capture_pid();
        if (!capture_pid || !screen.wait_window(*capture_pid, "", 30s)) return;
        int polls = 0;
        EXPECT_TRUE(poll_until(
            [&] {
                const auto all = screen.windows();
                if (!all.empty() && all.back().pid == main_pid) return true;
                if (polls++ % 20 == 0)
                    if (const auto main = screen.wait_window(main_pid, "", 5s)) screen.activate(*main);
                return false;
            },
            60s, 50ms))
            << "the main window did not come to the front";
    }
    // Whether the window comes to tell of a recording of at least `seconds`.
    bool recording_reaches(int seconds) const {
        return comes_to_show_if(
            "position_text_display",
            [&](const QString& t) {
                const QStringList parts = t.section(QStringLiteral(" / "), 1).split(QLatin1Char(':'));
                int s = 0;
                for (const QString& p : parts) s = s * 60 + p.toInt();
                return parts.size() >= 2 && s >= seconds;
            },
            60s);
    }

    tovu::test::TempHome home;
    tovu::test::TempDir dumps;
    XScreen screen{1366, 768};
    tovu::test::EnvOverride dump_env{"TOVU_SCENE_DUMP", dumps.path().string()};
    tovu::test::EnvOverride no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()};
    tovu::test::EnvOverride runtime{"XDG_RUNTIME_DIR", (home.path() / "run").string()};
    tovu::test::EnvOverride backend{"QT_QUICK_BACKEND", "software"};
    tovu::test::DefaultFifoInput input{"TestEingang", "Test-Eingang", 2, swelling_tone};
    std::vector<pid_t> pids;
    pid_t main_pid = -1;
};

// The operator starts the capture on its own (as from its desktop entry)
// beside the open main window, which joins it and says it records; its
// "Aufnahme stoppen" stops that recording: the file stops growing and the
// window says so.
TEST_F(RecorderScreen, StopEndsTheRecordingOfACaptureStartedOnItsOwn) {
    ASSERT_GT(start_main(), 0);
    const pid_t capture_pid = spawn(tovu::test::capture_program_beside_test(), {});
    ASSERT_GT(capture_pid, 0);
    ASSERT_TRUE(comes_to_show("caption", "Aufnahme läuft", 60s)) << "the window does not show the recording";
    bring_main_to_front();
    ASSERT_TRUE(recording_reaches(2));
    const fs::path raw = session_dir() / "session.raw";
    click("stop_recording_button");
    EXPECT_TRUE(comes_to_show("info_status_text", "Aufnahme gestoppt – bereit", 20s))
        << text_of("info_status_text").toStdString();
    EXPECT_TRUE(comes_to_show("caption", "Aufnahme starten", 20s));
    // The file no longer grows.
    std::uintmax_t size = 0;
    EXPECT_TRUE(poll_until(
        [&] {
            const std::uintmax_t before = fs::file_size(raw);
            std::this_thread::sleep_for(1500ms);
            size = fs::file_size(raw);
            return size == before;
        },
        20s, 10ms))
        << "the raw file keeps growing";
    auto shm = open_shm(audio_shm_name());
    ASSERT_TRUE(shm);
    EXPECT_EQ(shm_load(shm->header().recording), 0);
    EXPECT_EQ(capture::running_capture_pid(), capture_pid) << "the capture itself goes on (idle)";
}

// Start and End marker set while recording make a title; "Alle löschen" and
// "Rückgängig", and deleting the Start marker in the marker list and
// "Rückgängig", each bring the title back as it was: one title, both its
// markers, no planned title beside it.
TEST_F(RecorderScreen, UndoingMarkerDeletionsLeavesTheTitlesAsTheyWere) {
    ASSERT_GT(start_main(), 0);
    record_for(2);
    click("marker_start_button");
    ASSERT_TRUE(recording_reaches(4));
    click("marker_end_button");
    const fs::path list_path = session_dir() / "tracklist.json";
    const fs::path marker_dir = session_dir() / "marker";
    auto titles = [&] { return load_track_list(list_path).value_or(TrackList{}).tracks; };
    std::vector<TrackEntry> made;
    ASSERT_TRUE(poll_until(
        [&] {
            made = titles();
            return made.size() == 1 && made[0].start_marker_id && made[0].end_marker_id;
        },
        30s, 50ms))
        << "no title from the two markers";
    auto marker_files = [&] {
        std::error_code ec;
        return fs::is_directory(marker_dir, ec)
                   ? std::distance(fs::directory_iterator(marker_dir), fs::directory_iterator{})
                   : 0;
    };
    ASSERT_TRUE(poll_until([&] { return marker_files() == 2; }, 30s, 50ms));
    // The one title row as the list shows it.
    ASSERT_TRUE(comes_to_show("title_status_line", "1 Titel"));
    const QString shown_title = QString::fromStdString(made[0].title);
    ASSERT_TRUE(comes_to_show("title_label", shown_title)) << text_of("title_label").toStdString();

    struct Step {
        const char* what;
        std::function<void()> remove;
        long left;  // marker files after the removal
    };
    const Step steps[] = {
        {"Alle löschen",
         [&] {
             click("delete_all_markers_button");
             click("confirm_accept_button");
         },
         0},
        {"the Start marker deleted in the marker list",
         [&] {
             click("tab_1");
             ASSERT_TRUE(comes_to_show_if("time_text", [](const QString& t) { return !t.isEmpty(); }));
             // The first row is the Start marker (the list is in time order):
             // selected by a click, deleted by its key.
             const auto d = dump();
             ASSERT_TRUE(d);
             std::vector<QRect> times;
             for (const auto& i : d->items)
                 if (i.name == QStringLiteral("time_text")) times.push_back(i.rect.translated(d->window.topLeft()));
             ASSERT_EQ(times.size(), 2u);
             std::sort(times.begin(), times.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
             screen.click(times.front().center());
             std::this_thread::sleep_for(500ms);
             screen.key("Delete");
         },
         1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.remove();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(poll_until([&] { return marker_files() == step.left; }, 30s, 50ms)) << "not deleted";
        click("undo_button");
        ASSERT_TRUE(poll_until([&] { return marker_files() == 2; }, 30s, 50ms)) << "the undo brought nothing back";
        EXPECT_TRUE(poll_until([&] { return titles() == made; }, 20s, 50ms))
            << "the titles differ after the undo: " << titles().size() << " title(s)";
        click("tab_0");
        EXPECT_TRUE(comes_to_show("title_label", shown_title)) << text_of("title_label").toStdString();
        EXPECT_TRUE(comes_to_show("title_status_line", "1 Titel")) << text_of("title_status_line").toStdString();
    }
}

// "Aufräumen" → "Löschen": the views show nothing of the deleted recording
// (no waveform, no title), and the next recording is a session of its own:
// it begins at 0:00 with no titles and a new start time.
TEST_F(RecorderScreen, CleanUpEmptiesTheViewsAndTheNextRecordingStartsAfresh) {
    ASSERT_GT(start_main(), 0);
    record_for(2);
    click("marker_start_button");
    ASSERT_TRUE(recording_reaches(4));
    click("marker_end_button");
    const fs::path session = session_dir();
    ASSERT_TRUE(
        poll_until([&] { return load_track_list(session / "tracklist.json").value_or(TrackList{}).tracks.size() == 1; },
                   30s, 50ms));
    ASSERT_TRUE(recording_reaches(6));
    const std::string started = config::load_session_config().value().started_at;

    click("clean_up_button");
    click("confirm_accept_button");
    ASSERT_TRUE(comes_to_show("info_status_text", "Aufnahme gelöscht", 30s));
    EXPECT_FALSE(capture::running_capture_pid()) << "the capture still runs";
    // The frame on the screen once the window has settled: no waveform in
    // any picture, no title.
    std::optional<SceneDump> d;
    int waves = -1;
    EXPECT_TRUE(poll_until(
        [&] {
            d = dump();
            if (!d) return false;
            waves = tovu::test::ui::look_at(screen.grab(d->window), *d, wave_colours()).wave_pixels;
            return waves == 0;
        },
        20s, 200ms))
        << waves << " waveform pixels of the deleted recording";
    EXPECT_TRUE(comes_to_show("title_status_line", "0 Titel")) << text_of("title_status_line").toStdString();
    EXPECT_TRUE(load_track_list(session / "tracklist.json").value_or(TrackList{}).tracks.empty());

    std::this_thread::sleep_for(1100ms);  // a start time of its own, to the second
    record_for(1);
    const auto record = config::load_session_config().value();
    EXPECT_NE(record.started_at, started) << "the session record still tells of the deleted recording";
    // The new recording begins with what the input delivers, not with the
    // silence a capture writes where it continues an earlier recording.
    const std::string head = tovu::test::read_file(fs::path(record.base_dir) / "session.raw").substr(0, 4 * 9600);
    const auto samples = tovu::test::raw_values<float>(head);
    ASSERT_EQ(samples.size(), 9600u);
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float v) { return v != 0.0f; }))
        << "the new recording continues the deleted one";
    EXPECT_TRUE(load_track_list(session / "tracklist.json").value_or(TrackList{}).tracks.empty());
    EXPECT_EQ(text_of("title_status_line"), "0 Titel");
}

}  // namespace
}  // namespace tovu::rec::app::test
