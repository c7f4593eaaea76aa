// The capture window's geometry: what is saved when, how a saved geometry
// is applied, and the 200 ms watch behind minimising and show requests.
#include "window/window_state.hpp"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QScreen>

#include "qt_test_support/ui_test.hpp"
#include "settings/settings_store.hpp"
#include "test_support/test_env.hpp"
#include "testing/capture_test_support.hpp"
#include "tovu/settings/verazed.hpp"

#include <QApplication>

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
using settings::RecWindowState;

// Every test starts with a new window, a store loaded from an empty temporary home and a tray that
// is present. Saving is checked in the file and not in the store's memory: saved_state() flushes
// first and then reads the configuration anew.
class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = VerazedWindow::create();
        ASSERT_TRUE(created) << created.error().message();
        window = std::move(*created);
        // The probe reads the member each time it is called, so a test changes between tray and no
        // tray by assigning `tray`, without registering again.
        window->set_tray_probe([this] { return tray; });
        store = SettingsStore::load();
    }

    // Shows the window at that size, or at its minimum where that is larger.
    void show_at(int width, int height) {
        window->set_logical_size(std::max(width, minimum().width()), std::max(height, minimum().height()));
        ASSERT_TRUE(window->show());
        test::ui::settle(window->window());
    }

    // What the settings file holds once the store has written its changes.
    std::optional<RecWindowState> saved_state() const {
        (void)store->flush();
        // A file that cannot be loaded and a file without a window state both give nullopt.
        auto cfg = settings::load_verazed_config();
        return cfg ? cfg->window_state : std::nullopt;
    }
    QSize minimum() const { return window->minimum_logical_size(); }

    fs::path config_file() const { return home.work_dir() / "verazed_config.json"; }
    // Starts a round without any saved settings.
    void forget_saved_state() {
        (void)store->flush();
        // The flush comes first so that changes still pending in the old store go into the file
        // that is then deleted. With the error_code overload a file that was never written does
        // not throw.
        std::error_code ec;
        fs::remove(config_file(), ec);
        // This replaces only the fixture's pointer; an object that was given the old store keeps
        // it. Create a watch after this call, not before.
        store = SettingsStore::load();
    }

    // Declared first, so it exists before the window and the store are made and is destroyed after
    // both.
    test::TempHome home;
    std::unique_ptr<VerazedWindow> window;
    std::shared_ptr<SettingsStore> store;
    bool tray = true;
};

TEST(WindowStateSize, LogicalExtentRoundsHalfAwayFromZero) {
    // 5 / 2.0 = 2.5 must give 3, where rounding half to even would give 2. A negative extent
    // becomes 0, and a scale of 0 leaves the value undivided: 700 stays 700.
    const std::tuple<int, double, std::uint32_t> cases[] = {
        {1280, 2.0, 640}, {1240, 2.0, 620}, {590, 2.0, 295}, {3, 2.0, 2},
        {5, 2.0, 3},      {601, 1.5, 401},  {-10, 1.0, 0},   {700, 0.0, 700},
    };
    for (const auto& [physical, scale, logical] : cases) {
        SCOPED_TRACE(::testing::Message() << physical << " @ " << scale);
        EXPECT_EQ(logical_extent(physical, scale), logical);
    }
}

// Without a saved place: beside the main window where the screen leaves a
// strip as wide as the window, else at the free area's top left corner.
TEST(WindowStartPosition, BesideTheMainWindowOrAtTheLeftEdge) {
    const QRect laptop(0, 0, 1366, 768);
    const QRect wide(0, 24, 1920, 1056);  // a panel of 24 px on top
    const QSize window(600, 620);
    struct Case {
        const char* what;
        QRect area;
        std::optional<QRect> main;
        QPoint expected;
    };
    // A main window from x = 0 to 1300 on the 1920 px screen leaves a strip of 620, enough for
    // 600, and the window goes to the screen's right edge: 1920 - 600 = 1320. From 610 to 1310
    // both strips are 610 wide and the right one is taken. From 400 to 1700 they are 400 and 220,
    // both too narrow, so x is 0. A main window starting at -200 ends at 700, which leaves 666 on
    // the laptop and gives 1366 - 600 = 766.
    const Case cases[] = {
        {"no main window saved", laptop, std::nullopt, {0, 0}},
        {"main window fills the laptop", laptop, QRect(0, 0, 1300, 760), {0, 0}},
        {"room to its right", wide, QRect(0, 24, 1300, 760), {1320, 24}},
        {"room to its left only", wide, QRect(620, 24, 1300, 760), {0, 24}},
        {"room on both sides, the wider one", wide, QRect(610, 24, 700, 760), {1320, 24}},
        {"a strip narrower than the window", wide, QRect(400, 24, 1300, 760), {0, 24}},
        {"on another screen", laptop, QRect(1366, 0, 1300, 760), {0, 0}},
        {"partly beyond the area", laptop, QRect(-200, 0, 900, 700), {766, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(start_position(c.area, window, c.main), c.expected) << c.what;
    // The main window's saved place: its size is stored in logical pixels.
    settings::RecWindowState main{10, 20, 650, 380, 300.0f, false};
    // Only the size is scaled: 650 x 380 at 2.0 becomes 1300 x 760, while the position 10, 20 is
    // taken as it is.
    EXPECT_EQ(main_window_place(main, 2.0), QRect(10, 20, 1300, 760));
    main.maximized = true;
    // A maximised main window counts as having no place, just like one that was never saved.
    EXPECT_EQ(main_window_place(main, 2.0), std::nullopt);
    EXPECT_EQ(main_window_place(std::nullopt, 1.0), std::nullopt);
}

TEST_F(WindowStateTest, OnlyAShownNormalWindowOfAtLeast300LogicalPixelsIsSaved) {
    window->set_physical_position(40, 30);
    show_at(640, 620);
    const auto state = current_geometry(*window);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->width, std::uint32_t(window->window()->width()));
    EXPECT_EQ(state->height, std::uint32_t(window->window()->height()));
    EXPECT_EQ(state->right_panel_width, 0.0f);
    EXPECT_FALSE(state->maximized);

    test::LogCapture logs;
    save_geometry(*window, *store);
    EXPECT_EQ(saved_state(), state);
    EXPECT_TRUE(logs.contains(
        log::Level::Info, "tovu_verazed::window_state",
        fmt::format("window_state::save: {}x{} @ ({},{})", state->width, state->height, state->x, state->y)));

    // The two small sizes lie one pixel below the limit of 300. They are set directly on the
    // window because show_at() would raise them to its minimum.
    const std::pair<const char*, std::function<void()>> skipped[] = {
        {"too narrow", [&] { window->set_logical_size(299, 620); }},
        {"too low", [&] { window->set_logical_size(640, 299); }},
        {"hidden", [&] { window->hide(); }},
        {"minimised", [&] { window->window()->showMinimized(); }},
        {"maximised", [&] { window->window()->showMaximized(); }},
    };
    for (const auto& [what, make] : skipped) {
        SCOPED_TRACE(what);
        // Each round starts from a visible window of valid size, so the state made next is the
        // only reason for skipping the save.
        show_at(640, 620);
        make();
        test::ui::settle(window->window());
        EXPECT_EQ(current_geometry(*window), std::nullopt);
        test::LogCapture skip_logs;
        save_geometry(*window, *store);
        EXPECT_TRUE(skip_logs.contains(log::Level::Info, "tovu_verazed::window_state",
                                       "window_state::save: übersprungen (versteckt/minimiert/zu klein)"));
        EXPECT_EQ(saved_state(), state) << "the last saved state stays";
        // Ends the minimised or maximised state before the next round sets a size.
        window->window()->showNormal();
    }
}

TEST_F(WindowStateTest, PersistGoesThroughTheStoreAndKeepsTheOtherSettings) {
    const RecWindowState geometry{5, 6, 700, 500, 0.0f, false};
    // These two fields are set through the same store beforehand; they survive only if
    // persist_geometry() changes the window state alone.
    store->update([](settings::VerazedConfig& cfg) {
        cfg.source_device_id = "Mikro";
        cfg.active_channels = {4};
    });
    persist_geometry(*store, geometry);
    ASSERT_TRUE(store->flush());
    auto loaded = settings::load_verazed_config();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->source_device_id, "Mikro");
    EXPECT_EQ(loaded->active_channels, std::vector<std::uint16_t>{4});
    EXPECT_EQ(loaded->window_state, geometry);
}

TEST_F(WindowStateTest, ApplySetsTheSavedSizeAndPositionOrTheFallback) {
    struct Case {
        RecWindowState saved;
        int width, height;
        bool moved;
    };
    // Every size is limited to the screen's free area and raised to the
    // window's own minimum, so nothing of the window is ever cut off.
    const int min_w = minimum().width();
    const int min_h = minimum().height();
    // The minimum must lie above 300, or raising a saved 300 x 300 would not show. Likewise the
    // free area must be narrower than 2000, or the saved width of 2000 would not be cut.
    ASSERT_GT(min_w, 300);
    ASSERT_GT(min_h, 300);
    const QSize free = window->window()->screen()->availableGeometry().size();
    ASSERT_LT(free.width(), 2000);
    // A width of 250 is below 300, so the whole saved geometry is dropped, its position included,
    // and 600 x 620 is used. Exactly 300 is still accepted and then raised to the minimum, and a
    // negative x such as -30 is kept.
    const Case cases[] = {
        {{0, 0, 250, 700, 0.0f, false}, std::max(600, min_w), std::max(620, min_h), false},
        {{0, 150, 2000, 1500, 0.0f, false}, std::max(free.width(), min_w), std::max(free.height(), min_h), true},
        {{0, 150, 2000, 310, 0.0f, false}, std::max(free.width(), min_w), min_h, true},
        {{-30, 0, 300, 300, 0.0f, false}, min_w, min_h, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.saved.width << "x" << c.saved.height);
        // Gives each case a new window and store, so no size or position carries over from the
        // case before.
        SetUp();
        // A marker position: it must still be there after the fallback and be replaced in the
        // other cases.
        window->window()->setPosition(77, 88);
        test::LogCapture logs;
        apply_geometry(*window, c.saved);
        EXPECT_EQ(window->window()->width(), c.width);
        EXPECT_EQ(window->window()->height(), c.height);
        const QPoint expected_pos = c.moved ? QPoint(c.saved.x, c.saved.y) : QPoint(77, 88);
        EXPECT_EQ(window->window()->position(), expected_pos);
        // Comparing the two booleans checks both directions: the warning appears for the width of
        // 250 and is absent for the others.
        EXPECT_EQ(logs.contains(log::Level::Warn, "tovu_verazed::window_state",
                                "window_state::apply: gespeicherte Größe 250x700 zu klein → Standard 600x620"),
                  c.saved.width < 300);
        EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_verazed::window_state",
                                  "window_state::apply: nach set -> tatsächlich="));
    }
}

// Without a saved geometry the window gets 600 x 620, but never less than
// its own minimum: the bottom notes must not be cut off, and what is saved
// later is a size the window can show whole.
TEST_F(WindowStateTest, DefaultSizeIsNeverBelowTheWindowsMinimum) {
    apply_default_size(*window);
    EXPECT_GE(window->window()->width(), minimum().width());
    EXPECT_GE(window->window()->height(), minimum().height());
    // Each side is raised on its own: a minimum of 640 x 500 would give 640 x 620.
    EXPECT_EQ(window->window()->width(), std::max(600, minimum().width()));
    EXPECT_EQ(window->window()->height(), std::max(620, minimum().height()));
}

TEST_F(WindowStateTest, CloseRequestSavesAndSendsTheWindowToTheTrayOrTheTaskBar) {
    for (bool with_tray : {true, false}) {
        SCOPED_TRACE(with_tray);
        tray = with_tray;
        forget_saved_state();
        show_at(640, 620);
        // The handler looks up `store` when it runs, so it saves into the store that
        // forget_saved_state() made for this round. Registering it again in the second round
        // replaces the first one.
        window->on_close_requested([this] { return close_request_handler(*window, *store); });
        window->window()->close();
        test::ui::settle(window->window());
        ASSERT_TRUE(saved_state().has_value());
        EXPECT_EQ(saved_state()->width, std::uint32_t(window->window()->width()));
        // Without a tray nothing could bring a hidden window back.
        EXPECT_EQ(window->is_visible(), !with_tray);
        // A minimised window still counts as visible, which is why both checks expect the same
        // value.
        EXPECT_EQ(window->is_minimized(), !with_tray);
        window->window()->showNormal();
    }
}

class ShowWatchTest : public WindowStateTest {
protected:
    test::TestShm test_shm{{}, 64};
    // Initialised from test_shm, so it must stay declared after it. The watch and the simulated
    // main program share this mapping.
    std::shared_ptr<audio::ShmMapping> shm = test_shm.mapping;
};

TEST_F(ShowWatchTest, MinimisingStoresTheLastNormalGeometryOnceAndHidesToTheTray) {
    for (bool with_tray : {true, false}) {
        SCOPED_TRACE(with_tray);
        tray = with_tray;
        forget_saved_state();
        // Created after forget_saved_state() so that it writes to the same store that
        // saved_state() flushes.
        ShowWindowWatch watch(*window, shm, 0, store);
        show_at(640, 620);
        // The test calls tick() itself instead of waiting for a timer. This tick sees the normal
        // window and remembers its geometry, because a minimised window no longer yields one.
        watch.tick();
        ASSERT_TRUE(watch.remembered().has_value());
        const RecWindowState normal = *watch.remembered();
        EXPECT_EQ(saved_state(), std::nullopt) << "nothing is saved while the window stays normal";

        window->window()->showMinimized();
        test::ui::settle(window->window());
        watch.tick();
        EXPECT_EQ(saved_state(), normal);
        EXPECT_EQ(window->is_visible(), !with_tray) << "without a tray the window stays in the task bar";

        // Once per minimising: a later change of the file is not overwritten.
        persist_geometry(*store, RecWindowState{1, 2, 333, 444, 0.0f, false});
        watch.tick();
        EXPECT_EQ(saved_state()->width, 333u);
        window->window()->showNormal();
        // The next round's watch again begins with a hidden window.
        window->hide();
    }
}

TEST_F(ShowWatchTest, AShowRequestFromTheMainProgramShowsTheWindow) {
    ShowWindowWatch watch(*window, shm, 0, store);
    watch.tick();
    EXPECT_FALSE(window->is_visible());

    audio::request_show_window(*shm);
    watch.tick();
    EXPECT_TRUE(window->is_visible());

    // Minimised and sent to the tray, then asked for again.
    window->window()->showMinimized();
    test::ui::settle(window->window());
    // `tray` is true by default, so this tick hides the minimised window.
    watch.tick();
    EXPECT_FALSE(window->is_visible());
    audio::request_show_window(*shm);
    watch.tick();
    EXPECT_TRUE(window->is_visible());
    EXPECT_FALSE(window->is_minimized());

    // The counter wraps; every change counts.
    audio::shm_store(shm->header().show_window_seq, 255);
    window->hide();
    watch.tick();
    EXPECT_TRUE(window->is_visible());
    window->hide();
    audio::request_show_window(*shm);
    watch.tick();
    EXPECT_TRUE(window->is_visible());
}

TEST_F(WindowStateTest, ResizeLoggerReportsOnlyChanges) {
    show_at(1000, 900);
    GeometryTimers timers(*window, store);
    test::LogCapture logs;
    // The first call reports the current size, the second finds it unchanged, and the third
    // follows the resize to 1100: two lines in all.
    timers.log_resize();
    timers.log_resize();
    show_at(1100, 900);
    timers.log_resize();
    std::size_t lines = 0;
    for (const auto& r : logs.records()) lines += r.message.starts_with("window-resized: ") ? 1 : 0;
    EXPECT_EQ(lines, 2u);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_verazed::window_state", "window-resized: 1100x900 @ "));
}

}  // namespace
}  // namespace tovu::verazed

// VerazedWindow::create() fails without a Qt application object on the calling thread, so the
// tests go through this runner with QApplication instead of gtest's stock main.
int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests<QApplication>(argc, argv);
}
