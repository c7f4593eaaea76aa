#include "tovu/core/error.hpp"

#include <fmt/format.h>

namespace tovu {

BaseError BaseError::io(std::error_code ec, std::string msg) {
    if (msg.empty()) msg = ec.message();
    return BaseError(Kind::Io, std::move(msg), ec);
}

const char* BaseError::kind_name(Kind k) {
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
    }
    return "?";
}

std::string BaseError::to_string() const {
    switch (kind_) {
        case Kind::Shm:
            return fmt::format("Shared-Memory-Fehler: {}", message_);
        case Kind::Audio:
            return fmt::format("Audio-Fehler: {}", message_);
        case Kind::Config:
            return fmt::format("Konfigurationsfehler: {}", message_);
        case Kind::Io:
            return fmt::format("E/A-Fehler: {}", message_);
        case Kind::Json:
            return fmt::format("Serialisierungsfehler: {}", message_);
        case Kind::Recording:
            return fmt::format("Aufnahmefehler: {}", message_);
        case Kind::Marker:
            return fmt::format("Markierungsfehler: {}", message_);
    }
    return message_;
}

std::string BaseError::debug_string() const {
    return fmt::format("{}(\"{}\")", kind_name(kind_), message_);
}

IoError make_io_error(std::error_code ec, const std::string& context) {
    std::string text = ec.message();
    if (ec.value() != 0) text += fmt::format(" (os error {})", ec.value());
    if (!context.empty()) text = context + ": " + text;
    return IoError{ec, text};
}

IoError make_io_error_errno(int err, const std::string& context) {
    return make_io_error(std::error_code(err, std::generic_category()), context);
}

}  // namespace tovu
