/*
 * Pins down the texts and the structured parts of BaseError. Errors are built through the factory
 * functions, then read back as display form, debug form, kind, detail, code and message. The
 * display form adds context and a prefix chosen by case, while message() stays free of both.
 * System causes are checked twice: from bare errno values and from real failing file writes.
 */
#include "tovu/core/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <utility>

#include "test_support/test_env.hpp"
#include "tovu/core/files.hpp"

namespace tovu {
namespace {

using D = BaseError::Detail;

// Every case and detail keeps the German text its callers show.
TEST(BaseError, DisplayFormByCaseAndDetail) {
    struct Case {
        BaseError error;
        const char* display;
    };
    // The prefix depends on kind and detail together: an update error without a detail shows its
    // message bare, with D::Network it reads "Netzwerkfehler: x". Media file and ffmpeg errors
    // also show the message bare, so their callers must pass a complete sentence.
    const Case cases[] = {
        {BaseError::shm("x"), "Shared-Memory-Fehler: x"},
        {BaseError::audio("x"), "Audio-Fehler: x"},
        {BaseError::no_device(), "Kein Audio-Eingabegerät gefunden"},
        {BaseError::stream("x"), "Stream-Fehler: x"},
        {BaseError::media_file("WAV lesen (a.wav): kaputt"), "WAV lesen (a.wav): kaputt"},
        {BaseError::ffmpeg("ffmpeg fehlgeschlagen (Code 1): x"), "ffmpeg fehlgeschlagen (Code 1): x"},
        {BaseError::config("x"), "Konfigurationsfehler: x"},
        {BaseError::io(std::errc::invalid_argument, "x"), "E/A-Fehler: x"},
        {BaseError::json("x"), "Serialisierungsfehler: x"},
        {BaseError::recording("x"), "Aufnahmefehler: x"},
        {BaseError::marker("x"), "Markierungsfehler: x"},
        {BaseError::update("kein Exe-Verzeichnis"), "kein Exe-Verzeichnis"},
        {BaseError::update("x", D::Config), "Update-Konfigurationsfehler: x"},
        {BaseError::update("x", D::Network), "Netzwerkfehler: x"},
        {BaseError::update("x", D::Release), "Release-Fehler: x"},
        {BaseError::update("x", D::Version), "Versionsfehler: x"},
        {BaseError::update("x", D::Checksum), "Prüfsummenfehler: x"},
        {BaseError::update("x", D::Archive), "Archivfehler: x"},
        {BaseError::update("x", D::Signature), "Signaturfehler: x"},
        {BaseError::update("x", D::File), "Dateifehler: x"},
        {BaseError::ui("x"), "Oberflächenfehler: x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.to_string(), c.display) << c.error.debug_string();
        std::ostringstream out;
        out << c.error;
        EXPECT_EQ(out.str(), c.display);
    }
}

// Context is shown in front, outermost first, and leaves case, detail and
// message alone so callers can still tell what failed.
TEST(BaseError, ContextPrefixesTheDisplayOnly) {
    const BaseError inner = BaseError::update("Summe falsch", D::Checksum);
    // with_context returns a new error and leaves its source as it was, which the last check on
    // inner confirms. The call made last ends up in front: first "get_latest_release: ", then
    // "tovu_verazed: " before it.
    const BaseError outer = inner.with_context("get_latest_release").with_context("tovu_verazed");
    EXPECT_EQ(outer.to_string(), "tovu_verazed: get_latest_release: Prüfsummenfehler: Summe falsch");
    EXPECT_EQ(outer.kind(), BaseError::Kind::Update);
    EXPECT_EQ(outer.detail(), D::Checksum);
    EXPECT_EQ(outer.message(), "Summe falsch");
    EXPECT_EQ(inner.to_string(), "Prüfsummenfehler: Summe falsch");
}

TEST(BaseError, IoCarriesTheSystemErrorAndDebugFormNamesTheCase) {
    const BaseError e = io_error_errno(ENOENT, "/x/y");
    EXPECT_EQ(e.kind(), BaseError::Kind::Io);
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(e.message(), "/x/y: Datei oder Ordner nicht gefunden");
    // An error made from a code alone takes the German text of that code as its whole message,
    // with no subject in front.
    EXPECT_EQ(BaseError::io(std::make_error_code(std::errc::permission_denied)).message(), "Keine Berechtigung");
    EXPECT_EQ(BaseError::shm("weg").debug_string(), "Shm(\"weg\")");
    // The debug form names the kind first and the detail inside: a stream error is an Audio error
    // with detail Stream.
    EXPECT_EQ(BaseError::stream("x").debug_string(), "Audio(Stream, \"x\")");
}

// The system's causes are said in German where the errors are made, and
// never in the system's English with its number.
TEST(BaseError, SystemCausesAreGerman) {
    // EDOM stands for the codes without a text of their own; it falls back to "Systemfehler" and
    // the number, which is 33 on Linux.
    const std::pair<int, const char*> causes[] = {
        {ENOSPC, "Kein Speicherplatz mehr auf dem Datenträger"},
        {ENAMETOOLONG, "Datei- oder Pfadname zu lang"},
        {EACCES, "Keine Berechtigung"},
        {EROFS, "Datenträger ist schreibgeschützt"},
        {ENOTDIR, "Ein Teil des Pfads ist kein Ordner"},
        {ENOENT, "Datei oder Ordner nicht gefunden"},
        {EEXIST, "Datei oder Ordner gibt es schon"},
        {EIO, "Ein-/Ausgabefehler des Datenträgers"},
        {EDOM, "Systemfehler 33"},
    };
    for (const auto& [err, text] : causes) {
        SCOPED_TRACE(err);
        EXPECT_EQ(io_error_errno(err, "Speichern").message(), std::string("Speichern: ") + text);
        EXPECT_EQ(BaseError::io(std::error_code(err, std::system_category())).message(), text);
    }

    // Through the real calls that meet them.
    const test::TempDir dir;
    // value() throws if this write fails, so the test cannot go on without the regular file that
    // the next path needs as its parent.
    write_file_atomic(dir.path() / "datei", std::string_view("x")).value();
    const auto under_file = write_file_atomic(dir.path() / "datei" / "neu.json", std::string_view("{}"));
    // 300 bytes exceed the 255 that common Linux file systems allow for one name, so the system
    // answers ENAMETOOLONG.
    const auto long_name = write_file_atomic(dir.path() / std::string(300, 'n'), std::string_view("{}"));
    ASSERT_FALSE(under_file);
    ASSERT_FALSE(long_name);
    // "directory" would come from the system's own English text for ENOTDIR, "Not a directory".
    for (const BaseError& e : {under_file.error(), long_name.error()}) {
        EXPECT_EQ(e.message().find("os error"), std::string::npos) << e.message();
        EXPECT_EQ(e.message().find("directory"), std::string::npos) << e.message();
    }
    // Only the end is compared, which leaves open what the message says in front of the cause.
    EXPECT_TRUE(under_file.error().message().ends_with("Ein Teil des Pfads ist kein Ordner")) << under_file.error();
    EXPECT_TRUE(long_name.error().message().ends_with("Datei- oder Pfadname zu lang")) << long_name.error();
}

}  // namespace
}  // namespace tovu
