// The toolbar's buttons drive the actions: each group clicked on an open
// document shows its status and records its undo step; the normalisation
// targets reach the settings only as finite numbers; padding to a long
// target time counts frames in 64 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_fixture.hpp"
#include "test_support/test_env.hpp"
#include "toolbar/toolbar_buttons.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/settings/shared.hpp"

namespace fs = std::filesystem;

namespace tovu::editor::test_app {
namespace {

// Each test clicks buttons by name on a running app and then checks what the click left behind:
// window texts, the active document, the settings file, or files on disk. The base fixture is
// built first, then the store, then the constructor body starts the app with it, so the app and
// the tests share one store. Exports, saves and loudness runs are jobs that end only while the app
// is ticked, so tests tick until no job runs before they read results. Message boxes are answered
// by raising a button index: 0 for the first button, 1 for the second.
class ToolbarActions : public AppFixture {
protected:
    // Kept as a member because saved() has to flush the same store the app writes to. Its
    // initialiser runs before the constructor body, so start() never sees an empty pointer.
    std::shared_ptr<EditorSettingsStore> store_ =
        std::make_shared<EditorSettingsStore>(editor_settings_file(), settings::default_editor_config(), true);
    ToolbarActions() { start(store_); }

    // Looks up the active document on every call and dereferences it unchecked, so a document must
    // be open. Tests write its selection, cursor and view directly, and the tick in click() then
    // publishes them to the window.
    Document& doc() { return *app_->state().documents().active(); }
    // A click on the button as the window makes it, after the tick
    // has published the document's state.
    bool click(const char* button, std::int32_t preset = 0) {
        app_->tick();
        // False means the press was not accepted, as for the channel buttons on a mono file.
        return press_button(window_, button, preset);
    }
    // Returns the status that undo shows, then redoes the step so the document ends as it began.
    // The text is copied before redo is clicked, so nothing redo writes can reach it.
    std::string undo_label() {
        EXPECT_TRUE(click("undo"));
        const std::string text = window_.status_text.get();
        EXPECT_TRUE(click("redo"));
        return text;
    }
    // Reads the settings back from disk, not from the store, so a test sees what was really
    // written. The flush must come first, or a pending change could be missing. An unreadable file
    // gives an empty Json, on which the callers' comparisons fail.
    Json saved() {
        EXPECT_TRUE(store_->flush());
        auto text = read_regular_file(home_.work_dir() / "editor_config.json", 1 << 20);
        return text ? Json::parse(*text) : Json();
    }
};

TEST_F(ToolbarActions, EachGroupActsOnTheDocumentThroughItsButton) {
    open({make_wav("a.wav", 0.25f)});
    doc().selection = FrameRange{1000, 2000};
    // With the preview on, a fade button only plays the fade and records no undo step, so the fade
    // rows below would find nothing to undo.
    window_.fade_preview_enabled.set(false);

    // Status texts are compared as prefixes, undo texts in full. A null entry skips that
    // comparison, but the status must still be non-empty. The rows share one document, and since
    // undo_label() redoes each step, every row works on the result of the rows before it.
    const struct {
        const char* button;
        const char* status;
        const char* undo;
    } cases[] = {
        {"fade_in_linear", "Fade-in (Linear) angewandt", "Rückgängig: Fade-in"},
        {"fade_out_scurve", "Fade-out (S-Kurve) angewandt", "Rückgängig: Fade-out"},
        {"gain", "Gain -3.0 dB angewandt", "Rückgängig: Gain -3.0 dB"},
        {"zero_selection", nullptr, "Rückgängig: Nullen"},
        {"normalize_peak", "Peak auf -1.0 dBFS normalisiert", nullptr},
    };
    for (const auto& c : cases) {
        // Emptied so that a status left by the previous row cannot satisfy the checks for this
        // one.
        window_.status_text.set("");
        ASSERT_TRUE(click(c.button)) << c.button;
        if (c.status) {
            EXPECT_TRUE(window_.status_text.get().starts_with(c.status)) << window_.status_text.get();
        }
        EXPECT_NE(window_.status_text.get(), "") << c.button;
        if (c.undo) {
            EXPECT_EQ(undo_label(), c.undo) << c.button;
        }
    }
    // Cut, then paste at the cursor: the clipboard enables paste.
    doc().selection = FrameRange{0, 480};
    ASSERT_TRUE(click("cut"));
    EXPECT_EQ(window_.status_text.get(), "Auswahl ausgeschnitten");
    // The range 0 to 480 holds 480 frames, so 4800 - 480 = 4320 remain; the paste below brings the
    // count back to 4800.
    EXPECT_EQ(doc().frames(), 4800u - 480u);
    ASSERT_TRUE(click("paste"));
    EXPECT_EQ(doc().frames(), 4800u);
    // Marker group: set, then ask before deleting all.
    ASSERT_TRUE(click("toggle_marker"));
    EXPECT_EQ(doc().markers.size(), 1u);
    ASSERT_TRUE(click("delete_all_markers"));
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "Alle 1 Marker löschen?");
    // The click only asked the question. The markers go when the first button, index 0, is
    // answered.
    window_.dialogs().message_box_answered.raise(0);
    EXPECT_TRUE(doc().markers.empty());
    // View group.
    ASSERT_TRUE(click("vertical_zoom_in"));
    EXPECT_GT(doc().vertical_zoom, 1.0f);
    // Mono file: the channel buttons stay inert.
    EXPECT_FALSE(click("swap_channels"));
    // Statistics show in the message box.
    ASSERT_TRUE(click("statistics"));
    EXPECT_TRUE(window_.dialogs().message_box_text.get().starts_with("Statistik"))
        << window_.dialogs().message_box_text.get();
}

TEST_F(ToolbarActions, PeakTargetsReachTheSettingsOnlyWhenFinite) {
    open({make_wav("a.wav", 0.25f)});
    window_.peak_target_db.set(-2.0f);
    ASSERT_TRUE(click("normalize_peak"));
    EXPECT_EQ(saved()["target_peak_db"], -2.0);
    // The file holds a constant 0.25, so its first sample is also its peak. After normalising to
    // -2 dBFS it is 10^(-2/20), about 0.794.
    EXPECT_NEAR(doc().samples.copy(0, 1)[0], std::pow(10.0f, -2.0f / 20.0f), 1e-4f);

    // Taken after the valid normalisation, so the exact comparison below shows that the two clicks
    // with non-finite targets leave this sample alone.
    const float before = doc().samples.copy(0, 1)[0];
    window_.peak_target_db.set(std::numeric_limits<float>::quiet_NaN());
    window_.true_peak_target_db.set(std::numeric_limits<float>::infinity());
    ASSERT_TRUE(click("normalize_peak"));
    ASSERT_TRUE(click("normalize_true_peak"));
    const Json j = saved();
    EXPECT_EQ(j["target_peak_db"], -2.0);
    // JSON has no literal for infinity or NaN, so a non-finite target that got as far as the file
    // could not come back as a number.
    EXPECT_TRUE(j["target_true_peak_db"].is_number());
    EXPECT_EQ(doc().samples.copy(0, 1)[0], before);
    // The file must also load through the regular settings loader, not just parse as JSON.
    EXPECT_TRUE(settings::load_editor_config().has_value());
}

TEST_F(ToolbarActions, PaddingToTheLongestTargetCountsFramesIn64Bits) {
    const fs::path p = home_.path() / "hi.wav";
    ASSERT_TRUE(audio::write_wav_f32(p, std::vector<float>(960, 0.5f), 1, 96000));
    open({p});
    // The product 600000 × 96000 is 57 600 000 000, well above the 32-bit limit of 4 294 967 295.
    // Wrapped to 32 bits and divided by 1000 it would give only 1 765 425 frames.
    app_->state().config().pad_target_ms = 600000;
    doc().cursor = 0;
    ASSERT_TRUE(click("fit_start_to_target"));
    // 600000 ms × 96000 / 1000 = 57 600 000 frames of silence before the cursor.
    EXPECT_EQ(doc().frames(), 57'600'000u + 960u);
}

}  // namespace
}  // namespace tovu::editor::test_app

namespace tovu::editor::test_app {
namespace {

// Answers every request with the same path and opens no window. A test that needs another target
// installs a new chooser before the next click.
class OneAnswerChooser : public FileChooser {
public:
    explicit OneAnswerChooser(fs::path answer) : answer_(std::move(answer)) {}
    ChosenPath choose(const FileChooserRequest&) override { return {answer_, {}}; }

private:
    fs::path answer_;
};

TEST_F(ToolbarActions, ExportAsksBeforeReplacingTheFileOfTheRewrittenName) {
    open({make_wav("a.wav", 0.25f)});
    const fs::path mp3 = home_.path() / "Aufnahme.mp3";
    test::write_file(mp3, "old contents");
    // The chosen name ends in .aac, but the export writes Aufnahme.mp3. Nothing exists under the
    // chosen name, so the question appears only if the check uses the rewritten one.
    app_->saving().set_file_chooser(std::make_shared<OneAnswerChooser>(home_.path() / "Aufnahme.aac"));
    ASSERT_TRUE(click("export"));
    // The click is accepted, yet no job may start before the question is answered.
    EXPECT_FALSE(app_->state().job_running());
    EXPECT_TRUE(window_.dialogs().message_box_visible.get());
    EXPECT_EQ(window_.dialogs().message_box_text.get(), mp3.string() + " gibt es schon. Ersetzen?");
    EXPECT_EQ(window_.dialogs().message_box_button_1_text.get(), "Ersetzen");
    EXPECT_EQ(window_.dialogs().message_box_button_2_text.get(), "Abbrechen");
    // Index 1 is the second button, "Abbrechen": no job starts and the old file keeps its
    // contents.
    window_.dialogs().message_box_answered.raise(1);
    EXPECT_FALSE(app_->state().job_running());
    EXPECT_EQ(*read_regular_file(mp3, 1 << 10), "old contents");

    // Asked again and answered "Ersetzen": the export runs.
    ASSERT_TRUE(click("export"));
    window_.dialogs().message_box_answered.raise(0);
    EXPECT_TRUE(app_->state().job_running());
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_TRUE(window_.status_text.get().starts_with("Exportiert")) << window_.status_text.get();
    // The old contents are 12 bytes long, so a size above 100 shows that the file was replaced.
    EXPECT_GT(fs::file_size(mp3), 100u);
}

// Exports and saves to a compressed format take the bitrate of the shared
// A save says the format it wrote, and the info line shows it from then on:
// a 32-bit float file saved as 16-bit PCM.
TEST_F(ToolbarActions, ASaveSaysTheFormatItWroteAndTheInfoLineShowsIt) {
    window_.waveform_width.set(480.0f);  // the views are laid out
    window_.waveform_height.set(100.0f);
    window_.overview_width.set(480.0f);
    open({make_wav("a.wav", 0.25f)});
    for (int i = 0; i < 3; ++i) app_->tick();
    EXPECT_EQ(window_.file_info_text.get(), "48000 Hz · 1 Kanal · 32 bit float · 0:00.100");
    window_.save_format_selected.raise("16-bit PCM");
    const fs::path saved = home_.path() / "b.wav";
    app_->saving().set_file_chooser(std::make_shared<OneAnswerChooser>(saved));
    ASSERT_TRUE(click("save_as"));
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_EQ(window_.status_text.get(), "Gespeichert: " + saved.string() + " (WAV 16 bit, 48000 Hz, TPDF-Dither)");
    // Waits for the text itself, because the info line may follow on a later tick than the one
    // that ended the job.
    tick_until([&] { return window_.file_info_text.get() != "48000 Hz · 1 Kanal · 32 bit float · 0:00.100"; });
    EXPECT_EQ(window_.file_info_text.get(), "48000 Hz · 1 Kanal · 16 bit · 0:00.100");
}

// The log beside a saved file speaks of what the file holds: a step undone
// before the save is not in it, one undone after a save is said undone, one
// redone is in it again. It takes the file's mode, a log made before too.
TEST_F(ToolbarActions, TheFileLogListsWhatTheSavedFileHoldsWithTheFilesMode) {
    const fs::path wav = make_wav("a.wav", 0.25f);
    // The suffix is added to the whole file name, giving a.wav.log.
    const fs::path log = wav.string() + ".log";
    test::write_file(log, "alt\n");
    fs::permissions(wav, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(log, fs::perms(0644));
    open({wav});
    // Reads the log afresh on each call, so it can serve as a wait condition while the app is
    // still writing.
    auto count = [&](const std::string& what) {
        const std::string text = test::read_file(log);
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    // Saves to the document's own path and waits twice: for the job, then for its log entry. The
    // argument is the total number of saves in the log so far, not the number to add.
    auto save = [&](std::size_t saves) {
        app_->saving().save_action();
        tick_until([&] { return !app_->state().job_running(); });
        tick_until([&] { return count("Gespeichert ===") == saves; });
    };
    app_->processing().normalize_peak();
    app_->processing().normalize_true_peak();
    EXPECT_EQ(test::read_file(log), "alt\n");  // nothing on disk holds the steps yet
    // Takes back only the true-peak step, so the first save holds the peak step alone.
    app_->processing().undo_action();
    save(1);
    // A peak of 0.25 is about -12.04 dBFS, so reaching -1.0 takes +11.04 dB, logged as +11.0.
    EXPECT_EQ(count("– Peak-Normalisierung (im Editor) ===\nZiel -1.0 dBFS, Gain +11.0 dB\n"), 1u);
    EXPECT_EQ(count("True-Peak"), 0u);
    EXPECT_LT(test::read_file(log).find("Peak-Normalisierung"), test::read_file(log).find("Gespeichert"));
    EXPECT_EQ(fs::status(log).permissions(), fs::perms(0600));

    app_->processing().undo_action();
    save(2);
    EXPECT_EQ(count("– Rückgängig gemacht: Peak-Normalisierung (im Editor) ===\n"), 1u);
    app_->processing().redo_action();
    save(3);
    // Earlier entries stay in the log, so the redone step makes two. The leading dash keeps the
    // "Rückgängig gemacht: Peak-Normalisierung" line out of this count.
    EXPECT_EQ(count("– Peak-Normalisierung (im Editor) ===\n"), 2u);
    EXPECT_EQ(count("Rückgängig gemacht"), 1u);

    // Saved under another name, the new file's log lists the step it holds.
    const fs::path other = home_.path() / "b.wav";
    app_->saving().set_file_chooser(std::make_shared<OneAnswerChooser>(other));
    ASSERT_TRUE(click("save_as"));
    tick_until([&] { return !app_->state().job_running(); });
    const fs::path other_log = other.string() + ".log";
    tick_until([&] { return test::read_file(other_log).find("Gespeichert") != std::string::npos; });
    EXPECT_NE(test::read_file(other_log).find("– Peak-Normalisierung (im Editor) ===\n"), std::string::npos);
    // The save under the new name is logged beside the new file only; the old log stays at three
    // saves.
    EXPECT_EQ(count("Gespeichert ==="), 3u);

    // Edits are steps the file holds too: a cut and a fade are named by
    // their steps' names.
    window_.fade_preview_enabled.set(false);
    doc().selection = FrameRange{0, 480};
    ASSERT_TRUE(click("cut"));
    doc().selection = FrameRange{0, 480};
    ASSERT_TRUE(click("fade_in_linear"));
    // After the save-as the document belongs to b.wav, so this plain save goes there and is logged
    // in other_log.
    app_->saving().save_action();
    tick_until([&] { return !app_->state().job_running(); });
    tick_until([&] {
        const std::string text = test::read_file(other_log);
        return text.find("Gespeichert ===") != text.rfind("Gespeichert ===");  // the second save is logged
    });
    const std::string edited = test::read_file(other_log);
    EXPECT_NE(edited.find("– Ausschneiden ===\n"), std::string::npos) << edited;
    EXPECT_NE(edited.find("– Fade-in"), std::string::npos) << edited;
}

// A FLAC export of a 16-bit document is 16-bit, with the document's samples.
TEST_F(ToolbarActions, AFlacExportOfA16BitDocumentIs16Bit) {
    const fs::path wav = home_.path() / "a.wav";
    // Made with sox because the test needs a real 16-bit source, whereas make_wav writes 32-bit
    // float.
    ASSERT_EQ(
        test::run_tool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", wav.string(), "synth", "0.2", "sine", "440"})
            .status,
        0);
    open({wav});
    const fs::path flac = home_.path() / "a.flac";
    app_->saving().set_file_chooser(std::make_shared<OneAnswerChooser>(flac));
    ASSERT_TRUE(click("export"));
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_EQ(window_.status_text.get(), "Exportiert (FLAC 16 bit (verlustfrei)): " + flac.string());
    const auto probe = test::run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=bits_per_raw_sample", "-of",
                                       "default=nw=1", flac.string()});
    EXPECT_EQ(probe.out, "bits_per_raw_sample=16\n");
    // Raw 16-bit output carries no header, so equal bytes mean equal samples.
    EXPECT_TRUE(test::run_tool({"sox", wav.string(), "-t", "s16", "-"}).out ==
                test::run_tool({"sox", flac.string(), "-t", "s16", "-"}).out);
}

// settings, raised to 32 kbit/s when it is lower.
TEST_F(ToolbarActions, CompressedExportAndSaveUseTheSharedBitrate) {
    open({make_wav("a.wav", 0.25f)});
    struct Case {
        std::uint32_t stored;
        std::uint32_t used;
    };
    for (const Case c : {Case{320, 320}, Case{16, 32}}) {
        SCOPED_TRACE(c.stored);
        settings::MainToAll shared = settings::default_main_to_all();
        shared.mp3_bitrate = c.stored;
        // The app is already running, so the export and the save must pick up the bitrate stored
        // here without a restart.
        ASSERT_TRUE(settings::save_main_to_all(shared));
        const std::string kbps = std::to_string(c.used);
        // The used bitrate is part of the name, so the second pass meets no existing file and no
        // question about replacing it.
        const fs::path exported = home_.path() / ("export" + kbps + ".mp3");
        app_->saving().set_file_chooser(std::make_shared<OneAnswerChooser>(exported));
        ASSERT_TRUE(click("export"));
        tick_until([&] { return !app_->state().job_running(); });
        EXPECT_EQ(window_.status_text.get(), "Exportiert (MP3, " + kbps + " kbit/s): " + exported.string());

        const fs::path saved = home_.path() / ("save" + kbps + ".mp3");
        app_->saving().set_file_chooser(std::make_shared<OneAnswerChooser>(saved));
        ASSERT_TRUE(click("save_as"));
        tick_until([&] { return !app_->state().job_running(); });
        EXPECT_EQ(window_.status_text.get(), "Gespeichert: " + saved.string() + " (MP3, " + kbps + " kbit/s)");
        for (const auto& file : {exported, saved}) {
            // The status text only says which bitrate was used; ffprobe reads it from the file, in
            // bit/s, so 32 kbit/s appears as 32000.
            auto probe = test::run_tool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                         "stream=bit_rate", "-of", "default=nw=1:nk=1", file.string()});
            EXPECT_EQ(probe.out, kbps + "000\n") << file;
        }
    }
}

}  // namespace
}  // namespace tovu::editor::test_app

#include "test_support/alsa_test_config.hpp"

namespace tovu::editor::test_app {
namespace {

TEST_F(ToolbarActions, APresetButtonShowsProgressThenTheResult) {
    std::vector<float> tone(48000 * 3);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.05f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / 48000.0f);
    const fs::path p = home_.path() / "tone.wav";
    ASSERT_TRUE(audio::write_wav_f32(p, tone, 1, 48000));
    open({p});
    window_.dialogs().preset_names.set({"−16 LUFS", "−14 LUFS"});
    // The preset index counts from 0, so 1 is "−14 LUFS" in the names set above.
    ASSERT_TRUE(click("lufs_normalize", 1));
    // No tick has run since the press, so the press itself must have put up the progress display.
    EXPECT_TRUE(window_.dialogs().progress_visible.get());
    EXPECT_TRUE(window_.dialogs().progress_cancellable.get());
    EXPECT_NE(window_.dialogs().progress_text.get().find("−14 LUFS"), std::string::npos)
        << window_.dialogs().progress_text.get();
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_FALSE(window_.dialogs().progress_visible.get());
    EXPECT_TRUE(window_.dialogs().message_box_text.get().starts_with("LUFS-Normalisierung auf -14.0 LUFS"))
        << window_.dialogs().message_box_text.get() << window_.status_text.get();
    EXPECT_EQ(doc().history.depth(), 1u);
}

TEST_F(ToolbarActions, FadePreviewPlaysTheChosenChannelOnlyAndLeavesTheDocument) {
    test::AlsaTestConfig cfg;
    // ALSA's file plugin replaces %r with the rate and %c with the channel count, hence
    // out-48000-2.raw below.
    cfg.add_file_output("out", std::nullopt, cfg.dir() / "out-%r-%c.raw").set_default("out").apply();
    const fs::path p = home_.path() / "st.wav";
    ASSERT_TRUE(audio::write_wav_f32(p, std::vector<float>(2 * 4800, 0.5f), 2, 48000));
    open({p});
    doc().selection = FrameRange{0, 4800};
    window_.fade_preview_enabled.set(true);
    window_.channel_target_selected.raise("Links");
    ASSERT_TRUE(click("fade_in_linear"));
    EXPECT_EQ(window_.status_text.get(), "Vorschau Fade-in (Linear) – Stopp beendet");
    EXPECT_TRUE(app_->processing().playback().playing);
    // The preview loops although the test never enabled looping, so it runs until stop is raised.
    EXPECT_TRUE(app_->processing().playback().loop_forced);
    EXPECT_EQ(doc().history.depth(), 0u);
    // Stop once the file output holds the first pass.
    const fs::path out = cfg.dir() / "out-48000-2.raw";
    tick_until([&] {
        std::error_code ec;
        return fs::file_size(out, ec) >= 2 * 4800 * sizeof(float);
    });
    window_.stop_clicked.raise();
    EXPECT_FALSE(app_->processing().playback().playing);
    const auto data = test::raw_values(test::read_file(out));
    ASSERT_GE(data.size(), 2u * 4800u);
    float left_peak = 0.0f;
    // The samples are interleaved: even indices are left, odd ones right. Only the first pass of
    // 4800 frames is checked.
    for (std::size_t i = 0; i < 2 * 4800; i += 2) {
        ASSERT_EQ(data[i + 1], 0.0f) << i;  // the right channel is silent
        left_peak = std::max(left_peak, std::abs(data[i]));
        ASSERT_LE(std::abs(data[i]), 0.5f);
    }
    // A linear fade over a constant 0.5 passes 0.4 after 80 % of the selection, so the first pass
    // must get well past that point.
    EXPECT_GT(left_peak, 0.4f);
    EXPECT_LT(std::abs(data[0]), 0.01f);  // a fade-in starts from silence
}

}  // namespace
}  // namespace tovu::editor::test_app

namespace tovu::editor::test_app {
namespace {

TEST_F(ToolbarActions, StatisticsOfADocumentWithoutARateDoNotDivideByZero) {
    std::vector<float> v(1000, 0.5f);
    // Built in memory with one channel and a rate of 0, then added directly, without going through
    // a file.
    Document d = make_document(SampleStore(std::move(v)), 1, 0, SourceFormat{});
    d.recovery_id = 9999;
    app_->state().documents().add(std::move(d));
    ASSERT_TRUE(click("statistics"));
    // The length in frames needs no rate, so it must still appear in the report.
    EXPECT_NE(window_.dialogs().message_box_text.get().find("(1000 Frames)"), std::string::npos)
        << window_.dialogs().message_box_text.get();
}

}  // namespace
}  // namespace tovu::editor::test_app
