// Saving and restoring the main window's geometry in main_config.json.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include "session_model/session_model.hpp"
#include "test_support/test_env.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "window_state/live_scan_setting.hpp"
#include "window_state/window_state.hpp"

namespace tovu::rec::window_state {
namespace {

namespace fs = std::filesystem;

TEST(WindowStateRecord, LogicalSizePhysicalPositionAndTheSkippedCases) {
    struct Case {
        WindowGeometry g;
        std::optional<settings::RecWindowState> want;
    };
    // Size is divided by the scale, position is not: 2600 x 1520 at 2.0 gives 1300 x 760 while -8,
    // 40 stays. The second case fixes the rounding, since 650.5 and 380.5 must become 651 and 381.
    // A maximised window still yields a record; a minimised one or one without width yields none.
    const std::vector<Case> cases = {
        {{.x = -8, .y = 40, .width = 2600, .height = 1520, .scale = 2.0, .right_panel_width = 412.6},
         settings::RecWindowState{-8, 40, 1300, 760, 412.6f, false}},
        {{.x = 3, .y = 4, .width = 1301, .height = 761, .scale = 2.0},
         settings::RecWindowState{3, 4, 651, 381, 0.0f, false}},
        {{.width = 1300, .height = 760, .maximized = true}, settings::RecWindowState{0, 0, 1300, 760, 0.0f, true}},
        {{.width = 1300, .height = 760, .minimized = true}, std::nullopt},
        {{.width = 0, .height = 760}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window_state_record(c.g), c.want);
    }
}

// The record is saved by the settings' owner, the session model.
TEST(WindowStateStore, KeepsOtherSettingsAndNeverOverwritesAnUnreadableFile) {
    tovu::test::TempHome home;
    settings::MainConfig cfg = settings::default_main_config();
    cfg.username = "Anna";
    cfg.setup_done = true;
    ASSERT_TRUE(settings::save_main_config(cfg));
    const fs::path session = home.path() / "Aufnahmen" / "s";
    fs::create_directories(session / "marker");
    auto model = SessionModel::open({session / "marker", session / "tracklist.json", SessionFormat{48000, 2}});
    const settings::RecWindowState st{10, 20, 1200, 700, 300.0f, false};
    // The flush waits for the queued write, so the checks below can read the file straight after
    // this returns.
    const auto store_window_state = [&](const settings::RecWindowState& s) {
        model->change_settings([s](settings::MainConfig& c) { c.window_state = s; });
        model->flush();
    };
    store_window_state(st);
    auto loaded = settings::load_main_config();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->window_state, st);
    // The window state was set through a change function, so the name and the setup flag written
    // earlier must survive in the same file.
    EXPECT_EQ(loaded->username, std::optional<std::string>("Anna"));
    EXPECT_TRUE(loaded->setup_done);
    EXPECT_EQ(load_window_state(), st);

    // A file that cannot be read (a link that points at itself) stays as it is.
    const fs::path file = home.work_dir() / "main_config.json";
    // The regular file has to go first, because creating a link fails where a file already exists.
    fs::remove(file);
    fs::create_symlink("main_config.json", file);
    store_window_state(st);
    // Reads the link's own text without following it; a replaced file would no longer be a link,
    // and the call would throw.
    EXPECT_EQ(fs::read_symlink(file), "main_config.json");
    fs::remove(file);

    // A broken file is moved aside and a new one holds the state.
    tovu::test::write_file(file, "{ nicht json");
    store_window_state(st);
    EXPECT_TRUE(fs::exists(home.work_dir() / "main_config.json.broken"));
    loaded = settings::load_main_config();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->window_state, st);
}

TEST(LiveScanSetting, TheMainSettingsWinTheOldPlaceIsReadWhileTheyHoldNone) {
    struct Case {
        std::optional<bool> main;
        bool old;
        bool on, from_old_place;
    };
    // Each row gives the main value, the old value, then the expected result. In the third, a
    // stored false beats an old true, so an unset value and a switched-off one must stay distinct.
    for (const Case& c : {Case{std::nullopt, true, true, true}, Case{std::nullopt, false, false, false},
                          Case{false, true, false, false}, Case{true, false, true, false}}) {
        tovu::test::TempHome home;
        settings::MainConfig m = settings::default_main_config();
        m.setup_done = true;
        m.block_live_scan = c.main;
        ASSERT_TRUE(settings::save_main_config(m));
        settings::VerazedConfig v = settings::default_verazed_config();
        v.block_live_scan = c.old;
        ASSERT_TRUE(settings::save_verazed_config(v));
        const LiveBlockScanSetting got = load_live_block_scan();
        EXPECT_EQ(got.on, c.on) << c.main.value_or(-1) << " " << c.old;
        EXPECT_EQ(got.from_old_place, c.from_old_place) << c.main.value_or(-1) << " " << c.old;
    }
}

TEST(DiskStrand, RunsJobsInOrderOffTheCallingThread) {
    tovu::ui::SerialStrand writer("tovu-disk");
    std::vector<int> order;
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> other_thread{true};
    // The counter is captured by value because the loop moves on before a job may run; the rest is
    // shared by reference and outlives the flush.
    for (int i = 0; i < 50; ++i)
        writer.post([&, i] {
            order.push_back(i);
            if (std::this_thread::get_id() == caller) other_thread = false;
        });
    writer.flush();
    // The count comes first, since an empty or shortened list would also pass as sorted.
    ASSERT_EQ(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_TRUE(other_thread);
}

TEST(DiskStrand, StopEndsAfterTheJobInHandAndDropsTheRest) {
    tovu::ui::SerialStrand jobs("tovu-test");
    std::atomic<bool> started{false}, release{false};
    std::atomic<int> ran{0};
    // Keeps the strand busy until the test releases it, so the three jobs posted next are still
    // waiting when the stop arrives.
    jobs.post([&] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
    });
    for (int i = 0; i < 3; ++i) jobs.post([&] { ++ran; });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stopping gets its own thread because it lasts until the running job ends, and that job waits
    // for a release which this thread gives only later. The wait above makes sure the first job
    // has begun; otherwise it could be dropped too and the count would be 0.
    std::thread stopper([&] { jobs.stop(); });
    jobs.flush();  // returns once stopped while the first job still runs
    release = true;
    stopper.join();
    // Only the first job counted; had the waiting three run as well, this would be 4.
    EXPECT_EQ(ran.load(), 1);
    // A job posted after the stop is dropped, and the flush must still return.
    jobs.post([&] { ++ran; });
    jobs.flush();
    EXPECT_EQ(ran.load(), 1);
}

TEST(WindowStateApply, SizePositionPanelAndMaximised) {
    // Must be set before the application object exists, because Qt picks its platform plugin while
    // constructing it. Offscreen needs no display.
    tovu::test::EnvOverride platform("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    // Starts at a value no call below passes, so the later checks show that the callback really
    // ran.
    double panel = 360.0;
    apply_window_state(window, {50, 60, 1111, 666, 280.0f, false}, [&](double w) { panel = w; });
    EXPECT_EQ(window.width(), 1111);
    EXPECT_EQ(window.height(), 666);
    EXPECT_EQ(window.x(), 50);
    EXPECT_EQ(window.y(), 60);
    EXPECT_EQ(panel, 280.0);
    // Zero size, zero position and zero panel width are not applied.
    apply_window_state(window, {0, 0, 0, 0, 0.0f, false}, [&](double w) { panel = w; });
    EXPECT_EQ(window.width(), 1111);
    EXPECT_EQ(window.x(), 50);
    EXPECT_EQ(panel, 280.0);
    // A stored size below the window's minimum is raised to it, side by side.
    window.setMinimumSize(QSize(1200, 700));
    // Only the width is too small here: 900 becomes 1200, while 800 already exceeds the minimum of
    // 700 and stays.
    apply_window_state(window, {50, 60, 900, 800, 280.0f, false}, [&](double w) { panel = w; });
    EXPECT_EQ(window.width(), 1200);
    EXPECT_EQ(window.height(), 800);
    // A maximised state keeps its panel width too.
    window.setMinimumSize(QSize(0, 0));
    apply_window_state(window, {1, 2, 1300, 900, 632.0f, true}, [&](double w) { panel = w; });
    // Window states are a set of flags, so the test masks out the one it wants.
    EXPECT_TRUE(window.windowStates() & Qt::WindowMaximized);
    EXPECT_EQ(panel, 632.0);
    const WindowGeometry g = read_geometry(window, panel);
    EXPECT_TRUE(g.maximized);
}

}  // namespace
}  // namespace tovu::rec::window_state
