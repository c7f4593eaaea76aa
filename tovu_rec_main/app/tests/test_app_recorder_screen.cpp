// What the main window offers, done as the operator does it: the real
// program (and its capture) on a 1366 × 768 display of its own with a window
// manager, driven by X input, judged by the scene it shows and the X
// server's pixels. Stopping a capture started on its own, undoing marker
// deletions, cleaning up, the folder settings, the texts of results, the
// confirmation's keys, recording, titles and lists by keyboard, both lanes
// of wave view A.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/process.hpp"
#include "live_view/view_math.hpp"
#include "qt_test_support/program_screen.hpp"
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

QRgb rgb(const dsp::Rgba& c) {
    return qRgb(c[0], c[1], c[2]);
}

tovu::test::ui::PictureColours wave_colours() {
    return {{rgb(live_view::lane_style(false).background), rgb(live_view::overview_style(false).background)},
            {rgb(live_view::lane_style(false).wave)}};
}

// Set: the input falls silent (digital silence) from then on.
std::atomic<bool> input_quiet{false};

// A 440 Hz tone that swells and fades, so that the pictures show a shape.
float swelling_tone(std::uint64_t k) {
    if (input_quiet.load(std::memory_order_relaxed)) return 0.0f;
    const double t = double(k / 2) / 48000.0;
    const double level = 0.15 + 0.6 * std::abs(std::sin(std::numbers::pi * t / 2));
    return float(level * std::sin(2 * std::numbers::pi * 440 * t));
}

double luminance(QRgb c) {
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the pixel that stands out most from the commonest colour
// of `image` (its background): what a text or a frame in it reaches.
double strongest_contrast(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    if (counts.empty()) return 0;
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 1;
    for (const auto& [colour, n] : counts) best = std::max(best, contrast(colour, ground));
    return best;
}

// Whether `image` holds a pixel within `distance` of `colour` (per channel sum).
bool shows_colour(const QImage& image, QRgb colour, int distance = 60) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(colour)) + std::abs(qGreen(c) - qGreen(colour)) +
                    std::abs(qBlue(c) - qBlue(colour)) <=
                distance)
                return true;
        }
    return false;
}

// Whether the item that has the keys in `d` shows it: a control its focus
// frame (drawn only after a focus change by keyboard), a text field its
// focused border (always drawn); any other item shows nothing.
bool focus_seen(const std::optional<SceneDump>& d) {
    if (!d) return false;
    if (d->focus_visual) return *d->focus_visual;
    const auto* it = d->named(d->focus);
    return it != nullptr && it->cls.contains(QStringLiteral("TextField"));
}

class RecorderScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A capture the main program started outlives it: it becomes this
        // process's child, to be ended and reaped here.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void SetUp() override {
        input_quiet = false;
        ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
        fs::create_directories(home.path() / "run");
        fs::permissions(home.path() / "run", fs::perms::owner_all);
        settings::VerazedToAll to_all = settings::default_verazed_to_all();
        to_all.target_dir = (home.path() / "Aufnahmen").string();
        to_all.export_dir = (home.path() / "Export").string();
        ASSERT_TRUE(settings::save_verazed_to_all(to_all));
        settings::VerazedConfig capture = settings::default_verazed_config();
        capture.active_channels = {0, 1};
        ASSERT_TRUE(settings::save_verazed_config(capture));
        settings::MainConfig main = settings::default_main_config();
        main.setup_done = true;
        ASSERT_TRUE(settings::save_main_config(main));
        ASSERT_TRUE(settings::save_update_server({"https://127.0.0.1:9", "tovu"}));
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

    // The program started a second time, its scene dumps in `second_dump`'s
    // folder, apart from the first window's.
    pid_t start_second(const fs::path& second_dump) {
        fs::create_directories(second_dump.parent_path());
        tovu::test::EnvOverride apart{"TOVU_SCENE_DUMP", second_dump.parent_path().string()};
        return spawn(kProgram, {});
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

    // Replaces the text of the field named `name` as the operator types it.
    void type_into(const QString& name, const std::string& text) {
        click(name);
        std::this_thread::sleep_for(300ms);  // the field takes the focus
        screen.key("End");
        screen.key("Home", false, true);
        screen.key("BackSpace");
        screen.type(QString::fromStdString(text));
        EXPECT_TRUE(comes_to_show(name, QString::fromStdString(text))) << text_of(name).toStdString();
    }
    // The item that has the keys once the window (of the dump `file`) has
    // drawn what `act` did.
    template <class Act>
    std::string focus_after(Act act, const fs::path& file = {}) {
        const fs::path& shown = file.empty() ? dump_file() : file;
        const int before = tovu::test::ui::scene_frames(shown);
        act();
        poll_until([&] { return tovu::test::ui::scene_frames(shown) > before; }, 3s, 20ms);
        std::this_thread::sleep_for(300ms);
        const auto d = tovu::test::ui::read_scene_dump(shown);
        return d ? d->focus.toStdString() : std::string("-");
    }
    // Tab until the item named `name` has the keys (of the dump `file`).
    bool tab_to(const std::string& name, const fs::path& file = {}) {
        std::string focus;
        for (int tab = 0; tab < 120 && focus != name; ++tab) focus = focus_after([&] { screen.key("Tab"); }, file);
        return focus == name;
    }
    // The pixels of the item named `name` (in the window's current dump).
    QImage grab_item(const QString& name) const {
        const auto d = dump();
        const auto* it = d ? d->named(name) : nullptr;
        return it ? screen.grab(it->rect.translated(d->window.topLeft())) : QImage();
    }
    // The tooltip text of the status text named `name`: empty while the
    // status shows whole.
    QString tip_of(const QString& name) const {
        const auto d = dump();
        const auto* it = d ? d->named(name) : nullptr;
        if (!it) return QStringLiteral("<no status>");
        for (const auto& i : d->items)
            if (i.name == QStringLiteral("status_tip") && i.rect == it->rect) return i.text;
        return {};
    }
    // Start and End marker while recording, and the title they make.
    void make_a_title() {
        record_for(2);
        click("marker_start_button");
        ASSERT_TRUE(recording_reaches(4));
        click("marker_end_button");
        ASSERT_TRUE(comes_to_show("title_status_line", "1 Titel"));
        // The end marker closes the title (it is "geplant" until then).
        ASSERT_TRUE(poll_until(
            [&] {
                const std::string list = tovu::test::read_file(session_dir() / "tracklist.json");
                return list.find("\"end_marker_id\": null") == std::string::npos &&
                       list.find("\"end_marker_id\"") != std::string::npos;
            },
            30s, 50ms))
            << "the end marker did not close the title";
    }

    // The session folder this run records into.
    fs::path session_dir() const { return settings::load_session_config().value().base_dir; }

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
    EXPECT_TRUE(comes_to_show("caption", "Aufnahme starten (R)", 20s));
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
    auto shm = audio::open_shm(audio::audio_shm_name());
    ASSERT_TRUE(shm);
    EXPECT_EQ(audio::shm_load(shm->header().recording), 0);
    EXPECT_EQ(capture::running_capture_pid(), capture_pid) << "the capture itself goes on (idle)";
}

// The capture refuses its only input device (it delivers far faster than
// real time): the record button, the status line and the banner all say
// that nothing is recorded, and none of them says "Aufnahme läuft", while
// the raw file stays empty.
TEST_F(RecorderScreen, ARecordingThatReachesNoFileIsNeverCalledRunning) {
    tovu::test::AlsaTestConfig fast;
    fast.add_pcm("Schnelleingang", "type null", "Schneller Eingang", tovu::test::AlsaTestConfig::Io::Input);
    fast.set_default("Schnelleingang");
    fast.apply();
    ASSERT_GT(start_main(), 0);
    click("record_panel");
    ASSERT_TRUE(poll_until([] { return capture::running_capture_pid().has_value(); }, 30s, 20ms));
    bring_main_to_front();
    EXPECT_TRUE(comes_to_show("caption", "Aufnahme steht – kein Eingang", 30s)) << text_of("caption").toStdString();
    EXPECT_TRUE(comes_to_show(
        "health_text",
        "Kein Eingabegerät geöffnet – das Hintergrundprogramm nimmt nichts auf! Eingabegerät im Fenster des "
        "Hintergrundprogramms wählen.",
        10s))
        << text_of("health_text").toStdString();
    EXPECT_TRUE(comes_to_show_if(
        "info_status_text", [](const QString& t) { return t.contains(QStringLiteral("nichts aufgenommen")); }, 10s))
        << text_of("info_status_text").toStdString();
    // For some seconds more nothing says otherwise.
    int running_said = 0;
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        const auto d = dump();
        ASSERT_TRUE(d);
        for (const char* name : {"caption", "info_status_text"}) {
            const auto* it = d->named(QString::fromLatin1(name));
            ASSERT_NE(it, nullptr) << name;
            if (it->text == QStringLiteral("Aufnahme läuft")) ++running_said;
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(running_said, 0) << "\"Aufnahme läuft\" shown while nothing is recorded";
    // The button is not the red of a running recording.
    EXPECT_FALSE(shows_colour(grab_item("record_panel"), qRgb(0xc0, 0x39, 0x2b), 30));
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(session_dir() / "session.raw", ec);
    EXPECT_TRUE(ec || size == 0) << size << " bytes recorded";
}

// The capture is idle (its recording stopped) and its input falls silent:
// the banner and the status line name the device that delivers nothing,
// and neither says that nothing is recorded. Once a recording runs on the
// silent device, both say so.
TEST_F(RecorderScreen, ASilentInputOfAnIdleCaptureIsNotSaidToLoseARecording) {
    ASSERT_GT(start_main(), 0);
    record_for(2);
    click("stop_recording_button");
    ASSERT_TRUE(comes_to_show("info_status_text", "Aufnahme gestoppt – bereit", 20s))
        << text_of("info_status_text").toStdString();
    input.fifo.pause();
    const auto says_silent = [](const QString& t) { return t.contains(QStringLiteral("liefert nichts")); };
    EXPECT_TRUE(comes_to_show_if("health_text", says_silent, 20s)) << text_of("health_text").toStdString();
    EXPECT_TRUE(comes_to_show_if("info_status_text", says_silent, 20s)) << text_of("info_status_text").toStdString();
    const auto says_lost = [](const QString& t) {
        return t.contains(QStringLiteral("nimmt nichts auf")) || t.contains(QStringLiteral("nichts aufgenommen"));
    };
    // For some seconds nothing says otherwise.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        for (const char* name : {"health_text", "info_status_text"}) {
            const QString t = text_of(QString::fromLatin1(name));
            EXPECT_FALSE(says_lost(t)) << name << ": " << t.toStdString();
        }
        if (HasFailure()) break;
        std::this_thread::sleep_for(100ms);
    }
    tovu::test::ui::save_screenshot(screen.grab_screen(), kShots, QStringLiteral("idle_silent_input"));
    click("record_panel");
    EXPECT_TRUE(comes_to_show_if("health_text", says_lost, 20s)) << text_of("health_text").toStdString();
    EXPECT_TRUE(comes_to_show_if("info_status_text", says_lost, 20s)) << text_of("info_status_text").toStdString();
    input.fifo.resume();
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
    auto titles = [&] { return settings::load_track_list(list_path).value_or(settings::TrackList{}).tracks; };
    std::vector<settings::TrackEntry> made;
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
    ASSERT_TRUE(poll_until(
        [&] {
            return settings::load_track_list(session / "tracklist.json")
                       .value_or(settings::TrackList{})
                       .tracks.size() == 1;
        },
        30s, 50ms));
    ASSERT_TRUE(recording_reaches(6));
    const std::string started = settings::load_session_config().value().started_at;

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
    EXPECT_TRUE(settings::load_track_list(session / "tracklist.json").value_or(settings::TrackList{}).tracks.empty());

    std::this_thread::sleep_for(1100ms);  // a start time of its own, to the second
    record_for(1);
    const auto record = settings::load_session_config().value();
    EXPECT_NE(record.started_at, started) << "the session record still tells of the deleted recording";
    // The new recording begins with what the input delivers, not with the
    // silence a capture writes where it continues an earlier recording.
    const std::string head = tovu::test::read_file(fs::path(record.base_dir) / "session.raw").substr(0, 4 * 9600);
    const auto samples = tovu::test::raw_values<float>(head);
    ASSERT_EQ(samples.size(), 9600u);
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float v) { return v != 0.0f; }))
        << "the new recording continues the deleted one";
    EXPECT_TRUE(settings::load_track_list(session / "tracklist.json").value_or(settings::TrackList{}).tracks.empty());
    EXPECT_EQ(text_of("title_status_line"), "0 Titel");
}

// "Ordner & Pfade" → "Speichern": a recordings folder that does not exist yet
// is made and taken, from the next session on; an export folder below a
// regular file is not taken and the page says why; a new export folder that
// can be used counts at once: "Export-Ordner" makes and opens it.
TEST_F(RecorderScreen, FolderSettingsAreCheckedWhenSavedAndSayFromWhenTheyCount) {
    ASSERT_GT(start_main(), 0);
    const fs::path blocker = home.path() / "Notiz.txt";
    tovu::test::write_file(blocker, "x");
    const fs::path recordings = home.path() / "Neue Aufnahmen";
    click("tab_2");
    click("paths_section");
    type_into("target_dir_field", recordings.string());
    type_into("export_dir_field", (blocker / "Export").string());
    click("settings_save");
    EXPECT_TRUE(comes_to_show_if("settings_status", [](const QString& t) {
        return t.contains(QStringLiteral("Zielverzeichnis (Aufnahmen) gilt ab der nächsten Sitzung")) &&
               t.contains(QStringLiteral("Export-Verzeichnis nicht übernommen: "));
    })) << text_of("settings_status").toStdString();
    auto stored = settings::load_verazed_to_all().value();
    EXPECT_EQ(stored.target_dir, recordings);
    EXPECT_EQ(stored.export_dir, home.path() / "Export") << "an unusable export folder was stored";
    EXPECT_TRUE(fs::is_directory(recordings));

    const fs::path exports = home.path() / "Neuer Export";
    type_into("export_dir_field", exports.string());
    click("settings_save");
    EXPECT_TRUE(comes_to_show_if("settings_status", [](const QString& t) {
        return t.contains(QStringLiteral("Export-Verzeichnis gilt ab sofort"));
    })) << text_of("settings_status").toStdString();
    EXPECT_EQ(settings::load_verazed_to_all().value().export_dir, exports);
    click("tab_0");
    click("export_folder_button");
    EXPECT_TRUE(poll_until([&] { return fs::is_directory(exports); }, 20s, 50ms))
        << "\"Export-Ordner\" did not make the new export folder";
    EXPECT_TRUE(comes_to_show_if("title_status_line", [&](const QString& t) {
        return t.contains(QString::fromStdString(exports.string()));
    })) << text_of("title_status_line").toStdString();
    EXPECT_FALSE(fs::exists(home.path() / "Export")) << "the old export folder was made";
}

// The results of the scans stand whole on the screen, without a tooltip.
TEST_F(RecorderScreen, ScanResultsAreReadableWithoutHovering) {
    ASSERT_GT(start_main(), 0);
    record_for(3);
    click("detect_silence_button");
    ASSERT_TRUE(comes_to_show("silence_status_display", "Keine Stille gefunden", 60s))
        << text_of("silence_status_display").toStdString();
    click("detect_blocks_button");
    ASSERT_TRUE(comes_to_show_if(
        "marker_status_display",
        [](const QString& t) { return t.contains(QStringLiteral("Marker")) && !t.contains(QStringLiteral("...")); },
        60s))
        << text_of("marker_status_display").toStdString();
    for (const char* name : {"silence_status_display", "marker_status_display"}) {
        EXPECT_EQ(tip_of(name), QString()) << name << " is cut: " << text_of(name).toStdString();
        EXPECT_GE(strongest_contrast(grab_item(name)), 4.5) << name;
    }
}

// "Stille erkennen" answers the operator with how many silences there are
// and how many of them are new; a silence running into the end of a stopped
// recording is one, while the recording goes on it may still go on. A main
// window started again beside the running recording says nothing of a
// search nobody asked for.
TEST_F(RecorderScreen, SilenceSearchCountsWhatThereIsAndMarksTheSilentEnd) {
    ASSERT_GT(start_main(), 0);
    record_for(2);
    input_quiet = true;
    ASSERT_TRUE(recording_reaches(7));
    tovu::test::end_process(main_pid, 20s);
    std::erase(pids, main_pid);
    ASSERT_GT(start_main(), 0);
    ASSERT_TRUE(comes_to_show("caption", "Aufnahme läuft", 60s));
    bring_main_to_front();
    EXPECT_FALSE(comes_to_show_if(
        "silence_status_display", [](const QString& t) { return !t.isEmpty(); }, 8s))
        << "a search nobody asked for says: " << text_of("silence_status_display").toStdString();

    click("detect_silence_button");
    EXPECT_TRUE(comes_to_show("silence_status_display", "Keine Stille gefunden", 60s))
        << text_of("silence_status_display").toStdString();
    click("stop_recording_button");
    ASSERT_TRUE(comes_to_show("info_status_text", "Aufnahme gestoppt – bereit", 20s))
        << text_of("info_status_text").toStdString();
    click("detect_silence_button");
    EXPECT_TRUE(comes_to_show("silence_status_display", "1 Stille gefunden und markiert", 60s))
        << text_of("silence_status_display").toStdString();
    click("detect_silence_button");
    EXPECT_TRUE(comes_to_show("silence_status_display", "1 Stille gefunden, schon markiert", 60s))
        << text_of("silence_status_display").toStdString();
    // The silence reaches the end of the recording, less its lead-out.
    const std::uint64_t frames = fs::file_size(session_dir() / "session.raw") / 8;
    std::vector<settings::Marker> silences;
    ASSERT_TRUE(poll_until(
        [&] {
            silences.clear();
            for (const auto& m : settings::read_marker_folder(session_dir() / "marker", 48000).store.markers)
                if (m.marker_type == settings::MarkerType::Silence) silences.push_back(m);
            return silences.size() == 1;
        },
        20s, 100ms));
    ASSERT_TRUE(silences[0].end_position_samples);
    EXPECT_NEAR(double(*silences[0].end_position_samples), double(frames - 4800), 2 * 480.0);
    EXPECT_GE(frames - silences[0].position_samples, 4u * 48000u);
}

// "Lizenz anzeigen" without a browser: the licences that ship with the
// program show in the window; asking the desktop to open the file, which
// cannot, is said. The ffmpeg line names the ffmpeg that is used.
TEST_F(RecorderScreen, LicencesShowInTheWindowWithoutABrowser) {
    ASSERT_GT(start_main(), 0);
    click("tab_3");
    EXPECT_TRUE(comes_to_show_if("ffmpeg_status_line", [](const QString& t) {
        return t.contains(QStringLiteral("gefunden: /"));
    })) << text_of("ffmpeg_status_line").toStdString();
    if (!item("license_button", 3s)) click("about_license_section");
    // The section may still be opening and its page scrolling: the button is
    // pressed where it now lies, again while no dialog came.
    ASSERT_TRUE(poll_until(
        [&] {
            if (item("license_title", 2s)) return true;
            if (const auto button = item("license_button", 2s)) screen.click(button->centre());
            return false;
        },
        40s, 100ms))
        << "no licence dialog";
    ASSERT_TRUE(comes_to_show_if("license_file_text", [](const QString& t) {
        return t.contains(QStringLiteral("THIRD-PARTY-LICENSES.html"));
    })) << text_of("license_file_text").toStdString();
    EXPECT_TRUE(comes_to_show_if("license_section_name", [](const QString& t) { return !t.isEmpty(); }));
    EXPECT_TRUE(comes_to_show_if("license_section_text",
                                 [](const QString& t) { return t.contains(QStringLiteral("Copyright")); }));
    EXPECT_GE(strongest_contrast(grab_item("license_section_text")), 4.5);
    click("license_open_button");
    EXPECT_TRUE(comes_to_show_if("license_status", [](const QString& t) {
        return t.startsWith(QStringLiteral("Kein Programm zum Öffnen gefunden"));
    })) << text_of("license_status").toStdString();
    click("license_close_button");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump_file(), "license_title"));
}

// "In externem Editor bearbeiten": a configured editor that is not there is
// said in the error colour; without one the suite's editor beside the
// program opens the title, said in the success colour.
TEST_F(RecorderScreen, TheEditorBesideTheProgramOpensTheTitleAndResultsShowTheirOutcome) {
    ASSERT_TRUE(settings::update_main_config(
        [&](settings::MainConfig& c) { c.external_editor = (home.path() / "kein-editor").string(); }));
    ASSERT_GT(start_main(), 0);
    make_a_title();
    ASSERT_FALSE(HasFatalFailure());
    const QRgb failure = qRgb(0xc6, 0x28, 0x28), success = qRgb(0x1b, 0x5e, 0x20);
    click("editor_button");
    ASSERT_TRUE(comes_to_show_if("title_status_line", [](const QString& t) {
        return t.startsWith(QStringLiteral("Editor-Fehler: "));
    })) << text_of("title_status_line").toStdString();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(shows_colour(grab_item("title_status_line"), failure)) << "an error not in the error colour";
    EXPECT_FALSE(shows_colour(grab_item("title_status_line"), success));

    ASSERT_TRUE(settings::update_main_config([](settings::MainConfig& c) { c.external_editor.reset(); }));
    click("editor_button");
    ASSERT_TRUE(comes_to_show_if("title_status_line", [](const QString& t) {
        return t.startsWith(QStringLiteral("Im Editor geöffnet: "));
    })) << text_of("title_status_line").toStdString();
    // The editor's window comes up with the title's file; the window
    // manager may place it over the main window, which the operator then
    // brings to the front to read the line.
    std::optional<tovu::test::ui::ScreenWindow> editor;
    EXPECT_TRUE(poll_until(
        [&] {
            for (const auto& w : screen.windows())
                if (w.pid != main_pid && w.title.contains(QStringLiteral(".wav"))) editor = w;
            return editor.has_value();
        },
        60s, 100ms))
        << "no editor window";
    EXPECT_TRUE(poll_until(
        [&] {
            const auto all = screen.windows();
            if (!all.empty() && all.back().pid == main_pid) return true;
            if (const auto main = screen.wait_window(main_pid, "", 5s)) screen.activate(*main);
            return false;
        },
        30s, 500ms))
        << "the main window did not come to the front";
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(shows_colour(grab_item("title_status_line"), success));
    EXPECT_FALSE(shows_colour(grab_item("title_status_line"), failure));
    if (editor) tovu::test::end_process(editor->pid, 20s);
}

// "Hintergrundprogramm beenden?" holds the keyboard: the answer has the
// focus, Tab and Shift+Tab go round its two buttons only (never to the
// window's buttons behind it), Escape cancels (the capture goes on), and so
// does Return: ending the capture stops its recording, only the accept
// button does it.
TEST_F(RecorderScreen, TheConfirmationHoldsTheKeysUntilItIsAnswered) {
    ASSERT_GT(start_main(), 0);
    const pid_t capture_pid = spawn(tovu::test::capture_program_beside_test(), {});
    ASSERT_GT(capture_pid, 0);
    ASSERT_TRUE(comes_to_show("caption", "Aufnahme läuft", 60s));
    bring_main_to_front();
    EXPECT_EQ(focus_after([&] { click("quit_verazed_button"); }), "confirm_cancel_button");
    ASSERT_TRUE(item("confirm_box"));
    std::set<std::string> reached;
    for (int i = 0; i < 4; ++i) reached.insert(focus_after([&] { screen.key("Tab"); }));
    for (int i = 0; i < 3; ++i) reached.insert(focus_after([&] { screen.key("Tab", false, true); }));
    EXPECT_EQ(reached, (std::set<std::string>{"confirm_accept_button", "confirm_cancel_button"}));
    screen.key("Escape");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump_file(), "confirm_box")) << "Escape left the question open";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(capture::running_capture_pid(), capture_pid) << "Escape ended the capture";

    // Return takes the answer that keeps the recording going.
    EXPECT_EQ(focus_after([&] { click("quit_verazed_button"); }), "confirm_cancel_button");
    screen.key("Return");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump_file(), "confirm_box")) << "Return left the question open";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(capture::running_capture_pid(), capture_pid) << "Return ended the capture";
    EXPECT_TRUE(comes_to_show("caption", "Aufnahme läuft", 5s)) << text_of("caption").toStdString();

    click("quit_verazed_button");
    click("confirm_accept_button");
    EXPECT_TRUE(poll_until([] { return !capture::running_capture_pid(); }, 30s, 50ms)) << "the accept did not end it";
}

// The first window was closed in an empty session (its capture runs idle)
// and still asks "Nichts aufgenommen"; a second start joins that session and
// sets a marker in it. The first window's "Löschen und beenden" then ends
// neither the capture nor the folder, and the second window's recording
// goes into that folder.
TEST_F(RecorderScreen, ASecondStartIntoTheSessionOfAClosingWindowLosesNothing) {
    const pid_t first = start_main();
    ASSERT_GT(first, 0);
    click("verazed_program_button");
    ASSERT_TRUE(poll_until([] { return capture::running_capture_pid().has_value(); }, 30s, 20ms));
    const pid_t capture_pid = *capture::running_capture_pid();
    const fs::path dir = session_dir();
    bring_main_to_front();
    const auto first_window = screen.wait_window(first);
    ASSERT_TRUE(first_window);
    screen.close(*first_window);
    ASSERT_TRUE(comes_to_show("confirm_title", "Nichts aufgenommen")) << text_of("confirm_title").toStdString();

    // The second window, its scene dumps apart from the first's.
    const fs::path second_dump = dumps.path() / "second" / "Hauptfenster.json";
    const pid_t second = start_second(second_dump);
    ASSERT_GT(second, 0);
    const auto second_window = screen.wait_window(second);
    ASSERT_TRUE(second_window) << "no second window";
    // The question comes to the front again; the operator turns to the second window.
    EXPECT_TRUE(poll_until(
        [&] {
            const auto all = screen.windows();
            return !all.empty() && all.back().pid == first;
        },
        10s, 50ms))
        << "the question stayed behind the second window";
    screen.activate(*second_window);
    std::this_thread::sleep_for(500ms);
    const auto second_click = [&](const QString& name) {
        const auto found = tovu::test::ui::wait_scene_item(second_dump, name);
        ASSERT_TRUE(found) << "the second window shows no " << name.toStdString();
        screen.click(found->centre());
    };
    EXPECT_EQ(session_dir(), dir) << "the second start opened another session";
    second_click("marker_start_button");
    const auto has_marker = [&] {
        std::error_code ec;
        return fs::is_directory(dir / "marker", ec) && !fs::is_empty(dir / "marker", ec);
    };
    ASSERT_TRUE(poll_until(has_marker, 30s, 50ms)) << "the second window's marker was not saved";

    // The first window's question answered with "Löschen und beenden".
    screen.activate(*first_window);
    std::this_thread::sleep_for(500ms);
    click("confirm_accept_button");
    ASSERT_TRUE(poll_until([&] { return ::waitpid(first, nullptr, WNOHANG) == first; }, 30s, 50ms))
        << "the first window did not end";
    std::erase(pids, first);
    EXPECT_EQ(capture::running_capture_pid(), capture_pid) << "the capture of the second window was ended";
    EXPECT_TRUE(has_marker()) << "the session folder was deleted";

    screen.activate(*second_window);
    std::this_thread::sleep_for(500ms);
    second_click("record_panel");
    EXPECT_TRUE(poll_until(
        [&] {
            std::error_code ec;
            return fs::file_size(dir / "session.raw", ec) > 48000 * 8 && !ec;
        },
        30s, 50ms))
        << "the second window's recording does not reach the session's folder";
}

// A window closed with nothing recorded asks "Nichts aufgenommen"; the
// program started again meanwhile opens its window at the same place. Once
// that window is up, the question comes to the front again with the keys,
// and its answer ends the first run.
TEST_F(RecorderScreen, TheCloseQuestionComesBeforeASecondStart) {
    const pid_t first = start_main();
    ASSERT_GT(first, 0);
    const auto first_window = screen.wait_window(first);
    ASSERT_TRUE(first_window);
    screen.close(*first_window);
    ASSERT_TRUE(comes_to_show("confirm_title", "Nichts aufgenommen")) << text_of("confirm_title").toStdString();

    const fs::path second_dump = dumps.path() / "second" / "Hauptfenster.json";
    const pid_t second = start_second(second_dump);
    ASSERT_GT(second, 0);
    const auto second_window = screen.wait_window(second);
    ASSERT_TRUE(second_window) << "no second window";
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(second_dump, "record_panel")) << "the second window shows nothing";
    ASSERT_TRUE(second_window->frame.intersects(first_window->frame));
    std::this_thread::sleep_for(1s);
    const auto all = screen.windows();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().pid, first) << "the second window covers the question";

    // It has the keys as well: Return gives its answer, "Behalten und beenden".
    screen.key("Return");
    EXPECT_TRUE(poll_until([&] { return ::waitpid(first, nullptr, WNOHANG) == first; }, 30s, 50ms))
        << "the answer did not reach the question";
    std::erase(pids, first);
    EXPECT_TRUE(screen.wait_window(second, "", 5s)) << "the second window went";
}

// Recording, markers and a title by keyboard alone, as the buttons name the
// keys: R starts (the keys stay with the main window, seen where they are),
// A and E set Start and End, S stops; letters typed into a field stay in
// it, Return in the label field places the custom marker. Tab reaches the
// title's row, its WAV box saves the WAV on Space and the row opens the
// title for naming on Return.
TEST_F(RecorderScreen, RecordingMarkersAndTitlesGoByKeyboard) {
    ASSERT_GT(start_main(), 0);
    for (const auto& [name, text] :
         std::vector<std::pair<QString, QString>>{{"caption", "Aufnahme starten (R)"},
                                                  {"marker_start_button", "Anfang (A)"},
                                                  {"marker_end_button", "Ende (E)"},
                                                  {"marker_pause_start_button", "Pause-Anfang (P)"},
                                                  {"marker_pause_end_button", "Pause-Ende (W)"},
                                                  {"stop_recording_button", "Aufnahme stoppen (S)"}})
        EXPECT_TRUE(comes_to_show(name, text)) << name.toStdString() << " shows " << text_of(name).toStdString();
    screen.key("r");
    ASSERT_TRUE(poll_until([] { return capture::running_capture_pid().has_value(); }, 30s, 20ms))
        << "R started no capture";
    // The capture's window comes up; the keys stay with the main window.
    ASSERT_TRUE(screen.wait_window(*capture::running_capture_pid(), "", 30s)) << "the capture shows no window";
    ASSERT_TRUE(recording_reaches(2));
    std::this_thread::sleep_for(1s);
    // The control that had them shows its focus frame again.
    EXPECT_EQ(focus_after([] {}), "marker_start_button");
    EXPECT_TRUE(focus_seen(dump())) << "the keys came back unseen";
    screen.key("a");
    ASSERT_TRUE(recording_reaches(4));
    screen.key("e");
    ASSERT_TRUE(comes_to_show("title_status_line", "1 Titel")) << text_of("title_status_line").toStdString();

    type_into("custom_label_field", "seaw");
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(comes_to_show("caption", "Aufnahme läuft")) << "a letter typed into the field stopped the recording";
    EXPECT_TRUE(comes_to_show("title_status_line", "1 Titel")) << "a letter typed into the field set a marker";
    // Return in the field places the custom marker with the typed label, as "Benutzerdef." does.
    screen.key("Return");
    EXPECT_TRUE(poll_until(
        [&] {
            for (const auto& m : settings::read_marker_folder(session_dir() / "marker", 48000).store.markers)
                if (m.marker_type == settings::MarkerType::Custom && m.label == "seaw") return true;
            return false;
        },
        30s, 100ms))
        << "Return in the label field placed no custom marker";
    EXPECT_TRUE(comes_to_show("custom_label_field", "")) << text_of("custom_label_field").toStdString();
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "marker_custom_button");
    screen.key("s");
    EXPECT_TRUE(comes_to_show("caption", "Aufnahme starten (R)", 20s)) << "S did not stop the recording";

    ASSERT_TRUE(tab_to("TitleRow")) << "Tab does not reach the title's row";
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "wav_box");
    screen.key("space");
    EXPECT_TRUE(poll_until(
        [&] {
            for (const auto& e : fs::recursive_directory_iterator(session_dir()))
                if (e.path().extension() == ".wav") return true;
            return false;
        },
        30s, 100ms))
        << "Space on the WAV box saved no WAV";
    EXPECT_EQ(focus_after([&] { screen.key("Tab", false, true); }), "TitleRow");
    EXPECT_EQ(focus_after([&] { screen.key("Return"); }), "part_edit")
        << "the title opened for naming does not have the keys";
    ASSERT_TRUE(item("part_edit", 20s)) << "Return on the row did not open the title for naming";
    ASSERT_TRUE(item("end_combo"));
    const QString end_marker = text_of("end_combo");
    // What is typed replaces the name in the first name field, none of it
    // goes to the editor's other boxes nor to the window's keys behind (E
    // and S would set a marker or stop).
    auto rows = [&] {
        const auto d = dump();
        return d ? std::ranges::count_if(d->items, [](const auto& i) { return i.name == "TitleRow"; }) : -1;
    };
    screen.type("Lesung");
    EXPECT_TRUE(comes_to_show("part_edit", "Lesung")) << text_of("part_edit").toStdString();
    EXPECT_EQ(text_of("end_combo").toStdString(), end_marker.toStdString());
    EXPECT_EQ(rows(), 1);
    // Return takes the name; the field keeps the keys while the editor is open.
    EXPECT_EQ(focus_after([&] { screen.key("Return"); }), "part_edit");
    screen.type("se");
    EXPECT_TRUE(comes_to_show("part_edit", "Lesungse")) << text_of("part_edit").toStdString();
    EXPECT_EQ(text_of("end_combo").toStdString(), end_marker.toStdString());
    EXPECT_EQ(rows(), 1);
}

// A list made and saved by keyboard alone: the list of lists is a Tab stop
// that shows its focus and goes from list to list on Up and Down, Return in
// "Neue Liste…" makes the list, and Tab leaves the entries (it types no tab
// into them) for "Sortieren" and "Speichern", Shift+Tab goes back.
TEST_F(RecorderScreen, AListIsMadeAndSavedByKeyboard) {
    ASSERT_GT(start_main(), 0);
    click("tab_4");
    ASSERT_TRUE(item("managed_lists_view"));
    const QRgb focus_colour = qRgb(0x5f, 0xa8, 0xe8);
    EXPECT_FALSE(shows_colour(grab_item("managed_lists_frame"), focus_colour, 30));
    ASSERT_TRUE(tab_to("managed_lists_view")) << "Tab does not reach the list of lists";
    EXPECT_TRUE(poll_until([&] { return shows_colour(grab_item("managed_lists_frame"), focus_colour, 30); }, 5s, 100ms))
        << "the list of lists does not show that it has the keys";
    // The chosen list's row has the keys.
    EXPECT_EQ(focus_after([&] { screen.key("Down"); }), "ManagedListRow");
    ASSERT_TRUE(comes_to_show_if("rename_list_field", [](const QString& t) { return !t.isEmpty(); }))
        << "Down chose no list";
    const QString first = text_of("rename_list_field");
    screen.key("Down");
    EXPECT_TRUE(comes_to_show_if("rename_list_field", [&](const QString& t) { return !t.isEmpty() && t != first; }))
        << "Down did not go on to the next list";
    screen.key("Up");
    EXPECT_TRUE(comes_to_show("rename_list_field", first)) << "Up did not go back to " << first.toStdString();

    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "new_list_field");
    screen.type("Anlass");
    ASSERT_TRUE(comes_to_show("new_list_field", "Anlass"));
    screen.key("Return");
    ASSERT_TRUE(comes_to_show("rename_list_field", "Anlass")) << "Return in the name field made no list";
    ASSERT_TRUE(tab_to("list_entries_editor")) << "Tab does not reach the entries";
    screen.type("Taufe");
    screen.key("Return");
    screen.type("Trauung");
    ASSERT_TRUE(comes_to_show("list_entries_editor", "Taufe\nTrauung"));
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "sort_list_button");
    EXPECT_EQ(focus_after([&] { screen.key("Tab", false, true); }), "list_entries_editor");
    EXPECT_NE(focus_after([&] { screen.key("Tab", false, true); }), "list_entries_editor");
    ASSERT_TRUE(tab_to("list_entries_editor"));
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "sort_list_button");
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "save_list_button");
    EXPECT_EQ(text_of("list_entries_editor").toStdString(), "Taufe\nTrauung") << "Tab went into the entries";
    screen.key("space");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item(dump_file(), {}, "2 Einträge in 'Anlass' gespeichert"))
        << "Space on \"Speichern\" saved nothing";
    EXPECT_TRUE(poll_until(
        [&] { return tovu::test::read_file(home.work_dir() / "lists" / "Anlass.txt") == "Taufe\nTrauung"; }, 30s, 50ms))
        << tovu::test::read_file(home.work_dir() / "lists" / "Anlass.txt");
}

// Wave view A draws both channels of a stereo recording: its second lane
// shows as much waveform as its first while the recording runs and in the
// review of the recording that follows.
TEST_F(RecorderScreen, WaveViewADrawsBothChannelsWhileRecordingAndInReview) {
    // The waveform pixels of the lane named `name`, once both lanes show some.
    auto lane_pixels = [&](const char* name) {
        const auto d = dump();
        const auto* it = d ? d->named(name) : nullptr;
        if (!it) return -1;
        const QImage shot = screen.grab(it->rect.translated(d->window.topLeft()));
        const QRgb wave = wave_colours().waves.front();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) n += (shot.pixel(x, y) | 0xff000000u) == wave;
        return n;
    };
    auto both_lanes_drawn = [&](const char* when) {
        int first = 0, second = 0;
        const bool drawn = poll_until(
            [&] {
                first = lane_pixels("wave_a_lane0");
                second = lane_pixels("wave_a_lane1");
                return first > 200 && second > first / 2;
            },
            30s, 200ms);
        EXPECT_TRUE(drawn) << when << ": lane 0 shows " << first << " waveform pixels, lane 1 " << second;
        if (!drawn) tovu::test::ui::save_screenshot(screen.grab_screen(), kShots, QString("lanes_%1").arg(when));
    };
    ASSERT_GT(start_main(), 0);
    record_for(4);
    both_lanes_drawn("recording");
    click("stop_recording_button");
    ASSERT_TRUE(comes_to_show("caption", "Aufnahme starten (R)", 20s));
    const fs::path session = session_dir();
    tovu::test::end_process(main_pid, 20s);
    std::erase(pids, main_pid);
    end_capture();
    std::filesystem::remove(dump_file());
    ASSERT_GT(start_main({session.string()}), 0);
    both_lanes_drawn("review");
}

// At 1366 × 768 every row of the left column is whole in view without
// scrolling (the playback row too), and no empty place is kept for banners.
TEST_F(RecorderScreen, TheLeftColumnFitsALaptopScreen) {
    ASSERT_GT(start_main(), 0);
    record_for(2);
    const auto d = dump();
    ASSERT_TRUE(d);
    for (const char* name : {"marker_start_button", "undo_button", "boundary_prev_button", "marker_at_cursor_button",
                             "play_from_cursor_button", "stop_playback_button", "volume_scale_button", "record_panel",
                             "stop_recording_button", "open_session_button"}) {
        const auto* it = d->named(name);
        ASSERT_NE(it, nullptr) << name << " is not in view";
        EXPECT_GE(it->rect.height(), 26) << name << " is cut to " << it->rect.height() << " px";
        EXPECT_TRUE(QRect(QPoint(0, 0), d->window.size()).contains(it->rect)) << name;
    }
    const auto* bar = d->named("main_column_scroll_bar");
    EXPECT_TRUE(bar == nullptr || bar->rect.height() == 0) << "the left column scrolls";
    const auto* marker_bar = d->named("marker_type_bar");
    ASSERT_NE(marker_bar, nullptr);
    EXPECT_LE(marker_bar->rect.top(), 12) << "an empty place above the marker buttons";
}

// The first-start assistant cannot be made smaller than its fields need
// side by side; lower than its page, the page scrolls.
TEST_F(RecorderScreen, TheAssistantKeepsItsFieldsWholeAndScrolls) {
    ASSERT_TRUE(settings::update_main_config([](settings::MainConfig& c) { c.setup_done = false; }));
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto window = screen.wait_window(*spawned, "Erststart-Assistent");
    ASSERT_TRUE(window) << "no assistant";
    const fs::path wizard = dumps.path() / "SetupWizard.json";
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(wizard, "wizard_target_dir_field"));
    screen.resize(*window, QSize(200, 100));
    std::optional<tovu::test::ui::ScreenWindow> now;
    poll_until(
        [&] {
            now = screen.wait_window(*spawned, "Erststart-Assistent", 1s);
            return now && now->rect.size() != window->rect.size();
        },
        10s, 100ms);
    ASSERT_TRUE(now);
    std::this_thread::sleep_for(500ms);
    const auto d = tovu::test::ui::wait_scene_dump(dumps.path(), "SetupWizard");
    ASSERT_TRUE(d);
    tovu::test::ui::save_screenshot(screen.grab(now->rect), kShots, "assistant_smallest");
    EXPECT_GE(now->rect.width(), 500) << "shrunk to " << now->rect.width() << "x" << now->rect.height();
    const QRect inside(QPoint(0, 0), d->window.size());
    for (const char* name : {"wizard_target_dir_field", "wizard_browse_target_dir", "wizard_back", "wizard_next"}) {
        const auto* it = d->named(name);
        ASSERT_NE(it, nullptr) << name;
        EXPECT_TRUE(inside.contains(it->rect)) << name;
        EXPECT_GE(it->rect.width(), 30) << name;
    }
    // The export field lies further down: in view, or the page scrolls to it.
    const auto* field = d->named("wizard_export_dir_field");
    const auto* scroll = d->named("wizard_scroll_bar");
    EXPECT_TRUE((field && field->rect.height() >= 20) || (scroll && scroll->rect.height() > 0))
        << "the export field is cut off and nothing scrolls";
}

// The first-start assistant by keyboard: Return presses the button that has
// the focus ("Durchsuchen…", "Weiter →", "Fertigstellen"), Enter in a field
// presses the default one, and the folder chooser cancelled by Escape gives
// the keys back to the button that opened it.
TEST_F(RecorderScreen, TheAssistantGoesByKeyboard) {
    ASSERT_TRUE(settings::update_main_config([](settings::MainConfig& c) { c.setup_done = false; }));
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    ASSERT_TRUE(screen.wait_window(*spawned, "Erststart-Assistent")) << "no assistant";
    const fs::path wizard = dumps.path() / "SetupWizard.json";
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(wizard, "wizard_target_dir_field"));
    auto step_shown = [&](const char* header) {
        return tovu::test::ui::wait_scene_item(wizard, "wizard_header", header, 0, 10s).has_value();
    };

    auto seen = [&] { return focus_seen(tovu::test::ui::read_scene_dump(wizard)); };
    EXPECT_EQ(focus_after([] {}, wizard), "wizard_target_dir_field") << "the first page gives no field the keys";
    EXPECT_TRUE(seen());
    ASSERT_TRUE(tab_to("wizard_browse_target_dir", wizard));
    int before = tovu::test::ui::scene_frames(wizard);
    screen.key("Return");
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(wizard, "chooser_list", {}, before, 10s))
        << "Return on \"Durchsuchen…\" opened no chooser";
    EXPECT_EQ(focus_after([&] { screen.key("Escape"); }, wizard), "wizard_browse_target_dir")
        << "the cancelled chooser did not give the keys back";
    EXPECT_TRUE(seen()) << "the button that has the keys again shows no focus frame";
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(wizard, "chooser_list"));
    // The chooser's own buttons take Return too, and an answer gives the
    // keys back as well.
    before = tovu::test::ui::scene_frames(wizard);
    screen.key("Return");
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(wizard, "chooser_list", {}, before, 10s));
    ASSERT_TRUE(tab_to("chooser_accept", wizard));
    EXPECT_EQ(focus_after([&] { screen.key("Return"); }, wizard), "wizard_browse_target_dir")
        << "Return on \"Ordner wählen\" did not answer the chooser";
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(wizard, "chooser_list"));

    ASSERT_TRUE(tab_to("wizard_next", wizard));
    screen.key("Return");
    ASSERT_TRUE(step_shown("Schritt 2 von 3")) << "Return on \"Weiter →\" did nothing";
    // Each page, as it comes, gives the keys to its first control.
    EXPECT_EQ(focus_after([] {}, wizard), "wizard_channels_field") << "the second page gives no field the keys";
    EXPECT_TRUE(seen());
    ASSERT_TRUE(tab_to("wizard_channels_field", wizard));
    screen.key("KP_Enter");
    ASSERT_TRUE(step_shown("Schritt 3 von 3")) << "Enter in a field did not press \"Weiter →\"";
    EXPECT_EQ(focus_after([] {}, wizard), "wizard_next") << "the last page gives \"Fertigstellen\" no keys";
    EXPECT_TRUE(seen()) << "\"Fertigstellen\" shows no focus frame";
    ASSERT_TRUE(tab_to("wizard_next", wizard));
    screen.key("Return");
    EXPECT_TRUE(poll_until(
        [] {
            const auto config = settings::load_main_config();
            return config && config->setup_done;
        },
        30s, 100ms))
        << "Return on \"Fertigstellen\" did not finish the assistant";
}

// The keyboard user always sees where the keys are, and goes from area to
// area of the window with F6 (Shift+F6 back, as the window's foot says):
// from the start a control has the keys with its focus frame; each area is
// entered at its first control (the right panel's tabs at the open one),
// and a dialog answered by Escape gives the keys back to its opener, framed.
TEST_F(RecorderScreen, TheFocusIsSeenAndF6GoesFromAreaToArea) {
    ASSERT_GT(start_main(), 0);
    EXPECT_TRUE(comes_to_show("area_keys_hint", "F6 / Umschalt+F6: Bereich wechseln"));
    // The item that has the keys after `act`, marked when it does not show it.
    auto seen_after = [&](auto act) {
        const std::string name = focus_after(act);
        return focus_seen(dump()) ? name : name + " (unseen)";
    };
    const std::string first = seen_after([] {});
    EXPECT_EQ(first, "marker_start_button") << "no control has the keys at the start";

    // Without a recording the playback row's buttons are off: its slider
    // is the first control that can take the keys.
    const std::vector<std::string> areas{"marker_start_button",        "daytime_combo",         "boundary_prev_button",
                                         "jump_to_marker_check",       "volume_slider",         "tab_0",
                                         "titles_from_markers_button", "verazed_program_button"};
    std::vector<std::string> forward, back;
    for (std::size_t i = 0; i < areas.size(); ++i) forward.push_back(seen_after([&] { screen.key("F6"); }));
    for (std::size_t i = 0; i < areas.size(); ++i) back.push_back(seen_after([&] { screen.key("F6", false, true); }));
    std::vector<std::string> ahead(areas.begin() + 1, areas.end()), behind(areas.rbegin(), areas.rend());
    ahead.push_back(areas.front());
    EXPECT_EQ(forward, ahead);
    EXPECT_EQ(back, behind);
    // The open tab is where F6 enters the tabs.
    ASSERT_TRUE(tab_to("tab_2"));
    screen.key("Return");
    EXPECT_EQ(seen_after([&] { screen.key("F6", false, true); }), "volume_slider");
    EXPECT_EQ(seen_after([&] { screen.key("F6"); }), "tab_2");

    ASSERT_TRUE(tab_to("clean_up_button"));
    EXPECT_EQ(seen_after([&] { screen.key("Return"); }), "confirm_cancel_button");
    EXPECT_EQ(seen_after([&] { screen.key("Escape"); }), "clean_up_button");
}

// The settings by keyboard alone: the right panel's tabs and the section
// headers are Tab stops that show a frame while they have the keys; Space
// opens a section, Tab goes on into its fields, and "Speichern" by keyboard
// stores what was typed.
TEST_F(RecorderScreen, TheSettingsAreReachedOpenedAndSavedByKeyboard) {
    ASSERT_GT(start_main(), 0);
    const QRgb frame = qRgb(0x21, 0x96, 0xf3);
    auto framed = [&](const std::string& name) {
        return shows_colour(grab_item(QString::fromStdString(name)), frame, 30);
    };
    auto focus_now = [&] {
        const auto d = dump();
        return d ? d->focus.toStdString() : std::string("-");
    };
    // F6 from area to area until the tabs have the keys.
    std::string at = "-";
    for (int area = 0; area < 8 && at != "tab_0"; ++area) at = focus_after([&] { screen.key("F6"); });
    ASSERT_EQ(at, "tab_0");
    EXPECT_TRUE(framed("tab_0")) << "the focused tab shows no frame";
    EXPECT_FALSE(framed("tab_1"));
    EXPECT_EQ(focus_after([&] { screen.key("Right"); }), "tab_1");
    EXPECT_TRUE(framed("tab_1"));
    EXPECT_FALSE(framed("tab_0")) << "the frame stayed on the tab the keys left";
    EXPECT_EQ(focus_after([&] { screen.key("Right"); }), "tab_2");
    screen.key("Return");
    ASSERT_TRUE(item("playback_section"));

    // All sections closed: Tab goes from header to header, then "Speichern".
    const std::vector<std::string> headers{"playback_section",        "paths_section",        "export_section",
                                           "marker_creation_section", "title_schema_section", "daytime_section"};
    std::vector<std::string> walk;
    for (int tab = 0; tab < 12; ++tab) {
        at = focus_after([&] { screen.key("Tab"); });
        if (at == "settings_save") break;
        if (at.ends_with("_section")) walk.push_back(focus_seen(dump()) && framed(at) ? at : at + " (unseen)");
    }
    EXPECT_EQ(walk, headers);
    ASSERT_EQ(focus_now(), "settings_save");
    for (int back = 0; back < 5; ++back) focus_after([&] { screen.key("Tab", false, true); });
    ASSERT_EQ(focus_now(), "paths_section");

    // Space opens the section with the keys; Tab goes into its first field.
    screen.key("space");
    ASSERT_TRUE(item("target_dir_field")) << "Space did not open the section";
    EXPECT_EQ(focus_now(), "paths_section");
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "target_dir_field");
    const fs::path recordings = home.path() / "Per Tastatur";
    screen.key("End");
    screen.key("Home", false, true);
    screen.key("BackSpace");
    screen.type(QString::fromStdString(recordings.string()));
    EXPECT_TRUE(comes_to_show("target_dir_field", QString::fromStdString(recordings.string())));
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "pick_target_dir");
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "export_dir_field");
    ASSERT_TRUE(tab_to("settings_save"));
    screen.key("space");
    EXPECT_TRUE(comes_to_show_if("settings_status", [](const QString& t) {
        return t.contains(QStringLiteral("Zielverzeichnis (Aufnahmen) gilt ab der nächsten Sitzung"));
    })) << text_of("settings_status").toStdString();
    EXPECT_EQ(settings::load_verazed_to_all().value().target_dir, recordings);

    // Return closes the section again.
    for (int back = 0; back < 40 && focus_now() != "paths_section"; ++back)
        focus_after([&] { screen.key("Tab", false, true); });
    ASSERT_EQ(focus_now(), "paths_section");
    screen.key("Return");
    EXPECT_TRUE(poll_until([&] { return !item("target_dir_field", 200ms); }, 10s, 50ms));
}

// A file that is no audio at all, given for review: the format question
// says that the file is no known audio format.
TEST_F(RecorderScreen, AFileThatIsNoAudioIsSaidToBeNoKnownAudioFormat) {
    const fs::path png = home.path() / "Bild.png";
    tovu::test::write_file(png, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(512, '\x01'));
    auto spawned = spawn_program(kProgram, {png.string()});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto note =
        tovu::test::ui::wait_scene_item(dumps.path() / "RawImportDialog.json", "raw_import_note", {}, 0, 60s);
    ASSERT_TRUE(note) << "no format question";
    EXPECT_TRUE(note->text.startsWith(QStringLiteral("Kein bekanntes Audioformat"))) << note->text.toStdString();
}

// Body text of the capture window (its hints and notes), the frame of an
// unchecked check box and the meter scale's digits of the main window stand
// out from the window in both colour schemes (4.5:1 for text, 3:1 for the
// frame); the level track and the settings' number fields are of the scheme.
TEST_F(RecorderScreen, HintsAndCheckBoxesCanBeSeenInBothSchemes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const tovu::test::ui::SchemeDesktop desktop(TOVU_DESKTOP_PORTAL, home.path(), dark);
        ASSERT_TRUE(desktop.ok()) << "no session bus";
        fs::remove(dumps.path() / "Fenster.json");
        fs::remove(dump_file());
        const pid_t capture_pid = spawn(tovu::test::capture_program_beside_test(), {"--no-record"});
        ASSERT_GT(capture_pid, 0);
        ASSERT_TRUE(screen.wait_window(capture_pid));
        const fs::path capture_dump = dumps.path() / "Fenster.json";
        ASSERT_TRUE(tovu::test::ui::wait_scene_item(capture_dump, "channel_hint"));
        std::this_thread::sleep_for(1s);
        const auto d = tovu::test::ui::read_scene_dump(capture_dump);
        ASSERT_TRUE(d);
        tovu::test::ui::save_screenshot(screen.grab(d->window), kShots,
                                        QString("capture_hints_") + (dark ? "dark" : "light"));
        int checked = 0;
        for (const char* name : {"channel_layout_label", "backend_hint", "channel_hint", "format_hint",
                                 "free_space_value", "tray_note", "close_note", "selector_note"}) {
            const auto* it = d->named(name);
            if (it == nullptr || it->text.isEmpty() || it->rect.width() < 4) continue;
            ++checked;
            EXPECT_GE(strongest_contrast(screen.grab(it->rect.translated(d->window.topLeft()))), 4.5)
                << name << " \"" << it->text.toStdString() << "\"";
        }
        EXPECT_GE(checked, 3) << "too few hints shown";
        // The input level's track is of the scheme: no light grey bar in a
        // dark window.
        const auto* track = d->named("level_track");
        ASSERT_NE(track, nullptr);
        const QImage track_pixels = screen.grab(track->rect.translated(d->window.topLeft()));
        EXPECT_EQ(shows_colour(track_pixels, qRgb(0xe0, 0xe0, 0xe0), 30), !dark) << "the level track";
        tovu::test::end_process(capture_pid, 20s);
        std::erase(pids, capture_pid);

        ASSERT_GT(start_main(), 0);
        const auto main = dump();
        ASSERT_TRUE(main);
        const auto* box = main->named("live_block_check");
        ASSERT_NE(box, nullptr);
        // The box sits at the check box's left; the window's colour around it.
        const QRect r = box->rect.translated(main->window.topLeft());
        const QImage indicator = screen.grab(QRect(r.left(), r.top(), 24, r.height()));
        tovu::test::ui::save_screenshot(indicator, kShots, QString("live_check_") + (dark ? "dark" : "light"));
        EXPECT_GE(strongest_contrast(indicator), 3.0) << "the unchecked box cannot be told from the window";
        // The meter scale's small digits, as the X server draws them.
        int ticks = 0;
        for (const auto& it : main->items) {
            if (!it.name.startsWith(QStringLiteral("tick_")) || it.rect.height() < 8) continue;
            ++ticks;
            const QRect at = it.rect.translated(main->window.topLeft());
            const QImage digits = screen.grab(QRect(at.left() - 10, at.top() + 4, 20, at.height() - 4));
            EXPECT_GE(strongest_contrast(digits), 4.5) << it.name.toStdString();
        }
        EXPECT_GE(ticks, 4) << "no meter scale";
        // The number fields of the settings are of the scheme too: a light
        // box among the light text fields, a dark one in the dark.
        click("tab_2");
        click("export_section");
        const auto peak = item("peak_target_field");
        ASSERT_TRUE(peak);
        std::this_thread::sleep_for(300ms);
        const QImage field = screen.grab(QRect(peak->rect.left() + 8, peak->rect.top() + 6, 30, 12));
        tovu::test::ui::save_screenshot(field, kShots, QString("peak_field_") + (dark ? "dark" : "light"));
        EXPECT_EQ(luminance(field.pixel(2, 2)) > 0.5, !dark) << "the peak field is not of the scheme";
        tovu::test::end_process(main_pid, 20s);
        std::erase(pids, main_pid);
    }
}

}  // namespace
}  // namespace tovu::rec::app::test
