// The capture window as the X server shows it: the real program, recording
// its test tone, started as a process on a 1920 × 1080 display of its own
// with a window manager, under both Qt Quick backends and several times:
// the window lies wholly on the screen's free area and shows its controls.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qt_test_support/program_screen.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;

using CaptureWindowScreen = tovu::test::ui::BackendScreenTest;

// Started with no stored place, with one whose bottom lies 15 px below the
// screen's edge, and with one taller than the screen.
TEST_P(CaptureWindowScreen, OpensWhollyOnTheScreenAndShowsItsControls) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const std::vector<std::optional<config::RecWindowState>> stored{
        std::nullopt,
        config::RecWindowState{300, 1080 - 700 + 15, 600, 700, 0.0f, false},
        config::RecWindowState{200, 40, 600, 1300, 0.0f, false},
    };
    for (std::size_t run = 0; run < stored.size(); ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        config::VerazedConfig cfg = config::default_verazed_config();
        cfg.window_state = stored[run];
        ASSERT_TRUE(config::save_verazed_config(cfg));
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

}  // namespace
}  // namespace tovu::verazed
