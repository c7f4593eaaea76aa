/*
 * Appends audio bytes to a file through a fixed-size buffer, and builds the paths, format record
 * and user messages that go with such a recording. Small chunks collect in memory until one no
 * longer fits; a chunk at least as large as the buffer goes straight to the descriptor once older
 * bytes are out, which keeps file order. A failed flush keeps the unwritten rest for a retry,
 * while a direct write cut short can end mid-frame, which write_raw_frames evens out with zeros
 * when its flag is set. Destruction can only log a failed flush; finish() returns it.
 */
#include "tovu/audio/raw_session.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"

namespace tovu::audio {

static_assert(std::endian::native == std::endian::little, "session.raw holds little-endian floats");

namespace {

constexpr std::string_view kTarget = "tovu_verazed::audio_thread";

}  // namespace

RawWriter::RawWriter(int fd, std::size_t buffer_size) : fd_(fd), buffer_(std::max<std::size_t>(buffer_size, 1)) {}

Result<RawWriter> RawWriter::open_append(const std::filesystem::path& path, std::size_t buffer_size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(io_error_errno(errno));
    return RawWriter(fd, buffer_size);
}

// The source is left with fd -1 and nothing pending, so its destructor neither flushes nor closes
// the descriptor taken over here.
RawWriter::RawWriter(RawWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)), used_(std::exchange(other.used_, 0)) {}

RawWriter& RawWriter::operator=(RawWriter&& other) noexcept {
    // The old file is flushed and closed before fd_ is overwritten; on self-assignment that would
    // close the file being kept.
    if (this != &other) {
        flush_before_close();
        close_fd();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        used_ = std::exchange(other.used_, 0);
    }
    return *this;
}

RawWriter::~RawWriter() {
    flush_before_close();
    close_fd();
}

void RawWriter::flush_before_close() noexcept {
    if (fd_ < 0 || used_ == 0) return;
    try {
        const std::size_t pending = used_;
        if (auto r = flush(); !r)
            log::error(kTarget, "Raw-Datei: {} gepufferte Bytes beim Schließen verloren: {}", pending,
                       r.error().message());
    } catch (...) {
        // Closing never throws.
    }
}

void RawWriter::close_fd() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

VoidResult RawWriter::flush() {
    if (used_ == 0) return {};
    std::size_t written = 0;
    auto r = write_all_fd(fd_, std::span(buffer_.data(), used_), &written);
    // What the file took leaves the buffer; the rest waits for the next try.
    if (written > 0) {
        // With 10 bytes pending and 4 written, the last 6 move to the front, so a retry neither
        // repeats nor skips data.
        std::memmove(buffer_.data(), buffer_.data() + written, used_ - written);
        used_ -= written;
    }
    return r;
}

VoidResult RawWriter::finish() {
    if (auto r = flush(); !r) return r;
    // EINVAL and EROFS mean the target does not support syncing, not that data was lost.
    if (::fdatasync(fd_) < 0 && errno != EINVAL && errno != EROFS) return std::unexpected(io_error_errno(errno));
    return {};
}

VoidResult RawWriter::write(std::span<const std::byte> bytes) {
    // With 8 bytes of buffer and 5 used, a chunk of 4 forces a flush; if that fails, the chunk is
    // not taken.
    if (bytes.size() > buffer_.size() - used_) {
        if (auto r = flush(); !r) return r;
    }
    if (bytes.size() >= buffer_.size()) return write_direct(bytes);
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
}

// Grows the file with zero bytes, which read as silent floats; a file already long enough is left
// alone, never cut.
VoidResult RawWriter::extend_to(std::uint64_t size) {
    if (auto r = flush(); !r) return r;
    auto now = file_size();
    if (!now) return std::unexpected(now.error());
    if (*now >= size) return {};
    if (::ftruncate(fd_, static_cast<off_t>(size)) < 0) return std::unexpected(io_error_errno(errno));
    return {};
}

// Bypasses the buffer, so pending bytes must be flushed first or they land behind these.
VoidResult RawWriter::write_direct(std::span<const std::byte> bytes) {
    return write_all_fd(fd_, bytes);
}

Result<std::uint64_t> RawWriter::file_size() const {
    struct stat st {};
    if (::fstat(fd_, &st) < 0) return std::unexpected(io_error_errno(errno));
    return std::uint64_t(st.st_size);
}

VoidResult write_raw_frames(RawWriter& writer, bool& pad_pending, std::size_t frame_bytes,
                            std::span<const std::byte> bytes) {
    if (pad_pending) {
        if (frame_bytes == 0) frame_bytes = 4;
        // The size below counts only what reached the file, so buffered bytes have to go out
        // first.
        if (auto r = writer.flush(); !r) return r;
        auto size = writer.file_size();
        if (!size) return std::unexpected(size.error());
        // Frames of 8 bytes at size 21 need 3 more; at size 24 the outer modulo turns 8 into 0.
        const std::uint64_t pad = (frame_bytes - *size % frame_bytes) % frame_bytes;
        if (pad > 0) {
            const std::vector<std::byte> zeros(pad);
            if (auto r = writer.write_direct(zeros); !r) return r;
            log::warn(kTarget,
                      "Raw-Datei nach Schreibfehler auf Frame-Grenze aufgefüllt ({} Bytes Stille bei Länge {})", pad,
                      *size);
        }
        // Cleared only once the padding is written: after a failure the next call measures the
        // file again.
        pad_pending = false;
    }
    return writer.write(bytes);
}

VoidResult write_raw_session_format(const settings::RawSessionFormat& format, const std::filesystem::path& path) {
    return write_file_atomic(path, dump_json_pretty(settings::to_json_value(format)));
}

std::filesystem::path raw_file_path(const std::filesystem::path& dir, std::string_view base) {
    std::string name(base);
    name += ".raw";
    return dir / name;
}

bool is_set_aside_raw(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.starts_with(kSetAsidePrefix) && path.extension() == ".raw";
}

std::filesystem::path set_aside_format_path(const std::filesystem::path& raw) {
    std::filesystem::path record = raw;
    record.replace_filename(raw.stem().native() + "_format.json");
    return record;
}

std::string write_errors_failing_text(std::uint32_t count) {
    return fmt::format(
        "Schreibfehler bei der Aufnahme ({}×) – Rohdaten sind unvollständig! Plattenplatz des Aufnahmeordners prüfen.",
        count);
}

std::string write_errors_past_text(std::uint32_t count) {
    return fmt::format("Nach Schreibfehlern ({}×) fehlt in den Rohdaten ein Stück (mit Stille aufgefüllt).", count);
}

std::string gap_duration_text(std::uint32_t ms) {
    // Rounds to the nearest second but not below one: 200 gives 1, 1499 gives 1, 1500 gives 2.
    const std::uint32_t secs = std::max<std::uint32_t>((ms + 500) / 1000, 1);
    return secs == 1 ? std::string("eine Sekunde") : fmt::format("{} Sekunden", secs);
}

std::string gap_time_text(std::uint32_t ms) {
    return fmt::format("Das Eingabegerät lieferte {} lang nichts – dort fehlt Audio!", gap_duration_text(ms));
}

}  // namespace tovu::audio
