// Crash recovery snapshots in the folder editor_recovery of the work folder.
//
// While a document has unsaved changes the auto-save writes its samples as
// a 32-bit float WAV and a small JSON record (Meta) about the original file,
// both named "<pid>_<recovery id>" after the writing editor and the
// document. Each file is written under a temporary name first and renamed
// when complete: "<base>.tmp" for the WAV, "<base>.json.tmp" for the record.
// A normal end deletes the editor's own snapshots; after a crash the next
// start finds them under a dead PID and offers them. A start deletes the
// temporary files and half pairs of dead editors and never touches the files
// of a running one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::editor {

// What a snapshot records about its document's file, and about its WAV's
// sample data as it was written: its length in bytes and its SHA-256, so
// that a snapshot damaged on disk is told from a whole one (records of
// earlier versions carry neither).
struct RecoveryMeta {
    RecoveryMeta() = default;
    RecoveryMeta(std::optional<std::string> path, std::uint16_t bits, bool is_float_samples, bool compressed)
        : orig_path(std::move(path)), bits_per_sample(bits), is_float(is_float_samples), src_compressed(compressed) {}

    std::optional<std::string> orig_path;  // none: never saved
    std::uint16_t bits_per_sample = 0;     // as loaded
    bool is_float = false;
    bool src_compressed = false;  // decoded through ffmpeg on load
    std::optional<std::uint64_t> data_bytes;
    std::optional<std::string> data_sha256;
    bool operator==(const RecoveryMeta&) const = default;
};

// The record's JSON form (pretty, keys in the order above, the two of the
// sample data only when known); nothing when a path is no valid UTF-8 text.
std::optional<std::string> write_recovery_meta(const RecoveryMeta& meta);
// Reads the record: bits_per_sample and is_float required, orig_path may be
// missing or null, src_compressed missing reads false, data_bytes and
// data_sha256 may be missing, unknown keys are skipped, a key given twice is
// an error. The error text on failure.
std::optional<RecoveryMeta> read_recovery_meta(std::string_view text, std::string* error = nullptr);

// A snapshot found at start.
struct RecoveryEntry {
    std::filesystem::path wav;
    std::filesystem::path meta_path;
    RecoveryMeta meta;
    // Filled by check_recovery_entry: what the snapshot lost, when it is
    // damaged ("nur 13,0 von 27,0 s lesbar", …).
    std::optional<std::string> damage;
};

// work_dir()/editor_recovery
std::filesystem::path recovery_dir();
std::filesystem::path recovery_wav_path(const std::filesystem::path& folder, std::uint32_t pid, std::uint64_t id);
std::filesystem::path recovery_meta_path(const std::filesystem::path& folder, std::uint32_t pid, std::uint64_t id);

// Writes `samples_to`'s WAV (it writes the file at the path it is given) and
// the record as the snapshot of document `id` of process `pid`, replacing an
// older one; the record carries the length and checksum of the sample data
// the written file holds. Nothing on success, else the German error text. A
// failure leaves no temporary file and no half pair that looks complete.
std::optional<std::string> write_recovery_snapshot(
    std::uint32_t pid, std::uint64_t id, const std::function<VoidResult(const std::filesystem::path&)>& samples_to,
    const RecoveryMeta& meta);

// The snapshots of dead editors, sorted by their WAV paths; deletes their
// temporary files and half pairs on the way. Never reports anything.
std::vector<RecoveryEntry> scan_recovery_folder();

// Compares the entry's WAV with what its record says was written (reads the
// whole sample data: on a worker): nothing when it is whole or the record
// carries no checksum, else the loss in words: "nur {} von {} s lesbar" for a
// cut-off file, "Inhalt beschädigt (Prüfsumme stimmt nicht)", "nicht lesbar:
// {}".
std::optional<std::string> check_recovery_entry(const RecoveryEntry& entry);

// Adopts an entry's files under this process and `new_id`; the new WAV path,
// or "Schnappschuss übernehmen: {}".
std::optional<std::filesystem::path> adopt_recovery_entry(const RecoveryEntry& entry, std::uint64_t new_id,
                                                          std::string* error);
// Deletes an entry's WAV and record (errors ignored).
void discard_recovery_entry(const RecoveryEntry& entry);
// Deletes the snapshot of document `id` of process `pid` (errors ignored).
void remove_recovery_files(std::uint32_t pid, std::uint64_t id);
// Deletes every file of this process in the recovery folder.
void remove_own_recovery_files();

// The file name of `path`, or "Unbenannt" without a path or file name.
std::string path_display_name(const std::optional<std::string>& path);
// The start-up question for `entries`; a damaged one is named with its loss
// ("song.wav (beschädigt: nur 13,0 von 27,0 s lesbar)").
std::string recovery_question(const std::vector<RecoveryEntry>& entries);

// Deletes the undo spill folders of editors that are no longer running
// (work_dir()/editor_undo/<pid>_<id>).
void sweep_stale_undo_folders();

}  // namespace tovu::editor
