// The main window as the X server shows it: the real program started as a
// process on a display of its own with a window manager, under both Qt Quick
// backends, again and again: for a new recording (its capture started from
// the window), after it was killed in the middle of that recording (it
// continues the session the capture still records), and into the recorded
// session for review; and through a minute of recording.
// What counts is the server's pixels: each wave picture in its own place and
// nothing of a wave picture anywhere else (over the buttons, the daytime row
// or the meters).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <utime.h>

#include <QDateTime>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/process.hpp"
#include "live_view/view_math.hpp"
#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_process.hpp"
#include "tovu_verazed/testing/capture_test_support.hpp"

namespace tovu::rec::app::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovu::test::ui::XScreen;

const fs::path kProgram = TOVU_REC_MAIN_PROGRAM;
const QString kMainDump = QStringLiteral("Hauptfenster");

QRgb rgb(const dsp::Rgba& c) {
    return qRgb(c[0], c[1], c[2]);
}

// The lanes' and the overview's backgrounds, and the lanes' waveform. The
// overview's grey waveform is not counted: the pictures' frames and ruler
// ticks share its grey, so it would count a picture as filled that shows
// no recording at all.
tovu::test::ui::PictureColours wave_colours() {
    return {{rgb(live_view::lane_style(false).background), rgb(live_view::overview_style(false).background)},
            {rgb(live_view::lane_style(false).wave)}};
}

// What the input device delivers (two channels): a 440 Hz tone that swells
// and fades every two seconds, so that the pictures show a shape.
float swelling_tone(std::uint64_t k) {
    const double t = double(k / 2) / 48000.0;
    const double level = 0.15 + 0.6 * std::abs(std::sin(std::numbers::pi * t / 2));
    return float(level * std::sin(2 * std::numbers::pi * 440 * t));
}

// The settings of a machine where the setup is done: recordings and
// exports below the home, no update server in reach.
double luminance(QRgb c) {
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast of the pixel that stands out most from the commonest colour
// of `image` (its background): a row whose text is legible reaches 3:1.
double strongest_contrast(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    if (counts.empty()) return 0;
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const double lg = luminance(ground);
    double best = 1;
    for (const auto& [colour, n] : counts) {
        const double l = luminance(colour);
        best = std::max(best, (std::max(l, lg) + 0.05) / (std::min(l, lg) + 0.05));
    }
    return best;
}

void prepare_home(const fs::path& home) {
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    settings::VerazedToAll to_all = settings::default_verazed_to_all();
    to_all.target_dir = (home / "Aufnahmen").string();
    to_all.export_dir = (home / "Export").string();
    ASSERT_TRUE(settings::save_verazed_to_all(to_all));
    settings::VerazedConfig capture = settings::default_verazed_config();
    capture.active_channels = {0, 1};
    ASSERT_TRUE(settings::save_verazed_config(capture));
    settings::MainConfig main = settings::default_main_config();
    main.setup_done = true;
    ASSERT_TRUE(settings::save_main_config(main));
    ASSERT_TRUE(settings::save_update_server({"https://127.0.0.1:9", "tovu"}));
}

// Whether any item of the dump shows a text containing `part`.
bool shows_text(const tovu::test::ui::SceneDump& dump, const QString& part) {
    return std::any_of(dump.items.begin(), dump.items.end(),
                       [&](const tovu::test::ui::SceneItem& item) { return item.text.contains(part); });
}

// The texts of more than 12 characters the dump shows, a line each (what a
// failure says the window showed instead).
std::string long_texts(const tovu::test::ui::SceneDump& dump) {
    std::string out;
    for (const auto& item : dump.items)
        if (item.text.size() > 12) out += "\n  " + item.name.toStdString() + ": " + item.text.toStdString();
    return out;
}

// The last 40 lines of a log file (none when it cannot be read).
std::string log_tail(const fs::path& file) {
    std::ifstream in(file);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(std::move(line));
        if (lines.size() > 40) lines.pop_front();
    }
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

struct Case {
    const char* quick_backend;  // QT_QUICK_BACKEND ("" leaves Qt's own choice)
    const char* rhi_backend;    // QSG_RHI_BACKEND
    const char* name;
    // The display's size.
    int width = 1920;
    int height = 1080;
};
// By name: the test's name for CTest stays the same from build to build.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class MainWindowScreen : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        // A capture the main program started outlives it when the program is
        // killed: it becomes this process's child, to be ended and reaped here.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
        prepare_home(home.path());
        quick_backend.emplace("QT_QUICK_BACKEND", std::string(GetParam().quick_backend));
        rhi_backend.emplace("QSG_RHI_BACKEND", std::string(GetParam().rhi_backend));
    }
    void TearDown() override {
        for (pid_t pid : pids) tovu::test::end_process(pid, 10s);
        end_capture();
    }

    // Starts the main program with its scene dump in a folder of its own.
    pid_t start_main(const std::vector<std::string>& args, const std::string& tag) {
        dump_folder = dumps.path() / tag;
        fs::create_directories(dump_folder);
        ::setenv("TOVU_SCENE_DUMP", dump_folder.c_str(), 1);
        return spawn(kProgram, args);
    }

    pid_t spawn(const fs::path& program, const std::vector<std::string>& args) {
        auto spawned = spawn_program(program, args);
        EXPECT_TRUE(spawned) << spawned.error().to_string();
        if (!spawned) return -1;
        pids.push_back(*spawned);
        return *spawned;
    }

    // The window's dump once it tells of the window as the screen shows it
    // (a dump of another size or place comes from before the last resize or move).
    std::optional<tovu::test::ui::SceneDump> settled_dump(pid_t pid) {
        std::optional<tovu::test::ui::SceneDump> dump;
        tovu::test::poll_until(
            [&] {
                const auto window = screen.wait_window(pid, "", 1s);
                dump = tovu::test::ui::read_scene_dump(dump_folder / (kMainDump.toStdString() + ".json"));
                return window && dump && dump->window == window->rect;
            },
            60s, 50ms);
        return dump;
    }

    // A start for a new recording: no capture runs yet; "Aufnahme starten"
    // clicked on the screen starts it, and it records the input's tone.
    pid_t fresh_start(const std::string& tag) {
        EXPECT_FALSE(capture::running_capture_pid()) << "a capture runs before the fresh start";
        const pid_t pid = start_main({}, tag);
        if (pid <= 0) return -1;
        const auto dump = settled_dump(pid);
        const auto* record = dump ? dump->named("record_panel") : nullptr;
        EXPECT_TRUE(record) << "no record button";
        if (record == nullptr) return -1;
        // Before the recording: the empty pictures in their places too.
        const QImage before = screen.grab(dump->window);
        const auto seen = tovu::test::ui::look_at(before, *dump, wave_colours());
        if (!seen.covered.empty())
            tovu::test::ui::save_screenshot(
                before, "screen_main",
                QString::fromStdString(std::string(GetParam().name) + "_" + tag + "_empty_fault"));
        for (const auto& c : seen.covered) ADD_FAILURE() << "covered by a picture before the recording: " << c;
        // A click into a window still busy with its start can be lost on a
        // loaded display: clicked again while the program's log says it
        // started no capture, as the operator would.
        const auto log_file = [] {
            const auto config = settings::load_session_config();
            return config ? fs::path(config->base_dir) / "tovu_rec_main.log" : fs::path();
        };
        const auto asked = [&] {
            std::ifstream in(log_file());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find("Starte tovu_verazed") != std::string::npos;
        };
        std::optional<std::int32_t> capture_pid;
        for (int click = 0; click < 3 && !capture_pid; ++click) {
            if (click > 0 && asked()) break;
            screen.click(record->rect.translated(dump->window.topLeft()).center());
            tovu::test::poll_until([&] { return (capture_pid = capture::running_capture_pid()).has_value(); }, 10s,
                                   20ms);
        }
        if (!capture_pid)
            tovu::test::poll_until([&] { return (capture_pid = capture::running_capture_pid()).has_value(); }, 30s,
                                   20ms);
        EXPECT_TRUE(capture_pid) << "the record button started no capture; the program's log:\n"
                                 << log_tail(log_file());
        // The capture shows its own small window, placed over the main
        // window; the operator brings the main window to the front again.
        // The capture window may still be shown or placed after the first
        // activation (it then comes to the front again): asked again each
        // second until the main window stays in front.
        if (capture_pid && screen.wait_window(*capture_pid, "", 30s)) {
            int polls = 0;
            EXPECT_TRUE(tovu::test::poll_until(
                [&] {
                    const auto all = screen.windows();
                    if (!all.empty() && all.back().pid == pid) return true;
                    if (polls++ % 20 == 0)
                        if (const auto main = screen.wait_window(pid, "", 5s)) screen.activate(*main);
                    return false;
                },
                60s, 50ms))
                << "the main window did not come to the front";
        }
        return pid;
    }

    // Ends the main program as the operator does (its window closed by the
    // window manager) and waits for it.
    void close(pid_t pid) {
        const auto window = screen.wait_window(pid);
        ASSERT_TRUE(window);
        screen.close(*window);
        const bool ended = tovu::test::poll_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 30s, 20ms);
        if (ended) std::erase(pids, pid);
        EXPECT_TRUE(ended) << "the program did not end after its window was closed";
    }

    // Kills the main program as a crash does, in the middle of its recording.
    void kill_hard(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::erase(pids, pid);
    }

    // Ends the capture that runs now (it finishes its raw file on SIGTERM).
    void end_capture() {
        const auto pid = capture::running_capture_pid();
        if (!pid) return;
        tovu::test::end_process(*pid, 20s);
        EXPECT_TRUE(tovu::test::poll_until([] { return !capture::running_capture_pid(); }, 30s, 20ms))
            << "the capture did not end";
    }

    void look(pid_t pid, const std::string& shot_name) {
        tovu::test::ui::look_until_filled(screen, pid, dump_folder, kMainDump, wave_colours(), 2000, "screen_main",
                                          QString::fromStdString(shot_name));
    }

    tovu::test::TempHome home;
    tovu::test::TempDir dumps;
    XScreen screen{GetParam().width, GetParam().height};
    tovu::test::EnvOverride dump_env{"TOVU_SCENE_DUMP", std::nullopt};
    tovu::test::EnvOverride no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()};
    tovu::test::EnvOverride runtime{"XDG_RUNTIME_DIR", (home.path() / "run").string()};
    // The default input device: a pipe fed in real time.
    tovu::test::DefaultFifoInput input{"TestEingang", "Test-Eingang", 2, swelling_tone};
    fs::path dump_folder;
    std::optional<tovu::test::EnvOverride> quick_backend;
    std::optional<tovu::test::EnvOverride> rhi_backend;
    std::vector<pid_t> pids;
};

// Ten rounds of three starts: for a new recording, again after the program
// was killed while it recorded (it continues the session beside the capture
// that went on recording), and into the recorded session for review. Every
// frame looked at is free of foreign pixels and the pictures fill with the
// recording.
TEST_P(MainWindowScreen, WavePicturesStayInTheirPlaceAtEveryStart) {
    const std::string tag = GetParam().name;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        const std::string n = std::to_string(round);
        {
            SCOPED_TRACE("fresh start " + n);
            const pid_t pid = fresh_start("fresh_" + n);
            ASSERT_GT(pid, 0);
            look(pid, tag + "_fresh_" + n);
            if (HasFatalFailure()) return;
            kill_hard(pid);
            ASSERT_TRUE(capture::running_capture_pid()) << "the capture ended with the program";
        }
        {
            SCOPED_TRACE("recovery start " + n);
            const pid_t pid = start_main({}, "recovery_" + n);
            ASSERT_GT(pid, 0);
            look(pid, tag + "_recovery_" + n);
            if (HasFatalFailure()) return;
            const auto dump = settled_dump(pid);
            ASSERT_TRUE(dump);
            EXPECT_TRUE(shows_text(*dump, QStringLiteral("wird fortgesetzt")))
                << "no recovery start; the window's long texts:" << long_texts(*dump) << "\nthe program's log:\n"
                << log_tail(fs::path(settings::load_session_config().value().base_dir) / "tovu_rec_main.log")
                << "\nthe capture's log:\n"
                << log_tail(fs::path(settings::load_session_config().value().base_dir) / "tovu_verazed.log");
            close(pid);
        }
        const fs::path session = settings::load_session_config().value().base_dir;
        end_capture();
        {
            SCOPED_TRACE("review start " + n);
            const pid_t pid = start_main({session.string()}, "review_" + n);
            ASSERT_GT(pid, 0);
            look(pid, tag + "_review_" + n);
            if (HasFatalFailure()) return;
            close(pid);
        }
    }
}

// The recording's length in seconds as the analysis bar shows it after the
// view's position ("0:00 / 0:42", from a minute on "0:00 / 0:01:05").
std::optional<int> shown_length(const tovu::test::ui::SceneDump& dump) {
    const auto* text = dump.named("position_text_display");
    if (text == nullptr) return std::nullopt;
    const QStringList parts = text->text.section(QStringLiteral(" / "), 1).split(QLatin1Char(':'));
    int seconds = 0;
    for (const QString& part : parts) {
        bool ok = false;
        seconds = seconds * 60 + part.toInt(&ok);
        if (!ok) return std::nullopt;
    }
    return parts.size() >= 2 ? std::optional<int>(seconds) : std::nullopt;
}

// How far the waveform reaches into the detail view's lanes (the lanes below
// its ruler), in columns from their left edge (0 for none).
int detail_wave_reach(const QImage& shot, const tovu::test::ui::SceneDump& dump) {
    const auto* ruler = dump.named("wave_c_strip_image");
    if (ruler == nullptr) return 0;
    const QRgb wave = rgb(live_view::lane_style(false).wave);
    int reach = 0;
    for (const auto* lane : dump.of_class(QStringLiteral("WaveLane"))) {
        const QRect r = lane->rect.intersected(shot.rect());
        if (r.top() < ruler->rect.bottom() || r.left() != ruler->rect.left()) continue;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left() + reach; x <= r.right(); ++x)
                if ((shot.pixel(x, y) | 0xff000000u) == wave) reach = x - r.left() + 1;
    }
    return reach;
}

// A minute of recording watched on the screen: a frame each time the
// recording has grown by two seconds, each free of foreign pixels and
// showing the waveform; the detail view fills with the recording from its
// left edge until its whole width shows it.
TEST_P(MainWindowScreen, PicturesGrowThroughAMinuteOfRecording) {
    const std::string tag = std::string(GetParam().name) + "_minute";
    const pid_t pid = fresh_start("minute");
    ASSERT_GT(pid, 0);
    look(pid, tag + "_start");
    ASSERT_FALSE(HasFatalFailure());
    const auto colours = wave_colours();
    int last_reach = 0;
    int full_width = 0;
    for (int seconds = 2; seconds <= 60; seconds += 2) {
        SCOPED_TRACE("at " + std::to_string(seconds) + " s");
        // The frame on the screen once the window tells of a recording this long.
        std::optional<tovu::test::ui::SceneDump> dump;
        QImage shot;
        const bool reached = tovu::test::poll_until(
            [&] {
                dump = settled_dump(pid);
                if (!dump || shown_length(*dump).value_or(0) < seconds) return false;
                shot = screen.grab(dump->window);
                return true;
            },
            60s, 100ms);
        ASSERT_TRUE(reached) << "the recording did not grow to " << seconds << " s";
        const QString shot_name = QString::fromStdString(tag + "_" + std::to_string(seconds));
        auto seen = tovu::test::ui::look_at(shot, *dump, colours);
        // The screen may still show the frame before the dump's (or already
        // the next one): a control counts as covered when it stays covered
        // in the frames that follow, each grabbed with its own dump.
        for (int again = 0; again < 4 && !seen.covered.empty(); ++again) {
            std::this_thread::sleep_for(300ms);
            auto next = settled_dump(pid);
            ASSERT_TRUE(next);
            dump = std::move(next);
            shot = screen.grab(dump->window);
            seen = tovu::test::ui::look_at(shot, *dump, colours);
        }
        if (!seen.covered.empty() || seconds % 20 == 0) tovu::test::ui::save_screenshot(shot, "screen_main", shot_name);
        for (const auto& c : seen.covered) ADD_FAILURE() << "covered by a picture: " << c;
        ASSERT_TRUE(seen.covered.empty());
        EXPECT_GE(seen.wave_pixels, 2000) << "the pictures show no waveform";
        const int reach = detail_wave_reach(shot, *dump);
        EXPECT_GE(reach, last_reach) << "the detail view's waveform shrank";
        last_reach = std::max(reach, last_reach);
        if (const auto* ruler = dump->named("wave_c_strip_image")) full_width = ruler->rect.width();
    }
    EXPECT_GE(last_reach, full_width - 2) << "the detail view never showed the recording over its whole width";
}

// What the window says of a recording the operator looked away from, each
// step with real clicks and read from the screen: the disk runs full and
// takes data again, the operator stops the recording (the line keeps saying
// what is missing, not that the disk fails), starts it again (the outage
// before is no longer told), and the capture is killed: the banner and the
// status line say that the recording broke off and when, and keep saying it.
TEST_P(MainWindowScreen, TheWindowSaysWhatBecameOfTheRecording) {
    const pid_t pid = fresh_start("faults");
    ASSERT_GT(pid, 0);
    const auto capture_pid = capture::running_capture_pid();
    ASSERT_TRUE(capture_pid);
    const fs::path dump_file = dump_folder / (kMainDump.toStdString() + ".json");
    auto raw_size = [] {
        const auto doc = settings::load_session_config();
        std::error_code ec;
        const auto n = doc ? fs::file_size(fs::path(doc->base_dir) / "session.raw", ec) : 0;
        return ec ? 0 : std::uint64_t(n);
    };
    auto text_of = [&](const char* name) {
        const auto dump = tovu::test::ui::read_scene_dump(dump_file);
        const auto* item = dump ? dump->named(QString::fromLatin1(name)) : nullptr;
        return item ? item->text : QString();
    };
    auto drawn = [&](const char* name) {
        const auto item = tovu::test::ui::wait_scene_item(dump_file, QString::fromLatin1(name));
        return item && strongest_contrast(screen.grab(item->rect)) >= 3.0;
    };
    auto click = [&](const char* name) {
        const auto item = tovu::test::ui::wait_scene_item(dump_file, QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        screen.click(item->centre());
    };
    ASSERT_TRUE(tovu::test::poll_until([&] { return raw_size() > 0; }, 30s, 50ms));

    // The disk runs full (the capture's file-size limit), then has room again.
    struct rlimit room {};
    ASSERT_EQ(::prlimit(*capture_pid, RLIMIT_FSIZE, nullptr, &room), 0);
    struct rlimit full = room;
    full.rlim_cur = raw_size();
    ASSERT_EQ(::prlimit(*capture_pid, RLIMIT_FSIZE, &full, nullptr), 0);
    EXPECT_TRUE(tovu::test::poll_until(
        [&] { return text_of("health_banner").startsWith("Schreibfehler bei der Aufnahme"); }, 30s, 100ms))
        << text_of("health_banner").toStdString();
    ASSERT_EQ(::prlimit(*capture_pid, RLIMIT_FSIZE, &room, nullptr), 0);
    EXPECT_TRUE(tovu::test::poll_until(
        [&] { return text_of("health_banner").startsWith("Aufnahme wird wieder geschrieben"); }, 30s, 100ms))
        << text_of("health_banner").toStdString();

    // Stopped: what is missing stays said, through several checks.
    ASSERT_NO_FATAL_FAILURE(click("stop_recording_button"));
    EXPECT_TRUE(tovu::test::poll_until([&] { return text_of("health_banner").startsWith("Nach Schreibfehlern ("); },
                                       30s, 100ms))
        << text_of("health_banner").toStdString();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        EXPECT_FALSE(text_of("health_banner").startsWith("Schreibfehler")) << text_of("health_banner").toStdString();
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(drawn("health_banner"));

    // Recording again, well: the earlier recording's outage is not this
    // one's, and the banner stops telling of it.
    ASSERT_NO_FATAL_FAILURE(click("record_panel"));
    ASSERT_TRUE(tovu::test::poll_until([&] { return text_of("info_status_text") == "Aufnahme läuft"; }, 30s, 50ms))
        << text_of("info_status_text").toStdString();
    EXPECT_TRUE(
        tovu::test::poll_until([&] { return !text_of("health_banner").contains("Schreibfehlern"); }, 10s, 100ms))
        << text_of("health_banner").toStdString();
    std::this_thread::sleep_for(500ms);
    // Then the capture is killed: the banner says so, the status line too.
    ::kill(*capture_pid, SIGKILL);
    EXPECT_TRUE(tovu::test::poll_until(
        [&] {
            const QString t = text_of("info_status_text");
            return t.startsWith("Aufnahme um ") &&
                   t.endsWith(" abgebrochen – das Hintergrundprogramm wurde unerwartet beendet!");
        },
        30s, 50ms))
        << text_of("info_status_text").toStdString();
    const QString said = text_of("info_status_text");
    EXPECT_TRUE(tovu::test::poll_until([&] { return text_of("health_banner") == said; }, 10s, 100ms))
        << text_of("health_banner").toStdString();
    EXPECT_TRUE(drawn("health_banner"));
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(text_of("info_status_text").startsWith("Aufnahme um ")) << text_of("info_status_text").toStdString();
    EXPECT_EQ(text_of("health_banner").toStdString(), said.toStdString());
    EXPECT_TRUE(drawn("info_status_text"));
}

INSTANTIATE_TEST_SUITE_P(Backends, MainWindowScreen,
                         ::testing::Values(Case{"software", "", "software"}, Case{"", "opengl", "opengl"}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a 1366×768 laptop screen.
using LaptopScreen = MainWindowScreen;

// The capture window a recording's start opens hides neither the main
// window's right panel nor "Blöcke erkennen" and "Live": both windows'
// places as the X server has them.
TEST_P(LaptopScreen, TheCaptureWindowOpensBesideTheRightPanel) {
    const pid_t pid = fresh_start("capture_place");
    ASSERT_GT(pid, 0);
    const auto capture_pid = capture::running_capture_pid();
    ASSERT_TRUE(capture_pid);
    const auto capture_window = screen.wait_window(*capture_pid);
    ASSERT_TRUE(capture_window);
    const auto main_window = screen.wait_window(pid);
    ASSERT_TRUE(main_window);
    const auto dump = settled_dump(pid);
    ASSERT_TRUE(dump);
    tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", "laptop_capture_place");
    const QRect capture = capture_window->frame;
    EXPECT_TRUE(screen.work_area().contains(capture)) << "capture window frame at " << capture.x() << "," << capture.y()
                                                      << " " << capture.width() << "x" << capture.height();
    for (const char* name : {"right_panel", "detect_blocks_button", "live_block_check"}) {
        const auto* item = dump->named(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        const QRect on_screen = item->rect.translated(dump->window.topLeft());
        EXPECT_FALSE(capture.intersects(on_screen))
            << name << " at " << on_screen.x() << "," << on_screen.y() << " " << on_screen.width() << "x"
            << on_screen.height() << " lies under the capture window at " << capture.x() << "," << capture.y() << " "
            << capture.width() << "x" << capture.height();
    }
}

// The red banner and the marker action panel both shown (write errors
// during the recording, then "Aufnahme stoppen"): each lane of the detail
// view keeps at least 40 rows of its background and waveform on the screen.
TEST_P(LaptopScreen, TheDetailViewKeepsItsLanesBesideBannerAndActionPanel) {
    const pid_t pid = fresh_start("detail_lanes");
    ASSERT_GT(pid, 0);
    const auto capture_pid = capture::running_capture_pid();
    ASSERT_TRUE(capture_pid);
    const fs::path dump_file = dump_folder / (kMainDump.toStdString() + ".json");
    auto raw_size = [] {
        const auto doc = settings::load_session_config();
        std::error_code ec;
        const auto n = doc ? fs::file_size(fs::path(doc->base_dir) / "session.raw", ec) : 0;
        return ec ? 0 : std::uint64_t(n);
    };
    auto text_of = [&](const char* name) {
        const auto d = tovu::test::ui::read_scene_dump(dump_file);
        const auto* item = d ? d->named(QString::fromLatin1(name)) : nullptr;
        return item ? item->text : QString();
    };
    ASSERT_TRUE(tovu::test::poll_until([&] { return raw_size() > 0; }, 30s, 50ms));
    struct rlimit room {};
    ASSERT_EQ(::prlimit(*capture_pid, RLIMIT_FSIZE, nullptr, &room), 0);
    struct rlimit full = room;
    full.rlim_cur = raw_size();
    ASSERT_EQ(::prlimit(*capture_pid, RLIMIT_FSIZE, &full, nullptr), 0);
    ASSERT_TRUE(tovu::test::poll_until([&] { return !text_of("health_banner").isEmpty(); }, 30s, 100ms));
    ASSERT_EQ(::prlimit(*capture_pid, RLIMIT_FSIZE, &room, nullptr), 0);
    const auto stop = tovu::test::ui::wait_scene_item(dump_file, QStringLiteral("stop_recording_button"));
    ASSERT_TRUE(stop);
    screen.click(stop->centre());
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(dump_file, QStringLiteral("marker_action_panel")))
        << "no marker action panel after the stop";
    ASSERT_TRUE(tovu::test::poll_until([&] { return !text_of("health_banner").isEmpty(); }, 30s, 100ms));
    const QRgb ground = rgb(live_view::lane_style(false).background);
    const QRgb wave = rgb(live_view::lane_style(false).wave);
    // The rows of a lane's middle column that show its background or its waveform.
    auto lane_rows = [&](const QRect& lane) {
        const QImage shot = screen.grab(lane);
        int rows = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const QRgb c = shot.pixel(shot.width() / 3, y) | 0xff000000u;
            rows += c == ground || c == wave;
        }
        return rows;
    };
    std::optional<tovu::test::ui::SceneDump> dump;
    QRect lanes[2];
    const bool measured = tovu::test::poll_until(
        [&] {
            dump = settled_dump(pid);
            const auto* lane0 = dump ? dump->named(QStringLiteral("wave_c_lane0")) : nullptr;
            const auto* lane1 = dump ? dump->named(QStringLiteral("wave_lane_c1")) : nullptr;
            if (lane0 == nullptr || lane1 == nullptr || dump->named(QStringLiteral("health_banner")) == nullptr ||
                dump->named(QStringLiteral("marker_action_panel")) == nullptr)
                return false;
            lanes[0] = lane0->rect.translated(dump->window.topLeft());
            lanes[1] = lane1->rect.translated(dump->window.topLeft());
            return true;
        },
        30s, 100ms);
    ASSERT_TRUE(measured) << "the window never showed both lanes with the banner and the panel";
    tovu::test::ui::save_screenshot(screen.grab(dump->window), "screen_main", "laptop_detail_lanes");
    for (int lane = 0; lane < 2; ++lane) {
        EXPECT_GE(lanes[lane].height(), 40) << "lane " << lane;
        EXPECT_GE(lane_rows(lanes[lane]), 38)
            << "lane " << lane << " at " << lanes[lane].y() << ", " << lanes[lane].height() << " px high";
    }
}

// A warning of two lines as an operator met it: the input delivered nothing
// for a while during the recording, and delivers nothing again after
// "Aufnahme stoppen", which opens the marker action panel. Every control of
// the left column is whole on the screen without scrolling and none lies over
// another; the panel shows each of its buttons whole; the detail view keeps
// its 40 px per lane.
TEST_P(LaptopScreen, TheColumnHoldsATwoLineWarningAndTheActionPanel) {
    const pid_t pid = fresh_start("two_line_warning");
    ASSERT_GT(pid, 0);
    const fs::path dump_file = dump_folder / (kMainDump.toStdString() + ".json");
    auto text_of = [&](const char* name) {
        const auto d = tovu::test::ui::read_scene_dump(dump_file);
        const auto* item = d ? d->named(QString::fromLatin1(name)) : nullptr;
        return item ? item->text : QString();
    };
    const QString gap = QStringLiteral("Sekunden lang nichts");
    const QString silent = QStringLiteral("liefert nichts");
    std::this_thread::sleep_for(2s);
    input.fifo.pause();
    std::this_thread::sleep_for(4s);
    input.fifo.resume();
    ASSERT_TRUE(tovu::test::poll_until([&] { return text_of("health_banner").contains(gap); }, 30s, 100ms))
        << text_of("health_banner").toStdString();
    const auto stop = tovu::test::ui::wait_scene_item(dump_file, QStringLiteral("stop_recording_button"));
    ASSERT_TRUE(stop);
    screen.click(stop->centre());
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(dump_file, QStringLiteral("marker_action_panel")))
        << "no marker action panel after the stop";
    input.fifo.pause();
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            const QString t = text_of("health_banner");
            return t.contains(gap) && t.contains(silent);
        },
        30s, 100ms))
        << text_of("health_banner").toStdString();
    std::optional<tovu::test::ui::SceneDump> dump;
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            dump = settled_dump(pid);
            return dump && dump->named(QStringLiteral("marker_action_panel")) != nullptr &&
                   dump->named(QStringLiteral("health_banner")) != nullptr &&
                   dump->named(QStringLiteral("health_banner"))->text.contains(silent);
        },
        30s, 100ms));
    tovu::test::ui::save_screenshot(screen.grab(dump->window), "screen_main", "laptop_two_line_warning");
    const QRect window(QPoint(0, 0), dump->window.size());
    // Controls as the dump has them, cut to what their clipping areas show.
    const char* const controls[] = {"marker_start_button",
                                    "marker_custom_button",
                                    "undo_button",
                                    "detect_silence_button",
                                    "detect_blocks_button",
                                    "live_block_check",
                                    "boundary_prev_button",
                                    "all_to_titles_button",
                                    "jump_to_marker_check",
                                    "marker_at_cursor_button",
                                    "move_by_click",
                                    "goto_button",
                                    "delete_button",
                                    "type_start",
                                    "type_end",
                                    "type_pause_start",
                                    "type_pause_end",
                                    "play_from_cursor_button",
                                    "stop_playback_button",
                                    "volume_slider",
                                    "volume_scale_button",
                                    "record_panel",
                                    "verazed_program_button",
                                    "wait_for_signal_button",
                                    "stop_recording_button",
                                    "open_session_button"};
    std::vector<std::pair<const char*, QRect>> shown;
    for (const char* name : controls) {
        const auto* it = dump->named(QString::fromLatin1(name));
        EXPECT_NE(it, nullptr) << name << " is not in view";
        if (it == nullptr) continue;
        EXPECT_GE(it->rect.height(), 20) << name << " is cut to " << it->rect.height() << " px";
        EXPECT_TRUE(window.contains(it->rect)) << name;
        shown.emplace_back(name, it->rect);
    }
    for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_FALSE(shown[a].second.intersects(shown[b].second))
                << shown[a].first << " lies over " << shown[b].first;
    const auto* banner = dump->named(QStringLiteral("health_banner"));
    for (const auto& [name, rect] : shown)
        EXPECT_FALSE(banner->rect.intersects(rect)) << "the warning lies over " << name;
    const auto* bar = dump->named(QStringLiteral("main_column_scroll_bar"));
    EXPECT_TRUE(bar == nullptr || bar->rect.height() == 0) << "the left column scrolls";
    // The panel's last button ends inside the panel's view, not at its edge.
    const auto* view = dump->named(QStringLiteral("marker_action_scroll"));
    ASSERT_NE(view, nullptr);
    for (const char* name : {"type_pause_start", "type_pause_end"}) {
        const auto* it = dump->named(QString::fromLatin1(name));
        if (it == nullptr) continue;
        EXPECT_LE(it->rect.right(), view->rect.right() - 2) << name << " runs off the panel's view";
        EXPECT_GE(it->rect.width(), 60) << name << " is cut to " << it->rect.width() << " px";
    }
    const auto* panel_bar = dump->named(QStringLiteral("marker_action_scroll_bar"));
    EXPECT_TRUE(panel_bar == nullptr || panel_bar->rect.height() == 0) << "the action panel scrolls sideways";
    for (const char* name : {"wave_c_lane0", "wave_lane_c1"}) {
        const auto* lane = dump->named(QString::fromLatin1(name));
        ASSERT_NE(lane, nullptr) << name;
        EXPECT_GE(lane->rect.height(), 40) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Laptop, LaptopScreen, ::testing::Values(Case{"software", "", "software", 1366, 768}),
                         [](const auto& info) { return std::string(info.param.name); });

class ChooserScreen : public ::testing::Test {
protected:
    explicit ChooserScreen(QSize size = {1920, 1080}) : screen(size.width(), size.height()) {}
    void TearDown() override {
        for (pid_t pid : pids) tovu::test::end_process(pid, 20s);
    }
    tovu::test::TempHome home;
    tovu::test::TempDir dumps;
    XScreen screen;
    tovu::test::EnvOverride dump_env{"TOVU_SCENE_DUMP", dumps.path().string()};
    std::vector<pid_t> pids;
};

// "Session öffnen…" opens its dialog wholly on the screen; its "Durchsuchen…"
// and "Audio-Datei…" open the kit's chooser inside it (the folder chooser,
// the audio chooser with its one filter), and "Abbrechen" closes them again.
TEST_F(ChooserScreen, SessionDialogChoosersOpenInsideTheDialog) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    ASSERT_TRUE(screen.wait_window(*spawned));
    using tovu::test::ui::wait_scene_item;
    const fs::path main = dumps.path() / "Hauptfenster.json";
    const fs::path dialog = dumps.path() / "OpenSessionDialog.json";

    const auto open = wait_scene_item(main, "open_session_button");
    ASSERT_TRUE(open) << "no \"Session öffnen…\" button";
    screen.click(open->centre());
    const auto window = screen.wait_window(*spawned, "Session öffnen");
    ASSERT_TRUE(window) << "the dialog did not open";
    EXPECT_TRUE(screen.work_area().contains(window->frame))
        << "dialog frame at " << window->frame.x() << "," << window->frame.y() << " " << window->frame.width() << "x"
        << window->frame.height();

    const struct {
        const char* button;
        const char* list;  // the dialog's list of folders or files
        const char* shot;
        QString title;
        QString filter;  // the file chooser's one filter
    } choosers[] = {
        {"open_session_browse", "chooser_list", "session_browse_chooser", "Session-Ordner wählen", {}},
        {"open_session_audio", "chooser_list", "session_audio_chooser", "Audio-Datei als Session öffnen",
         "Audio-Dateien (*.wav *.wave *.mp3 *.flac *.ogg *.oga *.opus *.m4a *.aac *.wma *.aiff *.aif)"},
    };
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.button);
        const auto button = wait_scene_item(dialog, c.button);
        ASSERT_TRUE(button);
        const int before = tovu::test::ui::scene_frames(dialog);
        screen.click(button->centre());
        const bool opened = wait_scene_item(dialog, c.list, {}, before).has_value();
        if (!opened) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", QString(c.shot) + "_fault");
        ASSERT_TRUE(opened) << "the chooser did not open in the dialog";
        EXPECT_TRUE(wait_scene_item(dialog, {}, c.title)) << "no title " << c.title.toStdString();
        if (!c.filter.isEmpty()) {
            EXPECT_TRUE(wait_scene_item(dialog, {}, c.filter)) << "no filter " << c.filter.toStdString();
        }
        tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", c.shot);
        const auto cancel = wait_scene_item(dialog, "chooser_cancel");
        ASSERT_TRUE(cancel);
        screen.click(cancel->centre());
        EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dialog, c.list)) << "the chooser stayed open";
    }
}

// The laptop's screen.
class LaptopChooserScreen : public ChooserScreen {
protected:
    LaptopChooserScreen() : ChooserScreen({1366, 768}) {}
};

// "Session öffnen…" on the laptop's screen: the dialog opens over the main
// window, wholly on the screen; a click into the main window leaves it above
// the main window; Escape closes it, and it opens again in the same place.
TEST_F(LaptopChooserScreen, SessionDialogOpensOverTheMainWindowAndStaysAboveIt) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto main_window = screen.wait_window(*spawned, "Main");
    ASSERT_TRUE(main_window);
    using tovu::test::ui::wait_scene_item;
    const fs::path main = dumps.path() / "Hauptfenster.json";
    const auto button = wait_scene_item(main, "open_session_button");
    ASSERT_TRUE(button) << "no \"Session öffnen…\" button";
    auto text_of = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    // The dialog's window once the window manager has placed it (its frame
    // the same for half a second).
    auto placed_dialog = [&]() -> std::optional<tovu::test::ui::ScreenWindow> {
        auto shown = screen.wait_window(*spawned, "Session öffnen");
        if (!shown) return std::nullopt;
        for (int look = 0; look < 40; ++look) {
            std::this_thread::sleep_for(500ms);
            const auto again = screen.wait_window(*spawned, "Session öffnen", 2s);
            if (!again) return std::nullopt;
            if (again->frame == shown->frame) return again;
            shown = again;
        }
        return shown;
    };
    // Bottom to top: where the window `id` lies (-1: not shown).
    auto stacked = [&](unsigned long id) {
        const auto all = screen.windows();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].id == id) return int(i);
        return -1;
    };

    QRect first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        screen.click(button->centre());
        const auto dialog = placed_dialog();
        ASSERT_TRUE(dialog) << "the dialog did not open";
        const QRect frame = dialog->frame;
        EXPECT_TRUE(screen.work_area().contains(frame)) << "dialog frame at " << text_of(frame);
        // Centred over the part of the main window the screen shows (its
        // place now: it may have been fitted to the screen meanwhile).
        const auto owner = screen.wait_window(*spawned, "Main");
        ASSERT_TRUE(owner);
        const QPoint off = frame.center() - owner->frame.intersected(screen.work_area()).center();
        EXPECT_LE(off.manhattanLength(), 8)
            << "dialog frame at " << text_of(frame) << ", not over the main window at " << text_of(owner->frame);
        if (round == 0)
            first = frame;
        else
            EXPECT_EQ(frame, first) << "opened at " << text_of(frame) << " after " << text_of(first);

        // A click into the main window beside the dialog (the empty left end
        // of its status row) raises the main window, not over its dialog.
        const QPoint beside(main_window->rect.left() + 4, main_window->rect.bottom() - 4);
        ASSERT_FALSE(frame.contains(beside));
        screen.click(beside);
        std::this_thread::sleep_for(500ms);
        EXPECT_GT(stacked(dialog->id), stacked(main_window->id))
            << "the main window lies over its dialog (" << stacked(dialog->id) << " under " << stacked(main_window->id)
            << ")";
        if (round == 0)
            tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", "session_dialog_over_main");

        screen.activate(*dialog);
        std::this_thread::sleep_for(300ms);
        screen.key("Escape");
        EXPECT_TRUE(tovu::test::poll_until([&] { return stacked(dialog->id) < 0; }, 10s, 50ms))
            << "Escape did not close the dialog";
    }
}

// Both "Durchsuchen…" of the first-start assistant open the kit's chooser
// inside the assistant, in German, legible, dates as Germans write them. A
// volunteer's recordings folder is new: "Neuer Ordner" makes it, the chooser
// stands in it, empty, and "Ordner wählen" takes it. The export folder is
// typed: a path that does not exist is said, not dropped, and offered to be
// made with all its levels; a path typed and then a click into the list is
// the one taken, and so is a file URL.
TEST_F(ChooserScreen, AssistantChoosersTakeANewEmptyFolderAndTypedPaths) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    settings::MainConfig first = settings::default_main_config();
    first.setup_done = false;
    ASSERT_TRUE(settings::save_main_config(first));
    // An older folder beside them, dated 12 May 2024, 09:41.
    fs::create_directory(home.path() / "Alt");
    const std::time_t dated = QDateTime(QDate(2024, 5, 12), QTime(9, 41)).toSecsSinceEpoch();
    const struct utimbuf times { dated, dated };
    ASSERT_EQ(::utime((home.path() / "Alt").c_str(), &times), 0);
    fs::create_directory(home.path() / "Ziel");
    fs::create_directory(home.path() / "Export Ordner");
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto window = screen.wait_window(*spawned, "Erststart-Assistent");
    ASSERT_TRUE(window) << "no assistant";
    using tovu::test::ui::FoundItem;
    using tovu::test::ui::scene_frames;
    using tovu::test::ui::wait_scene_item;
    using tovu::test::ui::wait_scene_item_gone;
    const fs::path dump = dumps.path() / "SetupWizard.json";

    // Opens the chooser of `button`; its list.
    auto open_chooser = [&](const char* button) -> std::optional<FoundItem> {
        const auto found = wait_scene_item(dump, button);
        EXPECT_TRUE(found) << "no " << button;
        if (!found) return std::nullopt;
        const int before = scene_frames(dump);
        screen.click(found->centre());
        auto list = wait_scene_item(dump, "chooser_list", {}, before);
        EXPECT_TRUE(list) << "the chooser did not open in the assistant";
        if (list) {
            EXPECT_TRUE(window->rect.contains(list->rect)) << "the chooser lies outside the assistant";
        }
        return list;
    };
    auto click = [&](const char* name) {
        const auto found = wait_scene_item(dump, name);
        ASSERT_TRUE(found) << "no " << name;
        screen.click(found->centre());
    };
    // The text the assistant's field `name` comes to show other than `before`.
    auto field_becomes = [&](const char* name, const QString& before) {
        std::optional<FoundItem> shown;
        tovu::test::poll_until(
            [&] {
                shown = wait_scene_item(dump, name, {}, 0, 1s);
                return shown && shown->text != before;
            },
            30s, 100ms);
        return shown ? shown->text : QString();
    };
    auto shows = [&](const char* name, const QString& text) {
        return wait_scene_item(dump, name, text, 0, 10s).has_value();
    };
    // Whether the item `name` itself comes to show `text` (a search by text
    // alone would also take another item showing it, such as a button).
    auto item_shows = [&](const char* name, const QString& text, std::chrono::milliseconds limit) {
        return tovu::test::poll_until(
            [&] {
                const auto it = wait_scene_item(dump, name, {}, 0, 500ms);
                return it && it->text == text;
            },
            limit, 100ms);
    };
    // Types `text` over what the focused field `name` shows. Keys sent at
    // once after a click can be lost on the test's display (its window
    // manager is still at the click): the text is typed again until the
    // field shows it.
    auto type_into = [&](const char* name, const QString& text) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            screen.key("a", true);
            screen.type(text);
            if (item_shows(name, text, 3s)) return true;
        }
        return false;
    };

    // The recordings folder: made new in the chooser, and taken empty.
    const auto target_before = wait_scene_item(dump, "wizard_target_dir_field");
    ASSERT_TRUE(target_before);
    const auto list = open_chooser("wizard_browse_target_dir");
    ASSERT_TRUE(list);
    for (const char* text :
         {"Nach oben", "Neuer Ordner", "Name", "Größe", "Geändert", "Ordner wählen", "Abbrechen", "12.05.2024 09:41"})
        EXPECT_TRUE(wait_scene_item(dump, {}, text, 0, 10s)) << "no \"" << text << "\"";
    const auto row = wait_scene_item(dump, "chooser_row_name", "Alt");
    ASSERT_TRUE(row);
    const double contrast = strongest_contrast(
        screen.grab(QRect(list->rect.left(), row->rect.top(), list->rect.width(), row->rect.height())));
    EXPECT_GE(contrast, 4.5) << "the chooser's rows cannot be read";
    click("chooser_new_folder");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(item_shows("chooser_folder_name", "Neuer Ordner", 30s)) << "no row for the new folder's name";
    ASSERT_TRUE(type_into("chooser_folder_name", "Aufnahmen 2024"));
    click("chooser_make_folder");
    if (HasFatalFailure()) return;
    const fs::path made = home.path() / "Aufnahmen 2024";
    EXPECT_TRUE(shows("chooser_path_field", QString::fromStdString(made.string()))) << "not in the new folder";
    EXPECT_TRUE(shows("chooser_empty", "Keine Unterordner – dieser Ordner kann gewählt werden."));
    EXPECT_TRUE(shows("chooser_choice", "Gewählt: " + QString::fromStdString(made.string())));
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", "assistant_new_folder");
    click("chooser_accept");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wait_scene_item_gone(dump, "chooser_list")) << "the chooser stayed open";
    EXPECT_EQ(field_becomes("wizard_target_dir_field", target_before->text).toStdString(), made.string());
    EXPECT_TRUE(fs::is_directory(made) && fs::is_empty(made));

    // The export folder, typed into the path line.
    const struct {
        QString typed;
        fs::path taken;
        bool click_into_list;
    } typed[] = {
        {QString::fromStdString((home.path() / "Ziel").string()), home.path() / "Ziel", true},
        {"file://" + QString::fromStdString(home.path().string()) + "/Export%20Ordner", home.path() / "Export Ordner",
         false},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed.toStdString());
        const auto before = wait_scene_item(dump, "wizard_export_dir_field");
        ASSERT_TRUE(before);
        const auto open = open_chooser("wizard_browse_export_dir");
        ASSERT_TRUE(open);
        // The path line has the keyboard.
        ASSERT_TRUE(type_into("chooser_path_field", "/gibt/es/nicht"));
        click("chooser_accept");
        if (HasFatalFailure()) return;
        const auto said = wait_scene_item(dump, "chooser_message", {}, scene_frames(dump), 10s);
        ASSERT_TRUE(said) << "a folder that does not exist was dropped silently";
        EXPECT_TRUE(said->text.contains("gibt es noch nicht")) << said->text.toStdString();
        click("chooser_path_field");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(type_into("chooser_path_field", t.typed));
        if (t.click_into_list) {
            // Below the rows: the list takes the click and chooses nothing.
            screen.click(QPoint(open->rect.left() + 40, open->rect.bottom() - 12));
        }
        EXPECT_TRUE(shows("chooser_choice", "Gewählt: " + QString::fromStdString(t.taken.string())));

        click("chooser_accept");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(wait_scene_item_gone(dump, "chooser_list")) << "the chooser stayed open";
        EXPECT_EQ(field_becomes("wizard_export_dir_field", before->text).toStdString(), t.taken.string());
    }

    // A folder typed that is not there yet, three levels deep: "Ordner
    // anlegen" makes it in one step and takes it.
    const fs::path deep = home.path() / "Gemeinde" / "Aufnahmen" / "2024";
    const auto before = wait_scene_item(dump, "wizard_export_dir_field");
    ASSERT_TRUE(before);
    ASSERT_TRUE(open_chooser("wizard_browse_export_dir"));
    ASSERT_TRUE(type_into("chooser_path_field", QString::fromStdString(deep.string())));
    click("chooser_accept");
    if (HasFatalFailure()) return;
    const auto offer = wait_scene_item(dump, "chooser_make_missing", {}, scene_frames(dump), 10s);
    ASSERT_TRUE(offer) << "no offer to make the folder typed";
    EXPECT_TRUE(
        shows("chooser_message", "Den Ordner „" + QString::fromStdString(deep.string()) + "“ gibt es noch nicht."));
    EXPECT_FALSE(fs::exists(deep.parent_path().parent_path())) << "made before the operator asked";
    screen.click(offer->centre());
    ASSERT_TRUE(wait_scene_item_gone(dump, "chooser_list")) << "the chooser stayed open";
    EXPECT_EQ(field_becomes("wizard_export_dir_field", before->text).toStdString(), deep.string());
    EXPECT_TRUE(fs::is_directory(deep));
}

// The four choosers of the settings ("Ordner & Pfade": both folders;
// "Export": the full-export folder and the external editor) open the kit's
// chooser inside the main window, the editor's without an empty filter; what
// is accepted there fills the field.
TEST_F(ChooserScreen, SettingsChoosersOpenInsideTheMainWindowAndFillTheirFields) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto window = screen.wait_window(*spawned);
    ASSERT_TRUE(window);
    using tovu::test::ui::wait_scene_item;
    const fs::path dump = dumps.path() / "Hauptfenster.json";
    const auto tab = wait_scene_item(dump, "tab_2");
    ASSERT_TRUE(tab) << "no \"Einstellungen\" tab";
    screen.click(tab->centre());

    const struct {
        const char* section;
        const char* button;
        const char* field;
        const char* list;  // the dialog's list of folders or files
        const char* shot;
        bool file;  // a file is chosen, not a folder
    } choosers[] = {
        {"paths_section", "pick_target_dir", "target_dir_field", "chooser_list", "settings_target_chooser", false},
        {"paths_section", "pick_export_dir", "export_dir_field", "chooser_list", "settings_export_chooser", false},
        {"export_section", "pick_full_export_dir", "full_export_dir_edit", "chooser_list",
         "settings_full_export_chooser", false},
        {"export_section", "pick_external_editor", "external_editor_edit", "chooser_list", "settings_editor_chooser",
         true},
    };
    // A program to choose in the home folder, where a file chooser without a
    // folder of its own starts.
    {
        std::ofstream program(home.path() / "audio-editor");
        program << "#!/bin/sh\n";
    }
    std::set<std::string> opened_sections;
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.button);
        auto button = wait_scene_item(dump, c.button, {}, 0, 3s);
        if (!button && opened_sections.insert(c.section).second) {
            const auto section = wait_scene_item(dump, c.section);
            ASSERT_TRUE(section);
            screen.click(section->centre());
            button = wait_scene_item(dump, c.button, {}, 0, 3s);
        }
        // Below the panel's end: the wheel scrolls the settings down to it.
        const auto scroll = wait_scene_item(dump, "settings_scroll");
        ASSERT_TRUE(scroll);
        // Wholly shown: a rectangle cut to the scroll's edge is only a part of the button.
        const auto in_view = [&] {
            return button && scroll->rect.contains(button->rect) && button->rect.height() >= 30;
        };
        for (int turn = 0; turn < 40 && !in_view(); ++turn) {
            // At the left margin, where no control takes the wheel; the
            // frames counted before the notch (the program may draw the whole
            // glide before this test reads again).
            const int before = tovu::test::ui::scene_frames(dump);
            screen.click(QPoint(scroll->rect.left() + 4, scroll->rect.center().y()), 5);
            wait_scene_item(dump, c.button, {}, before, 2s);
            button = wait_scene_item(dump, c.button, {}, 0, 1s);
        }
        if (!button) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", QString(c.shot) + "_fault");
        ASSERT_TRUE(button);
        // The wheel's scrolling glides on: the button is clicked where it
        // comes to rest (no new frame, or one showing it in the same place).
        for (int frame = 0; frame < 200; ++frame) {
            const auto again = wait_scene_item(dump, c.button, {}, tovu::test::ui::scene_frames(dump), 1s);
            if (!again || again->rect == button->rect) break;
            button = again;
        }
        const auto field = wait_scene_item(dump, c.field);
        ASSERT_TRUE(field);
        const int before = tovu::test::ui::scene_frames(dump);
        screen.click(button->centre());
        const auto list = wait_scene_item(dump, c.list, {}, before);
        if (!list) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", QString(c.shot) + "_fault");
        ASSERT_TRUE(list) << "the chooser did not open in the main window";
        EXPECT_TRUE(window->rect.contains(list->rect)) << "the chooser lies outside the main window";
        const auto shown = tovu::test::ui::read_scene_dump(dump);
        ASSERT_TRUE(shown);
        for (const auto& item : shown->items)
            EXPECT_FALSE(item.text.endsWith(" ()")) << "an empty filter: " << item.text.toStdString();
        tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", c.shot);
        // A file is chosen by a click on it; a folder is the one the chooser
        // stands in.
        bool closed = false;
        for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
            if (c.file) {
                std::optional<tovu::test::ui::FoundItem> entry;
                tovu::test::poll_until(
                    [&] {
                        const auto d = tovu::test::ui::read_scene_dump(dump);
                        if (!d) return false;
                        // A file of the folder it starts in (home), wholly shown.
                        for (const auto& item : d->items) {
                            const QRect on_screen = item.rect.translated(d->window.topLeft());
                            if (item.name != "chooser_row_name" || !list->rect.contains(on_screen)) continue;
                            if (fs::is_regular_file(home.path() / item.text.toStdString()))
                                entry = tovu::test::ui::FoundItem{on_screen, item.text};
                        }
                        return entry.has_value();
                    },
                    30s, 100ms);
                ASSERT_TRUE(entry) << "the file dialog lists nothing";
                screen.click(entry->centre());
            }
            const auto accept = wait_scene_item(dump, "chooser_accept", c.file ? "Öffnen" : "Ordner wählen");
            ASSERT_TRUE(accept);
            screen.click(accept->centre());
            closed = tovu::test::ui::wait_scene_item_gone(dump, c.list, 10s);
        }
        ASSERT_TRUE(closed) << "the chooser stayed open";
        std::optional<tovu::test::ui::FoundItem> filled;
        tovu::test::poll_until(
            [&] {
                filled = wait_scene_item(dump, c.field, {}, 0, 1s);
                return filled && filled->text != field->text;
            },
            30s, 100ms);
        ASSERT_TRUE(filled);
        const fs::path chosen = filled->text.toStdString();
        EXPECT_TRUE(chosen.is_absolute() && fs::exists(chosen)) << chosen << " after " << field->text.toStdString();
    }
}

// The wheel turned over the settings as a person scrolls them: notches that
// pass over "Ziel-Peak (dBTP)" (at -3, below its top) and the controls
// around it without their focus scroll the page and change no value;
// "Speichern" then stores them as they were.
TEST_F(ChooserScreen, TheWheelOverTheSettingsScrollsThemAndChangesNoValue) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    auto before = settings::load_main_to_all();
    ASSERT_TRUE(before);
    before->normalize_peak_db = -3.0f;
    ASSERT_TRUE(settings::save_main_to_all(*before));
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto window = screen.wait_window(*spawned);
    ASSERT_TRUE(window);
    using tovu::test::ui::scene_frames;
    using tovu::test::ui::wait_scene_item;
    const fs::path dump = dumps.path() / "Hauptfenster.json";
    const auto tab = wait_scene_item(dump, "tab_2");
    ASSERT_TRUE(tab) << "no \"Einstellungen\" tab";
    screen.click(tab->centre());
    auto field = wait_scene_item(dump, "peak_target_field", {}, 0, 3s);
    if (!field) {
        const auto section = wait_scene_item(dump, "export_section");
        ASSERT_TRUE(section);
        screen.click(section->centre());
    }
    const auto scroll = wait_scene_item(dump, "settings_scroll");
    ASSERT_TRUE(scroll);
    // Scrolls with the wheel (`button` 5 down, 4 up) at the page's left
    // margin, where no control lies, until item `name` stands wholly in the
    // upper half of the page and the gliding has stopped; where it then is.
    auto bring_up = [&](const char* name, int button) {
        std::optional<tovu::test::ui::FoundItem> item;
        for (int turn = 0; turn < 60; ++turn) {
            item = wait_scene_item(dump, name, {}, 0, 2s);
            if (item && scroll->rect.contains(item->rect) && item->rect.top() < scroll->rect.center().y()) break;
            // The frames counted before the notch: the program may draw
            // the whole glide before this test reads again.
            const int before = scene_frames(dump);
            screen.click(QPoint(scroll->rect.left() + 4, scroll->rect.center().y()), button);
            wait_scene_item(dump, name, {}, before, 2s);
        }
        for (int frame = 0; item && frame < 200; ++frame) {
            const auto again = wait_scene_item(dump, name, {}, scene_frames(dump), 1s);
            if (!again || again->rect == item->rect) break;
            item = again;
        }
        return item && scroll->rect.contains(item->rect) ? item : std::nullopt;
    };
    field = bring_up("peak_target_field", 5);
    ASSERT_TRUE(field) << "the field cannot be brought into view";

    // Ten notches with the pointer over the field: up, and down where the
    // page stood at its top and had no room to go up. Any move of the field
    // shows the page took the turns.
    const QPoint over = field->centre();
    auto turn_over_field = [&](int button) {
        for (int notch = 0; notch < 10; ++notch) screen.click(over, button);
        std::optional<tovu::test::ui::FoundItem> moved;
        tovu::test::poll_until(
            [&] {
                moved = wait_scene_item(dump, "peak_target_field", {}, scene_frames(dump), 1s);
                return !moved || moved->rect.top() != field->rect.top();
            },
            10s, 100ms);
        return !moved || moved->rect.top() != field->rect.top();
    };
    const bool scrolled = turn_over_field(4) || turn_over_field(5);
    EXPECT_TRUE(scrolled) << "the page did not scroll";
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", "settings_wheel");

    // "Speichern" stores the settings as they were.
    const auto save = wait_scene_item(dump, "settings_save");
    ASSERT_TRUE(save);
    bool saved = false;
    for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
        screen.click(save->centre());
        saved = tovu::test::poll_until(
            [&] {
                const auto status = wait_scene_item(dump, "settings_status", {}, 0, 1s);
                return status && !status->text.isEmpty();
            },
            10s, 100ms);
    }
    ASSERT_TRUE(saved) << "nothing saved";
    const auto after = settings::load_main_to_all();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->normalize_peak_db, before->normalize_peak_db) << "the wheel changed Ziel-Peak (dBTP)";
    settings::MainToAll wanted = *before;
    wanted.window_positions = after->window_positions;
    EXPECT_TRUE(*after == wanted) << "the wheel changed a setting";
}

// The list manager's import and export through the kit's chooser in the main
// window, as the operator uses it: the file to import is typed as a file URL
// into the chooser's path line (Ctrl+L), the export's name into its name
// field (over the proposed one); the imported list and the exported file
// hold the entries, the status line says so, and a cancelled chooser
// changes nothing.
TEST_F(ChooserScreen, ListsAreImportedAndExportedThroughTheChooser) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    const fs::path source = home.path() / "Lieder 2024.csv";
    tovu::test::write_file(source, "Name;Ort\n");
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto window = screen.wait_window(*spawned);
    ASSERT_TRUE(window);
    using tovu::test::ui::scene_frames;
    using tovu::test::ui::wait_scene_item;
    using tovu::test::ui::wait_scene_item_gone;
    const fs::path dump = dumps.path() / "Hauptfenster.json";
    const auto tab = wait_scene_item(dump, "tab_4");
    ASSERT_TRUE(tab) << "no \"Listenverwaltung\" tab";
    screen.click(tab->centre());

    // Opens the dialog behind `button`; it shows `title` and `filter`.
    auto open_dialog = [&](const char* button, const QString& title, const QString& filter) {
        ASSERT_TRUE(wait_scene_item_gone(dump, "chooser_list")) << "a dialog is still open";
        const auto found = wait_scene_item(dump, button);
        ASSERT_TRUE(found) << "no " << button;
        const int before = scene_frames(dump);
        screen.click(found->centre());
        const auto list = wait_scene_item(dump, "chooser_list", {}, before);
        if (!list) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", QString(button) + "_fault");
        ASSERT_TRUE(list) << "the chooser did not open in the main window";
        EXPECT_TRUE(wait_scene_item(dump, {}, title)) << "no title " << title.toStdString();
        EXPECT_TRUE(wait_scene_item(dump, {}, filter)) << "no filter " << filter.toStdString();
    };
    auto status_shows = [&](const QString& text) { return wait_scene_item(dump, {}, text).has_value(); };

    // Import: the file's URL typed into the path line (Ctrl+L), then Enter.
    open_dialog("import_list_button", "Liste importieren", "Liste (*.txt *.csv)");
    if (HasFatalFailure()) return;
    screen.key("l", true);
    screen.key("a", true);
    screen.type(QUrl::fromLocalFile(QString::fromStdString(source.string())).toString(QUrl::FullyEncoded));
    screen.key("Return");
    ASSERT_TRUE(wait_scene_item_gone(dump, "chooser_list")) << "the chooser stayed open";
    EXPECT_TRUE(status_shows("2 neue Einträge in 'Lieder 2024' importiert"));
    EXPECT_TRUE(
        tovu::test::poll_until([&] { return fs::exists(home.work_dir() / "lists" / "Lieder 2024.txt"); }, 30s, 50ms));
    EXPECT_EQ(tovu::test::read_file(home.work_dir() / "lists" / "Lieder 2024.txt"), "Name\nOrt");
    // The new list is open in the editor.
    EXPECT_TRUE(tovu::test::poll_until(
        [&] {
            const auto editor = wait_scene_item(dump, "list_entries_editor", {}, 0, 1s);
            return editor && editor->text.startsWith("Name\nOrt");
        },
        30s, 100ms));

    // Export of the imported (selected) list: the proposed name typed over,
    // without an extension; the file takes the filter's.
    const fs::path out = home.path() / "ausgabe.txt";
    open_dialog("export_list_button", "Liste exportieren", "Text (*.txt)");
    if (HasFatalFailure()) return;
    const auto field = wait_scene_item(dump, "chooser_name_field", "Lieder 2024.txt");
    ASSERT_TRUE(field) << "no proposed name";
    screen.drag(QPoint(field->rect.right() - 2, field->rect.center().y()),
                QPoint(field->rect.left() + 1, field->rect.center().y()));
    const int typed_at = scene_frames(dump);
    screen.type(QString::fromStdString((home.path() / "ausgabe").string()));
    const auto save = wait_scene_item(dump, "chooser_accept", "Speichern", typed_at);
    ASSERT_TRUE(save) << "the chooser has no \"Speichern\" button";
    screen.click(save->centre());
    ASSERT_TRUE(wait_scene_item_gone(dump, "chooser_list")) << "the chooser stayed open";
    const QString exported = QString::fromStdString("'Lieder 2024' exportiert nach " + out.string());
    EXPECT_TRUE(status_shows(exported));
    EXPECT_EQ(tovu::test::read_file(out), "Name\nOrt");

    // Cancelled: no file, the status line as it was.
    fs::remove(out);
    open_dialog("export_list_button", "Liste exportieren", "Text (*.txt)");
    if (HasFatalFailure()) return;
    const auto cancel = wait_scene_item(dump, "chooser_cancel");
    ASSERT_TRUE(cancel);
    screen.click(cancel->centre());
    ASSERT_TRUE(wait_scene_item_gone(dump, "chooser_list")) << "the chooser stayed open";
    EXPECT_TRUE(status_shows(exported));
    EXPECT_FALSE(fs::exists(out));
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", "lists_import_export_done");
}

}  // namespace
}  // namespace tovu::rec::app::test
