// Every dialog of the real program on an X display of its own (Xvfb), over a
// stereo recording, at 1200 × 720 and 500 px wide, and the progress overlay
// over a question. Each leaves a screenshot in the build folder
// (screenshots/editor_dialogs) to be looked at; each card stays inside the
// window's width.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <string>

#include "program_fixture.hpp"
#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/xvfb_display.hpp"
#include "tovu/audio/audio_file.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {
namespace {

using namespace test_program;

bool g_display = false;

class DialogScreens : public ProgramFixture {
protected:
    void SetUp() override {
        if (!g_display) GTEST_SKIP() << "no Xvfb";
        ProgramFixture::SetUp();
    }
    fs::path make_wav() {
        const int rate = 48000;
        const std::size_t frames = 4 * rate;
        std::vector<float> samples(frames * 2);
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                samples[i * 2 + c] = float(0.5 * std::sin(2 * M_PI * (220.0 + 110.0 * double(c)) * double(i) / rate));
        const fs::path p = home.path() / "aufnahme.wav";
        EXPECT_TRUE(audio::write_wav_f32(p, samples, 2, rate));
        return p;
    }
    // Lets the 50 ms tick render and the window draw.
    void frames(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            process_for(std::chrono::milliseconds(60));
            settle(qw(), 1);
        }
    }
    // Saves the window as `name`; the card of `overlay` lies inside the window's width.
    void shot(const std::string& name, const char* overlay) {
        frames(2);
        QQuickItem* o = find_item(qw(), QString::fromLatin1(overlay));
        QQuickItem* panel = o ? find_item(o, QStringLiteral("DialogPanel")) : nullptr;
        ASSERT_NE(panel, nullptr) << name;
        const QRectF card = scene_rect(panel);
        EXPECT_GE(card.left(), 0) << name;
        EXPECT_LE(card.right(), qw()->width()) << name;
        QTest::mouseMove(qw(), QPoint(2, qw()->height() - 2));
        settle(qw(), 1);
        tovu::test::ui::save_screenshot(qw()->grabWindow(), QStringLiteral("editor_dialogs"),
                                        QString::fromStdString(name));
    }
};

TEST_F(DialogScreens, EveryDialogAtTwoWidths) {
    start({make_wav().string()}, 1200, 720);
    wait_for_documents(1);
    for (int width : {1200, 500}) {
        qw()->resize(width, 720);
        frames(4);
        const std::string w = std::to_string(width);
        EditorDialogs& d = dialogs();

        port().button_pressed.raise("loudness_settings", 0);
        shot("loudness_" + w, "LoudnessDialogOverlay");
        d.loudness_dialog_closed.raise();

        port().button_pressed.raise("editor_settings", 0);
        shot("settings_" + w, "EditorSettingsOverlay");
        d.settings_dialog_visible.set(false);

        port().button_pressed.raise("detect_silence", 0);
        shot("silence_" + w, "SilenceDialogOverlay");
        d.silence_dialog_visible.set(false);

        ASSERT_TRUE(program->app().state().show_message_box("„aufnahme.wav“ hat ungespeicherte Änderungen.",
                                                            "Speichern", "Verwerfen", "Abbrechen"));
        shot("message_" + w, "MessageBoxOverlay");

        // Progress over the question.
        program->app().state().show_progress("Normalisiere „−16 LUFS“: −16.0 LUFS, True Peak ≤ −1.0 dBTP …", true);
        d.progress_log_text.set("Messe Integrated LUFS …\nPrüfe True Peak …");
        shot("progress_over_message_" + w, "ProgressOverlay");
        d.progress_visible.set(false);
        d.progress_log_text.set("");
        program->app().state().show_progress("Speichere /tmp/aufnahme.wav …", false);
        shot("progress_save_" + w, "ProgressOverlay");
        d.progress_visible.set(false);
        d.message_box_visible.set(false);
    }
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    // This program's windows draw on a display of their own.
    tovu::test::ui::XvfbDisplay display(argc, argv);
    tovu::editor::g_display = display.running();
    return tovu::test::ui::run_ui_tests(argc, argv, tovu::test::ui::UiTestSetup{.offscreen = false});
}
