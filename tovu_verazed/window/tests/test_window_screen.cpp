// The capture window as the X server shows it: the real program, recording
// its test tone, started as a process on a 1920 × 1080 display of its own
// with a window manager, under both Qt Quick backends and several times:
// the window lies wholly on the screen's free area and shows its controls.
// And the window's truth while nothing is recorded, driven by real input;
// the tray icon in a tray host.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <thread>

#include "qt_test_support/program_screen.hpp"
#include "qt_test_support/screenshots.hpp"
#include "test_support/audio_gen.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_test_support.hpp"

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;

using CaptureWindowScreen = tovu::test::ui::BackendScreenTest;

// Started with no stored place, with one whose bottom lies 15 px below the
// screen's edge, and with one taller than the screen.
TEST_P(CaptureWindowScreen, OpensWhollyOnTheScreenAndShowsItsControls) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const std::vector<std::optional<settings::RecWindowState>> stored{
        std::nullopt,
        settings::RecWindowState{300, 1080 - 700 + 15, 600, 700, 0.0f, false},
        settings::RecWindowState{200, 40, 600, 1300, 0.0f, false},
    };
    for (std::size_t run = 0; run < stored.size(); ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        settings::VerazedConfig cfg = settings::default_verazed_config();
        cfg.window_state = stored[run];
        ASSERT_TRUE(settings::save_verazed_config(cfg));
        const fs::path folder = dumps.path() / std::to_string(run);
        const pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--test", "60"}, folder);
        ASSERT_GT(pid, 0);
        // No pictures: every control must simply be drawn.
        tovu::test::ui::look_until_filled(screen, pid, folder, "Fenster", {}, 0, "screen_capture",
                                          QString("%1_%2").arg(GetParam().name).arg(run));
        if (HasFatalFailure()) return;
        const auto window = screen.wait_window(pid);
        ASSERT_TRUE(window);
        const QRect area = screen.work_area();
        EXPECT_TRUE(area.contains(window->frame))
            << "window frame at " << window->frame.x() << "," << window->frame.y() << " " << window->frame.width()
            << "x" << window->frame.height() << ", free area " << area.width() << "x" << area.height();
        end(pid);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CaptureWindowScreen, tovu::test::ui::kBackends, tovu::test::ui::backend_name);

using CaptureWindowTruth = tovu::test::ui::ProgramScreenTest;

// Started idle beside two inputs and entries that record nothing (a plugin
// without a device behind it, ALSA's null device): the device list offers
// the two inputs, a pick stores the device's PCM name, and the window says
// it is idle with a recording time that stands still on the screen until
// the recording starts.
TEST_F(CaptureWindowTruth, IdleShowsIdleAndTheListHoldsOnlyDevicesThatRecord) {
    using namespace std::chrono_literals;
    using tovu::test::ui::wait_scene_item;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    tovu::test::AlsaTestConfig alsa;
    tovu::test::PacedFifo first(alsa.dir() / "a.fifo", 2, tovu::test::ramp_sample);
    tovu::test::PacedFifo second(alsa.dir() / "b.fifo", 2, tovu::test::ramp_sample);
    tovu::test::add_fifo_input(alsa, "capin", "Testeingang", first.path(), 2);
    tovu::test::add_fifo_input(alsa, "capin2", "Zweiter Eingang", second.path(), 2);
    alsa.add_broken("ratecv", "Rate Converter Plugin Using Samplerate Library");
    alsa.add_pcm("upmix", "type upmix\n  slave.pcm \"keines\"", "Plugin for channel upmix (4,6,8)");
    alsa.add_pcm("null", "type null", "Discard all samples (playback) or generate zero samples (capture)");
    alsa.apply();
    settings::VerazedConfig cfg = settings::default_verazed_config();
    cfg.source_device_id = "Testeingang";
    ASSERT_TRUE(settings::save_verazed_config(cfg));

    const fs::path folder = dumps.path() / "idle";
    const fs::path dump = folder / "Fenster.json";
    const pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--no-record"}, folder);
    ASSERT_GT(pid, 0);
    tovu::test::ui::look_until_filled(screen, pid, folder, "Fenster", {}, 0, "screen_capture", "idle");
    if (HasFatalFailure()) return;
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    screen.activate(*window);

    // The list as the operator opens it.
    const auto combo = wait_scene_item(dump, "selector_combo");
    ASSERT_TRUE(combo);
    ASSERT_TRUE(wait_scene_item(dump, {}, "Testeingang")) << "the list never showed the device that runs";
    screen.click(combo->centre());
    const auto entry = wait_scene_item(dump, {}, "Zweiter Eingang", tovu::test::ui::scene_frames(dump));
    ASSERT_TRUE(entry) << "the opened list shows no second input";
    const auto listed = tovu::test::ui::read_scene_dump(dump);
    ASSERT_TRUE(listed);
    for (const auto& item : listed->items) {
        EXPECT_FALSE(item.text.contains("Plugin")) << "offered: " << item.text.toStdString();
        EXPECT_FALSE(item.text.contains("Discard")) << "offered: " << item.text.toStdString();
    }
    screen.click(entry->centre());

    // Stored by its PCM name; the window says what is true: idle.
    EXPECT_TRUE(tovu::test::poll_until(
        [] {
            const auto saved = settings::load_verazed_config();
            return saved && saved->source_device_id == "capin2";
        },
        20s, 50ms))
        << "the pick was not stored by its PCM name";
    const auto idle = wait_scene_item(dump, {}, "Bereit (keine Aufnahme)", tovu::test::ui::scene_frames(dump) + 1);
    ASSERT_TRUE(idle) << "the status line does not say idle";
    const auto shown = tovu::test::ui::read_scene_dump(dump);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->named("status_value")->text.toStdString(), "Bereit (keine Aufnahme)");
    const auto duration = wait_scene_item(dump, "duration_text");
    ASSERT_TRUE(duration);
    EXPECT_EQ(duration->text.toStdString(), "Aufnahmedauer: 0:00:00");
    const QImage before = screen.grab(duration->rect);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(screen.grab(duration->rect), before) << "the recording time moves while nothing is recorded";

    // Recording: now it counts.
    auto shm = audio::open_shm(audio::audio_shm_name());
    ASSERT_TRUE(shm) << shm.error().to_string();
    audio::send_shm_command(*shm, audio::ShmCommand::Start);
    EXPECT_TRUE(tovu::test::poll_until([&] { return screen.grab(duration->rect) != before; }, 10s, 100ms))
        << "the recording time stands still while recording";
    EXPECT_TRUE(wait_scene_item(dump, {}, "Aufnahme läuft"));
    end(pid);
}

// Started with a stored device that is not there, the window shows the
// waiting banner above the device list; once the operator picks an input
// that is there, the banner goes and the window keeps its height. The
// refresh button beside the list keeps the list's height all the while: the
// room the banner leaves is not given to it.
TEST_F(CaptureWindowTruth, TheRefreshButtonKeepsItsSizeWhenTheWaitingBannerGoes) {
    using namespace std::chrono_literals;
    using tovu::test::ui::wait_scene_item;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    tovu::test::AlsaTestConfig alsa;
    tovu::test::PacedFifo input(alsa.dir() / "a.fifo", 2, tovu::test::ramp_sample);
    tovu::test::add_fifo_input(alsa, "capin", "Testeingang", input.path(), 2);
    alsa.apply();
    settings::VerazedConfig cfg = settings::default_verazed_config();
    cfg.source_device_id = "abgesteckt";
    ASSERT_TRUE(settings::save_verazed_config(cfg));

    const fs::path folder = dumps.path() / "banner";
    const fs::path dump = folder / "Fenster.json";
    const pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--no-record"}, folder);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_scene_item(dump, "device_notice_text")) << "no waiting banner for the missing device";
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    screen.activate(*window);
    const auto combo = wait_scene_item(dump, "selector_combo");
    const auto refresh = wait_scene_item(dump, "selector_refresh");
    ASSERT_TRUE(combo && refresh);
    EXPECT_EQ(refresh->rect.height(), combo->rect.height()) << "with the banner";

    screen.click(combo->centre());
    const auto entry = wait_scene_item(dump, {}, "Testeingang", tovu::test::ui::scene_frames(dump));
    ASSERT_TRUE(entry) << "the opened list shows no input that is there";
    screen.click(entry->centre());
    ASSERT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "device_notice_text")) << "the banner stays";
    // The window as it is now, after the layout took the banner's room back.
    std::optional<tovu::test::ui::SceneDump> after;
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            after = tovu::test::ui::read_scene_dump(dump);
            const auto* c = after ? after->named("selector_combo") : nullptr;
            return c != nullptr && c->rect.top() < combo->rect.top() - window->rect.top() &&
                   after->named("selector_refresh") != nullptr;
        },
        20s, 50ms))
        << "the list did not move up into the banner's room";
    const auto shown = screen.wait_window(pid);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->rect.height(), window->rect.height()) << "the window changed its height";
    const QRect list = after->named("selector_combo")->rect, button = after->named("selector_refresh")->rect;
    tovu::test::ui::save_screenshot(screen.grab(shown->rect), "screen_capture", "banner_gone");
    EXPECT_EQ(button.height(), refresh->rect.height()) << "the refresh button grew";
    EXPECT_EQ(button.height(), list.height());
    EXPECT_EQ(button.top(), list.top());
    end(pid);
}

// From the start a control of the window has the keys and shows its focus
// frame. The device list stays where it is while it is open: the waiting
// banner above it goes while the operator looks at the list (the saved input
// comes back), and the entry under the pointer is still the one clicked.
// Once the list closes, the window takes the banner's room back.
TEST_F(CaptureWindowTruth, AnOpenListStaysPutWhenTheBannerAboveItGoes) {
    using namespace std::chrono_literals;
    using tovu::test::ui::wait_scene_item;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    // The saved input is listed but cannot be opened; later it can.
    tovu::test::AlsaTestConfig alsa;
    tovu::test::PacedFifo first(alsa.dir() / "a.fifo", 2, tovu::test::ramp_sample);
    tovu::test::PacedFifo second(alsa.dir() / "b.fifo", 2, tovu::test::ramp_sample);
    tovu::test::AlsaTestConfig plugged;
    tovu::test::add_fifo_input(plugged, "capin", "Testeingang", first.path(), 2);
    tovu::test::add_fifo_input(plugged, "capin2", "Zweiter Eingang", second.path(), 2);
    alsa.add_broken("capin", "Testeingang", tovu::test::AlsaTestConfig::Io::Input);
    tovu::test::add_fifo_input(alsa, "capin2", "Zweiter Eingang", second.path(), 2);
    alsa.apply();
    settings::VerazedConfig cfg = settings::default_verazed_config();
    cfg.source_device_id = "capin";
    ASSERT_TRUE(settings::save_verazed_config(cfg));

    const fs::path folder = dumps.path() / "open_list";
    const fs::path dump = folder / "Fenster.json";
    const pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--no-record"}, folder);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_scene_item(dump, "device_notice_text")) << "no waiting banner for the input that does not open";
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    screen.activate(*window);
    const auto combo = wait_scene_item(dump, "selector_combo");
    ASSERT_TRUE(combo);
    std::this_thread::sleep_for(500ms);
    const auto started = tovu::test::ui::read_scene_dump(dump);
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->focus_visual.value_or(false)) << "the keys are with " << started->focus.toStdString();
    screen.click(combo->centre());
    const auto entry = wait_scene_item(dump, {}, "Zweiter Eingang", tovu::test::ui::scene_frames(dump));
    ASSERT_TRUE(entry) << "the opened list shows no second input";

    tovu::test::write_file(alsa.path(), plugged.text());
    ASSERT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "device_notice_text"))
        << "the banner stays once the saved input opens";
    std::this_thread::sleep_for(500ms);
    const auto listed = wait_scene_item(dump, {}, "Zweiter Eingang", tovu::test::ui::scene_frames(dump));
    ASSERT_TRUE(listed) << "the list closed";
    EXPECT_EQ(listed->rect, entry->rect) << "the open list moved";
    screen.click(entry->centre());
    EXPECT_TRUE(tovu::test::poll_until(
        [] {
            const auto saved = settings::load_verazed_config();
            return saved && saved->source_device_id == "capin2";
        },
        20s, 50ms))
        << "the click did not pick the entry it was aimed at";
    EXPECT_TRUE(tovu::test::poll_until(
        [&] {
            const auto now = wait_scene_item(dump, "selector_combo", {}, 0, 1s);
            return now && now->rect.top() < combo->rect.top();
        },
        20s, 50ms))
        << "the closed list did not take the banner's room";
    end(pid);
}

// The window names the input that is refused, and only while it is: after
// a refused input the operator picks another one that is refused as well
// (it too delivers far faster than real time), and then one that delivers
// in real time. Each pick's refusal names the input picked; the last one is
// recorded from and nothing is said of a refusal any more.
TEST_F(CaptureWindowTruth, ARefusalNamesTheInputInUse) {
    using namespace std::chrono_literals;
    using tovu::test::ui::wait_scene_item;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    tovu::test::AlsaTestConfig alsa;
    tovu::test::PacedFifo paced(alsa.dir() / "b.fifo", 2, tovu::test::ramp_sample);
    alsa.add_pcm("fastin", "type null", "Schnelleingang", tovu::test::AlsaTestConfig::Io::Input);
    alsa.add_pcm("fastin2", "type null", "Zweiter Schnelleingang", tovu::test::AlsaTestConfig::Io::Input);
    tovu::test::add_fifo_input(alsa, "capin", "Testeingang", paced.path(), 2);
    alsa.apply();
    settings::VerazedConfig cfg = settings::default_verazed_config();
    cfg.source_device_id = "fastin";
    cfg.active_channels = {0, 1};
    ASSERT_TRUE(settings::save_verazed_config(cfg));

    const fs::path folder = dumps.path() / "refused";
    const fs::path dump = folder / "Fenster.json";
    const pid_t pid = start(TOVU_VERAZED_PROGRAM, {}, folder);
    ASSERT_GT(pid, 0);
    const auto refused = [&](const char* device) {
        return QStringLiteral("Eingabegerät „%1“ liefert Samples viel schneller als in Echtzeit")
            .arg(QString::fromUtf8(device));
    };
    const auto notice_says = [&](const QString& text) {
        return tovu::test::poll_until(
            [&] {
                const auto d = tovu::test::ui::read_scene_dump(dump);
                const auto* n = d ? d->named(QStringLiteral("device_notice_text")) : nullptr;
                return n != nullptr && n->text.startsWith(text);
            },
            20s, 50ms);
    };
    ASSERT_TRUE(notice_says(refused("Schnelleingang"))) << "the refused input is not named";
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    screen.activate(*window);
    const auto pick = [&](const char* label, const char* id) {
        const auto combo = wait_scene_item(dump, "selector_combo");
        ASSERT_TRUE(combo);
        screen.click(combo->centre());
        const auto entry = wait_scene_item(dump, {}, QString::fromUtf8(label), tovu::test::ui::scene_frames(dump));
        ASSERT_TRUE(entry) << "the opened list shows no " << label;
        screen.click(entry->centre());
        EXPECT_TRUE(tovu::test::poll_until(
            [&] {
                const auto saved = settings::load_verazed_config();
                return saved && saved->source_device_id == id;
            },
            20s, 50ms))
            << "the pick of " << label << " was not taken";
    };
    pick("Zweiter Schnelleingang", "fastin2");
    EXPECT_TRUE(notice_says(refused("Zweiter Schnelleingang"))) << "the refusal names the input no longer in use";
    const auto status = wait_scene_item(dump, "status_value");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text.contains(QStringLiteral("keine Aufnahme"))) << status->text.toStdString();
    pick("Testeingang", "capin");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "device_notice_text", 20s))
        << "the refusal of an input no longer in use is still said";
    end(pid);
}

using CaptureWindowPlace = tovu::test::ui::ProgramScreenTest;

// The window opens where the operator put it at the last run: moved aside
// by the window manager's means, ended as the main program ends it, started
// again.
TEST_F(CaptureWindowPlace, OpensWhereItWasPut) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    ASSERT_TRUE(settings::save_verazed_config(settings::default_verazed_config()));
    pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--test", "60"}, dumps.path() / "first");
    ASSERT_GT(pid, 0);
    auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    const QPoint put(40, 300);
    const QPoint opened = window->frame.topLeft();
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            (void)tovu::test::run_quietly("xdotool windowmove " + std::to_string(window->id) + " " +
                                          std::to_string(put.x()) + " " + std::to_string(put.y()));
            window = screen.wait_window(pid, {}, 1s);
            return window && (window->frame.topLeft() - opened).manhattanLength() > 100;
        },
        20s, 500ms))
        << "the window could not be moved";
    const QRect before = window->frame;
    end(pid);
    pid = start(TOVU_VERAZED_PROGRAM, {"--test", "60"}, dumps.path() / "second");
    ASSERT_GT(pid, 0);
    window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    std::this_thread::sleep_for(1s);
    window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    EXPECT_LE((window->frame.topLeft() - before.topLeft()).manhattanLength(), 2)
        << "put at " << before.x() << "," << before.y() << ", opened at " << window->frame.x() << ","
        << window->frame.y();
    end(pid);
}

// The window keeps its size from run to run, at a scale factor of 1 and of
// 1.5 (where the window manager steps sizes by two physical pixels): opened
// at a stored size, or at the size the operator dragged it to in the first
// run, it opens at exactly the size stored before each start, and stores
// that size again unless the operator changed it.
TEST_F(CaptureWindowPlace, KeepsItsSizeOverRestarts) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    struct Case {
        double scale;
        QSize stored;  // logical
        QSize drag;    // physical client size the operator drags to; empty: none
    };
    const Case cases[] = {
        {1.0, {640, 700}, {}},
        {1.0, {640, 700}, {700, 760}},
        {1.5, {640, 680}, {}},
        {1.5, {640, 680}, {1000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.drag.isEmpty() ? ", stored size" : ", dragged"));
        const tovu::test::EnvOverride scale("QT_SCALE_FACTOR", std::to_string(c.scale));
        settings::VerazedConfig cfg = settings::default_verazed_config();
        cfg.window_state = settings::RecWindowState{
            200, 100, std::uint32_t(c.stored.width()), std::uint32_t(c.stored.height()), 0.0f, false};
        ASSERT_TRUE(settings::save_verazed_config(cfg));
        QSize stored = c.stored;
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--test", "60"}, dumps.path() / std::to_string(run));
            ASSERT_GT(pid, 0);
            auto window = screen.wait_window(pid);
            ASSERT_TRUE(window);
            const bool drag = run == 0 && !c.drag.isEmpty();
            if (drag) {
                const QSize opened = window->rect.size();
                screen.resize(*window, c.drag);
                ASSERT_TRUE(tovu::test::poll_until(
                    [&] {
                        window = screen.wait_window(pid, {}, 1s);
                        return window && window->rect.size() != opened;
                    },
                    20s, 100ms))
                    << "the window could not be resized";
            }
            std::this_thread::sleep_for(1s);
            window = screen.wait_window(pid);
            ASSERT_TRUE(window);
            end(pid);
            const QSize shown = window->rect.size();
            if (!drag) {
                const QSize asked(int(std::lround(stored.width() * c.scale)),
                                  int(std::lround(stored.height() * c.scale)));
                EXPECT_EQ(shown, asked) << "opened at " << shown.width() << "x" << shown.height() << " for "
                                        << stored.width() << "x" << stored.height() << " stored";
            } else if (c.scale == 1.0) {
                EXPECT_EQ(shown, c.drag);
            }
            const auto saved = settings::load_verazed_config();
            ASSERT_TRUE(saved && saved->window_state);
            const QSize now(int(saved->window_state->width), int(saved->window_state->height));
            if (!drag) {
                EXPECT_EQ(now, stored) << "stored " << now.width() << "x" << now.height();
            }
            stored = now;
        }
    }
}

using CaptureWindowScheme = tovu::test::ui::ProgramScreenTest;

// The share of the window's pixels that are dark (grey below 80).
double dark_share(const QImage& picture) {
    if (picture.isNull()) return 0.0;
    std::size_t dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 80 ? 1 : 0;
    return static_cast<double>(dark) / (static_cast<double>(picture.width()) * picture.height());
}

// The desktop switches its colour scheme while the window is open: the
// window follows, to dark and back to light, as the other programs do.
TEST_F(CaptureWindowScheme, FollowsTheDesktopsSchemeWhileItRuns) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const tovu::test::ui::SchemeDesktop desktop(TOVU_DESKTOP_PORTAL, home.path(), false);
    ASSERT_TRUE(desktop.ok()) << "the desktop's portal did not start";
    ASSERT_TRUE(settings::save_verazed_config(settings::default_verazed_config()));
    const fs::path folder = dumps.path() / "scheme";
    const pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--test", "60"}, folder);
    ASSERT_GT(pid, 0);
    tovu::test::ui::look_until_filled(screen, pid, folder, "Fenster", {}, 0, "screen_capture", "scheme_light");
    if (HasFatalFailure()) return;
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    const auto shows = [&](bool dark) {
        return tovu::test::poll_until(
            [&] {
                const double share = dark_share(screen.grab(window->rect));
                return dark ? share > 0.6 : share < 0.2;
            },
            20s, 100ms);
    };
    EXPECT_TRUE(shows(false)) << "the window is not light under a light desktop";
    desktop.switch_scheme();
    EXPECT_TRUE(shows(true)) << "the window stayed light after the desktop turned dark";
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_capture", "scheme_dark");
    desktop.switch_scheme();
    EXPECT_TRUE(shows(false)) << "the window stayed dark after the desktop turned light again";
    end(pid);
}

// The desktop's portal comes up after the program (a desktop still
// starting): the window takes the scheme it prefers once it is there.
TEST_F(CaptureWindowScheme, TakesTheSchemeOfAPortalThatComesUpLater) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const tovu::test::ui::SchemeDesktop desktop(TOVU_DESKTOP_PORTAL, home.path(), true, true);
    ASSERT_TRUE(desktop.ok()) << "the desktop's bus did not start";
    ASSERT_TRUE(settings::save_verazed_config(settings::default_verazed_config()));
    const fs::path folder = dumps.path() / "late";
    const pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--test", "60"}, folder);
    ASSERT_GT(pid, 0);
    tovu::test::ui::look_until_filled(screen, pid, folder, "Fenster", {}, 0, "screen_capture", "scheme_late");
    if (HasFatalFailure()) return;
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    EXPECT_LT(dark_share(screen.grab(window->rect)), 0.2) << "dark before the portal said so";
    desktop.appear();
    EXPECT_TRUE(tovu::test::poll_until([&] { return dark_share(screen.grab(window->rect)) > 0.6; }, 20s, 100ms))
        << "the window stayed light after the desktop's portal came up preferring dark";
    end(pid);
}

using TrayScreen = tovu::test::ui::ProgramScreenTest;

// In a freedesktop tray host (trayer: a panel of one plain colour) the
// capture's icon is drawn: the panel comes to show more than its colour.
TEST_F(TrayScreen, TheTrayIconIsDrawnInAFreedesktopTrayHost) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    // The panel: where the empty screen shows anything but its background
    // (the window manager places it), once it is 120 × 24 px of one colour.
    const QRgb background = screen.grab(QRect(0, 0, 1, 1)).pixel(0, 0);
    QRect panel;
    QRgb ground = background;
    // The pixels of the panel that stand out from its colour.
    auto standing_out = [&] {
        const QImage shot = screen.grab(panel);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb c = shot.pixel(x, y);
                n += std::abs(qRed(c) - qRed(ground)) + std::abs(qGreen(c) - qGreen(ground)) +
                         std::abs(qBlue(c) - qBlue(ground)) >
                     90;
            }
        return n;
    };
    // A trayer started while the window manager settles may stay unmapped:
    // then it is started again.
    bool shown = false;
    for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
        if (!pids.empty()) end(pids.back());
        auto tray = tovu::spawn_program(
            "/usr/bin/trayer",
            {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "120", "--heighttype", "pixel",
             "--height", "24", "--transparent", "false", "--expand", "false", "--SetDockType", "true"});
        ASSERT_TRUE(tray) << tray.error().to_string();
        pids.push_back(*tray);
        shown = tovu::test::poll_until(
            [&] {
                const QImage shot = screen.grab_screen();
                QRect found;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        if (shot.pixel(x, y) != background) found |= QRect(x, y, 1, 1);
                if (found.size() != QSize(120, 24)) return false;
                panel = found;
                ground = shot.pixel(found.center());
                return standing_out() == 0;
            },
            8s, 200ms);
    }
    if (!shown) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_capture", "tray_fault");
    ASSERT_TRUE(shown) << "trayer shows no panel of one colour";
    const pid_t pid = start(TOVU_VERAZED_PROGRAM, {"--test", "60"}, dumps.path());
    ASSERT_GT(pid, 0);
    int pixels = 0;
    EXPECT_TRUE(tovu::test::poll_until([&] { return (pixels = standing_out()) > 60; }, 30s, 200ms))
        << "the tray shows " << pixels << " pixels of an icon";
    tovu::test::ui::save_screenshot(screen.grab(panel), "screen_capture", "tray_icon");
    end(pid);
}

}  // namespace
}  // namespace tovu::verazed
