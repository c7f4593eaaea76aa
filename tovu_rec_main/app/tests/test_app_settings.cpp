// One writer per settings file with both real programs running: a setting
// the main program changes while the capture program runs survives the
// capture program saving its own settings and ending.
#include "app/tests/app_fixture.hpp"

namespace tovu::rec::app::test {
namespace {

TEST_F(AppFixture, TheLiveScanSwitchSurvivesTheCaptureSavingItsSettingsAndEnding) {
    start();
    click("record_panel");
    ASSERT_TRUE(wait_recording()) << w().capture_model().verazed_status_text().toStdString();
    const std::int32_t pid = capture_pid();
    // The capture window shows, so the capture program saves its geometry
    // (its whole settings record) when it ends.
    {
        auto shm = audio::open_shm(shm_name.name());
        ASSERT_TRUE(shm);
        audio::request_show_window(*shm);
    }

    ASSERT_FALSE(w().capture_model().live_block_scan_enabled());
    click("live_block_check");
    ASSERT_TRUE(w().capture_model().live_block_scan_enabled());
    ASSERT_TRUE(process_until([] {
        const auto cfg = settings::load_main_config();
        return cfg && cfg->block_live_scan == std::optional<bool>(true);
    }));

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(process_until([&] { return !capture::verazed_is_alive(pid); }));
    const auto capture_cfg = settings::load_verazed_config();
    ASSERT_TRUE(capture_cfg);
    EXPECT_TRUE(capture_cfg->window_state.has_value()) << "the capture program wrote its settings on its way out";

    const auto cfg = settings::load_main_config();
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->block_live_scan, std::optional<bool>(true));
    EXPECT_TRUE(cfg->setup_done);

    // The next start shows the switch on.
    app->shutdown();
    app.reset();
    start();
    EXPECT_TRUE(w().capture_model().live_block_scan_enabled());
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
