// The editor as the X server shows it: the real program started as a process
// on a display of its own with a window manager, under both Qt Quick
// backends, again and again with a recording; each frame looked at shows the
// waveform in its pictures and no picture over a control, and the window
// lies on the screen's free area.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu_verazed/testing/capture_process.hpp"
#include "views/lane_image.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QRgb rgb(const waveform::Rgba& c) { return qRgb(c[0], c[1], c[2]); }

struct Case {
    const char* backend;  // QT_QUICK_BACKEND
};

class EditorScreen : public ::testing::TestWithParam<Case> {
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

TEST_P(EditorScreen, WavePicturesStayInTheirPlaceAtEveryStart) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 20 sine 440 gain -3"));
    const auto style = editor_wave_style();
    const tovu::test::ui::PictureColours colours{{rgb(style.background)}, {rgb(style.wave)}};
    constexpr int kStarts = 6;
    for (int run = 0; run < kStarts; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        const fs::path folder = dumps.path() / std::to_string(run);
        fs::create_directories(folder);
        ::setenv("TOVU_SCENE_DUMP", folder.c_str(), 1);
        auto spawned = spawn_program(TOVU_EDITOR_PROGRAM, {wav.string()});
        ASSERT_TRUE(spawned);
        const pid_t pid = *spawned;
        pids.push_back(pid);
        tovu::test::ui::look_until_filled(screen, pid, folder, "Editorfenster", colours, 2000, "screen_editor",
                                          QString("%1_%2").arg(GetParam().backend).arg(run));
        if (HasFatalFailure()) return;
        const auto window = screen.wait_window(pid);
        ASSERT_TRUE(window);
        EXPECT_TRUE(screen.work_area().contains(window->frame))
            << "window at " << window->frame.x() << "," << window->frame.y() << " " << window->frame.width() << "x"
            << window->frame.height();
        screen.activate(*window);
        screen.key("F4", false, false, true);
        const bool ended =
            tovu::test::poll_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 30s, 20ms);
        ASSERT_TRUE(ended) << "the editor did not end after its window was closed";
        std::erase(pids, pid);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, EditorScreen, ::testing::Values(Case{"software"}, Case{"opengl"}),
                         [](const auto& info) { return std::string(info.param.backend); });

}  // namespace
}  // namespace tovu::editor
