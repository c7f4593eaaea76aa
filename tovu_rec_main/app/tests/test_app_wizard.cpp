// The first start in the real program: an empty or not yet set-up home runs
// the setup wizard before the main window, driven here by real input events.
#include "app/tests/app_fixture.hpp"

#include "settings_form/setup_wizard.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/json_io.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

using tovu::test::ui::find_item;
using tovu::test::ui::text_of;

// The settings files that the wizard tests compare or delete. With all three gone the home counts
// as empty, so a start runs the wizard.
const char* const kFiles[] = {"main_config.json", "verazed_config.json", "verazed_to_all.json"};

// Each test puts its input events into `wizard_shown` and then calls start(), which runs them
// while the wizard is open. What start() leaves behind, in the files and in `app`, is checked
// afterwards.
class WizardApp : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Set after the base SetUp, and shared with the test: a browse button only records its
        // request here, and the test decides when the answer or the cancel comes.
        chooser = held;
    }

    fs::path file(const char* name) const { return home.work_dir() / name; }
    // A missing file gets a marker text instead of being left out, so a file that appears or
    // vanishes makes two snapshots differ just as changed bytes do.
    std::map<std::string, std::string> file_bytes() const {
        std::map<std::string, std::string> out;
        for (const char* f : kFiles) out[f] = fs::exists(file(f)) ? tovu::test::read_file(file(f)) : "<fehlt>";
        return out;
    }
    Json doc(const char* name) const { return parse_json_strict(tovu::test::read_file(file(name))); }

    // A not yet finished set-up with values of its own in every field.
    void store_unfinished_setup() {
        settings::VerazedConfig v = settings::default_verazed_config();
        v.source_device_id = "Test-Eingang";
        v.active_channels = {3};
        v.path_template = "Sonder/{date}";
        v.silence_threshold_db = -51.5f;
        v.shm_audio_size = 8388608;
        ASSERT_TRUE(settings::save_verazed_config(v));
        settings::VerazedToAll t = settings::default_verazed_to_all();
        t.target_dir = (home.path() / "Alt").string();
        t.export_dir = (home.path() / "AltExport").string();
        t.shm_audio_size = 8388608;
        ASSERT_TRUE(settings::save_verazed_to_all(t));
        settings::MainConfig m = settings::default_main_config();
        // This flag is what brings the wizard on the next start, although all three files exist.
        m.setup_done = false;
        m.username = "anna";
        m.block_live_scan = true;
        m.output_device = "Kopfhörer";
        m.playback_volume_db = -6.0f;
        ASSERT_TRUE(settings::save_main_config(m));
    }

    // Reports a missing element as a failure but lets the test go on, so callers that use the
    // pointer have to test it for null first.
    QQuickItem* at(QQuickWindow& w, const char* name) {
        QQuickItem* found = find_item(&w, QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no element " << name;
        return found;
    }
    void press(QQuickWindow& w, const char* name) {
        if (QQuickItem* it = at(w, name)) tovu::test::ui::click(&w, it);
    }
    // Replaces a field's text by typing, as the operator does.
    void type_into(QQuickWindow& w, const char* name, const QString& text) {
        QQuickItem* field = at(w, name);
        if (field == nullptr) return;
        tovu::test::ui::click(&w, field);
        // Select all, then delete: otherwise the typed text would be added to what the field
        // already holds.
        tovu::test::ui::send_key(&w, Qt::Key_A, {}, Qt::ControlModifier);
        tovu::test::ui::send_key(&w, Qt::Key_Backspace);
        tovu::test::ui::type_text(&w, text);
        tovu::test::ui::settle(&w);
    }
    // Unlike at(), a missing element is no failure here; it counts as not shown, just like one
    // that exists but is invisible.
    static bool shown(QQuickWindow& w, const char* name) {
        QQuickItem* it = find_item(&w, QString::fromLatin1(name));
        return it != nullptr && it->isVisible();
    }
    // Counts from 0, while the header counts from 1: step 2 goes with "Schritt 3 von 3". A window
    // without this property would also give 0.
    static int step(QQuickWindow& w) { return w.property("wizardStep").toInt(); }
    static QString prop(QQuickWindow& w, const char* name) { return w.property(name).toString(); }

    // Created with the fixture object, so it already exists when SetUp hands it over.
    std::shared_ptr<HeldChooser> held = std::make_shared<HeldChooser>();
};

TEST_F(WizardApp, EmptyHomeWalksTheThreeStepsAndFinishWritesTheChoices) {
    for (const char* f : kFiles) fs::remove(file(f));
    const fs::path target = home.path() / "Neu" / "Aufnahmen";
    const fs::path picked_export = home.path() / "Gewählt";
    bool ran = false;
    // Has to be set before start(), which calls it. `ran` proves that it was called; without it a
    // start that skipped the wizard would pass over all the checks inside unnoticed.
    wizard_shown = [&](QQuickWindow& w) {
        ran = true;
        tovu::test::ui::settle(&w);
        EXPECT_EQ(w.title(), QStringLiteral("tovuRecorder – Erststart-Assistent"));
        EXPECT_EQ(text_of(at(w, "wizard_header")), QStringLiteral("Schritt 1 von 3"));
        EXPECT_EQ(text_of(at(w, "wizard_target_dir_field")), QStringLiteral("~/Aufnahmen"));
        EXPECT_EQ(text_of(at(w, "wizard_export_dir_field")), QStringLiteral("~/Export"));
        EXPECT_EQ(text_of(at(w, "wizard_next")), QStringLiteral("Weiter →"));

        // Back on the first step does nothing.
        press(w, "wizard_back");
        tovu::test::ui::settle(&w);
        EXPECT_EQ(step(w), 0);

        // The free space is that of the recordings folder as typed (/proc has none).
        type_into(w, "wizard_target_dir_field", QStringLiteral("/proc/aufnahmen"));
        EXPECT_EQ(prop(w, "wizardTargetDir"), QStringLiteral("/proc/aufnahmen"));
        // The text follows the typing with a delay, so it is awaited while events are processed
        // instead of being read at once.
        EXPECT_TRUE(process_until([&] { return prop(w, "wizardFreeSpaceText") == QStringLiteral("0 MB frei"); }));
        EXPECT_TRUE(shown(w, "wizard_free_space_line"));
        EXPECT_EQ(text_of(at(w, "wizard_free_space_value")), QStringLiteral("0 MB frei"));
        type_into(w, "wizard_target_dir_field", QString::fromStdString(target.string()));
        // The expected text comes from the wizard's own function, because the real free space
        // differs between machines. If it gives no value, the line is expected to be empty.
        const std::string want_free = settings_form::wizard_free_space_text(target.string()).value_or("");
        EXPECT_TRUE(process_until([&] { return prop(w, "wizardFreeSpaceText").toStdString() == want_free; }));

        // The export chooser answers after the recordings folder was edited: both edits stay.
        press(w, "wizard_browse_export_dir");
        EXPECT_EQ(held->title, "Export-Verzeichnis auswählen");
        // Typed while the export chooser is still unanswered. The target now ends in "Aufnahmen2",
        // so an answer that brought back the older state of the fields would show.
        type_into(w, "wizard_target_dir_field", QString::fromStdString(target.string()) + QStringLiteral("2"));
        held->answer(picked_export);
        tovu::test::ui::settle(&w);
        EXPECT_EQ(text_of(at(w, "wizard_export_dir_field")), QString::fromStdString(picked_export.string()));
        EXPECT_EQ(prop(w, "wizardTargetDir"), QString::fromStdString(target.string() + "2"));
        // A cancelled chooser changes nothing.
        press(w, "wizard_browse_target_dir");
        EXPECT_EQ(held->title, "Zielverzeichnis für Aufnahmen auswählen");
        held->cancel();
        tovu::test::ui::settle(&w);
        EXPECT_EQ(prop(w, "wizardTargetDir"), QString::fromStdString(target.string() + "2"));
        // Takes the "2" off again, since the summary and the saved files are compared with
        // `target` below.
        type_into(w, "wizard_target_dir_field", QString::fromStdString(target.string()));

        // Three quick clicks on "Weiter →" end on the last step.
        QQuickItem* next = at(w, "wizard_next");
        // There is no settling between the clicks. Two of them lead from step 0 to step 2; the
        // third hits the same button, which must not finish the wizard although it is
        // "Fertigstellen" on that step.
        for (int i = 0; i < 3; ++i) tovu::test::ui::click(&w, next);
        tovu::test::ui::settle(&w);
        EXPECT_EQ(step(w), 2);
        EXPECT_EQ(text_of(at(w, "wizard_header")), QStringLiteral("Schritt 3 von 3"));
        EXPECT_EQ(text_of(at(w, "wizard_next")), QStringLiteral("Fertigstellen"));

        // Back to the channels and format.
        press(w, "wizard_back");
        tovu::test::ui::settle(&w);
        // A wrong step leaves the callback here, because the fields used next belong to this step.
        ASSERT_EQ(step(w), 1);
        EXPECT_EQ(text_of(at(w, "wizard_channels_field")), QStringLiteral("0,1"));
        EXPECT_EQ(text_of(at(w, "wizard_format_description")), QStringLiteral("Rohe PCM-Daten (f32)"));
        EXPECT_FALSE(shown(w, "wizard_mono_warning"));
        // The field and the summary keep this text exactly as typed. Only the saved list is
        // parsed: " 2" gives 2, "x" is dropped and "+5" gives 5, so the file holds {2, 5}.
        type_into(w, "wizard_channels_field", QStringLiteral(" 2, x,+5"));
        EXPECT_EQ(prop(w, "wizardActiveChannels"), QStringLiteral(" 2, x,+5"));
        // One step down in the format list goes from the raw format to Wav64, and the description
        // has to follow.
        tovu::test::ui::press_on(&w, at(w, "wizard_format_box"), Qt::Key_Down);
        tovu::test::ui::settle(&w);
        EXPECT_EQ(prop(w, "wizardOutputFormat"), QStringLiteral("Wav64"));
        EXPECT_EQ(text_of(at(w, "wizard_format_description")), QStringLiteral("Wave64-Format (RF64)"));
        press(w, "wizard_mono_box");
        tovu::test::ui::settle(&w);
        EXPECT_TRUE(w.property("wizardMono").toBool());
        EXPECT_TRUE(shown(w, "wizard_mono_warning"));

        press(w, "wizard_next");
        tovu::test::ui::settle(&w);
        ASSERT_EQ(step(w), 2);
        // The channels line has three blanks after the colon: two belong to the label and the
        // third is the leading blank of the typed text.
        const QString lines[] = {
            QStringLiteral("Zielverzeichnis:  ") + QString::fromStdString(target.string()),
            QStringLiteral("Export-Verzeichnis:  ") + QString::fromStdString(picked_export.string()),
            QStringLiteral("Aktive Kanäle:   2, x,+5"), QStringLiteral("Ausgabeformat:  Wav64"),
            QStringLiteral("Mono:  Ja (alle Kanäle gemischt)")};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(text_of(at(w, ("wizard_summary_line_" + std::to_string(i)).c_str())), lines[i]);

        press(w, "wizard_next");  // "Fertigstellen"
        tovu::test::ui::settle(&w);
    };
    start();
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app);

    auto v = settings::load_verazed_config();
    ASSERT_TRUE(v);
    // The parsed form of " 2, x,+5".
    EXPECT_EQ(v->active_channels, (std::vector<std::uint16_t>{2, 5}));
    EXPECT_EQ(v->output_format, settings::VerazedOutputFormat::Wav64);
    EXPECT_TRUE(v->mono);
    EXPECT_EQ(v->source_device_id, "");
    auto t = settings::load_verazed_to_all();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->target_dir, target);
    EXPECT_EQ(t->export_dir, picked_export);
    EXPECT_TRUE(settings::load_main_config()->setup_done);
    // This run's session lies in the folders just chosen.
    EXPECT_EQ(app->info().paths.recording_dir, target);
    EXPECT_EQ(app->info().paths.export_dir, picked_export);
    // Compares the paths as text only. A session folder directly under the target gives its own
    // name; one elsewhere gives a path that begins with ".." or an empty one, and both fail.
    const fs::path inside = app->info().paths.session_dir.lexically_relative(target);
    EXPECT_TRUE(!inside.empty() && *inside.begin() != "..") << app->info().paths.session_dir;
    EXPECT_TRUE(fs::exists(app->info().paths.raw));

    // The next start goes straight to the main window.
    app->shutdown();
    app.reset();
    // The callback is still installed, so a wizard that came again would set this to true.
    ran = false;
    start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(app->window().window()->isVisible());
}

// The program's own log on a first start whose operator chooses another
// recordings folder: nothing is created in the default folder; the lines of
// the start (the assistant's included) are in the work folder's log and are
// carried into the session's log.
TEST_F(WizardApp, FirstStartLogsNothingIntoTheDefaultFolder) {
    for (const char* f : kFiles) fs::remove(file(f));
    const fs::path target = home.path() / "Gewählt";
    wizard_shown = [&](QQuickWindow& w) {
        tovu::test::ui::settle(&w);
        type_into(w, "wizard_target_dir_field", QString::fromStdString(target.string()));
        // Two steps forward from step 0 reach the summary; the third click, after the check,
        // finishes.
        for (int i = 0; i < 2; ++i) {
            press(w, "wizard_next");
            tovu::test::ui::settle(&w);
        }
        ASSERT_EQ(step(w), 2);
        press(w, "wizard_next");  // "Fertigstellen"
        tovu::test::ui::settle(&w);
    };
    // Read by start(), so it has to be set before it.
    install_logger = true;
    start();
    ASSERT_TRUE(app);
    ASSERT_EQ(app->info().paths.recording_dir, target);
    // Shut down before the logs are read, because the closing line "tovu_rec_main beendet" is
    // expected too. `app` is not reset, as its paths are still needed below.
    app->shutdown();

    EXPECT_FALSE(fs::exists(home.path() / "Aufnahmen")) << "the default recordings folder was created";
    const fs::path session_log = app->info().paths.session_dir / "tovu_rec_main.log";
    const fs::path work_log = home.work_dir() / "logs" / "tovu_rec_main.log";
    for (const fs::path& log : {session_log, work_log}) {
        ASSERT_TRUE(fs::is_regular_file(log)) << log;
        const std::string text = tovu::test::read_file(log);
        // These lines are required in both logs. The closing line is required only in the
        // session's log.
        for (const char* line : {"tovu_rec_main gestartet", "Erststart erkannt", "Setup abgeschlossen"})
            EXPECT_NE(text.find(line), std::string::npos) << log << " lacks " << line << ":\n" << text;
    }
    EXPECT_NE(tovu::test::read_file(session_log).find("tovu_rec_main beendet"), std::string::npos);
}

// Finishing changes exactly the wizard's fields; every other field keeps its
// stored value, the device that no element shows included.
TEST_F(WizardApp, FinishKeepsEveryOtherField) {
    store_unfinished_setup();
    // Taken before the start, so a field that any part of the start changed would show, not just
    // one changed by finishing.
    const Json main_before = doc("main_config.json");
    const Json cap_before = doc("verazed_config.json");
    const Json dirs_before = doc("verazed_to_all.json");
    wizard_shown = [&](QQuickWindow& w) {
        tovu::test::ui::settle(&w);
        EXPECT_EQ(prop(w, "wizardActiveChannels"), QStringLiteral("3"));
        EXPECT_EQ(prop(w, "wizardSourceDevice"), QStringLiteral("Test-Eingang"));
        // The export folder is the only value edited here. It is expected in the file as typed,
        // with the "~" not expanded.
        type_into(w, "wizard_export_dir_field", QStringLiteral("~/Fertig"));
        for (int i = 0; i < 2; ++i) {
            press(w, "wizard_next");
            tovu::test::ui::settle(&w);
        }
        press(w, "wizard_next");
        tovu::test::ui::settle(&w);
    };
    start();
    ASSERT_TRUE(app);

    // Takes the document by value, so the keys are erased from a copy and the caller's document
    // stays whole.
    const auto without = [](Json j, std::initializer_list<const char*> keys) {
        for (const char* k : keys) j.erase(k);
        return j;
    };
    // The main settings may reach the file after start() has returned, so the flag is awaited
    // before the files are compared.
    ASSERT_TRUE(process_until([] { return settings::load_main_config()->setup_done; }));
    const Json main_after = doc("main_config.json");
    EXPECT_EQ(main_after.at("setup_done"), Json(true));
    EXPECT_EQ(without(main_after, {"setup_done"}).dump(), without(main_before, {"setup_done"}).dump());
    const Json cap_after = doc("verazed_config.json");
    EXPECT_EQ(cap_after.at("source_device_id"), Json("Test-Eingang"));
    EXPECT_EQ(cap_after.at("active_channels"), Json::array({3}));
    // These are the wizard's own fields in this file. They are left out on both sides; the rest
    // must be equal as dumped text.
    const auto cap_fields = {"source_device_id", "active_channels", "output_format", "mono"};
    EXPECT_EQ(without(cap_after, cap_fields).dump(), without(cap_before, cap_fields).dump());
    const Json dirs_after = doc("verazed_to_all.json");
    EXPECT_EQ(dirs_after.at("export_dir"), Json("~/Fertig"));
    // Only the export folder is left out: the recordings folder is a wizard field too, but it was
    // not edited and must keep its stored value.
    EXPECT_EQ(without(dirs_after, {"export_dir"}).dump(), without(dirs_before, {"export_dir"}).dump());
}

// Closing the window on any step saves nothing and the start goes on; the
// wizard comes again next time.
TEST_F(WizardApp, ClosingOnAnyStepLeavesTheFilesAsTheyWere) {
    // Stored once for all three passes. This works only because closing saves nothing: each pass
    // finds the same unfinished set-up again.
    store_unfinished_setup();
    for (int close_on = 0; close_on < 3; ++close_on) {
        SCOPED_TRACE(close_on);
        std::map<std::string, std::string> before, after;
        bool ran = false;
        wizard_shown = [&](QQuickWindow& w) {
            ran = true;
            // Read inside the callback, so that whatever the start wrote before the wizard
            // appeared is not blamed on the closing.
            before = file_bytes();
            tovu::test::ui::settle(&w);
            type_into(w, "wizard_target_dir_field", QStringLiteral("/nie/gespeichert"));
            for (int i = 0; i < close_on; ++i) {
                press(w, "wizard_next");
                tovu::test::ui::settle(&w);
            }
            // The mono box belongs to step 1, so that pass closes with a second unsaved change
            // besides the folder.
            if (close_on == 1) press(w, "wizard_mono_box");
            EXPECT_EQ(step(w), close_on);
            w.close();
            tovu::test::ui::settle(&w);
            // Read before the callback returns, and so before the start goes on and could write
            // anything itself.
            after = file_bytes();
        };
        start();
        ASSERT_TRUE(ran);
        ASSERT_TRUE(app);
        EXPECT_TRUE(app->window().window()->isVisible());
        EXPECT_EQ(after, before);
        // Still false, which is why the next pass gets the wizard again.
        EXPECT_FALSE(settings::load_main_config()->setup_done);
        app->shutdown();
        app.reset();
    }
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
