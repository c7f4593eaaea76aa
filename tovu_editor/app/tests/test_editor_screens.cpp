// The editor tried as a new user would, keys and mouse only, and its
// screens at three window sizes. Each step leaves a screenshot in the build
// folder (screenshots/editor) to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <filesystem>

#include "program_fixture.hpp"
#include "qt_test_support/reach.hpp"
#include "qt_test_support/screenshots.hpp"
#include "tovu/audio/audio_file.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {
namespace {

using namespace test_program;

class Screens : public test_program::ProgramFixture {
protected:
    // A sine of `seconds` with a louder middle third; `channels` channels.
    fs::path make_wav(const std::string& name, int channels, double seconds) {
        const int rate = 48000;
        const auto frames = static_cast<std::size_t>(seconds * rate);
        std::vector<float> samples(frames * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < frames; ++i) {
            const double loud = (i > frames / 3 && i < 2 * frames / 3) ? 0.8 : 0.3;
            for (int c = 0; c < channels; ++c)
                samples[i * channels + c] =
                    static_cast<float>(loud * std::sin(2 * M_PI * (220.0 + 110.0 * c) * double(i) / rate));
        }
        const fs::path p = home.path() / name;
        EXPECT_TRUE(audio::write_wav_f32(p, samples, static_cast<std::uint16_t>(channels), rate));
        return p;
    }
    void open(const std::vector<std::string>& args, int width, int height) {
        start(args, width, height);
        wait_for_documents(args.size());
        frames(6);
    }
    // Lets the 50 ms tick render and the window draw.
    void frames(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            process_for(std::chrono::milliseconds(60));
            settle(&program->window(), 1);
        }
    }
    Document& doc() { return *program->app().state().documents().active(); }
    QPoint wave(double x, double y = 80) {
        QQuickItem* area = find_item(qw(), "WaveformArea");
        return area ? area->mapToScene(QPointF(x, y)).toPoint() : QPoint();
    }
    void shot(const std::string& name) {
        // The pointer rests on the status row, so no tooltip covers the view.
        QTest::mouseMove(qw(), QPoint(qw()->width() / 2, qw()->height() - 12));
        settle(qw(), 1);
        tovu::test::ui::save_screenshot(qw()->grabWindow(), QStringLiteral("editor"), QString::fromStdString(name));
    }
};

TEST_F(Screens, ANewUserSelectsDeletesUndoesPlaysAndSaves) {
    const fs::path file = make_wav("Aufnahme.wav", 2, 6.0);
    open({file.string()}, 1200, 720);
    const std::size_t frames_before = doc().frames();
    EXPECT_FALSE(port().first_channel_image.get().pixels.empty());
    shot("user_1_opened");

    QTest::mousePress(qw(), Qt::LeftButton, {}, wave(200));
    QTest::mouseMove(qw(), wave(260));
    QTest::mouseMove(qw(), wave(500));
    QTest::mouseRelease(qw(), Qt::LeftButton, {}, wave(500));
    frames(2);
    EXPECT_TRUE(port().has_selection.get());
    shot("user_2_selected");

    send_key(qw(), Qt::Key_Delete);
    frames(2);
    EXPECT_LT(doc().frames(), frames_before);
    shot("user_3_deleted");

    send_key(qw(), Qt::Key_Z, QString(QChar(0x1a)), Qt::ControlModifier);
    frames(2);
    EXPECT_EQ(doc().frames(), frames_before);
    shot("user_4_undone");

    // The null device plays faster than real time: the playback has
    // handed its samples over by the next look.
    send_key(qw(), Qt::Key_Space, " ");
    EXPECT_GT(program->app().processing().playback().player.state->total.load(), 0u);
    frames(3);
    shot("user_5_played");
    if (program->app().processing().playback().playing) send_key(qw(), Qt::Key_Space, " ");

    // Delete again so there is something to save, then Ctrl+S.
    QTest::mousePress(qw(), Qt::LeftButton, {}, wave(100));
    QTest::mouseMove(qw(), wave(160));
    QTest::mouseRelease(qw(), Qt::LeftButton, {}, wave(160));
    send_key(qw(), Qt::Key_Delete);
    const std::size_t frames_saved = doc().frames();
    send_key(qw(), Qt::Key_S, QString(QChar(0x13)), Qt::ControlModifier);
    ASSERT_TRUE(process_until([&] { return !program->app().state().job_running() && !port().can_save.get(); }));
    frames(2);
    shot("user_6_saved");
    auto saved = audio::read_wav_file(file);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->samples.size() / 2, frames_saved);
}

TEST_F(Screens, AtThreeSizes) {
    const fs::path mono = make_wav("Sprecher mono.wav", 1, 4.0);
    const fs::path stereo = make_wav("Konzertmitschnitt mit sehr langem Namen – zweiter Satz.wav", 2, 8.0);
    const fs::path third = make_wav("Interview Teil drei (Rohschnitt, unbearbeitet).wav", 2, 3.0);
    open({mono.string(), stereo.string(), third.string()}, 1200, 720);
    QQuickItem* status = find_item(qw(), "StatusRow");
    ASSERT_NE(status, nullptr);
    EXPECT_LE(scene_rect(status).bottom(), 720);

    for (const auto& [w, h] : {std::pair{1200, 720}, std::pair{720, 420}, std::pair{1920, 1080}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        qw()->resize(w, h);
        port().document_tab_selected.raise(0);
        frames(4);
        shot(size + "_mono_three_tabs");
        port().document_tab_selected.raise(1);
        frames(4);
        shot(size + "_stereo");
        program->host().port().toolbar_model()->set_show_spectrogram(true);
        program->host().port().toolbar_model()->set_show_spectrum(true);
        frames(6);
        shot(size + "_spectrogram_spectrum");
        program->host().port().toolbar_model()->set_show_spectrogram(false);
        program->host().port().toolbar_model()->set_show_spectrum(false);
        auto& d = dialogs();
        d.message_box_text.set("2 Datei(en) mit ungespeicherten Änderungen.");
        d.message_box_button_1_text.set("Alle speichern");
        d.message_box_visible.set(true);
        d.progress_text.set("Speichere Aufnahme.wav …");
        d.progress_visible.set(true);
        frames(2);
        shot(size + "_message_under_progress");
        d.progress_visible.set(false);
        d.message_box_visible.set(false);
        frames(1);
    }
}

// Every control can be reached at the program's start size, at the window's
// minimum and on a 1366 × 768 laptop, with three files open (long names), the
// loudness presets the program starts with, a zoom readout, with and without
// the spectrum; and the loudness dialog can be worked and closed in
// a window lower than it.
TEST_F(Screens, EveryControlCanBeReachedAtEverySize) {
    const fs::path stereo = make_wav("Konzertmitschnitt mit sehr langem Namen – zweiter Satz.wav", 2, 8.0);
    const fs::path mono = make_wav("Sprecher mono.wav", 1, 4.0);
    const fs::path third = make_wav("Interview Teil drei (Rohschnitt, unbearbeitet).wav", 2, 3.0);
    open({mono.string(), third.string(), stereo.string()}, 0, 0);
    ASSERT_GE(dialogs().preset_names.get().size(), 2u);
    port().zoom_text.set("Zoom: 1:2048 (12,3 s sichtbar)");
    const QSize start = qw()->size();
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {{"start", start}, {"minimum", QSize()}, {"laptop", QSize(1366, 768)}};
    for (const auto& size : sizes) {
        if (size.size.isValid()) {
            qw()->resize(size.size);
        } else {
            // The narrowest width first: the minimum height follows the toolbar's lines there.
            qw()->resize(qw()->minimumWidth(), qw()->height());
            frames(2);
            qw()->resize(qw()->minimumSize());
        }
        frames(3);
        // However many lines the toolbar takes, the waveform keeps its room.
        QQuickItem* area = find_item(qw(), "WaveformArea");
        ASSERT_NE(area, nullptr);
        EXPECT_GE(area->height(), 140) << size.name;
        for (const bool extras : {false, true}) {
            program->host().port().toolbar_model()->set_show_spectrum(extras);
            frames(2);
            const QStringList lost = unreachable_controls(qw());
            EXPECT_TRUE(lost.isEmpty()) << size.name << " " << qw()->width() << "x" << qw()->height()
                                        << (extras ? " with the spectrum" : "") << ":\n  "
                                        << lost.join("\n  ").toStdString();
        }
        program->host().port().toolbar_model()->set_show_spectrum(false);
        dialogs().loudness_dialog_visible.set(true);
        frames(2);
        QQuickItem* dialog = find_item(qw(), "LoudnessDialogOverlay");
        ASSERT_NE(dialog, nullptr);
        const QStringList lost = unreachable_controls(qw(), dialog);
        EXPECT_TRUE(lost.isEmpty()) << "loudness dialog, " << size.name << ":\n  " << lost.join("\n  ").toStdString();
        shot(std::string("reach_") + size.name + "_loudness");
        dialogs().loudness_dialog_visible.set(false);
        frames(1);
        shot(std::string("reach_") + size.name);
    }
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
