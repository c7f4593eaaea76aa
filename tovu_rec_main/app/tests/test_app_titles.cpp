// The title panel in the real program: the album's spell check and its
// suggestions, Bible and list completions of the title editor, titles from
// markers, all reaching tracklist.json.
#include "app/tests/app_fixture.hpp"
#include "lists/managed_lists.hpp"
#include "tovu/ui/color_scheme.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

// Drives the program through its window's models and, in places, through real clicks and keys,
// then checks what the models show and what stored() reads back from disk. SetUp writes the
// configuration and a list file but does not launch anything; each test calls start() itself, so
// it can still put session files in place beforehand. Changes reach the track list file and some
// models with a delay, which is why those conditions are polled with process_until. A plain EXPECT
// right after a call demands that the result is there when the call returns.
class AppTitles : public AppFixture {
protected:
    // The base set-up runs first because home is used below. Everything here has to be on disk
    // before a test calls start().
    void SetUp() override {
        AppFixture::SetUp();
        // A schema with a list part, a Bible part and a spell-checked part.
        settings::MainConfig mcfg = settings::default_main_config();
        mcfg.setup_done = true;
        // The name ties the part to lists/Sprecher.txt, written below: typing in part 0 is
        // completed from that file's lines.
        mcfg.title_schema.parts[0].list_name = "Sprecher";
        // Part 1 gives up any list name, so its completions can only come from the Bible setting.
        mcfg.title_schema.parts[1].list_name.reset();
        mcfg.title_schema.parts[1].bible = true;
        ASSERT_TRUE(settings::save_main_config(mcfg));
        tovu::test::write_file(home.work_dir() / "lists" / "Sprecher.txt", "Schmidt\nSchulz\nMeier\n");
    }
    // Reads the file afresh on every call. A list that cannot be loaded becomes an empty one, so
    // the optional always holds a value and callers may dereference it at once; they still have to
    // check that tracks is not empty before indexing, because the file may not have been written
    // yet.
    std::optional<settings::TrackList> stored() {
        return settings::load_track_list(app->info().paths.track_list).value_or(settings::TrackList{});
    }
};

TEST_F(AppTitles, AMisspelledAlbumIsFlaggedAndAPickRewritesAlbumTitlesAndTheList) {
    start();
    // The lists the schema names exist, and the list manager shows them.
    ASSERT_TRUE(
        process_until([&] { return w().lists_model().managed_lists_model().contains(QStringLiteral("Sprecher")); }));
    // The set-up above writes only Sprecher.txt, so this checks a second list file that it did not
    // put there.
    EXPECT_TRUE(fs::exists(home.work_dir() / "lists" / "Interpret.txt"));

    w().title_model().addTitle();
    QQuickItem* field = item(QStringLiteral("album_field"));
    ASSERT_NE(field, nullptr);
    tovu::test::ui::click(w().window(), field);
    // Ctrl+A selects whatever the album field already holds, so the typed text replaces it instead
    // of being inserted into it.
    tovu::test::ui::send_key(w().window(), Qt::Key_A, QString(), Qt::ControlModifier);
    tovu::test::ui::type_text(w().window(), QStringLiteral("Gotesdienst am Sonntag"));
    ASSERT_TRUE(
        process_until([&] { return w().title_model().album_spelling_errors_model() == QStringList{"Gotesdienst"}; }));
    QQuickItem* label = item(QStringLiteral("album_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("color").value<QColor>(),
              QColor(tovu::ui::ColorScheme::instance().dark() ? "#e57373" : "#c62828"));  // the scheme's failure red
    // The misspelled album has to be saved before the correction, so that the later check proves
    // that the pick rewrote the stored list.
    ASSERT_TRUE(process_until([&] { return stored()->album == "Gotesdienst am Sonntag"; }));

    // Index 1000 addresses the album field, while the title editor's parts use 0 to 2. The same
    // index goes to applySpellingSuggestion below, where it makes the pick change album_text.
    w().suggestion_model().requestSpellingSuggestions(1000, QStringLiteral("Gotesdienst"));
    ASSERT_TRUE(process_until([&] {
        return w().suggestion_model().spelling_field_index() == 1000 &&
               w().suggestion_model().spelling_suggestions_model().contains(QStringLiteral("Gottesdienst"));
    }));
    EXPECT_LE(w().suggestion_model().spelling_suggestions_model().size(), 7);
    w().title_model().applySpellingSuggestion(QStringLiteral("Gotesdienst"), 1000, QStringLiteral("Gottesdienst"));
    // Only the flagged word is exchanged; "am Sonntag" stays. Text and error list are checked
    // without waiting, so both must be updated within the call.
    EXPECT_EQ(w().title_model().album_text(), QStringLiteral("Gottesdienst am Sonntag"));
    EXPECT_TRUE(w().title_model().album_spelling_errors_model().isEmpty());
    ASSERT_TRUE(process_until([&] {
        auto list = stored();
        return list->album == "Gottesdienst am Sonntag" && !list->tracks.empty() &&
               list->tracks[0].album == "Gottesdienst am Sonntag";
    }));
}

TEST_F(AppTitles, TheEditorCompletesBibleAndListPartsAndAppliesIntoTheList) {
    start();
    w().title_model().addTitle();
    // Both sides are awaited: the saved list and the row that openTitleEditor(0) refers to.
    ASSERT_TRUE(
        process_until([&] { return stored()->tracks.size() == 1 && w().title_model().title_rows().size() == 1; }));
    w().title_model().openTitleEditor(0);
    ASSERT_EQ(w().title_model().title_editor_index(), 0);
    ASSERT_EQ(w().title_model().editor_parts_model().size(), 3);

    // A Bible part answers within the call, so its suggestions are checked at once; the list part
    // further down is polled.
    w().suggestion_model().suggestPartEntries(1, QStringLiteral("1. Joh 3,16"));
    EXPECT_EQ(w().suggestion_model().part_suggestions_index(), 1);
    EXPECT_EQ(w().suggestion_model().part_suggestions_model(), QStringList{"1. Johannes 3,16"});
    w().suggestion_model().takeBibleCompletion(1, QStringLiteral("1. Johannes 3,16"));

    w().suggestion_model().suggestPartEntries(0, QStringLiteral("sch"));
    ASSERT_TRUE(process_until([&] { return w().suggestion_model().suggestion_field_index() == 0; }));
    // Matching ignores case and goes by the typed letters: "sch" finds Schmidt and Schulz, but not
    // Meier.
    EXPECT_EQ(w().suggestion_model().list_suggestions_model(), (QStringList{"Schmidt", "Schulz"}));
    w().suggestion_model().takeListEntry(0, QStringLiteral("Schulz"));

    // This call also carries the typed text into the editor: "Predigt" is passed nowhere else, yet
    // it must end up as the third stored part.
    w().suggestion_model().suggestPartEntries(2, QStringLiteral("Predigt"));
    w().title_model().applyTitleEditor(0);
    // The title is built from the three parts in order, joined by " - ", while the parts
    // themselves are stored separately as well.
    ASSERT_TRUE(process_until([&] {
        auto list = stored();
        return !list->tracks.empty() && list->tracks[0].title == "Schulz - 1. Johannes 3,16 - Predigt";
    }));
    EXPECT_EQ(stored()->tracks[0].parts, (std::vector<std::string>{"Schulz", "1. Johannes 3,16", "Predigt"}));
}

// A word the dictionary has nothing for: the suggestion line says so.
TEST_F(AppTitles, AFlaggedWordWithoutSuggestionsSaysSo) {
    start();
    QQuickItem* field = item(QStringLiteral("album_field"));
    ASSERT_NE(field, nullptr);
    tovu::test::ui::click(w().window(), field);
    tovu::test::ui::send_key(w().window(), Qt::Key_A, QString(), Qt::ControlModifier);
    tovu::test::ui::type_text(w().window(), QStringLiteral("Qqxqqxqqxqq"));
    ASSERT_TRUE(
        process_until([&] { return w().title_model().album_spelling_errors_model() == QStringList{"Qqxqqxqqxqq"}; }));
    w().suggestion_model().requestSpellingSuggestions(1000, QStringLiteral("Qqxqqxqqxqq"));
    // An empty suggestion list looks the same before and after the answer, so the wait is for the
    // field index and the word, which show that this request was answered.
    ASSERT_TRUE(process_until([&] {
        return w().suggestion_model().spelling_field_index() == 1000 &&
               w().suggestion_model().spelling_word() == QStringLiteral("Qqxqqxqqxqq");
    }));
    ASSERT_TRUE(w().suggestion_model().spelling_suggestions_model().isEmpty())
        << w().suggestion_model().spelling_suggestions_model().join(',').toStdString();
    settle();
    QQuickItem* section = item(QStringLiteral("WordSuggestionSection"));
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(section->isVisible());
    QQuickItem* none = tovu::test::ui::find_item(section, QStringLiteral("NoSuggestionsLine"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(tovu::test::ui::text_of(none), QStringLiteral("keine Vorschläge"));
}

// Taking the same list entry a second time replaces what was typed since.
TEST_F(AppTitles, TheSameCompletionTakenTwiceReplacesTheTypedText) {
    start();
    w().title_model().addTitle();
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 1; }));
    w().title_model().set_title_editor_index(0);
    w().title_model().openTitleEditor(0);
    settle();
    QQuickItem* field = item(QStringLiteral("part_edit"));  // the first part: list "Sprecher"
    ASSERT_NE(field, nullptr);
    tovu::test::ui::click(w().window(), field);
    // The second round takes the same value as the first. An update that only happens when the
    // value changes would leave "sch" in the field.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tovu::test::ui::send_key(w().window(), Qt::Key_A, QString(), Qt::ControlModifier);
        tovu::test::ui::type_text(w().window(), QStringLiteral("sch"));
        ASSERT_TRUE(process_until([&] { return w().suggestion_model().suggestion_field_index() == 0; }));
        ASSERT_EQ(w().suggestion_model().list_suggestions_model(), (QStringList{"Schmidt", "Schulz"}));
        // Return takes the first entry, Schmidt, with no selection made beforehand.
        key(Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("Schmidt"));
    }
}

// "→ Titelgrenze" turns the selected block boundary into title markers and
// leaves the other boundaries alone.
TEST_F(AppTitles, ToTitleBoundaryConvertsTheSelectedBlockBoundaryOnly) {
    const fs::path session = home.path() / "Aufnahmen" / "alt";
    fs::create_directories(session / "marker");
    std::vector<float> audio(12 * 48000 * 2);
    // Both samples of a stereo frame get the same value, and the sign flips every 24 frames: index
    // 48 is frame 24, 24 / 24 = 1 is odd, so 0.5. A full period is 48 frames, a 1000 Hz square
    // wave at 48000 Hz.
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = (i / 2 / 24) % 2 ? 0.5f : -0.5f;
    std::string bytes(reinterpret_cast<const char*>(audio.data()), audio.size() * 4);
    tovu::test::write_file(session / "session.raw", bytes);
    tovu::test::write_file(session / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
    // The markers are saved before start() so that they are loaded with the session. They sit at 4
    // s and 8 s, samples 192000 and 384000, inside the 12 s of audio.
    ASSERT_TRUE(settings::save_marker_file(session / "marker",
                                           settings::Marker{7, settings::MarkerType::Block, 4 * 48000, {}, {}, {}}));
    ASSERT_TRUE(settings::save_marker_file(session / "marker",
                                           settings::Marker{8, settings::MarkerType::Block, 8 * 48000, {}, {}, {}}));
    start({session.string()});
    ASSERT_EQ(app->markers().snapshot().markers().size(), 2u);

    // The boundary is named by its marker id, 7, not by its position in the list.
    w().marker_model().convertBlockBoundary(7);
    // Takes a new snapshot on each call; polling a single old one would never see the conversion.
    const auto has = [&](std::uint64_t id, settings::MarkerType type) {
        const auto snap = app->markers().snapshot();
        return std::ranges::any_of(snap.markers(),
                                   [&](const settings::Marker& m) { return m.id == id && m.marker_type == type; });
    };
    ASSERT_TRUE(process_until([&] { return !has(7, settings::MarkerType::Block); }));
    EXPECT_TRUE(has(8, settings::MarkerType::Block));
    const auto snap = app->markers().snapshot();
    // The session began with Block markers only, so a Start marker can only come from the
    // conversion.
    EXPECT_TRUE(std::ranges::any_of(
        snap.markers(), [](const settings::Marker& m) { return m.marker_type == settings::MarkerType::Start; }));
}

TEST_F(AppTitles, TitlesFromMarkersAndDeleting) {
    start();
    // One pair from 1 s to 2 s, which gives the "1 Marker-Paare" expected in the status.
    w().marker_model().addStartMarker(48000);
    w().marker_model().addEndMarker(96000);
    w().title_model().addTitle();
    // The Start marker's own title and the added one are saved first.
    ASSERT_TRUE(process_until([&] { return stored()->tracks.size() == 2; }));
    w().title_model().titlesFromMarkers();
    ASSERT_TRUE(
        process_until([&] { return w().title_model().title_status_text().contains(QStringLiteral("Marker-Paare")); }));
    // The status counts what the list holds once it is saved.
    ASSERT_TRUE(process_until([&] { return stored()->tracks.size() == 2; }));
    const auto list = stored();
    // A title counts as planned when its end does not lie after its start. With two titles, one of
    // them planned, the status would read "2 Titel (1 geplant) – 1 Marker-Paare".
    const auto planned = std::ranges::count_if(
        list->tracks, [](const settings::TrackEntry& t) { return t.end_sample <= t.start_sample; });
    EXPECT_EQ(
        w().title_model().title_status_text().toStdString(),
        std::to_string(list->tracks.size()) + " Titel (" + std::to_string(planned) + " geplant) – 1 Marker-Paare");
    // Later rebuilds of the rows keep the result in view while the list is unchanged.
    for (int i = 0; i < 2; ++i) {
        w().title_model().refreshTitles();
        process_for(200ms);
    }
    EXPECT_TRUE(w().title_model().title_status_text().contains(QStringLiteral("Marker-Paare")))
        << w().title_model().title_status_text().toStdString();
    const auto before = list->tracks.size();
    // Deleting goes by row index, so the rows must first match the saved list.
    ASSERT_TRUE(
        process_until([&] { return static_cast<std::size_t>(w().title_model().title_rows().size()) == before; }));
    w().title_model().openTitleEditor(0);
    ASSERT_EQ(w().title_model().title_editor_index(), 0);
    // The deleted title is the one open in the editor, so the editor has to close, shown by index
    // -1, and the stored list shrinks by exactly one.
    w().title_model().deleteTitle(0);
    EXPECT_TRUE(process_until([&] { return w().title_model().title_editor_index() == -1; }));
    ASSERT_TRUE(process_until([&] { return stored()->tracks.size() == before - 1; }));
}

}  // namespace
}  // namespace tovu::rec::app::test

// The test program brings its own main, which leaves the set-up and the run to run_window_tests
// and returns its result as the exit code.
int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
