// The loudness-preset, settings and silence dialogs through their callbacks,
// with the settings saved by a real store into the test's HOME.
#include <fstream>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/paths.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {
namespace {

using test_app::AppFixture;

class DialogHandlers : public AppFixture {
protected:
    EditorDialogs& d_ = window_.dialogs();

    std::shared_ptr<EditorSettingsStore> start_with_store() {
        auto store =
            std::make_shared<EditorSettingsStore>(editor_settings_file(), settings::default_editor_config(), true);
        start(store);
        return store;
    }
    // The names of the presets in editor_config.json.
    std::vector<std::string> stored_preset_names(EditorSettingsStore& store) {
        EXPECT_TRUE(store.flush());
        std::ifstream in(work_dir() / settings::kEditorConfigFile);
        const auto json = nlohmann::json::parse(in);
        std::vector<std::string> names;
        for (const auto& p : json.at("loudness_presets")) names.push_back(p.at("name").get<std::string>());
        return names;
    }
    // The first `frames` frames of a mono document: loud (0.5) except where
    // `quiet` ranges lie.
    std::uint64_t open_with_silences(std::size_t frames, std::vector<std::pair<std::size_t, std::size_t>> quiet) {
        std::vector<float> s(frames, 0.5f);
        for (auto [a, b] : quiet) std::fill(s.begin() + std::ptrdiff_t(a), s.begin() + std::ptrdiff_t(b), 0.0f);
        const fs::path p = home_.path() / "quiet.wav";
        EXPECT_TRUE(audio::write_wav_f32(p, s, 1, 1000));
        return open({p}).at(0);
    }
};

// Another preset clicked in the list over edits not taken over asks as
// "Neu" does: "Abbrechen" keeps the edits and the preset shown, "Verwerfen"
// shows the one clicked, "Übernehmen" stores the edits first; without edits
// the click switches at once.
TEST_F(DialogHandlers, AnotherPresetOverEditsAsksFirst) {
    auto store = start_with_store();
    const auto defaults = settings::default_loudness_presets();
    ASSERT_GE(defaults.size(), 2u);
    window_.button_pressed.raise("loudness_settings", 0);
    d_.preset_selected.raise(1);
    EXPECT_FALSE(d_.message_box_visible.get());
    EXPECT_EQ(d_.preset_name.get(), defaults[1].name);

    struct Case {
        std::int32_t answer;
        std::int32_t shown;
        std::string name_shown;
        std::string stored_second;
    };
    const std::string edited = "Geändert";
    for (const Case& c : {Case{2, 1, edited, defaults[1].name}, Case{1, 0, defaults[0].name, defaults[1].name},
                          Case{0, 0, defaults[0].name, edited}}) {
        SCOPED_TRACE(c.answer);
        d_.preset_selected.raise(1);
        d_.message_box_answered.raise(1);  // a question left from the case before
        d_.preset_name.set(edited);
        d_.preset_selected.raise(0);
        ASSERT_TRUE(d_.message_box_visible.get()) << "the edits went without a question";
        EXPECT_EQ(d_.message_box_text.get(), "Die Änderungen an „" + app_->state().config().loudness_presets[1].name +
                                                 "“ sind noch nicht übernommen.");
        EXPECT_EQ(d_.selected_preset.get(), 1) << "switched before the answer";
        d_.message_box_answered.raise(c.answer);
        EXPECT_EQ(d_.selected_preset.get(), c.shown);
        EXPECT_EQ(d_.preset_name.get(), c.name_shown);
        EXPECT_EQ(app_->state().config().loudness_presets.at(1).name, c.stored_second);
    }
    EXPECT_EQ(stored_preset_names(*store).at(1), edited);  // in the file too
}

TEST_F(DialogHandlers, PresetsAreCreatedStoredAndDeletedInTheFile) {
    auto store = start_with_store();
    const auto defaults = settings::default_loudness_presets();
    EXPECT_EQ(d_.preset_names.get().size(), defaults.size());  // filled at start
    d_.preset_selected.raise(1);
    window_.button_pressed.raise("loudness_settings", 0);  // always opens on the first preset
    EXPECT_TRUE(d_.loudness_dialog_visible.get());
    EXPECT_EQ(d_.selected_preset.get(), 0);
    EXPECT_EQ(d_.preset_name.get(), defaults[0].name);

    d_.preset_new_clicked.raise();
    EXPECT_EQ(d_.selected_preset.get(), 2);
    EXPECT_EQ(d_.preset_name.get(), "Neu");
    EXPECT_EQ(d_.preset_ratio_text.get(), "3.0");
    EXPECT_EQ(stored_preset_names(*store), (std::vector<std::string>{defaults[0].name, defaults[1].name, "Neu"}));

    // A blank name is stored as "Preset".
    d_.preset_name.set(" ");
    d_.preset_target_lufs.set(-23.0f);
    d_.preset_save_clicked.raise();
    EXPECT_EQ(window_.status_text.get(), "Lautheits-Einstellung gespeichert");
    EXPECT_EQ(d_.preset_names.get().back(), "Preset");
    EXPECT_EQ(stored_preset_names(*store).back(), "Preset");
    EXPECT_EQ(app_->state().config().loudness_presets.back().target_lufs, -23.0f);

    // A ratio that does not read stores nothing.
    d_.preset_ratio_text.set("3:1");
    d_.preset_name.set("Kaputt");
    d_.preset_save_clicked.raise();
    EXPECT_EQ(window_.status_text.get(), "Ungültiger Wert für Ratio: 3:1");
    EXPECT_EQ(d_.preset_message_text.get(), "Ungültiger Wert für Ratio: 3:1");
    EXPECT_EQ(app_->state().config().loudness_presets.back().name, "Preset");

    // "Neu" over edits not taken over asks first: "Abbrechen" keeps them,
    // "Verwerfen" drops them, "Übernehmen" stores them before the new preset
    // comes.
    d_.preset_new_clicked.raise();
    EXPECT_TRUE(d_.message_box_visible.get());
    EXPECT_EQ(d_.message_box_text.get(), "Die Änderungen an „Preset“ sind noch nicht übernommen.");
    d_.message_box_answered.raise(2);
    EXPECT_EQ(d_.preset_name.get(), "Kaputt");
    EXPECT_EQ(app_->state().config().loudness_presets.size(), 3u);
    d_.preset_new_clicked.raise();
    d_.message_box_answered.raise(1);
    EXPECT_EQ(d_.preset_name.get(), "Neu");
    // Every preset has a name of its own (the toolbar shows a button per
    // name): a second "Neu" is "Neu 2", and no preset takes another's name.
    d_.preset_new_clicked.raise();
    EXPECT_FALSE(d_.message_box_visible.get());
    EXPECT_EQ(d_.preset_name.get(), "Neu 2");
    d_.preset_name.set("Neu");
    d_.preset_save_clicked.raise();
    EXPECT_EQ(window_.status_text.get(),
              "Eine Lautheits-Einstellung „Neu“ gibt es schon – bitte einen anderen Namen wählen");
    EXPECT_EQ(d_.preset_message_text.get(), window_.status_text.get()) << "the dialog does not say why";
    d_.preset_name.set("Eigene");
    d_.preset_new_clicked.raise();
    d_.message_box_answered.raise(0);
    EXPECT_EQ(stored_preset_names(*store),
              (std::vector<std::string>{defaults[0].name, defaults[1].name, "Preset", "Neu", "Eigene", "Neu 2"}));

    // "Löschen" asks first, naming the preset; "Abbrechen" keeps it.
    auto delete_shown = [&](std::int32_t answer) {
        const std::string name = d_.preset_name.get();
        d_.preset_delete_clicked.raise();
        EXPECT_TRUE(d_.message_box_visible.get());
        EXPECT_EQ(d_.message_box_text.get(), "Lautheits-Einstellung „" + name + "“ löschen?");
        d_.message_box_answered.raise(answer);
    };
    delete_shown(1);
    EXPECT_EQ(app_->state().config().loudness_presets.size(), 6u);
    for (int i = 0; i < 3; ++i) delete_shown(0);
    EXPECT_EQ(window_.status_text.get(), "Lautheits-Einstellung „Neu“ gelöscht");

    // The middle of three: the next one moves into its place and is shown.
    d_.preset_selected.raise(1);
    delete_shown(0);
    EXPECT_EQ(d_.selected_preset.get(), 1);
    EXPECT_EQ(d_.preset_name.get(), "Preset");
    EXPECT_EQ(stored_preset_names(*store), (std::vector<std::string>{defaults[0].name, "Preset"}));
    // The last one: the new last one is shown.
    delete_shown(0);
    EXPECT_EQ(d_.selected_preset.get(), 0);
    delete_shown(0);
    EXPECT_EQ(d_.selected_preset.get(), -1);
    EXPECT_TRUE(d_.preset_names.get().empty());
    EXPECT_TRUE(stored_preset_names(*store).empty());
    // An empty list: "Übernehmen" with readable fields does nothing.
    window_.status_text.set("");
    d_.preset_ratio_text.set("2");
    d_.preset_save_clicked.raise();
    EXPECT_EQ(window_.status_text.get(), "");
    EXPECT_TRUE(app_->state().config().loudness_presets.empty());

    d_.loudness_dialog_closed.raise();
    EXPECT_FALSE(d_.loudness_dialog_visible.get());
}

TEST_F(DialogHandlers, GraphDragsMoveOnlyTheGrabbedHandle) {
    window_.button_pressed.raise("loudness_settings", 0);
    d_.preset_threshold_db.set(-30.0f);
    d_.preset_ratio_text.set("3.0");
    d_.preset_knee_db.set(6.0f);
    d_.compressor_field_edited.raise();
    const float w = 230.0f;
    // Without a press on a handle a drag does nothing.
    d_.compressor_curve_dragged.raise(0.0f, 0.0f, w, w);
    EXPECT_EQ(d_.preset_threshold_db.get(), -30.0f);

    // The threshold handle to the right edge: −0.5 and the knee shrinks.
    d_.compressor_curve_pressed.raise(d_.compressor_handle_0_x.get() * w, d_.compressor_handle_0_y.get() * w, w, w);
    d_.compressor_curve_dragged.raise(w + 40.0f, 0.0f, w, w);
    EXPECT_EQ(d_.preset_threshold_db.get(), -0.5f);
    EXPECT_EQ(d_.preset_knee_db.get(), 1.0f);
    EXPECT_EQ(d_.compressor_threshold_path.get(), "M 59.50 0 L 59.50 60");
    d_.compressor_curve_released.raise();
    d_.compressor_curve_dragged.raise(0.0f, 0.0f, w, w);
    EXPECT_EQ(d_.preset_threshold_db.get(), -0.5f);

    // The ratio handle: a quarter down at −30 gives 2.0.
    d_.preset_threshold_db.set(-30.0f);
    d_.compressor_field_edited.raise();
    d_.compressor_curve_pressed.raise(d_.compressor_handle_1_x.get() * w, d_.compressor_handle_1_y.get() * w, w, w);
    d_.compressor_curve_dragged.raise(w, w / 4.0f, w, w);
    EXPECT_EQ(d_.preset_ratio_text.get(), "2.0");
    EXPECT_FLOAT_EQ(d_.compressor_handle_1_y.get(), 0.25f);  // the handle follows
    d_.compressor_curve_released.raise();

    // Unreadable ratio: a press grabs nothing, paths are gone.
    d_.preset_ratio_text.set("x");
    d_.compressor_field_edited.raise();
    EXPECT_EQ(d_.compressor_curve_path.get(), "");
    d_.compressor_curve_pressed.raise(w, w / 4.0f, w, w);
    d_.preset_ratio_text.set("2.0");
    d_.compressor_curve_dragged.raise(w, w / 2.0f, w, w);
    EXPECT_EQ(d_.preset_ratio_text.get(), "2.0");
}

TEST_F(DialogHandlers, SettingsApplyBoundsSavesAndClosesOrShowsTheFailure) {
    auto store = start_with_store();
    window_.button_pressed.raise("editor_settings", 0);
    EXPECT_TRUE(d_.settings_dialog_visible.get());
    EXPECT_EQ(d_.editor_settings.get().pad_target_ms, 500.0f);
    EditorSettingsValues v = d_.editor_settings.get();
    v.pad_target_ms = 1234.5f;
    v.autosave_secs = 7200.0f;
    v.target_peak_db = -55.0f;
    v.target_true_peak_db = -3.0f;
    d_.editor_settings.set(v);
    d_.editor_settings_applied.raise();
    tick_until([&] { return !d_.settings_dialog_visible.get(); });
    EXPECT_EQ(window_.status_text.get(), "Einstellungen gespeichert");
    EXPECT_EQ(window_.peak_target_db.get(), -40.0f);
    EXPECT_EQ(window_.true_peak_target_db.get(), -3.0f);
    const auto saved = settings::load_editor_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pad_target_ms, 1235u);
    EXPECT_EQ(saved->autosave_secs, 3600u);

    // A folder where the file belongs: the dialog stays with the error, the
    // values are in effect.
    window_.button_pressed.raise("editor_settings", 0);
    fs::remove(work_dir() / settings::kEditorConfigFile);
    fs::create_directories(work_dir() / settings::kEditorConfigFile / "x");
    v.crossfade_ms = 7.0f;
    d_.editor_settings.set(v);
    window_.status_text.set("");
    d_.editor_settings_applied.raise();
    tick_until([&] { return !d_.settings_message_text.get().empty(); });
    EXPECT_TRUE(d_.settings_message_text.get().starts_with("Speichern fehlgeschlagen: "))
        << d_.settings_message_text.get();
    EXPECT_TRUE(d_.settings_dialog_visible.get());
    EXPECT_EQ(app_->state().config().crossfade_ms, 7.0f);
    EXPECT_EQ(window_.status_text.get(), "");  // shown in the dialog, not twice
    // Reopening empties the error line.
    window_.button_pressed.raise("editor_settings", 0);
    EXPECT_EQ(d_.settings_message_text.get(), "");
}

TEST_F(DialogHandlers, UndoSpillFollowsTheSettingAndSpilledStepsStayUndoable) {
    const auto ids = open({make_wav("a.wav", 0.25f), make_wav("b.wav", 0.5f)});
    for (auto& doc : app_->state().documents()) doc.history.set_spill_dir(std::nullopt);
    window_.button_pressed.raise("editor_settings", 0);
    EditorSettingsValues v = d_.editor_settings.get();
    v.undo_disk = true;
    d_.editor_settings.set(v);
    d_.editor_settings_applied.raise();
    const auto a = app_->state().documents().find(ids[0])->history.spill_dir();
    const auto b = app_->state().documents().find(ids[1])->history.spill_dir();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);

    // A step goes to its file, then spilling is switched off.
    Document& doc = *app_->state().documents().find(ids[0]);
    const std::vector<float> before = doc.samples.to_vector();
    doc.history.set_budget_bytes(1);
    edit(ids[0], 0.5f);
    edit(ids[0], 0.5f);
    ASSERT_EQ(doc.history.spilled_flags().front(), true);
    v.undo_disk = false;
    d_.editor_settings.set(v);
    d_.editor_settings_applied.raise();
    EXPECT_FALSE(doc.history.spill_dir());
    ASSERT_TRUE(undo_document(doc));
    ASSERT_TRUE(undo_document(doc));
    EXPECT_EQ(doc.samples.to_vector(), before);
}

TEST_F(DialogHandlers, SilenceDetectionSetsMarkersAndKeepsThemWhenNothingIsFound) {
    auto store = start_with_store();
    window_.button_pressed.raise("detect_silence", 0);
    EXPECT_EQ(d_.silence_dialog_threshold_db.get(), -50.0f);
    EXPECT_EQ(d_.silence_dialog_min_ms.get(), 2000.0f);
    EXPECT_FALSE(d_.silence_dialog_replace_markers.get());
    // No document: the values are stored, the dialog stays.
    d_.silence_dialog_min_ms.set(0.3f);
    d_.silence_detect_run.raise();
    EXPECT_TRUE(d_.silence_dialog_visible.get());
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(settings::load_editor_config()->silence_detect_min_ms, 1u);

    // 1000 Hz: quiet [0, 100) and [500, 700) of 1000 frames, 100 ms minimum.
    const auto id = open_with_silences(1000, {{0, 100}, {500, 700}, {800, 850}});
    Document& doc = *app_->state().documents().find(id);
    doc.markers = {500, 900};
    d_.silence_dialog_min_ms.set(100.0f);
    d_.silence_detect_run.raise();
    EXPECT_FALSE(d_.silence_dialog_visible.get());
    EXPECT_EQ(doc.markers, (std::vector<Frame>{100, 500, 700, 900}));
    EXPECT_EQ(window_.status_text.get(), "2 Stille-Bereiche erkannt, 4 Marker gesetzt");

    // Replacing, but nothing found: the markers stay.
    d_.silence_dialog_replace_markers.set(true);
    d_.silence_dialog_min_ms.set(5000.0f);
    d_.silence_detect_run.raise();
    EXPECT_EQ(doc.markers, (std::vector<Frame>{100, 500, 700, 900}));
    EXPECT_EQ(window_.status_text.get(), "Keine Stille gefunden (Schwelle/Mindestdauer anpassen?)");
    // Replacing with a find.
    d_.silence_dialog_min_ms.set(50.0f);
    d_.silence_detect_run.raise();
    EXPECT_EQ(doc.markers, (std::vector<Frame>{100, 500, 700, 800, 850}));
    // The check box keeps its state over a reopening.
    window_.button_pressed.raise("detect_silence", 0);
    EXPECT_TRUE(d_.silence_dialog_replace_markers.get());
    EXPECT_EQ(d_.silence_dialog_min_ms.get(), 50.0f);
}

TEST_F(DialogHandlers, LufsPresetRunsUnderTheProgressOverlayAndCanBeCancelled) {
    const fs::path pink = home_.path() / "pink.wav";
    ASSERT_TRUE(test::run_quietly("sox -R -n -r 48000 -e float -b 32 -c 2 " + test::shell_quoted(pink) +
                                  " synth 12 pinknoise vol 0.2"));
    const auto id = open({pink}).at(0);
    const auto before = app_->state().documents().find(id)->samples.to_vector();

    // Cancelled: the overlay goes, the document stays as it was.
    window_.button_pressed.raise("lufs_normalize", 0);
    ASSERT_TRUE(d_.progress_visible.get());
    EXPECT_TRUE(d_.progress_cancellable.get());
    EXPECT_TRUE(d_.progress_text.get().starts_with("Normalisiere „")) << d_.progress_text.get();
    d_.job_cancel_clicked.raise();
    EXPECT_FALSE(d_.progress_visible.get());
    EXPECT_EQ(window_.status_text.get(), "Abgebrochen");
    for (int i = 0; i < 50; ++i) app_->tick();
    EXPECT_EQ(app_->state().documents().find(id)->samples.to_vector(), before);

    // A negative index is the first preset; the result is one undo step and
    // a box with the report.
    window_.button_pressed.raise("lufs_normalize", -3);
    ASSERT_TRUE(d_.progress_visible.get());
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_FALSE(d_.progress_visible.get());
    EXPECT_TRUE(d_.message_box_visible.get());
    EXPECT_EQ(d_.message_box_button_1_text.get(), "Schließen");
    EXPECT_EQ(app_->state().documents().find(id)->history.depth(), 1u);
    const fs::path out = home_.path() / "out.wav";
    ASSERT_TRUE(app_->saving().start_save(id, out));
    EXPECT_FALSE(d_.progress_cancellable.get());  // a save cannot be stopped
    tick_until([&] { return !app_->state().job_running(); });
    const std::string report =
        test::run_tool(
            {"sh", "-c", "ffmpeg -hide_banner -nostats -i " + test::shell_quoted(out) + " -af ebur128 -f null - 2>&1"})
            .out;
    const float target = settings::default_loudness_presets()[0].target_lufs;
    EXPECT_NEAR(test::last_reported_value(report, "I:"), target, 0.2) << report;
}

// A load that runs until the test ends it: its lines go through the real
// tick, "Abbrechen" ends it and drops the queue, and its result arriving
// afterwards is ignored. Saving and exporting cannot be stopped.
TEST_F(DialogHandlers, ProgressOverlayFollowsALongJobThroughTheTick) {
    std::vector<std::shared_ptr<JobChannel>> started;
    app_->session().set_load_job_starter([&](ui::WorkerPool&, fs::path) {
        started.push_back(std::make_shared<JobChannel>());
        return started.back();
    });
    const fs::path a = make_wav("a.wav", 0.5f);
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) app_->session().open_path(home_.path() / name);
    tick_until([&] { return app_->state().job_running() && app_->session().queued_loads().size() == 2; });
    ASSERT_EQ(started.size(), 1u);
    std::shared_ptr<JobChannel> job = started[0];
    EXPECT_TRUE(d_.progress_visible.get());
    EXPECT_TRUE(d_.progress_cancellable.get());
    EXPECT_TRUE(d_.progress_text.get().starts_with("Lade ")) << d_.progress_text.get();

    app_->tick();
    EXPECT_EQ(d_.progress_log_text.get(), "");
    ASSERT_TRUE(job->push_progress_line("Lese Kopf …"));
    ASSERT_TRUE(job->push_progress_line("Baue Übersicht …"));
    app_->tick();
    EXPECT_EQ(d_.progress_log_text.get(), "Lese Kopf …\nBaue Übersicht …");
    window_.clear_changes();
    app_->tick();
    app_->tick();
    EXPECT_EQ(window_.changes(), std::vector<std::string>{});

    d_.job_cancel_clicked.raise();
    EXPECT_TRUE(job->cancelled());
    EXPECT_FALSE(app_->state().job_running());
    EXPECT_TRUE(app_->session().queued_loads().empty());
    EXPECT_FALSE(d_.progress_visible.get());
    EXPECT_EQ(window_.status_text.get(), "Abgebrochen");
    // The worker ends later with a good file: nothing opens, nothing else starts.
    job->put(run_load(a));
    for (int i = 0; i < 5; ++i) app_->tick();
    EXPECT_TRUE(app_->state().documents().empty());
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(window_.status_text.get(), "Abgebrochen");

    app_->session().set_load_job_starter(start_load);
    const auto id = open({a}).at(0);
    ASSERT_TRUE(app_->saving().start_save(id, home_.path() / "saved.wav"));
    EXPECT_FALSE(d_.progress_cancellable.get());
    d_.job_cancel_clicked.raise();
    EXPECT_TRUE(app_->state().job_running());
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_EQ(first_sample_on_disk(home_.path() / "saved.wav"), 0.5f);

    // An export can be cancelled like a save through the encoder.
    app_->saving().start_export_job(*app_->state().documents().find(id), home_.path() / "a.mp3");
    EXPECT_TRUE(d_.progress_visible.get());
    EXPECT_TRUE(d_.progress_cancellable.get());
    d_.job_cancel_clicked.raise();
    EXPECT_FALSE(app_->state().job_running());
    EXPECT_FALSE(d_.progress_visible.get());
    EXPECT_EQ(window_.status_text.get(), "Abgebrochen");
}

TEST_F(DialogHandlers, AQuestionWithoutAnyButtonIsRefused) {
    EXPECT_FALSE(app_->state().show_message_box("Frage?", "", "", ""));
    EXPECT_FALSE(d_.message_box_visible.get());
    EXPECT_TRUE(app_->state().show_message_box("Frage?", "", "Nein", ""));
    EXPECT_TRUE(d_.message_box_visible.get());
}

}  // namespace
}  // namespace tovu::editor
