// Daytime segments stored at once, the working title schema and the path previews.
#include "settings_form/daytime_schema.hpp"

#include <gtest/gtest.h>

#include "test_support/test_env.hpp"

namespace tovu::rec::settings_form {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// Each test gets a fresh TempHome, and both the calls under test and the settings loaders work on
// the files below it. The tests therefore check twice: the returned outcome, then what a new load
// reads back from disk.
class DaytimeTest : public ::testing::Test {
protected:
    fs::path file() const { return home.work_dir() / "main_to_all.json"; }
    // Reads the file anew at each call. A failed load gives an empty list, so comparing it with a
    // non-empty outcome fails the test instead of dereferencing an empty result.
    static std::vector<settings::DaytimeSegment> stored() {
        auto r = settings::load_main_to_all();
        return r ? r->daytime_segments : std::vector<settings::DaytimeSegment>{};
    }
    TempHome home;
};

TEST_F(DaytimeTest, AddAppendsASeventhSegmentAndStoresIt) {
    auto before = settings::default_main_to_all();
    // A field that adding a segment must carry over: the whole file is written again, so a save
    // built only from the segments would lose it.
    before.window_positions["x"] = {1, 2, 3, 4};
    ASSERT_TRUE(settings::save_main_to_all(before));
    const auto out = add_daytime_segment();
    // The six default segments plus the new one, which is why the inserted row is index 6.
    ASSERT_EQ(out.segments.size(), 7u);
    EXPECT_EQ(out.segments.back(), (settings::DaytimeSegment{"", "Neu", "00:00"}));
    EXPECT_EQ(out.change, (RowChange{RowChange::Kind::Inserted, 6}));
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(stored(), out.segments);
    EXPECT_EQ(settings::load_main_to_all()->window_positions, before.window_positions);
}

TEST_F(DaytimeTest, UpdateInPlaceAndOutOfRangeIndices) {
    // No file has been saved yet, so the change applies to the six defaults. The time text is
    // stored as typed, even when it is not a clock time.
    auto out = update_daytime_segment(2, "3a", "Gottesdienst", "kein Zeitpunkt");
    EXPECT_EQ(out.change, (RowChange{RowChange::Kind::Updated, 2}));
    EXPECT_EQ(stored()[2], (settings::DaytimeSegment{"3a", "Gottesdienst", "kein Zeitpunkt"}));
    EXPECT_EQ(out.segments.size(), 6u);

    // With six segments the valid indices are 0 to 5, so -1 and 6 are the nearest misses on either
    // side.
    for (int index : {-1, 6, 100}) {
        // Removing the file first makes its later existence proof of a write. It also drops the
        // "3a" edit, so the calls start from the defaults again.
        fs::remove(file());
        EXPECT_EQ(update_daytime_segment(index, "s", "n", "00:00").change, RowChange{}) << index;
        EXPECT_EQ(remove_daytime_segment(index).change, RowChange{}) << index;
        // Stored anyway (the file is back) and unchanged.
        EXPECT_TRUE(fs::exists(file()));
    }
    out = remove_daytime_segment(0);
    EXPECT_EQ(out.change, (RowChange{RowChange::Kind::Removed, 0}));
    EXPECT_EQ(stored(), out.segments);
    EXPECT_EQ(out.segments.size(), 5u);
}

TEST_F(DaytimeTest, SelectedIndexFollowsTheOverride) {
    std::vector<settings::DaytimeSegment> segs{
        {"1", "A", "00:00"}, {"2", "Gottesdienst", "08:00"}, {"3", "Gottesdienst", "12:00"}, {"4", "B", "18:00"}};
    auto mta = settings::default_main_to_all();
    mta.daytime_segments = segs;
    ASSERT_TRUE(settings::save_main_to_all(mta));
    settings::SessionConfig session;
    // The session holds the chosen daytime by name, not by index, so the selected index has to be
    // looked up again after each change to the list.
    session.daytime_override = "Gottesdienst";
    ASSERT_TRUE(settings::save_session_config(session));

    auto out = update_daytime_segment(3, "4", "C", "18:00");
    EXPECT_EQ(out.selected_daytime_index, 1);  // the first of two with that name
    // Leaves A, the second Gottesdienst and C, so the name is found at index 1 again. The next
    // removal leaves A and C, where nothing matches and the index becomes -1.
    out = remove_daytime_segment(1);
    EXPECT_EQ(out.selected_daytime_index, 1);  // the other one
    out = remove_daytime_segment(1);
    EXPECT_EQ(out.selected_daytime_index, -1);
    EXPECT_EQ(daytime_names(out.segments), (std::vector<std::string>{"A", "C"}));
}

// The daytime the session chose is renamed a key at a time, through an
// empty name: the session keeps it under each new name.
TEST_F(DaytimeTest, ARenamedChosenDaytimeStaysChosen) {
    auto mta = settings::default_main_to_all();
    mta.daytime_segments = {{"1", "Früh", "06:00"}, {"2", "Nacht", "22:00"}};
    ASSERT_TRUE(settings::save_main_to_all(mta));
    settings::SessionConfig session;
    session.daytime_override = "Nacht";
    ASSERT_TRUE(settings::save_session_config(session));
    DaytimeOutcome out;
    // The empty name is the hard step: an empty override means no choice, yet the following "S"
    // must still be taken as a rename of the chosen segment.
    for (const char* typed : {"Nach", "", "S", "Spätabend"}) {
        SCOPED_TRACE(typed);
        out = update_daytime_segment(1, "2", typed, "22:00");
        // Nothing is checked for the empty name, since the current daytime then no longer comes
        // from a chosen name.
        if (*typed != '\0') {
            EXPECT_EQ(out.selected_daytime_index, 1);
            EXPECT_EQ(settings::current_daytime_name(), typed);
        }
    }
    // Renaming another daytime leaves the choice alone.
    out = update_daytime_segment(0, "1", "Morgen", "06:00");
    EXPECT_EQ(out.selected_daytime_index, 1);
    EXPECT_EQ(settings::current_daytime_name(), "Spätabend");
}

TEST_F(DaytimeTest, OverrideIsStoredAndShown) {
    ASSERT_TRUE(settings::save_session_config(settings::SessionConfig{}));
    auto choice = set_daytime_override("Abend");
    EXPECT_EQ(choice.current_daytime_text, "Abend");
    // No main_to_all.json was saved here, so the index refers to the default segments. The check
    // after it rules out that both sides agree only because both are -1.
    EXPECT_EQ(choice.selected_daytime_index, daytime_index(settings::default_daytime_segments(), "Abend"));
    EXPECT_GE(choice.selected_daytime_index, 0);
    EXPECT_EQ(settings::load_session_config()->daytime_override, "Abend");
    // A name that no segment has is still accepted and shown; only the index says that no row
    // matches.
    choice = set_daytime_override("Sondertermin");
    EXPECT_EQ(choice, (DaytimeChoice{"Sondertermin", -1}));
    // Cleared: the segment of the present time.
    choice = set_daytime_override("");
    // Compared with a second call rather than a fixed name, because the result depends on the
    // clock.
    EXPECT_EQ(choice.current_daytime_text, settings::current_daytime_name());
    EXPECT_EQ(settings::load_session_config()->daytime_override, "");
}

// An unreadable main_to_all.json is not replaced by the defaults.
TEST_F(DaytimeTest, UnreadableFileIsNotReplaced) {
    // A link that points at itself.
    fs::create_directories(file().parent_path());
    // create_symlink fails if the path already exists.
    fs::remove(file());
    // The relative target resolves within the link's own folder, so opening it fails although the
    // entry exists. That sets this case apart from a missing file, which counts as defaults.
    fs::create_symlink(file().filename(), file());
    const auto out = add_daytime_segment();
    EXPECT_FALSE(out.saved);
    // The outcome still shows the six defaults plus the new segment; only the saved flag tells
    // that nothing reached the disk.
    EXPECT_EQ(out.segments.size(), 7u);
    EXPECT_EQ(fs::read_symlink(file()), file().filename());
}

TEST(WorkingTitleSchemaTest, ListChangesAndSetters) {
    const auto start = settings::default_title_schema();
    WorkingTitleSchema w(start);
    // The default schema has three parts, so 0 cannot move up and 2 cannot move down. Refused
    // calls must leave the schema equal to the start.
    EXPECT_FALSE(w.move_part_up(0));
    EXPECT_FALSE(w.move_part_down(2));
    EXPECT_FALSE(w.move_part_up(-1));
    EXPECT_FALSE(w.remove_part(3));
    EXPECT_FALSE(w.remove_part(-1));
    EXPECT_EQ(w.get(), start);

    w.add_part();
    EXPECT_EQ(w.get().parts.back(), new_title_part());
    EXPECT_EQ(w.get().parts.back().heading, "Neuer Teil");
    EXPECT_TRUE(w.remove_part(3));
    EXPECT_EQ(w.get(), start);

    // Swaps parts 0 and 1; moving part 1 up swaps them back.
    EXPECT_TRUE(w.move_part_down(0));
    EXPECT_EQ(w.get().parts[0].heading, "Interpret");
    EXPECT_EQ(w.get().parts[1].heading, "Beitragsart");
    EXPECT_TRUE(w.move_part_up(1));
    EXPECT_EQ(w.get(), start);

    // Headings keep their outer spaces, whereas list names and ID3 labels are trimmed.
    EXPECT_TRUE(w.set_heading(0, " Art "));
    EXPECT_EQ(w.get().parts[0].heading, " Art ");
    struct ListCase {
        const char* name;
        std::optional<std::string> stored;
    };
    for (const auto& c :
         {ListCase{"  Predigt ", "Predigt"}, ListCase{"   ", std::nullopt}, ListCase{"", std::nullopt}}) {
        EXPECT_TRUE(w.set_list(1, c.name));
        EXPECT_EQ(w.get().parts[1].list_name, c.stored) << c.name;
    }
    struct Id3Case {
        const char* label;
        std::optional<settings::Id3Field> stored;
    };
    // Text that is no known label, such as "titel", clears the field just like "(kein)". Album
    // comes last because the row check below expects it on part 2.
    for (const auto& c : {Id3Case{" Kommentar ", settings::Id3Field::Comment}, Id3Case{"(kein)", std::nullopt},
                          Id3Case{"titel", std::nullopt}, Id3Case{"Album", settings::Id3Field::Album}}) {
        EXPECT_TRUE(w.set_id3_field(2, c.label));
        EXPECT_EQ(w.get().parts[2].id3_field, c.stored) << c.label;
    }
    EXPECT_TRUE(w.set_bible(0, true));
    EXPECT_TRUE(w.set_spellcheck(0, true));
    EXPECT_FALSE(w.set_bible(3, true));
    EXPECT_FALSE(w.set_heading(-1, "x"));
    const auto rows = title_part_rows(w.get().parts);
    ASSERT_EQ(rows.size(), 3u);
    // Part 0 keeps its list "Beitragsart", as a new heading does not touch it. Unset optional
    // values appear as empty text in the rows.
    EXPECT_EQ(rows[0], (TitlePartRow{" Art ", "", "Beitragsart", true, true}));
    EXPECT_EQ(rows[2], (TitlePartRow{"Titel", "Album", "", false, true}));
}

// The previews name what the program makes: the album of the default
// template, and the MP3 a sample title would be exported to, named as the
// export names it ("01 " before the name parts, inside the export folder).
TEST(PathPreviewTest, DefaultSchemaEmptyHeadingsAndEmptyExportTemplate) {
    settings::NamingContext ctx;
    ctx.date = "2025-03-01";
    ctx.year = "2025";
    ctx.daytime = "Abend";
    ctx.weekday = "Sa";
    SettingsForm form;
    form.export_dir = "/srv/Export";
    form.path_template = "{year}/{date} {daytime}";
    form.export_path_template = "{year}/{artist}";
    form.default_album_template = "{daytime} GD";
    auto p = path_previews(form, ctx, settings::default_title_schema());
    EXPECT_EQ(p.record_path_preview, "2025/2025-03-01 Abend");
    EXPECT_EQ(p.album_preview, "Abend GD");
    // The sample title uses each part's heading as its value, so {artist} becomes "Interpret" and
    // the three headings form the file name.
    EXPECT_EQ(p.export_path_preview, "/srv/Export/2025/Interpret/01 Beitragsart - Interpret - Titel.mp3");

    settings::TitleSchema blank;
    // Two parts with empty headings give no name parts, so the file name falls back to "Titel_01",
    // the same as a schema without parts.
    blank.parts = {settings::TitlePart{}, settings::TitlePart{}};
    form.export_path_template.clear();
    // A template of spaces counts as empty, and the album falls back to weekday, date and daytime.
    form.default_album_template = "  ";
    p = path_previews(form, ctx, blank);
    EXPECT_EQ(p.album_preview, "Sa 2025-03-01 Abend");
    EXPECT_EQ(p.export_path_preview, "/srv/Export/01 Titel_01.mp3");
    EXPECT_EQ(path_previews(form, ctx, settings::TitleSchema{}).export_path_preview, "/srv/Export/01 Titel_01.mp3");
}

}  // namespace
}  // namespace tovu::rec::settings_form
