// The capture window's geometry: what is saved when, how a saved geometry
// is applied, and the 200 ms watch behind minimising and show requests.
#include "tovu_verazed/window_state.hpp"

#include <gtest/gtest.h>

#include <QQuickWindow>

#include "capture_test_support.hpp"
#include "tovu/settings/verazed.hpp"
#include "test_support/test_env.hpp"
#include "ui_test_support.hpp"

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
namespace ws = window_state;
using config::RecWindowState;

// Each test gets a window that is not shown yet and a home of its own. Whether a tray exists is
// decided by the fixture, so the result does not depend on the desktop the tests run on.
class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = VerazedWindow::create();
        ASSERT_TRUE(created) << created.error().message();
        window = std::move(*created);
        // The probe reads the member each time it is asked, so a test can change the answer while
        // the window exists.
        window->set_tray_probe([this] { return tray; });
    }

    void show_at(int width, int height) {
        // The size is set before the window is shown, and settle lets it take effect before a
        // caller reads the geometry. An ASSERT in here ends just this helper; the calling test
        // goes on.
        window->set_logical_size(width, height);
        ASSERT_TRUE(window->show());
        test::ui::settle(window->window());
    }

    // Empty both when the settings cannot be loaded and when they hold no geometry, so the tests
    // can use one comparison for "nothing saved".
    std::optional<RecWindowState> saved_state() const {
        auto cfg = config::load_verazed_config();
        return cfg ? cfg->window_state : std::nullopt;
    }

    fs::path config_file() const { return home.work_dir() / "verazed_config.json"; }
    // Starts a round without any saved settings.
    void forget_saved_state() const {
        // With the error code, a file that does not exist is no failure and nothing is thrown.
        std::error_code ec;
        fs::remove(config_file(), ec);
    }

    test::TempHome home;
    std::unique_ptr<VerazedWindow> window;
    bool tray = true;
};

TEST(WindowStateSize, LogicalExtentRoundsHalfAwayFromZero) {
    // Worked through: 5 / 2.0 = 2.5 becomes 3, 3 / 2.0 = 1.5 becomes 2, and 601 / 1.5 = 400.67
    // becomes 401. A negative extent gives 0, and a scale of 0 counts as 1 instead of dividing by
    // it.
    const std::tuple<int, double, std::uint32_t> cases[] = {
        {1280, 2.0, 640}, {1240, 2.0, 620}, {590, 2.0, 295}, {3, 2.0, 2},
        {5, 2.0, 3},      {601, 1.5, 401},  {-10, 1.0, 0},   {700, 0.0, 700},
    };
    for (const auto& [physical, scale, logical] : cases) {
        SCOPED_TRACE(::testing::Message() << physical << " @ " << scale);
        EXPECT_EQ(ws::logical_extent(physical, scale), logical);
    }
}

TEST_F(WindowStateTest, OnlyAShownNormalWindowOfAtLeast300LogicalPixelsIsSaved) {
    window->set_physical_position(40, 30);
    show_at(640, 620);
    const auto state = ws::current(*window);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->width, 640u);
    EXPECT_EQ(state->height, 620u);
    EXPECT_EQ(state->right_panel_width, 0.0f);
    EXPECT_FALSE(state->maximized);

    test::LogCapture logs;
    ws::save(*window);
    EXPECT_EQ(saved_state(), state);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_verazed::window_state",
                              fmt::format("window_state::save: 640x620 @ ({},{})", state->x, state->y)));

    // One condition per row. 299 is just below the limit of 300, tried once for the width and once
    // for the height while the other value is fine.
    const std::pair<const char*, std::function<void()>> skipped[] = {
        {"too narrow", [&] { show_at(299, 620); }},
        {"too low", [&] { show_at(640, 299); }},
        {"hidden", [&] { window->hide(); }},
        {"minimised", [&] { window->window()->showMinimized(); }},
        {"maximised", [&] { window->window()->showMaximized(); }},
    };
    for (const auto& [what, make] : skipped) {
        SCOPED_TRACE(what);
        // Back to a normal window of sufficient size first, so the one change made next is the
        // reason that nothing is saved.
        show_at(640, 620);
        make();
        test::ui::settle(window->window());
        EXPECT_EQ(ws::current(*window), std::nullopt);
        // A new capture in each round, so the message of an earlier round cannot satisfy the
        // check.
        test::LogCapture skip_logs;
        ws::save(*window);
        EXPECT_TRUE(skip_logs.contains(log::Level::Info, "tovu_verazed::window_state",
                                       "window_state::save: übersprungen (versteckt/minimiert/zu klein)"));
        EXPECT_EQ(saved_state(), state) << "the last saved state stays";
        // Ends the minimised or maximised state, which would otherwise spoil the next row.
        window->window()->showNormal();
    }
}

TEST_F(WindowStateTest, PersistKeepsTheOtherSettingsAndNeverOverwritesAnUnreadableFile) {
    const RecWindowState geometry{5, 6, 700, 500, 0.0f, false};
    config::VerazedConfig cfg = config::default_verazed_config();
    // Two settings that differ from the defaults, so losing either of them while the geometry is
    // stored would show.
    cfg.source_device_id = "Mikro";
    cfg.active_channels = {4};
    ASSERT_TRUE(config::save_verazed_config(cfg));
    ws::persist(geometry);
    auto loaded = config::load_verazed_config();
    ASSERT_TRUE(loaded);
    cfg.window_state = geometry;
    EXPECT_EQ(*loaded, cfg);

    // A broken file has been set aside by the load: the defaults take the geometry.
    const fs::path file = config_file();
    test::write_file(file, "{ kaputt");
    ws::persist(geometry);
    // Defaults plus the geometry: after the broken file nothing of the earlier "Mikro" settings
    // may come back.
    config::VerazedConfig expected = config::default_verazed_config();
    expected.window_state = geometry;
    EXPECT_EQ(config::load_verazed_config(), expected);

    // A file that exists but cannot be read (not UTF-8) keeps every setting.
    test::write_file(file, "{\"source_device_id\": \"\xff\"}");
    test::LogCapture logs;
    ws::persist(geometry);
    EXPECT_EQ(test::read_file(file), "{\"source_device_id\": \"\xff\"}");
    EXPECT_TRUE(
        logs.contains(log::Level::Warn, "tovu_verazed::window_state", "Fensterzustand speichern fehlgeschlagen: "));
}

TEST_F(WindowStateTest, ApplySetsTheSavedSizeAndPositionOrTheFallback) {
    struct Case {
        RecWindowState saved;
        int width, height;
        bool moved;
    };
    // In the first row the width of 250 is below 300, so both width and height are replaced and
    // the position is left alone. The others show that one zero coordinate and a negative one are
    // still positions to apply, and that exactly 300x300 is accepted.
    const Case cases[] = {
        {{0, 0, 250, 700, 0.0f, false}, 600, 620, false},
        {{0, 150, 640, 480, 0.0f, false}, 640, 480, true},
        {{-30, 0, 300, 300, 0.0f, false}, 300, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.saved.width << "x" << c.saved.height);
        // Creates a fresh window for each row, so size and position from the row before cannot
        // pass for a result.
        SetUp();
        // A position none of the rows contains, so an untouched window can be told from one moved
        // to 0,0.
        window->window()->setPosition(77, 88);
        test::LogCapture logs;
        ws::apply(*window, c.saved);
        EXPECT_EQ(window->window()->width(), c.width);
        EXPECT_EQ(window->window()->height(), c.height);
        const QPoint expected_pos = c.moved ? QPoint(c.saved.x, c.saved.y) : QPoint(77, 88);
        EXPECT_EQ(window->window()->position(), expected_pos);
        // Compares two truth values: the warning must appear for the narrow row and must be absent
        // for the others.
        EXPECT_EQ(logs.contains(log::Level::Warn, "tovu_verazed::window_state",
                                "window_state::apply: gespeicherte Größe 250x700 zu klein → Standard 600x620"),
                  c.saved.width < 300);
        EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_verazed::window_state",
                                  "window_state::apply: nach set -> tatsächlich="));
    }
}

TEST_F(WindowStateTest, CloseRequestSavesAndSendsTheWindowToTheTrayOrTheTaskBar) {
    for (bool with_tray : {true, false}) {
        SCOPED_TRACE(with_tray);
        tray = with_tray;
        // Ensures that the geometry checked below was written by this round's close request.
        forget_saved_state();
        show_at(640, 620);
        // The handler's answer goes back to the window. The window is used again afterwards, so a
        // close request must hide or minimise it, not destroy it.
        window->on_close_requested([this] { return ws::close_request_handler(*window); });
        window->window()->close();
        test::ui::settle(window->window());
        ASSERT_TRUE(saved_state().has_value());
        EXPECT_EQ(saved_state()->width, 640u);
        // Without a tray nothing could bring a hidden window back.
        EXPECT_EQ(window->is_visible(), !with_tray);
        EXPECT_EQ(window->is_minimized(), !with_tray);
        window->window()->showNormal();
    }
}

// Adds the shared header through which another process asks for the window. The tests call tick()
// themselves instead of waiting for a timer, so each step is exact.
class ShowWatchTest : public WindowStateTest {
protected:
    test::TestShm test_shm{{}, 64};
    std::shared_ptr<ShmMapping> shm = test_shm.mapping;
};

TEST_F(ShowWatchTest, MinimisingStoresTheLastNormalGeometryOnceAndHidesToTheTray) {
    for (bool with_tray : {true, false}) {
        SCOPED_TRACE(with_tray);
        tray = with_tray;
        forget_saved_state();
        ws::ShowWindowWatch watch(*window, shm, 0);
        show_at(640, 620);
        // While the window is normal, a tick remembers its geometry. That has to happen
        // beforehand, because a minimised window no longer yields a geometry to save.
        watch.tick();
        ASSERT_TRUE(watch.remembered().has_value());
        const RecWindowState normal = *watch.remembered();
        EXPECT_EQ(saved_state(), std::nullopt) << "nothing is saved while the window stays normal";

        window->window()->showMinimized();
        test::ui::settle(window->window());
        // The tick that first sees the window minimised writes the remembered geometry and, if
        // there is a tray, hides the window.
        watch.tick();
        EXPECT_EQ(saved_state(), normal);
        EXPECT_EQ(window->is_visible(), !with_tray) << "without a tray the window stays in the task bar";

        // Once per minimising: a later change of the file is not overwritten.
        ws::persist(RecWindowState{1, 2, 333, 444, 0.0f, false});
        // The window is still minimised. A second save would bring back the width of 640 in place
        // of the 333 just written.
        watch.tick();
        EXPECT_EQ(saved_state()->width, 333u);
        window->window()->showNormal();
        window->hide();
    }
}

TEST_F(ShowWatchTest, AShowRequestFromTheMainProgramShowsTheWindow) {
    ws::ShowWindowWatch watch(*window, shm, 0);
    // No request has been made yet, so the first tick must not bring up a hidden window.
    watch.tick();
    EXPECT_FALSE(window->is_visible());

    // Just changes the counter in the header. The window reacts when the next tick finds a value
    // different from the last one it saw.
    request_show_window(*shm);
    watch.tick();
    EXPECT_TRUE(window->is_visible());

    // Minimised and sent to the tray, then asked for again.
    window->window()->showMinimized();
    test::ui::settle(window->window());
    // The tray is present, so this tick hides the minimised window, which the next request then
    // has to undo in both respects.
    watch.tick();
    EXPECT_FALSE(window->is_visible());
    request_show_window(*shm);
    watch.tick();
    EXPECT_TRUE(window->is_visible());
    EXPECT_FALSE(window->is_minimized());

    // The counter wraps; every change counts.
    shm_store(shm->header().show_window_seq, 255);
    window->hide();
    watch.tick();
    EXPECT_TRUE(window->is_visible());
    window->hide();
    // The step from 255 goes back to 0. A test for a larger value would miss it, so the watch has
    // to compare for any difference.
    request_show_window(*shm);
    watch.tick();
    EXPECT_TRUE(window->is_visible());
}

TEST_F(WindowStateTest, ResizeLoggerReportsOnlyChanges) {
    show_at(640, 620);
    ws::Timers timers(*window);
    test::LogCapture logs;
    // The first call reports 640x620 and the second stays silent because nothing changed. After
    // the resize the third reports 700x620, which makes the two lines expected.
    timers.log_resize();
    timers.log_resize();
    show_at(700, 620);
    timers.log_resize();
    std::size_t lines = 0;
    // Counts by the start of the message, so other log lines recorded meanwhile do not disturb the
    // result.
    for (const auto& r : logs.records()) lines += r.message.starts_with("window-resized: ") ? 1 : 0;
    EXPECT_EQ(lines, 2u);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_verazed::window_state", "window-resized: 700x620 @ "));
}

}  // namespace
}  // namespace tovu::verazed

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
