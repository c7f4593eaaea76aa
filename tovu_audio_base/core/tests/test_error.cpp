#include "tovu/core/error.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace tovu {
namespace {

using D = BaseError::Detail;

// Every case and detail keeps the German text its callers show.
TEST(BaseError, DisplayFormByCaseAndDetail) {
    struct Case {
        BaseError error;
        const char* display;
    };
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
    EXPECT_EQ(e.message(), "/x/y: No such file or directory (os error 2)");
    EXPECT_EQ(BaseError::io(std::make_error_code(std::errc::permission_denied)).message(), "Permission denied");
    EXPECT_EQ(BaseError::shm("weg").debug_string(), "Shm(\"weg\")");
    EXPECT_EQ(BaseError::stream("x").debug_string(), "Audio(Stream, \"x\")");
}

}  // namespace
}  // namespace tovu
