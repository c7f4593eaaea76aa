/*
 * Runs the managed lists against real files in a temporary home. Each list is a text file in the
 * "lists" folder, one entry per line, named by its sanitized stem. The lower functions read and
 * write those files, while the actions also return a ListsUpdate, whose unset fields stand for
 * nothing to change. The tests therefore check both sides: the update's status, names and editor
 * text, and the bytes left on disk. Refused or failed actions must leave the files as they were.
 */
#include "lists/list_actions.hpp"
#include "lists/managed_lists.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>

#include "test_support/test_env.hpp"
#include "tovu/settings/rec_main.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::lists {
namespace {

using test::read_file;
using test::TempHome;
using test::write_file;
using Strings = std::vector<std::string>;

// A literal's bytes, zeros too.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    // The explicit length keeps embedded zeros, where a plain const char* constructor would stop
    // at the first one. N - 1 drops only the terminator the compiler adds.
    return std::string(literal, N - 1);
}

class ManagedLists : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no list or setting carries over from one
    // test to the next.
    TempHome home;
    fs::path dir() const { return home.work_dir() / "lists"; }
    // Goes past the list functions, so a test can set up content they would not write themselves,
    // such as broken UTF-8.
    void put(const std::string& file, const std::string& content) { write_file(dir() / file, content); }
    // Every file in the lists folder (no temporary files left behind).
    Strings files() const { return test::entry_names(dir()); }
};

TEST_F(ManagedLists, NamesFileStemsAndListing) {
    struct Case {
        const char* name;
        const char* stem;
    };
    // Outer blanks go first, then each refused character becomes one underscore, so "../x" gives
    // three of them. Different names can share a stem, as the first two cases do, and a blank name
    // falls back to "Liste".
    for (auto [name, stem] : {Case{"Predigt/Lesung", "Predigt_Lesung"}, Case{"Predigt_Lesung", "Predigt_Lesung"},
                              Case{"", "Liste"}, Case{"   ", "Liste"}, Case{" a.b ", "a_b"},
                              Case{"Ärger 2²", "Ärger 2²"}, Case{"../x", "___x"}, Case{"?", "_"}})
        EXPECT_EQ(sanitize_list_name(name), stem) << name;
    EXPECT_EQ(list_file_path(""), dir() / "Liste.txt");

    EXPECT_EQ(list_managed_lists(), Strings{});  // no folder yet, none created
    EXPECT_FALSE(fs::exists(dir()));
    for (const char* f : {"Zeugen.txt", "ansprache.txt", "Übersicht.txt", "notiz.TXT", "x.csv"}) put(f, "");
    fs::create_directories(dir() / "backups");
    // Only files ending in lower-case ".txt" count, so "notiz.TXT", "x.csv" and the backups folder
    // stay out. The order is by bytes: "Z" (5A) comes before "a" (61), and "Ü" (C3 9C) after both.
    EXPECT_EQ(list_managed_lists(), (Strings{"Zeugen", "ansprache", "Übersicht"}));
}

TEST_F(ManagedLists, ReadingEntriesAndWritingBytes) {
    // Lines split at the line feed only. Trimming removes the carriage return of a CRLF ending,
    // but one in the middle of a line stays part of the entry.
    put("A.txt", "  Anna \r\n\r\n\tBernd\nCR\rinside\n\n");
    EXPECT_EQ(load_list_entries("A"), (Strings{"Anna", "Bernd", "CR\rinside"}));
    // FF never occurs in UTF-8, and one such byte makes the whole file read as empty: the valid
    // "ok" line is not returned either.
    put("Bad.txt", "ok\n\xff\n");
    EXPECT_EQ(load_list_entries("Bad"), Strings{});
    EXPECT_EQ(read_list_text("Bad"), "");
    EXPECT_EQ(load_list_entries("Missing"), Strings{});

    // Writing stores the text as given; trimming and dropping blank lines happen only when entries
    // are read.
    ASSERT_TRUE(write_list_text("Neu", " x\n\n y "));
    EXPECT_EQ(read_file(dir() / "Neu.txt"), " x\n\n y ");
    ASSERT_TRUE(create_list("Neu"));  // exists: untouched
    EXPECT_EQ(read_file(dir() / "Neu.txt"), " x\n\n y ");
    EXPECT_EQ(files(), (Strings{"A.txt", "Bad.txt", "Neu.txt"}));
}

TEST_F(ManagedLists, ActionsAndTheirStatusTexts) {
    // Unlike sanitize_list_name, the action does not turn a blank name into "Liste": it does
    // nothing and does not even create the folder.
    EXPECT_EQ(create_list_action("   "), ListsUpdate{});
    EXPECT_FALSE(fs::exists(dir()));

    // The status repeats the typed name, trimmed, while the names carry the stem the file really
    // got.
    auto u = create_list_action(" Predigt/Lesung ");
    EXPECT_EQ(u.status, "Liste 'Predigt/Lesung' angelegt");
    EXPECT_EQ(u.names, Strings{"Predigt_Lesung"});
    EXPECT_EQ(read_file(dir() / "Predigt_Lesung.txt"), "");

    // The count covers non-blank lines only (b, A, a), yet the file keeps the blank line and the
    // indentation.
    u = save_list_action("Predigt_Lesung", "b\n  A\n\na\n");
    EXPECT_EQ(u.status, "3 Einträge in 'Predigt_Lesung' gespeichert");
    EXPECT_EQ(read_file(dir() / "Predigt_Lesung.txt"), "b\n  A\n\na\n");
    EXPECT_EQ(create_list_action("Predigt_Lesung").status, "Liste 'Predigt_Lesung' angelegt");
    EXPECT_EQ(read_file(dir() / "Predigt_Lesung.txt"), "b\n  A\n\na\n");

    u = select_list_action("Predigt_Lesung");
    EXPECT_EQ(u.editor_text, "b\n  A\n\na\n");
    EXPECT_EQ(u.editor_name, "Predigt_Lesung");
    EXPECT_EQ(u.status, std::nullopt);
    // "Predigt/Lesung" is refused although its stem exists: these actions want the name as listed
    // and do not sanitize it first.
    for (const char* bad : {"Fehlt", "", "Predigt/Lesung"}) {
        EXPECT_EQ(select_list_action(bad), ListsUpdate{});
        EXPECT_EQ(save_list_action(bad, "x"), ListsUpdate{});
        EXPECT_EQ(delete_list_action(bad), ListsUpdate{});
        EXPECT_EQ(rename_list_action(bad, "x", {}), ListsUpdate{});
    }

    // Sorting works on the editor's text and ignores case, trimming entries and dropping the blank
    // line on the way. The file stays unchanged until the text is saved, as the status says.
    u = sort_list_action(true, "b\nA\n\n  c\na");
    EXPECT_EQ(u.editor_text, "A\na\nb\nc\n");
    EXPECT_EQ(u.status, "4 Einträge sortiert – zum Übernehmen speichern");
    EXPECT_EQ(sort_list_action(true, "").editor_text, "");
    EXPECT_EQ(sort_list_action(true, "").status, "0 Einträge sortiert – zum Übernehmen speichern");
    EXPECT_EQ(sort_list_action(false, "b\na"), ListsUpdate{});  // nothing selected
    // Umlauts sort after "Z", not beside "A". The last two differ only in case and keep their
    // input order; plain byte order would swap them.
    EXPECT_EQ(sort_list_text("Zebra\nähre\nÄhre\nApfel").text, "Apfel\nZebra\nähre\nÄhre\n");

    u = delete_list_action("Predigt_Lesung");
    EXPECT_EQ(u.status, "Liste 'Predigt_Lesung' gelöscht");
    EXPECT_EQ(u.selected_index, -1);
    EXPECT_EQ(u.editor_text, "");
    EXPECT_EQ(u.names, Strings{});
}

TEST_F(ManagedLists, RenameUpdatesTheSchemaAndNeverReplacesAnotherList) {
    settings::MainConfig config;
    // Points one schema part at the list, so that the rename has a stored reference to follow.
    config.title_schema.parts[1].list_name = "Sprecher";
    ASSERT_TRUE(settings::save_main_config(config));
    put("Sprecher.txt", "Anna\n");
    put("Orte.txt", "Berlin\n");

    // What the program hands in: the rename applied to the stored schema.
    const MappingUpdate mapping = [](const std::string& old_name, const std::string& new_name) {
        ASSERT_TRUE(settings::update_main_config(
            [&](settings::MainConfig& c) { rename_list_references(c.title_schema, old_name, new_name); }));
    };
    // The new name is trimmed before it is compared, so this one equals the old name and nothing
    // happens.
    EXPECT_EQ(rename_list_action("Sprecher", " Sprecher ", mapping), ListsUpdate{});  // same name
    EXPECT_EQ(rename_list_action("Sprecher", "  ", mapping), ListsUpdate{});

    // The target exists, so the rename must stop before it touches either file or the stored
    // schema.
    auto u = rename_list_action("Sprecher", "Orte", mapping);
    ASSERT_TRUE(u.status);
    EXPECT_TRUE(u.status->starts_with("Fehler: ")) << *u.status;
    EXPECT_NE(u.status->find("Orte"), std::string::npos) << *u.status;
    EXPECT_EQ(read_file(dir() / "Orte.txt"), "Berlin\n");
    EXPECT_EQ(read_file(dir() / "Sprecher.txt"), "Anna\n");
    EXPECT_EQ(settings::load_main_config()->title_schema.parts[1].list_name, "Sprecher");

    u = rename_list_action("Sprecher", " Redner ", mapping);
    EXPECT_EQ(u.status, "'Sprecher' -> 'Redner' (Zuordnungen aktualisiert)");
    EXPECT_EQ(u.names, (Strings{"Orte", "Redner"}));
    EXPECT_EQ(read_file(dir() / "Redner.txt"), "Anna\n");
    EXPECT_EQ(settings::load_main_config()->title_schema.parts[1].list_name, "Redner");
    // A part that refers to another list keeps its name.
    EXPECT_EQ(settings::load_main_config()->title_schema.parts[0].list_name, "Beitragsart");
}

TEST_F(ManagedLists, ImportMergesWithoutDuplicatesAndWritesWithoutFinalLineFeed) {
    const fs::path src = home.path() / "src";
    // "Bernd" is trimmed, the blank line dropped, and "anna" counts as a duplicate of "Anna",
    // which leaves two entries. With no target given, the list takes the file's stem.
    write_file(src / "Sprecher.txt", "Anna\n\n  Bernd  \nanna\n");
    auto u = import_list_action(src / "Sprecher.txt", std::nullopt);
    EXPECT_EQ(u.status, "2 neue Einträge in 'Sprecher' importiert");
    EXPECT_EQ(read_file(dir() / "Sprecher.txt"), "Anna\nBernd");
    EXPECT_EQ(u.selected_index, 0);
    EXPECT_EQ(u.editor_name, "Sprecher");
    EXPECT_EQ(u.editor_text, "Anna\nBernd");

    // "ANNA" is already there in another case, so only "Özil" is appended, and the status uses the
    // singular.
    write_file(src / "more.txt", "ANNA\nÖzil\n");
    u = import_list_action(src / "more.txt", "Sprecher");
    EXPECT_EQ(u.status, "1 neuer Eintrag in 'Sprecher' importiert");
    EXPECT_EQ(read_file(dir() / "Sprecher.txt"), "Anna\nBernd\nÖzil");

    // Semicolons, commas and line feeds all separate entries, even inside quotes: "Müller, Hans"
    // becomes two. The empty quoted field is dropped, which makes six. The target "Fehlt" is no
    // existing list, so the file's stem names a new one.
    write_file(src / "Lieder 2024.CSV", "Name;Ort\n\"Müller, Hans\";Berlin\r\n\t\"\" ,x\n");
    EXPECT_TRUE(is_csv_import(src / "Lieder 2024.CSV"));
    EXPECT_FALSE(is_csv_import(src / "a.TXT"));
    EXPECT_FALSE(is_csv_import(src / "a.lst"));
    u = import_list_action(src / "Lieder 2024.CSV", "Fehlt");
    EXPECT_EQ(u.status, "6 neue Einträge in 'Lieder 2024' importiert");
    EXPECT_EQ(read_file(dir() / "Lieder 2024.txt"), "Name\nOrt\nMüller\nHans\nBerlin\nx");
    EXPECT_EQ(u.selected_index, 0);

    // A bare UTF-16 byte order mark holds no entries, but the list is still created, empty.
    write_file(src / "empty.txt", "\xff\xfe");
    u = import_list_action(src / "empty.txt", std::nullopt);
    EXPECT_EQ(u.status, "0 neue Einträge in 'empty' importiert (gelesen als UTF-16)");
    EXPECT_EQ(read_file(dir() / "empty.txt"), "");
    EXPECT_EQ(files(), (Strings{"Lieder 2024.txt", "Sprecher.txt", "empty.txt"}));
}

// Lists saved by other programs come in Latin-1 or UTF-16: their entries
// arrive as written, and the status says how the file was read. A file that
// cannot be read, or is broken UTF-16, is said and changes no list.
TEST_F(ManagedLists, ImportReadsLatin1AndUtf16AndSaysWhatItCannotRead) {
    const fs::path src = home.path() / "src";
    struct Case {
        const char* file;
        std::string bytes;
        const char* status;
        const char* list;
    };
    // Literals are split after \xdf because a following "e" would be read as part of the hex
    // escape. In cp1252.txt, 84 and 93 must arrive as quotation marks, as in Windows-1252, though
    // the status says Latin-1. The last case has no byte order mark and must still be recognised
    // as UTF-16.
    const Case cases[] = {
        {"latin1.txt",
         "Stra\xdf"
         "e\r\nM\xfcller\n",
         "2 neue Einträge in 'latin1' importiert (gelesen als Latin-1)", "Straße\nMüller"},
        {"cp1252.txt",
         "\x84"
         "Amen\x93\nStra\xdf"
         "e",
         "2 neue Einträge in 'cp1252' importiert (gelesen als Latin-1)", "\u201eAmen\u201c\nStraße"},
        {"utf8bom.txt",
         "\xef\xbb\xbfStra\xc3\x9f"
         "e\nM\xc3\xbcller",
         "2 neue Einträge in 'utf8bom' importiert", "Straße\nMüller"},
        {"le.txt", bytes("\xff\xfeS\0t\0r\0a\0\xdf\0e\0\n\0M\0\xfc\0l\0l\0e\0r\0"),
         "2 neue Einträge in 'le' importiert (gelesen als UTF-16)", "Straße\nMüller"},
        {"be.txt", bytes("\xfe\xff\0S\0t\0r\0a\0\xdf\0e\0\n\0M\0\xfc\0l\0l\0e\0r"),
         "2 neue Einträge in 'be' importiert (gelesen als UTF-16)", "Straße\nMüller"},
        {"nobom.csv", bytes("S\0t\0r\0a\0\xdf\0e\0;\0M\0\xfc\0l\0l\0e\0r\0"),
         "2 neue Einträge in 'nobom' importiert (gelesen als UTF-16)", "Straße\nMüller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(src / c.file, c.bytes);
        const auto u = import_list_action(src / c.file, std::nullopt);
        EXPECT_EQ(u.status, c.status);
        EXPECT_EQ(read_file(dir() / (fs::path(c.file).stem().string() + ".txt")), c.list);
    }

    put("Orte.txt", "Bonn");
    // Five bytes follow the byte order mark, so the last UTF-16 unit is cut in half.
    write_file(src / "odd.txt", bytes("\xff\xfe"
                                      "B\0e\0r"));
    // A folder with a text file's name exists but cannot be read as one.
    fs::create_directories(src / "folder.txt");
    for (const char* file : {"odd.txt", "folder.txt", "missing.txt"}) {
        SCOPED_TRACE(file);
        const auto u = import_list_action(src / file, "Orte");
        ASSERT_TRUE(u.status);
        EXPECT_TRUE(u.status->starts_with("Import-Fehler: ")) << *u.status;
        EXPECT_FALSE(u.names || u.selected_index || u.editor_text);
        EXPECT_EQ(read_file(dir() / "Orte.txt"), "Bonn");
    }
    EXPECT_EQ(read_file(dir() / "Orte.txt"), "Bonn");
}

TEST_F(ManagedLists, ExportAndBackup) {
    // Export writes the trimmed entries without blank lines or a final line feed, whereas the
    // backup below must copy the file byte for byte.
    put("Orte.txt", "  Berlin\n\nBonn  \n");
    const fs::path out = home.path() / "out.csv";
    auto u = export_list_action("Orte", out);
    EXPECT_EQ(u.status, "'Orte' exportiert nach " + out.string());
    EXPECT_EQ(read_file(out), "Berlin\nBonn");
    // The export does not create a missing target folder; it reports the failure.
    u = export_list_action("Orte", home.path() / "missing" / "x.txt");
    ASSERT_TRUE(u.status);
    EXPECT_TRUE(u.status->starts_with("Export-Fehler: ")) << *u.status;

    test::ScopedTz tz(test::kBerlinTz);
    // Read from the clock the backup names its folder by: std::time reads a
    // coarser one, which may still show the second before.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // The second may change while the backup runs, so the folder may carry the time taken before
    // or after it.
    const auto before = now();
    u = backup_lists_action();
    const auto after = now();
    ASSERT_TRUE(u.status);
    const std::string prefix = "Sicherung erstellt: " + (dir() / "backups").string() + "/";
    ASSERT_TRUE(u.status->starts_with(prefix)) << *u.status;
    const std::string folder = u.status->substr(prefix.size());
    auto local_name = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d_%H-%M-%S", &tm);
        return std::string(buf);
    };
    EXPECT_TRUE(folder == local_name(before) || folder == local_name(after)) << folder;
    EXPECT_EQ(read_file(dir() / "backups" / folder / "Orte.txt"), "  Berlin\n\nBonn  \n");
}

// No settings are saved here, so the names come from the default schema. The result lists the
// existing "Interpret" as well as the newly created list.
TEST_F(ManagedLists, StartUpCreatesTheSchemaListsEmptyAndKeepsExistingOnes) {
    put("Interpret.txt", "Anna\n");
    EXPECT_EQ(ensure_schema_lists(), (Strings{"Beitragsart", "Interpret"}));
    EXPECT_EQ(read_file(dir() / "Beitragsart.txt"), "");
    EXPECT_EQ(read_file(dir() / "Interpret.txt"), "Anna\n");
}

}  // namespace
}  // namespace tovu::rec::lists
