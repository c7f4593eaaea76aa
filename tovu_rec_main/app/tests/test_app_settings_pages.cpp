// The settings pages in the real program: filled from the files, edited
// with real input events, saved by "Speichern" into exactly their fields.
#include "app/tests/app_fixture.hpp"

#include "test_support/test_env.hpp"
#include "tovu/core/json_io.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

using tovu::test::ui::find_item;
using tovu::test::ui::text_of;

class SettingsPages : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        chooser = held;
        // Values of their own in fields the pages do not own.
        settings::MainConfig m = *settings::load_main_config();
        m.username = "anna";
        m.block_live_scan = true;
        m.playback_volume_db = -3.0f;
        ASSERT_TRUE(settings::save_main_config(m));
        settings::VerazedToAll t = *settings::load_verazed_to_all();
        t.shm_audio_size = 8388608;
        ASSERT_TRUE(settings::save_verazed_to_all(t));
        settings::VerazedConfig v = *settings::load_verazed_config();
        v.shm_audio_size = 8388608;
        v.source_device_id = "Test-Eingang";
        v.start_preroll_secs = 2.5f;
        ASSERT_TRUE(settings::save_verazed_config(v));
    }

    fs::path file(const char* name) const { return home.work_dir() / name; }
    Json doc(const char* name) const { return parse_json_strict(tovu::test::read_file(file(name))); }

    void open_settings() {
        // Wide enough for the title-schema rows.
        w().view_model().set_right_panel_width_value(760);
        settle();
        click(QStringLiteral("tab_2"));
        ASSERT_TRUE(process_until([&] { return !w().settings().path_settings()->target_dir().isEmpty(); }));
    }
    void open_section(const char* name) { click(QString::fromLatin1(name)); }
    bool shown(const char* name) {
        QQuickItem* it = find_item(w().window(), QString::fromLatin1(name));
        return it != nullptr && it->isVisible();
    }
    // Replaces a field's text by typing into it.
    void type_into(QQuickItem* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        tovu::test::ui::click(w().window(), field);
        tovu::test::ui::send_key(w().window(), Qt::Key_A, {}, Qt::ControlModifier);
        tovu::test::ui::send_key(w().window(), Qt::Key_Backspace);
        tovu::test::ui::type_text(w().window(), text);
        settle();
    }
    void type_into(const char* name, const QString& text) { type_into(item(QString::fromLatin1(name)), text); }
    // The status line's first line (the folder notes follow it).
    bool saved_with(const char* status) {
        return process_until([&] {
            return w().settings().saving()->settings_status_text().section(QLatin1Char('\n'), 0, 0) ==
                   QString::fromUtf8(status);
        });
    }

    std::shared_ptr<HeldChooser> held = std::make_shared<HeldChooser>();
};

TEST_F(SettingsPages, EditEveryPageAndSaveKeepsTheFieldsThePagesDoNotOwn) {
    start();
    open_settings();
    EXPECT_EQ(w().settings().saving()->settings_status_text(), QString());
    const fs::path target = home.path() / "NeueAufnahmen";

    open_section("paths_section");
    type_into("target_dir_field", QString::fromStdString(target.string()));
    type_into("path_template_field", QStringLiteral("{year}/Gottesdienst"));
    EXPECT_TRUE(text_of(item(QStringLiteral("record_path_preview"))).endsWith(QStringLiteral("/Gottesdienst")))
        << text_of(item(QStringLiteral("record_path_preview"))).toStdString();

    open_section("paths_section");
    open_section("export_section");
    tovu::test::ui::press_on(w().window(), item(QStringLiteral("wav_format_combo")), Qt::Key_Up);
    click(QStringLiteral("normalize_check"));
    type_into("external_filename_edit", QStringLiteral("liste"));

    open_section("export_section");
    open_section("title_schema_section");
    type_into(find_item(item(QStringLiteral("title_part_row_0")), QStringLiteral("title_part_heading")),
              QStringLiteral("Lied"));

    click(QStringLiteral("settings_save"));
    ASSERT_TRUE(saved_with("Gespeichert: Ordner & Pfade, Export, Titel-Schema"))
        << w().settings().saving()->settings_status_text().toStdString();
    ASSERT_TRUE(process_until([&] { return settings::load_main_config()->title_schema.parts[0].heading == "Lied"; }));

    const auto m = *settings::load_main_config();
    EXPECT_EQ(m.username, std::optional<std::string>("anna"));
    EXPECT_EQ(m.block_live_scan, std::optional<bool>(true));
    EXPECT_EQ(m.playback_volume_db, -3.0f);
    EXPECT_EQ(m.external_export_filename, "liste");
    const auto t = *settings::load_verazed_to_all();
    EXPECT_EQ(t.target_dir, target);
    EXPECT_EQ(t.shm_audio_size, 8388608u);
    const auto a = *settings::load_main_to_all();
    EXPECT_EQ(a.path_template, "{year}/Gottesdienst");
    EXPECT_TRUE(a.normalize_on_export);
    EXPECT_NE(a.wav_export_format, settings::WavExportFormat::Float32);
    const auto v = *settings::load_verazed_config();
    EXPECT_EQ(v.source_device_id, "Test-Eingang");
    EXPECT_EQ(v.shm_audio_size, 8388608u);
    EXPECT_EQ(v.start_preroll_secs, 2.5f);

    // Closed and opened again, a page starts from the current values.
    open_section("title_schema_section");
    open_section("paths_section");
    ASSERT_TRUE(shown("PathSettingsPage"));
    open_section("paths_section");
    EXPECT_FALSE(shown("PathSettingsPage"));
    open_section("paths_section");
    EXPECT_EQ(text_of(item(QStringLiteral("target_dir_field"))), QString::fromStdString(target.string()));
}

// A settings file that cannot be read is left alone: the other three are
// saved, the status tells of the failure, and a later good save replaces it.
TEST_F(SettingsPages, AFileThatCannotBeReadIsLeftAloneAndTheOthersAreSaved) {
    start();
    open_settings();
    open_section("paths_section");
    const fs::path target = home.path() / "Anderswo";
    type_into("target_dir_field", QString::fromStdString(target.string()));
    type_into("path_template_field", QStringLiteral("bleibt/{date}"));
    // A link that points at itself: it cannot be read.
    fs::remove(file("main_to_all.json"));
    fs::create_symlink("main_to_all.json", file("main_to_all.json"));

    click(QStringLiteral("settings_save"));
    ASSERT_TRUE(saved_with("Fehler beim Speichern – siehe Log"));
    EXPECT_EQ(fs::read_symlink(file("main_to_all.json")), "main_to_all.json");
    EXPECT_EQ(settings::load_verazed_to_all()->target_dir, target);

    fs::remove_all(file("main_to_all.json"));
    click(QStringLiteral("settings_save"));
    ASSERT_TRUE(saved_with("Gespeichert: Ordner & Pfade"))
        << w().settings().saving()->settings_status_text().toStdString();
    EXPECT_EQ(settings::load_main_to_all()->path_template, "bleibt/{date}");
}

// A main_config.json that cannot be read (a link that points at itself):
// "Speichern" says that saving failed while the other files take the new
// values; the edit is kept, and once the file is gone it lands by itself.
TEST_F(SettingsPages, AMainConfigThatCannotBeWrittenIsSaidAndItsEditLandsLater) {
    start();
    open_settings();
    open_section("paths_section");
    type_into("path_template_field", QStringLiteral("neu/{date}"));
    open_section("paths_section");
    open_section("export_section");
    type_into("external_filename_edit", QStringLiteral("spaeter"));
    fs::remove(file("main_config.json"));
    fs::create_symlink("main_config.json", file("main_config.json"));

    click(QStringLiteral("settings_save"));
    ASSERT_TRUE(saved_with("Fehler beim Speichern – siehe Log"));
    EXPECT_EQ(settings::load_main_to_all()->path_template, "neu/{date}");
    EXPECT_TRUE(process_until([&] {
        return w().capture_model().save_problem_text().startsWith(QStringLiteral("Speichern fehlgeschlagen"));
    })) << w().capture_model().save_problem_text().toStdString();

    fs::remove(file("main_config.json"));
    EXPECT_TRUE(process_until([&] { return w().capture_model().save_problem_text().isEmpty(); }));
    EXPECT_EQ(settings::load_main_config()->external_export_filename, "spaeter");
}

// The backend is stored at once; a chooser answering late keeps the edit
// made meanwhile; a cancelled chooser changes nothing.
TEST_F(SettingsPages, BackendAtOnceAndChoosersKeepEditsMadeMeanwhile) {
    start();
    open_settings();
    open_section("playback_section");
    ASSERT_TRUE(shown("OutputDeviceSection"));
    tovu::test::ui::press_on(w().window(), item(QStringLiteral("backend_combo")), Qt::Key_Down);
    settle();
    EXPECT_EQ(w().settings().playback_settings()->playback_backend_name(), QStringLiteral("tovu_verazed"));
    EXPECT_TRUE(shown("VerazedPlaybackNote"));
    EXPECT_FALSE(shown("OutputDeviceSection"));
    EXPECT_TRUE(
        process_until([] { return settings::load_main_config()->audio_backend == settings::AudioBackend::Verazed; }));

    open_section("playback_section");
    open_section("paths_section");
    click(QStringLiteral("pick_export_dir"));
    EXPECT_EQ(held->title, "Export-Verzeichnis auswählen");
    type_into("target_dir_field", QStringLiteral("/getippt"));
    held->answer(home.path() / "Gewählt");
    settle();
    EXPECT_EQ(w().settings().path_settings()->target_dir(), QStringLiteral("/getippt"));
    EXPECT_EQ(w().settings().path_settings()->export_dir(), QString::fromStdString((home.path() / "Gewählt").string()));
    EXPECT_EQ(text_of(item(QStringLiteral("export_dir_field"))),
              QString::fromStdString((home.path() / "Gewählt").string()));

    const auto before = w().settings_data();
    click(QStringLiteral("pick_target_dir"));
    held->cancel();
    settle();
    EXPECT_EQ(w().settings_data(), before);
}

// Typing in a daytime row keeps the field's focus; every change is stored
// at once.
TEST_F(SettingsPages, DaytimeTypingKeepsTheFocusAndAddingStoresAtOnce) {
    start();
    open_settings();
    open_section("daytime_section");
    ASSERT_TRUE(process_until([&] { return w().settings().daytime_settings()->segments()->rows().size() == 6; }));
    QQuickItem* name = find_item(item(QStringLiteral("daytime_row_1")), QStringLiteral("daytime_name"));
    ASSERT_NE(name, nullptr);
    type_into(name, QStringLiteral("Gottesdienst"));
    EXPECT_TRUE(name->hasActiveFocus());
    EXPECT_EQ(text_of(name), QStringLiteral("Gottesdienst"));
    EXPECT_TRUE(process_until([] { return settings::load_main_to_all()->daytime_segments[1].name == "Gottesdienst"; }));
    settle();
    EXPECT_TRUE(name->hasActiveFocus());
    EXPECT_EQ(text_of(name), QStringLiteral("Gottesdienst"));

    click(QStringLiteral("add_daytime_segment"));
    EXPECT_TRUE(process_until([] { return settings::load_main_to_all()->daytime_segments.size() == 7; }));
    EXPECT_TRUE(process_until([&] { return w().settings().daytime_settings()->segments()->rows().size() == 7; }));
    EXPECT_EQ(settings::load_main_to_all()->daytime_segments[6].name, "Neu");
}

// Choosing a daytime in the main window shows it in the path previews at once.
TEST_F(SettingsPages, ChoosingADaytimeRefreshesThePathPreviews) {
    start();
    open_settings();
    open_section("paths_section");
    const QStringList names = w().daytime_model().daytime_names_model();
    ASSERT_EQ(names.size(), 6);
    ASSERT_TRUE(process_until([&] { return !w().settings().path_settings()->record_path_preview().isEmpty(); }));
    const int current = w().daytime_model().selected_daytime_index();
    const bool down = current < names.size() - 1;
    const QString chosen = names[down ? current + 1 : current - 1];
    ASSERT_FALSE(w().settings().path_settings()->record_path_preview().endsWith(chosen));
    tovu::test::ui::press_on(w().window(), item(QStringLiteral("daytime_combo")), down ? Qt::Key_Down : Qt::Key_Up);
    settle();
    EXPECT_TRUE(process_until([&] { return w().daytime_model().current_daytime_text() == chosen; }));
    EXPECT_TRUE(process_until([&] { return w().settings().path_settings()->record_path_preview().endsWith(chosen); }))
        << w().settings().path_settings()->record_path_preview().toStdString() << " / " << chosen.toStdString();
    EXPECT_TRUE(text_of(item(QStringLiteral("record_path_preview"))).endsWith(chosen));
}

// A recording template that is not taken as typed (an absolute path, "~",
// "..") is said in the page beside its preview: the session folder it makes
// lies in the recording folder. A plain template says nothing.
TEST_F(SettingsPages, ATemplateNotTakenAsTypedIsSaidBesideItsPreview) {
    start();
    open_settings();
    open_section("paths_section");
    const QString target = w().settings().path_settings()->target_dir();
    ASSERT_FALSE(target.isEmpty());
    const struct {
        const char* typed;
        const char* preview;
        const char* said;  // the notice's first words; empty: none shown
    } cases[] = {
        {"/work/walk10/small", "work/walk10/small", "Kein absoluter Pfad"},
        {"  \\srv\\Aufnahmen", "srv/Aufnahmen", "Kein absoluter Pfad"},
        {"~/Gottesdienst", "~/Gottesdienst", "„~“ steht hier nicht für den Home-Ordner"},
        {"Gottesdienst/../../etc", "Gottesdienst/etc", "„.“ und „..“ entfallen"},
        {"Gottesdienst/Abend", "Gottesdienst/Abend", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type_into("path_template_field", QString::fromUtf8(c.typed));
        EXPECT_EQ(text_of(item(QStringLiteral("record_path_preview"))), "→ " + QString::fromUtf8(c.preview));
        QQuickItem* notice = item(QStringLiteral("record_path_notice"));
        ASSERT_NE(notice, nullptr) << "the page has no notice line";
        if (*c.said == '\0') {
            EXPECT_FALSE(notice->isVisible()) << text_of(notice).toStdString();
            continue;
        }
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(text_of(notice).startsWith(QString::fromUtf8(c.said))) << text_of(notice).toStdString();
        EXPECT_TRUE(text_of(notice).endsWith(target + "/" + QString::fromUtf8(c.preview) + "."))
            << text_of(notice).toStdString();
    }
}

// Title parts are added, moved and removed in the working copy; only
// "Speichern" stores them.
TEST_F(SettingsPages, TitlePartsAddMoveRemove) {
    start();
    open_settings();
    open_section("title_schema_section");
    const auto rows = [&] { return w().settings().title_scheme_settings()->title_parts()->rows(); };
    ASSERT_TRUE(process_until([&] { return !rows().isEmpty(); }));
    const qsizetype n = rows().size();
    click(QStringLiteral("add_title_part"));
    ASSERT_EQ(rows().size(), n + 1);
    const auto added = rows();
    EXPECT_TRUE(std::any_of(added.begin(), added.end(),
                            [](const auto& r) { return r.heading == QStringLiteral("Neuer Teil"); }));
    const auto press_in = [&](const char* row, const char* button) {
        tovu::test::ui::click(w().window(), find_item(item(QString::fromLatin1(row)), QString::fromLatin1(button)));
        settle();
    };
    press_in("title_part_row_1", "title_part_up");
    EXPECT_EQ(rows()[0], added[1]);
    EXPECT_EQ(rows()[1], added[0]);
    press_in("title_part_row_0", "title_part_down");
    EXPECT_EQ(rows(), added);
    press_in("title_part_row_0", "title_part_remove");
    EXPECT_EQ(rows().size(), n);
    EXPECT_EQ(rows()[0], added[1]);
    EXPECT_EQ(settings::load_main_config()->title_schema.parts.size(), static_cast<std::size_t>(n));
}

// The list choice of every title part offers the managed lists, those the
// start-up made for the schema and one made in the list manager later.
TEST_F(SettingsPages, TheListChoiceOffersTheManagedLists) {
    start();
    open_settings();
    open_section("title_schema_section");
    const auto offered = [&] {
        QQuickItem* combo = item(QStringLiteral("title_part_list"));
        QStringList out;
        if (combo == nullptr) return out;
        const int n = combo->property("count").toInt();
        for (int i = 0; i < n; ++i) {
            QString text;
            QMetaObject::invokeMethod(combo, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
            out.push_back(text);
        }
        return out;
    };
    EXPECT_TRUE(process_until([&] {
        return offered() ==
               QStringList({QStringLiteral("(keine)"), QStringLiteral("Beitragsart"), QStringLiteral("Interpret")});
    })) << offered().join(", ").toStdString();

    w().lists_model().createList(QStringLiteral("Lieder"));
    EXPECT_TRUE(process_until([&] { return offered().contains(QStringLiteral("Lieder")); }))
        << offered().join(", ").toStdString();
}

// The output devices are listed on the workers: a few PCMs (two of them with
// the same description, told apart by their ALSA names), then none.
TEST_F(SettingsPages, OutputDevicesFromTheAlsaConfiguration) {
    start();
    open_settings();
    open_section("playback_section");
    const auto devices = [&] { return w().settings().playback_settings()->output_devices_model(); };
    {
        using Io = tovu::test::AlsaTestConfig::Io;
        tovu::test::AlsaTestConfig alsa;
        alsa.add_pcm("lautsprecher", "type null", "Lautsprecher", Io::Output)
            .add_pcm("kopf_a", "type null", "Kopfhörer", Io::Output)
            .add_pcm("kopf_b", "type null", "Kopfhörer", Io::Output)
            .add_pcm("mikro", "type null", "Mikrofon", Io::Input);
        alsa.apply();
        click(QStringLiteral("refresh_output_devices"));
        ASSERT_TRUE(process_until([&] { return devices().size() == 3; })) << devices().join(", ").toStdString();
        EXPECT_TRUE(devices().contains(QStringLiteral("Lautsprecher")));
        EXPECT_EQ(devices().filter(QStringLiteral("Kopfhörer (")).size(), 2) << devices().join(", ").toStdString();
        EXPECT_FALSE(shown("NoOutputDeviceNote"));
    }
    {
        tovu::test::AlsaTestConfig none;
        none.apply();
        click(QStringLiteral("refresh_output_devices"));
        ASSERT_TRUE(process_until([&] { return devices().isEmpty(); }));
        EXPECT_TRUE(shown("NoOutputDeviceNote"));
        // In the panel's narrowest width the note wraps and the device row
        // with its refresh button stays inside the panel.
        w().view_model().set_right_panel_width_value(300);
        settle();
        QQuickItem* panel = item(QStringLiteral("settings_scroll"));
        const qreal panel_right = panel->mapToScene(QPointF(panel->width(), 0)).x();
        for (const char* name : {"refresh_output_devices", "output_device_combo", "NoOutputDeviceNote"}) {
            QQuickItem* it = item(QString::fromLatin1(name));
            EXPECT_LE(it->mapToScene(QPointF(it->width(), 0)).x(), panel_right + 0.5) << name;
        }
    }
}

// The list is made afresh each time it comes into view, from the files
// ALSA's configuration loads as they are then (a changed ~/.asoundrc).
TEST_F(SettingsPages, OutputDevicesAreListedAfreshWhenTheListComesIntoView) {
    tovu::test::AlsaTestConfig alsa;
    const fs::path user = alsa.dir() / "asoundrc";
    const auto device = [](const std::string& name, const std::string& description) {
        return "pcm." + name + " { type null\n hint { show on description \"" + description + "\" } }\n";
    };
    tovu::test::write_file(user, device("erster", "Erster"));
    alsa.add_raw("<" + user.string() + ">").apply();
    start();
    open_settings();
    open_section("playback_section");
    const auto devices = [&] { return w().settings().playback_settings()->output_devices_model(); };
    ASSERT_TRUE(process_until([&] { return devices() == QStringList{QStringLiteral("Erster")}; }))
        << devices().join(", ").toStdString();

    click(QStringLiteral("tab_0"));
    tovu::test::write_file(user, device("zweiter", "Zweiter"));
    click(QStringLiteral("tab_2"));
    EXPECT_TRUE(process_until([&] { return devices() == QStringList{QStringLiteral("Zweiter")}; }))
        << devices().join(", ").toStdString();
}

// A tooltip shown when its section closes goes with it.
TEST_F(SettingsPages, ATooltipGoesWithItsSection) {
    start();
    open_settings();
    open_section("playback_section");
    QQuickItem* button = item(QStringLiteral("refresh_output_devices"));
    ASSERT_NE(button, nullptr);
    const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseMove(w().window(), at.toPoint() + QPoint(1, 0));
    QTest::mouseMove(w().window(), at.toPoint());
    ASSERT_TRUE(process_until([&] {
        QQuickItem* tip = find_item(w().window(), QStringLiteral("refresh_output_devices_tip"));
        return tip != nullptr && tip->property("shown").toBool();
    }));
    open_section("playback_section");
    EXPECT_EQ(
        tovu::test::ui::count_visible_items(w().window()->contentItem()->parentItem(), QStringLiteral("hover_tip")), 0);
    EXPECT_EQ(find_item(w().window(), QStringLiteral("refresh_output_devices_tip")), nullptr);
}

// A fresh install: the pages show the values in use and where each value is
// set, a number field has one pair of buttons, the album preview is the
// album the title list takes, and a save names every page it stored, the
// daytimes too (stored as they are typed).
TEST_F(SettingsPages, ThePagesTellWhatIsInUseAndEverySavedPageIsNamed) {
    start();
    open_settings();
    // A fresh main_config.json holds an empty format: the export writes a text playlist.
    ASSERT_EQ(settings::load_main_config()->external_export_format, "");
    open_section("export_section");
    QQuickItem* format = item(QStringLiteral("external_format_combo"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->property("displayText").toString().toStdString(), "Textdatei");
    EXPECT_EQ(format->property("currentIndex").toInt(), 1);
    open_section("export_section");

    open_section("marker_creation_section");
    QQuickItem* marker_page = item(QStringLiteral("MarkerCreationSettingsPage"));
    ASSERT_NE(marker_page, nullptr);
    EXPECT_EQ(tovu::test::ui::count_visible_items(marker_page, QStringLiteral("step_column")), 5);
    EXPECT_EQ(tovu::test::ui::count_visible_items(marker_page, QStringLiteral("fine_column")), 0);
    open_section("marker_creation_section");
    // The capture window has no silence settings: the note sends there only
    // what it holds, and the silence threshold to its page here.
    const QString note = text_of(item(QStringLiteral("settings_capture_note")));
    const QString to_capture = note.section(QStringLiteral("(„Hintergrundprogramm anzeigen“)"), 0, 0);
    EXPECT_FALSE(to_capture.contains(QStringLiteral("Stille"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Stille-Schwelle steht hier unter „Marker-Erstellung“")))
        << note.toStdString();

    open_section("paths_section");
    ASSERT_TRUE(process_until([&] { return !w().settings().path_settings()->album_preview().isEmpty(); }));
    const std::string album = w().title_model().album_text().toStdString();
    EXPECT_EQ(w().settings().path_settings()->album_preview().toStdString(), album);
    EXPECT_EQ(text_of(item(QStringLiteral("album_preview"))).toStdString(), "→ Album: " + album);
    type_into("default_album_field", QStringLiteral("{daytime} GD"));
    EXPECT_TRUE(process_until([&] {
        return w().settings().path_settings()->album_preview() ==
               w().daytime_model().current_daytime_text() + QStringLiteral(" GD");
    })) << w().settings().path_settings()->album_preview().toStdString();
    open_section("paths_section");

    open_section("daytime_section");
    ASSERT_TRUE(process_until([&] { return w().settings().daytime_settings()->segments()->rows().size() == 6; }));
    type_into(find_item(item(QStringLiteral("daytime_row_1")), QStringLiteral("daytime_name")),
              QStringLiteral("Gottesdienst"));
    ASSERT_TRUE(process_until([] { return settings::load_main_to_all()->daytime_segments[1].name == "Gottesdienst"; }));
    click(QStringLiteral("settings_save"));
    EXPECT_TRUE(saved_with("Gespeichert: Ordner & Pfade, Tageszeit"))
        << w().settings().saving()->settings_status_text().toStdString();
    click(QStringLiteral("settings_save"));
    EXPECT_TRUE(saved_with("Einstellungen gespeichert – nichts geändert"))
        << w().settings().saving()->settings_status_text().toStdString();
    // The format shown is the one stored: the file keeps its value.
    EXPECT_EQ(settings::load_main_config()->external_export_format, "");
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
