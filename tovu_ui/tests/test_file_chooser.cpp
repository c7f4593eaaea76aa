// How the chooser reads answers: the desktop's dialogs answer with file
// URLs, Qt's with paths without scheme; the kit's own chooser takes typed
// paths and URLs, lists a folder and gives a save name its filter's
// extension.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <QDateTime>
#include <QUrl>

#include <filesystem>
#include <optional>

#include "test_support/test_env.hpp"
#include "tovu/ui/chooser_paths.hpp"
#include "tovu/ui/file_chooser.hpp"

namespace tovu::ui {
namespace {

namespace fs = std::filesystem;

// The folder passed along is the base for answers that are not absolute: "unter/neu.wav" becomes
// /home/op/Aufnahmen/unter/neu.wav. An absolute path hung behind the folder shows by its double
// slash and wins over it: "/home/op/Aufnahmen//tmp/anders/neu.wav" is read as /tmp/anders/neu.wav.
TEST(ChooserAnswer, LocalPathsAreReadFromEveryFormOfAnswer) {
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/op/Aufnahmen"));
    const struct {
        QUrl answer;
        std::optional<fs::path> path;
    } cases[] = {
        {QUrl(QStringLiteral("file:///home/op/Aufnahmen/neu.wav")), fs::path("/home/op/Aufnahmen/neu.wav")},
        {QUrl(QStringLiteral("/home/op/Aufnahmen/neu.wav")), fs::path("/home/op/Aufnahmen/neu.wav")},
        {QUrl(QStringLiteral("neu.wav")), fs::path("/home/op/Aufnahmen/neu.wav")},
        {QUrl(QStringLiteral("unter/neu.wav")), fs::path("/home/op/Aufnahmen/unter/neu.wav")},
        {QUrl(QStringLiteral("/home/op/Aufnahmen//tmp/anders/neu.wav")), fs::path("/tmp/anders/neu.wav")},
        {QUrl::fromLocalFile(QStringLiteral("/home/op/Lieder mit Ä.wav")), fs::path("/home/op/Lieder mit Ä.wav")},
        {QUrl(QStringLiteral("https://example.org/neu.wav")), std::nullopt},
        {QUrl(), std::nullopt},
    };
    // A web address and an empty URL must give no path even though a local folder is at hand;
    // falling back to the folder would turn either into a place nobody chose.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toString().toStdString());
        EXPECT_EQ(local_path_of(c.answer, folder), c.path);
    }
    // A relative name without a local folder has no place.
    EXPECT_EQ(local_path_of(QUrl(QStringLiteral("neu.wav")), QUrl()), std::nullopt);
}

// Typed text is trimmed, the file scheme counts in either case, and %20 and a plain blank both
// stand for a blank. Dot segments are resolved: "/tmp/anders/../neu" gives /tmp/neu, and ".."
// alone gives the folder's parent. A colon does not make an address by itself, so "Predigt: Joh
// 3.wav" stays a file name.
TEST(ChooserTyping, PathsAndFileUrlsAreLocalPathsAndOtherAddressesAreRefused) {
    const fs::path folder = "/home/op/Aufnahmen";
    const struct {
        QString typed;
        std::optional<fs::path> path;
    } cases[] = {
        {"file:///home/op/Neuer%20Ordner", fs::path("/home/op/Neuer Ordner")},
        {"file:///home/op/Neuer Ordner/", fs::path("/home/op/Neuer Ordner")},
        {"FILE:///tmp/x.wav", fs::path("/tmp/x.wav")},
        {"  /tmp/anders/../neu  ", fs::path("/tmp/neu")},
        {"unter/neu.wav", fs::path("/home/op/Aufnahmen/unter/neu.wav")},
        {"..", fs::path("/home/op")},
        {"Predigt: Joh 3.wav", fs::path("/home/op/Aufnahmen/Predigt: Joh 3.wav")},
        {"https://example.org/x.wav", std::nullopt},
        {"smb://server/share", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Paths compare element by element, and a trailing slash counts as an empty last element,
        // so the row ending in "Ordner/" passes only if the slash is really gone.
        EXPECT_EQ(typed_path(c.typed, folder), c.path);
        // Whatever cannot be taken says why.
        EXPECT_EQ(typed_path_problem(c.typed).isEmpty(), c.path.has_value());
    }
}

// The chosen filter is an index into the list from 0, and -1 means none. A typed extension is kept
// if any filter lists it, whatever its case; otherwise the first pattern of the chosen filter is
// added. In "Predigt 3.16" the ".16" belongs to no filter, so ".wav" goes behind it, while the
// bare dot of "neu." is not doubled.
TEST(ChooserTyping, ASaveNameTakesTheChosenFiltersExtensionUnlessItHasOneOfTheFilters) {
    const QStringList filters = {"WAV-Dateien (*.wav *.wave)", "FLAC (verlustfrei) (*.flac)", "Alle Dateien (*)"};
    const struct {
        fs::path typed;
        int chosen;
        fs::path saved;
    } cases[] = {
        {"/d/neu", 0, "/d/neu.wav"},
        {"/d/neu", 1, "/d/neu.flac"},
        {"/d/neu.", 1, "/d/neu.flac"},
        {"/d/neu.WAVE", 1, "/d/neu.WAVE"},  // one of the filters': kept
        {"/d/neu.flac", 0, "/d/neu.flac"},  // the operator's own choice
        {"/d/Predigt 3.16", 0, "/d/Predigt 3.16.wav"},
        {"/d/neu", 2, "/d/neu"},  // the chosen filter has none
        {"/d/neu", -1, "/d/neu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.string() + " / " + std::to_string(c.chosen));
        EXPECT_EQ(with_filter_extension(c.typed, filters, c.chosen), c.saved);
    }
}

// The order is by folder first, then by name as German readers expect: "Ärger" sorts with A ahead
// of b, and the numbers in "b 9" and "b 10" compare as numbers, where plain character order would
// put "b 10" first.
TEST(ChooserListing, FoldersComeFirstInGermanOrderWithGermanDatesAndSizes) {
    tovu::test::TempDir dir;
    for (const char* name : {"b 10", "b 9", "Ärger", "zeta"}) fs::create_directory(dir.path() / name);
    tovu::test::write_file(dir.path() / "aufnahme.wav", std::string(2048, 'x'));
    tovu::test::write_file(dir.path() / ".versteckt", "x");
    // The time is built in local time and printed in local time again, so the expected text does
    // not depend on the machine's time zone.
    const QDateTime when(QDate(2024, 5, 12), QTime(9, 41));
    const struct utimbuf times { when.toSecsSinceEpoch(), when.toSecsSinceEpoch() };
    // Has to come after the file is written, since writing sets the modification time anew.
    ASSERT_EQ(::utime((dir.path() / "aufnahme.wav").c_str(), &times), 0);

    const FolderListing listing = list_folder(dir.path());
    ASSERT_TRUE(listing.exists);
    EXPECT_TRUE(listing.problem.isEmpty()) << listing.problem.toStdString();
    QStringList names;
    for (const auto& e : listing.entries) names.append(e.name + (e.folder ? "/" : ""));
    // ".versteckt" was created too; its absence here shows that hidden files are left out. The
    // later checks on the last entry rely on this order, with the only visible file behind the
    // folders.
    EXPECT_EQ(names, QStringList({"Ärger/", "b 9/", "b 10/", "zeta/", "aufnahme.wav"}));
    EXPECT_EQ(chooser_date_text(listing.entries.back().modified), "12.05.2024 09:41");
    EXPECT_EQ(chooser_size_text(listing.entries.back().size), "2,0 KB");
    EXPECT_EQ(chooser_size_text(812), "812 Bytes");
    // Units step by 1024 with one decimal: 300 KB are 300 / 1024 = 0.29 MB, so 3.29 is shown as
    // "3,3 MB". Below 1024 the plain byte count is shown, as with 812 above.
    EXPECT_EQ(chooser_size_text(3 * 1024 * 1024 + 300 * 1024), "3,3 MB");

    // An empty folder is one too; a missing one says so in German.
    fs::create_directory(dir.path() / "leer");
    EXPECT_TRUE(list_folder(dir.path() / "leer").exists);
    const FolderListing missing = list_folder(dir.path() / "fehlt");
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.problem.contains("gibt es nicht")) << missing.problem.toStdString();
}

}  // namespace
}  // namespace tovu::ui
