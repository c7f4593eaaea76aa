// The toolbar in the real window (offscreen) driving the real program:
// clicks on the buttons normalise an open file, Ctrl+S saves it, and sox
// and ffmpeg measure what was written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <thread>

#include "app/editor_app.hpp"
#include "qt_test_support/ui_test.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/process.hpp"
#include "window/editor_window_host.hpp"
#include "window_fixture.hpp"

namespace tovu::editor {
namespace {

using namespace tovu::test::ui;
namespace fs = std::filesystem;

// Covers the toolbar at two levels. One fixture wires an EditorApp to the window's port and
// follows a file from opening through a button click to Ctrl+S, then measures the written WAV with
// external tools. The other has no app: it records the callbacks that the controls raise, so a
// test can compare their number, order and text. With the app, every step is asynchronous, so the
// helpers wait on state by pumping tick() and the Qt events together, and each wait must end
// before the next input is sent.
class ToolbarWindow : public ::testing::Test {
protected:
    // The app is built on the host's port, so the window has to exist first. The last settle lets
    // what wire() changed reach the items before a test looks one up.
    ToolbarWindow() {
        auto created = EditorWindowHost::create();
        EXPECT_TRUE(created) << (created ? "" : created.error().to_string());
        host_ = std::move(*created);
        host_->window()->resize(1200, 720);
        host_->window()->show();
        settings::EditorConfig cfg = settings::default_editor_config();
        cfg.autosave_secs = 0;
        app_ = std::make_unique<EditorApp>(host_->port(), cfg, nullptr, pool_);
        app_->wire();
        settle(host_->window(), 3);
    }
    // The app goes before the host because it works on the host's port.
    ~ToolbarWindow() override {
        app_.reset();
        host_.reset();
    }

    // Each pass sleeps at least 1 ms, so 20000 passes give up after 20 s or a little more. A
    // timeout is fatal only to this function and its caller runs on; the tests stop through
    // ASSERT_NO_FATAL_FAILURE around the helper.
    template <class Pred>
    void run_until(Pred done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            app_->tick();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The predicate is asked once more after the loop, so it must be repeatable and change
        // nothing.
        ASSERT_TRUE(done());
    }
    void click_unit(const char* name) {
        settle(host_->window(), 2);
        QQuickItem* button = find_item(host_->window(), QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        click(host_->window(), button);
    }
    // A stereo 48 kHz file of a 997 Hz sine whose peak lies between samples.
    fs::path make_sine(const std::string& name) {
        // Interleaved stereo: 48000 frames of two samples, which is one second.
        std::vector<float> v(2 * 48000);
        // Both channels get the same value. The amplitude 0.3 is about -10.5 dBFS, so reaching -1
        // dB takes a gain of about 9.5 dB and an untouched file cannot pass for a normalised one.
        for (std::size_t i = 0; i < 48000; ++i)
            v[2 * i] = v[2 * i + 1] = 0.3f * std::sin(2.0f * 3.14159265f * 997.0f * float(i) / 48000.0f + 0.7f);
        const fs::path p = home_.path() / name;
        EXPECT_TRUE(audio::write_wav_f32(p, v, 2, 48000));
        return p;
    }
    // Stderr is merged into the output because sox's stats and ffmpeg's filter report are printed
    // there. If the shell cannot be started the result is an empty string; the exit status is not
    // looked at.
    std::string run(const std::string& cmd) {
        std::string out;
        FILE* f = popen((cmd + " 2>&1").c_str(), "r");
        if (!f) return out;
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        pclose(f);
        return out;
    }
    void open_and_save_after(const fs::path& p, const char* unit) {
        app_->session().open_path(p);
        // Opening runs as a job, so the document being listed is not enough: the job must have
        // ended too.
        run_until([&] { return app_->state().documents().size() == 1 && !app_->state().job_running(); });
        // The app's state and the window's port are separate; the click has to wait until the
        // window knows of the document as well.
        run_until([&] { return host_->port().has_document.get(); });
        click_unit(unit);
        // can_save turning true is the sign that the normalising has changed the document. Ctrl+S
        // sent earlier would have nothing to write.
        run_until([&] { return host_->port().can_save.get(); });
        QTest::keyClick(host_->window(), Qt::Key_S, Qt::ControlModifier);
        // An idle job state alone could be seen before the save has begun. The modified flag,
        // still set from the edit, closes that gap.
        run_until([&] { return !app_->state().job_running() && !app_->state().documents().at(0).modified(); });
    }

    // Members go in reverse order, so the folder with the test files outlives the worker pool.
    tovu::test::TempHome home_;
    ui::WorkerPool pool_{"tovu-test"};
    std::unique_ptr<EditorWindowHost> host_;
    std::unique_ptr<EditorApp> app_;
};

TEST_F(ToolbarWindow, PeakButtonThenCtrlSWritesTheTargetPeak) {
    const fs::path p = make_sine("peak.wav");
    ASSERT_NO_FATAL_FAILURE(open_and_save_after(p, "button_normalize_peak"));
    // The null output -n makes sox only measure. The figure is the highest sample, which is what
    // the peak button normalises, hence the narrow tolerance of 0.01 dB.
    const std::string stats = run("sox " + tovu::test::shell_quoted(p) + " -n stats");
    EXPECT_NEAR(tovu::test::last_reported_value(stats, "Pk lev dB"), -1.0, 0.01) << stats;
}

TEST_F(ToolbarWindow, TruePeakButtonKeepsTheTruePeakBelowTheTarget) {
    const fs::path p = make_sine("true_peak.wav");
    ASSERT_NO_FATAL_FAILURE(open_and_save_after(p, "button_normalize_true_peak"));
    const std::string report =
        run("ffmpeg -nostats -hide_banner -i " + tovu::test::shell_quoted(p) + " -af ebur128=peak=true -f null -");
    const double peak = tovu::test::last_reported_value(report, "Peak:");
    // The 0.05 dB leave room for two true-peak meters that interpolate between samples
    // differently.
    EXPECT_LE(peak, -1.0 + 0.05) << report;
    // The lower bound proves that the file was raised at all: the source at about -10.5 dB would
    // meet the upper bound untouched.
    EXPECT_GT(peak, -2.0) << report;
}

// The option controls raise only what the operator does.
class ToolbarControls : public editor::test::WindowFixture {};

TEST_F(ToolbarControls, ASliderDragMovesManyTimesAndChangesOnce) {
    record_all();
    QQuickItem* slider = item(QStringLiteral("monitor_volume"));
    ASSERT_NE(slider, nullptr);
    const QRectF r = scene_rect(slider);
    // The handle sits at the right end (0 dB); drag it to the left end.
    const QPoint start(int(r.right()) - 4, int(r.center().y()));
    QTest::mousePress(qw(), Qt::LeftButton, {}, start);
    // The drag runs 20 px past the left end, so the last value also shows that the slider stops at
    // its minimum.
    for (int x = start.x(); x >= int(r.left()) - 20; x -= 4) QTest::mouseMove(qw(), QPoint(x, start.y()));
    QTest::mouseRelease(qw(), Qt::LeftButton, {}, QPoint(int(r.left()) - 20, start.y()));
    settle();
    int moved = 0, changed = 0;
    for (const auto& c : calls) {
        // rfind from position 0 is a starts-with test, and the bool adds 0 or 1. The blank in the
        // prefix ends the callback's name.
        moved += c.rfind("monitor_volume_moved ", 0) == 0;
        changed += c.rfind("monitor_volume_changed ", 0) == 0;
    }
    EXPECT_GT(moved, 10);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(calls.back(), "monitor_volume_changed -40");
    EXPECT_EQ(port().monitor_volume.get(), -40.0f);
    // At the minimum of -40 the text is a word, not "-40 dB".
    EXPECT_EQ(text_of(item(QStringLiteral("volume_text"))), QStringLiteral("Stumm"));
}

TEST_F(ToolbarControls, ProgramWritesRaiseNothingAndUnlistedRatesShow) {
    record_all();
    port().save_rate_options.set({"Original", "44100 Hz", "48000 Hz", "96000 Hz"});
    // 22050 Hz is not in the list set above; the box must show it all the same.
    port().save_rate_text.set("22050 Hz");
    port().monitor_volume.set(-12.0f);
    port().dither_enabled.set(false);
    port().view_follows_cursor.set(false);
    settle();
    // The message is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_EQ(item(QStringLiteral("save_rate"))->property("displayText").toString(), QStringLiteral("22050 Hz"));
    EXPECT_EQ(text_of(item(QStringLiteral("volume_text"))), QStringLiteral("-12 dB"));
    // A click on "Dither" raises its new state.
    click(qw(), item(QStringLiteral("dither")));
    // The program had set dither to false without a callback, so this click is the first call and
    // reports true.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "dither_toggled true");
}

TEST_F(ToolbarControls, AClickOnAButtonLeavesKeysToTheWindow) {
    record_all();
    port().has_document.set(true);
    settle();
    click(qw(), item(QStringLiteral("button_zoom_in")));
    send_key(qw(), Qt::Key_L, QStringLiteral("l"));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "button_pressed zoom_in 0");
    EXPECT_EQ(calls[1], "key_pressed l false false");
    // The whole window with the toolbar, for a look by eye.
    const QString dir = qEnvironmentVariable("TOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        port().dialogs().preset_names.set({"−16 LUFS", "−14 LUFS", "Podcast"});
        port().zoom_text.set("512:1  ×1.0");
        resize(1600, 720);
        qw()->grabWindow().save(dir + QStringLiteral("/editor_window_toolbar_1600.png"));
        // The settings button's tooltip at the window's right edge.
        QQuickItem* settings = item(QStringLiteral("button_editor_settings"));
        // Without the delay the tooltip appears within the settle below.
        settings->setProperty("tooltipDelay", 0);
        const QRectF r = scene_rect(settings);
        QTest::mouseMove(qw(), QPoint(int(r.center().x()), int(r.center().y())));
        QTest::mouseMove(qw(), QPoint(int(r.right()) - 2, int(r.center().y())));
        settle();
        QQuickItem* tip = maybe_item(QStringLiteral("tooltip"));
        EXPECT_NE(tip, nullptr);
        if (tip) {
            // A tip centred on a button this close to the edge could run out of the window; it has
            // to be shifted inside.
            EXPECT_LE(scene_rect(tip).right(), qw()->width());
        }
        qw()->grabWindow().save(dir + QStringLiteral("/editor_window_tooltip_right_edge.png"));
    }
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
