// The error type of the shared library: every loader, writer, shared-memory
// and audio operation reports one of these cases with a German message.
#pragma once

#include <expected>
#include <string>
#include <system_error>

namespace tovu {

class BaseError {
public:
    enum class Kind { Shm, Audio, Config, Io, Json, Recording, Marker };

    static BaseError shm(std::string msg) { return {Kind::Shm, std::move(msg)}; }
    static BaseError audio(std::string msg) { return {Kind::Audio, std::move(msg)}; }
    static BaseError config(std::string msg) { return {Kind::Config, std::move(msg)}; }
    static BaseError io(std::error_code ec, std::string msg = {});
    static BaseError io(std::string msg) { return {Kind::Io, std::move(msg)}; }
    static BaseError json(std::string msg) { return {Kind::Json, std::move(msg)}; }
    static BaseError recording(std::string msg) { return {Kind::Recording, std::move(msg)}; }
    static BaseError marker(std::string msg) { return {Kind::Marker, std::move(msg)}; }

    Kind kind() const { return kind_; }
    // The payload's own text (the part that fills the case's placeholder).
    const std::string& message() const { return message_; }
    // For the Io case: the system error behind it, when there is one.
    std::error_code code() const { return code_; }

    // Display form, e.g. "Audio-Fehler: Gerät fehlt".
    std::string to_string() const;
    // Debug form, e.g. Audio("Gerät fehlt").
    std::string debug_string() const;
    static const char* kind_name(Kind k);

private:
    BaseError(Kind k, std::string msg, std::error_code ec = {}) : kind_(k), message_(std::move(msg)), code_(ec) {}
    Kind kind_;
    std::string message_;
    std::error_code code_;
};

template <class T>
using Result = std::expected<T, BaseError>;
using VoidResult = std::expected<void, BaseError>;

// An I/O error as the plain system error (used by low-level file helpers
// whose callers decide which BaseError case it becomes).
struct IoError {
    std::error_code code;
    std::string message;  // full text of the error, already formatted
};
template <class T>
using IoResult = std::expected<T, IoError>;

IoError make_io_error(std::error_code ec, const std::string& context = {});
IoError make_io_error_errno(int err, const std::string& context = {});
inline BaseError to_base_error(const IoError& e) {
    return BaseError::io(e.code, e.message);
}

}  // namespace tovu
