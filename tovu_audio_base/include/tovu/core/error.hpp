// The one error type of the shared library and of the programs built on it.
// Every operation that can fail gives a Result<T> (std::expected<T,
// BaseError>). A BaseError has a case (Kind), for some cases a finer detail,
// a German message and, for system errors, the error code behind it.
//
// Display form (to_string), by case and detail:
//   Shm                 "Shared-Memory-Fehler: {}"
//   Audio               "Audio-Fehler: {}"
//   Audio / NoDevice    "Kein Audio-Eingabegerät gefunden"
//   Audio / Stream      "Stream-Fehler: {}"
//   Audio / MediaFile   "{}"   (reading or decoding an audio file: "WAV lesen (…): …")
//   Audio / Ffmpeg      "{}"   (running or setting up ffmpeg: "ffmpeg fehlgeschlagen (Code …): …")
//   Config              "Konfigurationsfehler: {}"
//   Io                  "E/A-Fehler: {}"
//   Json                "Serialisierungsfehler: {}"
//   Recording           "Aufnahmefehler: {}"
//   Marker              "Markierungsfehler: {}"
//   Update              "{}"   (the update steps' own texts: "kein Exe-Verzeichnis")
//   Update / Config     "Update-Konfigurationsfehler: {}"
//   Update / Network    "Netzwerkfehler: {}"
//   Update / Release    "Release-Fehler: {}"
//   Update / Version    "Versionsfehler: {}"
//   Update / Checksum   "Prüfsummenfehler: {}"
//   Update / Archive    "Archivfehler: {}"
//   Update / File       "Dateifehler: {}"
//   Ui                  "Oberflächenfehler: {}"
// An error passed up with_context("x") is shown as "x: " before that form;
// its case, detail, message and code stay as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>

namespace tovu {

class BaseError {
public:
    enum class Kind { Shm, Audio, Config, Io, Json, Recording, Marker, Update, Ui };

    // The finer distinction inside a case; None is the case's plain form.
    enum class Detail : std::uint8_t {
        None,
        // Audio
        NoDevice,   // no input or output device found
        Stream,     // a stream could not be configured, built or started
        MediaFile,  // an audio file could not be read or decoded
        Ffmpeg,     // the ffmpeg program could not be run, failed or cannot be installed
        // Update (the release service)
        Config,     // the updater's settings are unusable
        Network,    // the release server could not be reached or refused
        Release,    // the server's answer is unusable
        Version,    // a version text is not a semantic version
        Checksum,   // the published checksum is missing or does not match
        Signature,  // the release key's signature is missing or does not fit
        Archive,    // the asset cannot be unpacked
        File,       // the program file cannot be written
    };

    static BaseError shm(std::string msg) { return {Kind::Shm, Detail::None, std::move(msg)}; }
    static BaseError audio(std::string msg) { return {Kind::Audio, Detail::None, std::move(msg)}; }
    static BaseError no_device() { return {Kind::Audio, Detail::NoDevice, {}}; }
    static BaseError stream(std::string msg) { return {Kind::Audio, Detail::Stream, std::move(msg)}; }
    static BaseError media_file(std::string msg) { return {Kind::Audio, Detail::MediaFile, std::move(msg)}; }
    static BaseError ffmpeg(std::string msg) { return {Kind::Audio, Detail::Ffmpeg, std::move(msg)}; }
    static BaseError config(std::string msg) { return {Kind::Config, Detail::None, std::move(msg)}; }
    // A system error; the message defaults to the code's own text.
    static BaseError io(std::error_code ec, std::string msg = {});
    static BaseError io(std::errc kind, std::string msg) { return io(std::make_error_code(kind), std::move(msg)); }
    // An Io error without a system error behind it.
    static BaseError io(std::string msg) { return {Kind::Io, Detail::None, std::move(msg)}; }
    static BaseError json(std::string msg) { return {Kind::Json, Detail::None, std::move(msg)}; }
    static BaseError recording(std::string msg) { return {Kind::Recording, Detail::None, std::move(msg)}; }
    static BaseError marker(std::string msg) { return {Kind::Marker, Detail::None, std::move(msg)}; }
    // Update with Detail::None (a text of its own) or one of the release
    // service's details (Config to File).
    static BaseError update(std::string msg, Detail detail = Detail::None) {
        return {Kind::Update, detail, std::move(msg)};
    }
    static BaseError ui(std::string msg) { return {Kind::Ui, Detail::None, std::move(msg)}; }

    Kind kind() const { return kind_; }
    Detail detail() const { return detail_; }
    // The payload's own text (the part that fills the display form's
    // placeholder; empty for NoDevice).
    const std::string& message() const { return message_; }
    // For the Io case: the system error behind it, when there is one.
    std::error_code code() const { return code_; }
    // What with_context put in front ("a: b" after two calls, outermost first).
    const std::string& context() const { return context_; }

    // The same error, shown with "<what>: " in front.
    BaseError with_context(std::string_view what) const&;
    BaseError with_context(std::string_view what) &&;

    // Display form (see above).
    std::string to_string() const;
    // Debug form: the case name and the payload, e.g. Io("Datei fehlt"), and
    // the detail when there is one: Audio(Stream, "…").
    std::string debug_string() const;
    static const char* kind_name(Kind k);
    static const char* detail_name(Detail d);

    bool operator==(const BaseError&) const = default;

private:
    BaseError(Kind k, Detail d, std::string msg, std::error_code ec = {})
        : kind_(k), detail_(d), message_(std::move(msg)), code_(ec) {}
    Kind kind_;
    Detail detail_;
    std::string message_;
    std::error_code code_;
    std::string context_;
};

// Writes the display form (for test messages and diagnostics).
std::ostream& operator<<(std::ostream& out, const BaseError& e);

template <class T>
using Result = std::expected<T, BaseError>;
using VoidResult = std::expected<void, BaseError>;

// What a system error (an errno value) means, in German: "Kein
// Speicherplatz mehr auf dem Datenträger", "Keine Berechtigung", …; a value
// without a text of its own gives "Systemfehler <N>".
std::string system_error_text(int err);
// The same for an error code of the generic or system category; another
// category's own message.
std::string error_code_text(std::error_code ec);

// An Io error from a system error: "<context>: <system_error_text>", or
// without the context when none is given.
BaseError io_error(std::error_code ec, std::string_view context = {});
BaseError io_error_errno(int err, std::string_view context = {});

// What a system error (an errno value) met while opening or reading a file
// means, in German for the operator: "Datei nicht gefunden", "keine
// Leseberechtigung", …; a value without a text of its own gives
// system_error_text's.
std::string read_errno_text(int err);
// An Io error with the code and "<context>: <read_errno_text>" as message.
BaseError read_error_errno(int err, std::string_view context = {});

}  // namespace tovu
