/*
 * Prepares the raw recording file at start-up and finishes it at shutdown. prepare_raw_file drives
 * the start-up half: it measures the existing file, moves it aside when the stored format differs,
 * rewrites the format file, opens the writer and pads a continued file with silence. That order
 * matters: the old format must be read before it is overwritten, and the rename must come before
 * the open, or the writer would follow the moved file. Failures are logged and handed back as
 * results, so recording goes on with whatever could be prepared. finish_raw_writer works on the
 * slot the threads share.
 */
#include "tovu_verazed/raw_writer.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

#include "tovu/audio/raw_session.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed";

// A system clock set before 1970 gives a negative count; it becomes 0 instead of wrapping to a
// huge unsigned number.
std::uint64_t unix_seconds_now() {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return secs.count() > 0 ? std::uint64_t(secs.count()) : 0;
}

// Appends `bytes` zero bytes through the writer and flushes it.
VoidResult write_silence(capture::RawWriter& writer, std::uint64_t bytes) {
    // The block is at most half the writer's buffer, so a long silence goes out in pieces. With a
    // 262144-byte buffer, 1,920,000 bytes become 14 pieces of 131072 and a last one of 84992. For
    // 0 bytes the vector is empty and the loop is skipped.
    const std::vector<std::byte> zeros(std::min<std::uint64_t>(bytes, capture::kRawWriterBufferSize / 2));
    while (bytes > 0) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes, zeros.size()));
        if (auto r = writer.write(std::span(zeros.data(), n)); !r) return r;
        bytes -= n;
    }
    // Flushing here brings a failure into this result, while the caller can still set pad_pending.
    return writer.flush();
}

// Names tried for one set-aside before giving up.
constexpr int kAsideNames = 1000;

}  // namespace

Result<std::filesystem::path> move_raw_file_aside(const std::filesystem::path& from) {
    // The time is read once, so all attempts share one stem and only the number at the end
    // changes.
    const std::string stem = fmt::format("session.alt-{}", unix_seconds_now());
    for (int n = 1; n <= kAsideNames; ++n) {
        const std::string name = n == 1 ? stem + ".raw" : fmt::format("{}-{}.raw", stem, n);
        const std::filesystem::path to = from.parent_path() / name;
        // With RENAME_NOREPLACE the check and the rename are one atomic step: a file that appears
        // under the name in the meantime is kept, and the call fails with EEXIST.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
        // Saved at once, because later library calls may overwrite errno.
        const int err = errno;
        if (err == EINVAL) {
            // A file system without the no-replace rename: look, then rename.
            std::error_code ec;
            const bool taken = std::filesystem::exists(to, ec);
            // When the look-up itself fails, the name must not pass as free: the plain rename
            // below would replace an existing file.
            if (ec) return std::unexpected(io_error(ec));
            if (taken) continue;
            if (::rename(from.c_str(), to.c_str()) == 0) return to;
            return std::unexpected(io_error_errno(errno));
        }
        // Only a taken name is worth another try; an error such as a missing source would come
        // back for the next name too.
        if (err != EEXIST) return std::unexpected(io_error_errno(err));
    }
    return std::unexpected(io_error_errno(EEXIST));
}

bool set_raw_file_aside_for_format(const std::filesystem::path& raw, const config::RawSessionFormat& old,
                                   const config::RawSessionFormat& next, AudioShmHeader& header) {
    auto moved = move_raw_file_aside(raw);
    if (!moved) {
        log::error(kTarget,
                   "Raw-Datei mit abweichendem Format konnte nicht beiseitegelegt werden ({}) – Weiterschreiben "
                   "macht {} unlesbar!",
                   moved.error().message(), raw.string());
        // follow_capture_mode polls this count, which is how a failure reaches the window as well
        // as the log.
        shm_bump_counter(header.write_error_count);
        return false;
    }
    log::warn(kTarget, "Aufnahme-Format geändert ({}→{} Kanäle, {}→{} Hz): bestehende Raw-Datei beiseitegelegt: {}",
              old.channels, next.channels, old.sample_rate, next.sample_rate, moved->string());
    return true;
}

std::optional<capture::RawWriter> open_raw_writer(const std::filesystem::path& raw, AudioShmHeader& header) {
    auto opened = capture::RawWriter::open_append(raw);
    if (!opened) {
        log::error(kTarget, "Rohdaten-Datei {} konnte nicht geöffnet werden ({}) – es wird NICHT aufgezeichnet!",
                   raw.string(), opened.error().message());
        shm_bump_counter(header.write_error_count);
        return std::nullopt;
    }
    // A size that cannot be read is logged as 0; nothing else depends on it.
    log::info(kTarget, "Rohdaten-Datei geöffnet: {} (Bestand: {} Bytes)", raw.string(),
              opened->file_size().value_or(0));
    return std::move(*opened);
}

void write_session_format(const std::filesystem::path& session_dir, const config::RawSessionFormat& format) {
    const std::filesystem::path path = session_dir / config::kRawSessionFormatFile;
    if (auto written = capture::write_raw_session_format(format, path); !written)
        log::warn(kTarget, "Format-Sidecar {} nicht schreibbar: {}", path.string(), written.error().message());
}

PreparedRawFile prepare_raw_file(const std::filesystem::path& session_dir, const config::RawSessionFormat& format,
                                 const ShmMapping& shm) {
    AudioShmHeader& header = shm.header();
    PreparedRawFile out;
    out.raw_path = capture::raw_file_path(session_dir, "session");
    (void)create_dir_all(session_dir);
    {
        std::error_code ec;
        // A missing file sets ec and counts as length 0, so a first start and an empty file take
        // the same path: no move, no silence, offset 0.
        const auto size = std::filesystem::file_size(out.raw_path, ec);
        out.existing_length = ec ? 0 : size;
    }

    if (out.existing_length > 0) {
        // Without a readable format file there is nothing to compare, and the raw file is
        // continued as if it matched.
        if (auto old = config::read_raw_session_format(session_dir / config::kRawSessionFormatFile);
            old && (old->channels != format.channels || old->sample_rate != format.sample_rate)) {
            // The length drops to 0 only after a successful move. Otherwise the old file is still
            // in place and gets the silence and the offset of a continued one.
            if (set_raw_file_aside_for_format(out.raw_path, *old, format, header)) out.existing_length = 0;
        }
    }

    write_session_format(session_dir, format);
    out.writer = open_raw_writer(out.raw_path, header);

    // Widening the first factor makes the whole product 64-bit. Two channels at 48000 Hz give
    // 384,000 bytes per second, so the silence is 1,920,000 bytes, and 3,900,000 existing bytes
    // count as 10 whole seconds and a start offset of 15.
    const std::uint64_t bytes_per_second = std::uint64_t(format.channels) * format.sample_rate * 4;
    if (out.existing_length > 0) {
        const std::uint64_t silence = bytes_per_second * kRestartSilenceSecs;
        log::info(kTarget,
                  "Verazed-Neustart: schreibe 5s Stille ({} Bytes, {} Kanäle) in bestehende Raw-Datei ({} Bytes)",
                  silence, format.channels, out.existing_length);
        if (out.writer) {
            if (auto r = write_silence(*out.writer, silence); !r) {
                log::error(kTarget, "Stille in Raw-Datei schreiben fehlgeschlagen: {}", r.error().message());
                shm_bump_counter(header.write_error_count);
                // The writer is kept despite the failure; the flag tells the caller that the
                // silence is not completely written.
                out.pad_pending = true;
            }
        }
    }
    // Without channels or rate the continued file's length says nothing.
    if (out.existing_length > 0 && bytes_per_second > 0)
        out.start_offset_secs = out.existing_length / bytes_per_second + kRestartSilenceSecs;
    return out;
}

bool finish_raw_writer(RawWriterSlot& slot, const ShmMapping* shm) {
    // The whole finish runs inside with(), so it cannot overlap a batch that the audio thread
    // writes under the same lock. The finished writer stays in the slot.
    return slot.with([&](std::optional<capture::RawWriter>& writer) {
        if (!writer) return true;
        if (auto r = writer->finish(); !r) {
            log::error(kTarget, "Rohdaten konnten beim Beenden nicht vollständig geschrieben werden: {}",
                       r.error().message());
            if (shm) shm_bump_counter(shm->header().write_error_count);
            return false;
        }
        return true;
    });
}

}  // namespace tovu::verazed
