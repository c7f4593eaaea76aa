// The capture program's recording on disk: session.raw, its buffered
// append-only writer with the frame-boundary repair after write errors, and
// session_format.json beside it, which says what session.raw holds.
//
// session.raw has no header: frames of 32-bit little-endian floats, one
// sample per selected channel, in ascending device-channel order (a channel
// selected twice appears twice in a row). Its channel count and rate are in
// session_format.json beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::audio {

inline constexpr std::size_t kRawWriterBufferSize = 262144;

// Buffered writer of a raw file opened for appending. Not thread-safe: its
// owner keeps it behind a lock (the audio thread writes and flushes it, the
// shutdown flushes it a last time).
//
// After a failed write-out the bytes the file did not take stay in the
// buffer and go out with the next successful flush, so a passing problem
// (a full disk that is cleared) loses only the blocks refused meanwhile.
class RawWriter {
public:
    // Opens (creating with mode 0666 less the umask) `path` for appending.
    static Result<RawWriter> open_append(const std::filesystem::path& path,
                                         std::size_t buffer_size = kRawWriterBufferSize);

    RawWriter(RawWriter&& other) noexcept;
    RawWriter& operator=(RawWriter&& other) noexcept;
    RawWriter(const RawWriter&) = delete;
    RawWriter& operator=(const RawWriter&) = delete;
    // Writes out what is buffered (a failure is logged) and closes the file.
    ~RawWriter();

    // Appends through the buffer. When the bytes do not fit into its free
    // part the buffer is written out first; bytes at least as long as the
    // buffer then go straight to the file. On an error the new bytes are not
    // taken (a direct write may have written a part of them).
    VoidResult write(std::span<const std::byte> bytes);
    // Writes the buffer out (no sync to the disk).
    VoidResult flush();
    // Writes the buffer out and syncs the file's data to the disk; for the
    // end of a recording (shutdown, signal handler's orderly exit).
    VoidResult finish();
    // Writes bytes to the file past the buffer (interrupted writes are
    // retried; a write that takes no bytes fails with "failed to write whole
    // buffer").
    VoidResult write_direct(std::span<const std::byte> bytes);
    // Writes the buffer out, then lengthens the file to `size` bytes with a
    // hole (zeros that take no disk space); a longer file stays as it is.
    VoidResult extend_to(std::uint64_t size);
    // The file's current size on disk (without the buffered bytes).
    Result<std::uint64_t> file_size() const;

    std::size_t buffered() const { return used_; }
    // The file's descriptor (for a sync off the writing thread: dup it).
    int descriptor() const { return fd_; }

private:
    RawWriter(int fd, std::size_t buffer_size);
    // Writes out what is buffered; a failure is logged (nothing to return it to).
    void flush_before_close() noexcept;
    void close_fd() noexcept;

    int fd_ = -1;
    std::vector<std::byte> buffer_;
    std::size_t used_ = 0;
};

// Appends one block of whole frames. When `pad_pending` is set (an earlier
// write failed, maybe in the middle of a frame), the writer is flushed first
// and the file is padded with zero bytes to the next multiple of
// `frame_bytes` (logged as a warning); `pad_pending` is cleared only when
// that succeeded. Any failure returns the Io case.
VoidResult write_raw_frames(RawWriter& writer, bool& pad_pending, std::size_t frame_bytes,
                            std::span<const std::byte> bytes);

// The samples as the bytes of 32-bit little-endian floats.
inline std::span<const std::byte> sample_bytes(std::span<const float> samples) {
    return std::as_bytes(samples);
}

// Writes session_format.json (or whatever `path` names) atomically as
// {"channels": c, "sample_rate": r}, two-space indent, no line break at the
// end. Fails with the Io case; a missing folder is not created and nothing
// is left behind.
VoidResult write_raw_session_format(const settings::RawSessionFormat& format, const std::filesystem::path& path);

// `dir`/`base`.raw, e.g. <session>/session.raw for base "session".
std::filesystem::path raw_file_path(const std::filesystem::path& dir, std::string_view base);

// A raw file the capture set aside when the recording's format changed is
// named session.alt-<seconds since 1970>.raw (or …-2.raw, …-3.raw) beside
// the session's own.
inline constexpr std::string_view kSetAsidePrefix = "session.alt-";
// Whether `path` names such a file (by its name alone).
bool is_set_aside_raw(const std::filesystem::path& path);

// The record of the format a raw file set aside was recorded in, beside it:
// session.alt-<s>.raw → session.alt-<s>_format.json.
std::filesystem::path set_aside_format_path(const std::filesystem::path& raw);

// What the windows say of `count` failed writes of the recording: while they
// still fail, and once they are over (the piece they left out is silence).
std::string write_errors_failing_text(std::uint32_t count);
std::string write_errors_past_text(std::uint32_t count);
// What the windows say of `ms` milliseconds of recording in which the input
// device delivered nothing (the header's gap_ms), in whole seconds (at
// least one).
std::string gap_time_text(std::uint32_t ms);
// The length of such a gap as gap_time_text words it ("eine Sekunde", "12 Sekunden").
std::string gap_duration_text(std::uint32_t ms);

}  // namespace tovu::audio
