/*
 * Turns errno values, std::error_code and error kinds into German texts and builds the BaseError
 * objects that carry them. io_error and read_error_errno translate the code first and pass the
 * finished message to BaseError::io, which keeps the code beside it. Callers may then wrap the
 * error with with_context, and to_string joins the context, a frame chosen by detail or kind, and
 * the message. debug_string uses the plain enumerator names instead.
 */
#include "tovu/core/error.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <ostream>

namespace tovu {

BaseError BaseError::io(std::error_code ec, std::string msg) {
    // Only an empty message is replaced by the text of the code: ENOENT without a message gives
    // "Datei oder Ordner nicht gefunden".
    if (msg.empty()) msg = error_code_text(ec);
    return BaseError(Kind::Io, Detail::None, std::move(msg), ec);
}

BaseError BaseError::with_context(std::string_view what) const& {
    // Works on a copy through the && overload, so the error it is called on stays as it was.
    BaseError copy = *this;
    return std::move(copy).with_context(what);
}

BaseError BaseError::with_context(std::string_view what) && {
    // New context goes in front, so the words of the outermost caller come first: adding "b" and
    // then "a" gives "a: b".
    context_ = context_.empty() ? std::string(what) : fmt::format("{}: {}", what, context_);
    return std::move(*this);
}

const char* BaseError::kind_name(Kind k) {
    // There is no default label, so a compiler's switch warning can point to an enumerator added
    // without a name here.
    switch (k) {
        case Kind::Shm:
            return "Shm";
        case Kind::Audio:
            return "Audio";
        case Kind::Config:
            return "Config";
        case Kind::Io:
            return "Io";
        case Kind::Json:
            return "Json";
        case Kind::Recording:
            return "Recording";
        case Kind::Marker:
            return "Marker";
        case Kind::Update:
            return "Update";
        case Kind::Ui:
            return "Ui";
    }
    // Reached only by a value that is none of the cases above, such as a number cast to the enum.
    return "?";
}

const char* BaseError::detail_name(Detail d) {
    switch (d) {
        case Detail::None:
            return "None";
        case Detail::NoDevice:
            return "NoDevice";
        case Detail::Stream:
            return "Stream";
        case Detail::MediaFile:
            return "MediaFile";
        case Detail::Ffmpeg:
            return "Ffmpeg";
        case Detail::Config:
            return "Config";
        case Detail::Network:
            return "Network";
        case Detail::Release:
            return "Release";
        case Detail::Version:
            return "Version";
        case Detail::Checksum:
            return "Checksum";
        case Detail::Signature:
            return "Signature";
        case Detail::Archive:
            return "Archive";
        case Detail::File:
            return "File";
    }
    return "?";
}

namespace {

// The display form's frame for a case and detail; "{}" takes the message.
std::string_view display_frame(BaseError::Kind kind, BaseError::Detail detail) {
    using K = BaseError::Kind;
    using D = BaseError::Detail;
    // The detail decides first; the kind is asked only for Detail::None. An Update error with
    // Network reads "Netzwerkfehler: ...", one with None shows its bare message.
    switch (detail) {
        // Has no slot, so to_string leaves the message out for this detail, while debug_string
        // still shows it.
        case D::NoDevice:
            return "Kein Audio-Eingabegerät gefunden";
        case D::Stream:
            return "Stream-Fehler: {}";
        case D::MediaFile:
        case D::Ffmpeg:
            return "{}";
        case D::Config:
            return "Update-Konfigurationsfehler: {}";
        case D::Network:
            return "Netzwerkfehler: {}";
        case D::Release:
            return "Release-Fehler: {}";
        case D::Version:
            return "Versionsfehler: {}";
        case D::Checksum:
            return "Prüfsummenfehler: {}";
        case D::Signature:
            return "Signaturfehler: {}";
        case D::Archive:
            return "Archivfehler: {}";
        case D::File:
            return "Dateifehler: {}";
        case D::None:
            break;
    }
    switch (kind) {
        case K::Shm:
            return "Shared-Memory-Fehler: {}";
        case K::Audio:
            return "Audio-Fehler: {}";
        case K::Config:
            return "Konfigurationsfehler: {}";
        case K::Io:
            return "E/A-Fehler: {}";
        case K::Json:
            return "Serialisierungsfehler: {}";
        case K::Recording:
            return "Aufnahmefehler: {}";
        case K::Marker:
            return "Markierungsfehler: {}";
        case K::Update:
            return "{}";
        case K::Ui:
            return "Oberflächenfehler: {}";
    }
    return "{}";
}

}  // namespace

std::string BaseError::to_string() const {
    std::string_view frame = display_frame(kind_, detail_);
    std::string text;
    // The frame is cut at the slot and the message put between the parts, so braces in the message
    // stay plain text. "Netzwerkfehler: {}" has its slot at 16 and with "x" gives "Netzwerkfehler:
    // x".
    if (auto slot = frame.find("{}"); slot != std::string_view::npos) {
        text.reserve(frame.size() + message_.size());
        text.append(frame.substr(0, slot)).append(message_).append(frame.substr(slot + 2));
    } else {
        text = frame;
    }
    if (context_.empty()) return text;
    // Context stands before the frame, as in "Laden: E/A-Fehler: Keine Berechtigung".
    return fmt::format("{}: {}", context_, text);
}

std::string BaseError::debug_string() const {
    // The context is left out, and quotes in the message are not escaped. Results look like
    // Io("x") or Update(Network, "x").
    if (detail_ == Detail::None) return fmt::format("{}(\"{}\")", kind_name(kind_), message_);
    return fmt::format("{}({}, \"{}\")", kind_name(kind_), detail_name(detail_), message_);
}

std::ostream& operator<<(std::ostream& out, const BaseError& e) {
    return out << e.to_string();
}

std::string system_error_text(int err) {
    // Values that share a text fall through to one return. On Linux EWOULDBLOCK equals EAGAIN and
    // ENOTSUP equals EOPNOTSUPP, so adding either as a label of its own would not compile.
    switch (err) {
        case ENOSPC:
            return "Kein Speicherplatz mehr auf dem Datenträger";
        case EDQUOT:
            return "Speicherplatz-Kontingent auf dem Datenträger erschöpft";
        case ENAMETOOLONG:
            return "Datei- oder Pfadname zu lang";
        case EACCES:
        case EPERM:
            return "Keine Berechtigung";
        case EROFS:
            return "Datenträger ist schreibgeschützt";
        case ENOTDIR:
            return "Ein Teil des Pfads ist kein Ordner";
        case ENOENT:
            return "Datei oder Ordner nicht gefunden";
        case EEXIST:
            return "Datei oder Ordner gibt es schon";
        case EIO:
            return "Ein-/Ausgabefehler des Datenträgers";
        case EISDIR:
            return "Ist ein Ordner, keine Datei";
        case ENOTEMPTY:
            return "Ordner ist nicht leer";
        case EXDEV:
            return "Verschieben auf einen anderen Datenträger nicht möglich";
        case ELOOP:
            return "Zu viele verkettete Verknüpfungen im Pfad";
        case EMFILE:
        case ENFILE:
            return "Zu viele offene Dateien";
        case ENOMEM:
            return "Zu wenig Arbeitsspeicher";
        case EFBIG:
        case EOVERFLOW:
            return "Datei zu groß";
        case EBUSY:
        case ETXTBSY:
            return "Datei oder Gerät wird gerade benutzt";
        case EINVAL:
            return "Ungültiger Wert";
        case EAGAIN:
            return "Im Moment nicht verfügbar";
        case EINTR:
            return "Unterbrochen";
        case EBADF:
            return "Ungültiger Dateizugriff";
        case ESPIPE:
            return "Datei erlaubt keinen wahlfreien Zugriff";
        case EPIPE:
            return "Die Gegenseite hat die Verbindung geschlossen";
        case ENXIO:
        case ENODEV:
            return "Gerät nicht vorhanden";
        case ENOSYS:
        case EOPNOTSUPP:
            return "Vom System nicht unterstützt";
        case ECONNREFUSED:
            return "Verbindung abgelehnt";
        case ECONNRESET:
            return "Verbindung abgebrochen";
        case ETIMEDOUT:
            return "Zeitüberschreitung";
        case ESTALE:
        case ENOTCONN:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "Netzlaufwerk nicht erreichbar";
        case ESRCH:
            return "Prozess nicht gefunden";
        case ECHILD:
            return "Kein Kindprozess";
        case E2BIG:
            return "Argumentliste zu lang";
        case ENOEXEC:
            return "Kein ausführbares Programm";
        case EMLINK:
            return "Zu viele Verknüpfungen";
        default:
            // The number stays visible for values without a text: 200 gives "Systemfehler 200".
            return fmt::format("Systemfehler {}", err);
    }
}

std::string error_code_text(std::error_code ec) {
    // On POSIX systems both categories hold errno values, so the table fits; another category
    // numbers its codes in its own way and has to supply the text itself.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return system_error_text(ec.value());
    return ec.message();
}

BaseError io_error(std::error_code ec, std::string_view context) {
    std::string text = error_code_text(ec);
    // The context becomes part of the message and so follows the frame, unlike with_context: "/a"
    // and EACCES read "E/A-Fehler: /a: Keine Berechtigung".
    if (!context.empty()) text = fmt::format("{}: {}", context, text);
    return BaseError::io(ec, std::move(text));
}

BaseError io_error_errno(int err, std::string_view context) {
    // errno values belong to the generic category, which also lets callers compare the code with
    // std::errc.
    return io_error(std::error_code(err, std::generic_category()), context);
}

std::string read_errno_text(int err) {
    // Wording for a failed read, which can differ in meaning from system_error_text: ETIMEDOUT is
    // "Zeitüberschreitung" there but an unreachable network drive here.
    switch (err) {
        case ENOENT:
            return "Datei nicht gefunden";
        case ENOTDIR:
            return "ein Teil des Pfads ist kein Ordner";
        case EACCES:
        case EPERM:
            return "keine Leseberechtigung";
        case EISDIR:
            return "ein Ordner, keine Datei";
        case ELOOP:
            return "zu viele verkettete Verknüpfungen im Pfad";
        case ENAMETOOLONG:
            return "Pfad oder Dateiname zu lang";
        case EIO:
            return "Lesefehler des Datenträgers";
        case ENXIO:
        case ENODEV:
            return "Gerät nicht vorhanden";
        case EMFILE:
        case ENFILE:
            return "zu viele offene Dateien";
        case ENOMEM:
            return "zu wenig Speicher";
        case EBUSY:
        case ETXTBSY:
            return "Datei wird gerade benutzt";
        case EOVERFLOW:
        case EFBIG:
            return "Datei zu groß";
        case EAGAIN:
            return "Datei im Moment nicht lesbar";
        case ETIMEDOUT:
        case ESTALE:
        case ENOTCONN:
        case EHOSTDOWN:
        case EHOSTUNREACH:
            return "Netzlaufwerk nicht erreichbar";
        default:
            // Values without a read text of their own take the general one; EINVAL gives
            // "Ungültiger Wert".
            return system_error_text(err);
    }
}

BaseError read_error_errno(int err, std::string_view context) {
    // Built like io_error but with the read wording; err is kept as the code, so callers can still
    // test for it.
    std::string text = read_errno_text(err);
    if (!context.empty()) text = fmt::format("{}: {}", context, text);
    return BaseError::io(std::error_code(err, std::generic_category()), std::move(text));
}

}  // namespace tovu
