// session.raw of the capture program: the shared slot of its writer, the
// preparation of the file at start-up and its last flush at shutdown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu_verazed/shared_state.hpp"

namespace tovu::verazed {

// The raw writer as the threads share it (`raw_writer`): none when the file
// could not be opened. The audio thread holds the lock to pick and write one
// batch, or for one flush.
using RawWriterSlot = Locked<std::optional<capture::RawWriter>>;

// Bytes of one second of 32-bit samples times this many seconds of silence
// go into a raw file that a restart continues.
inline constexpr std::uint64_t kRestartSilenceSecs = 5;

// Moves the raw file `from` aside to session.alt-<seconds since 1970>.raw in
// its folder. An existing file is never replaced: "session.alt-<s>-2.raw",
// "-3", ... follow. Returns the new path.
Result<std::filesystem::path> move_raw_file_aside(const std::filesystem::path& from);

// Sets the raw file aside because its data has format `old` and what follows
// has format `next`; logs the change, or logs and counts a write error when the
// file cannot be moved. True when it was moved.
bool set_raw_file_aside_for_format(const std::filesystem::path& raw, const config::RawSessionFormat& old,
                                   const config::RawSessionFormat& next, AudioShmHeader& header);

// Opens the raw file `raw` for appending (logged with its size); when it
// cannot be opened, logs that nothing is recorded, counts a write error and
// returns none.
std::optional<capture::RawWriter> open_raw_writer(const std::filesystem::path& raw, AudioShmHeader& header);

// Writes session_format.json for `format` into `session_dir`; a failure is
// only logged.
void write_session_format(const std::filesystem::path& session_dir, const config::RawSessionFormat& format);

struct PreparedRawFile {
    std::filesystem::path raw_path;            // <session>/session.raw
    std::optional<capture::RawWriter> writer;  // none when it could not be opened
    std::uint64_t existing_length = 0;         // bytes continued (0 after a set-aside)
    bool pad_pending = false;                  // the restart silence could not be written
    std::uint64_t start_offset_secs = 0;       // seconds the running-time clock starts at
};

// Prepares session.raw in `session_dir` for recording in `format` (the
// selection's channel count and the header's rate):
//  - creates the folder; a raw file of another format (by the folder's
//    session_format.json) is moved aside to session.alt-<seconds>.raw (an
//    existing file of that name is never replaced: "-2", "-3", ... follow);
//    when that fails, write_error_count + 1 and the old file is continued;
//  - writes session_format.json for `format` (a failure is only logged);
//  - opens the raw file for appending with a 262144-byte buffer; when it
//    cannot be opened, write_error_count + 1 and no writer;
//  - into a file that already holds data, writes 5 s of silence first
//    (failure: write_error_count + 1 and pad_pending);
//  - start_offset_secs: the continued file's whole seconds plus 5, or 0
//    (also when the format has no channels or no rate).
// Log target "tovu_verazed".
PreparedRawFile prepare_raw_file(const std::filesystem::path& session_dir, const config::RawSessionFormat& format,
                                 const ShmMapping& shm);

// Writes out what the raw writer still buffers and syncs the file; for the
// orderly end of the program (tray quit, SIGTERM, SIGINT). False (logged,
// write_error_count + 1 when `shm` is given) when that failed; true also
// when there is no writer.
bool finish_raw_writer(RawWriterSlot& slot, const ShmMapping* shm = nullptr);

}  // namespace tovu::verazed
