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

#include "qt_test_support/x_screen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_process.hpp"

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Case {
    const char* backend;  // QT_QUICK_BACKEND
};

class CaptureWindowScreen : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override {
        for (pid_t pid : pids) tovu::test::end_process(pid, 10s);
    }
    tovu::test::TempHome home;
    tovu::test::TempDir dumps;
    tovu::test::ui::XScreen screen;
    tovu::test::EnvOverride backend{"QT_QUICK_BACKEND", std::string(GetParam().backend)};
    tovu::test::EnvOverride dump_env{"TOVU_SCENE_DUMP", std::nullopt};
    std::vector<pid_t> pids;
};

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
        fs::create_directories(folder);
        ::setenv("TOVU_SCENE_DUMP", folder.c_str(), 1);
        auto spawned = spawn_program(TOVU_VERAZED_PROGRAM, {"--test", "60"});
        ASSERT_TRUE(spawned);
        const pid_t pid = *spawned;
        pids.push_back(pid);
        // No pictures: every control must simply be drawn.
        tovu::test::ui::look_until_filled(screen, pid, folder, "Fenster", {}, 0, "screen_capture",
                                          QString("%1_%2").arg(GetParam().backend).arg(run));
        if (HasFatalFailure()) return;
        const auto window = screen.wait_window(pid);
        ASSERT_TRUE(window);
        const QRect area = screen.work_area();
        EXPECT_TRUE(area.contains(window->frame))
            << "window frame at " << window->frame.x() << "," << window->frame.y() << " "
            << window->frame.width() << "x" << window->frame.height() << ", free area " << area.width() << "x"
            << area.height();
        tovu::test::end_process(pid, 20s);
        std::erase(pids, pid);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CaptureWindowScreen, ::testing::Values(Case{"software"}, Case{"opengl"}),
                         [](const auto& info) { return std::string(info.param.backend); });

}  // namespace
}  // namespace tovu::verazed
