// The files around a document: companion names, the lock beside the audio
// file, reading the audio into a sample store and the file's disk state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "document/document.hpp"
#include "samples/sample_store.hpp"
#include "tovu/core/error.hpp"

namespace tovu::editor {

// The path in the same folder whose file name is the whole given name, a
// full stop and `extension` (take.wav, "bak" → take.wav.bak; a path without
// a file name gives "." and the extension).
std::filesystem::path path_with_added_extension(const std::filesystem::path& path, std::string_view extension);

// Deletes what saves of `target` that were killed mid-write left beside it:
// files named "<name>.<16 hex digits>.tmp" (the save's own pattern) or
// "<name>.bak.<16 hex digits>.tmp" (its backup copy's) that no
// process has open and that were not written to for a minute. Errors are
// ignored; nothing else is touched.
void remove_stale_save_temps(const std::filesystem::path& target);

// The lock beside a document's file, or why none was taken: exactly one of
// the two is present.
struct DocumentLockResult {
    std::unique_ptr<DocumentLock> lock;
    std::optional<std::string> notice;
};
// "Datei ist durch Prozess {} gesperrt – Speichern blockiert" when another
// live program of the suite holds the file, "Keine Datei-Sperre möglich: {}"
// when the lock file cannot be written. Never fails.
DocumentLockResult lock_document_file(const std::filesystem::path& path);

// A file read for a document.
struct LoadedAudio {
    SampleStore samples;  // interleaved
    PeakPyramid peaks;    // of `samples`, made while reading
    SourceFormat format;
    bool compressed = false;            // decoded through ffmpeg
    std::uint64_t damaged_samples = 0;  // unreadable, loaded as silence
    // Promised by the WAV header beyond the end of the file: not loaded.
    std::uint64_t missing_samples = 0;
    // "WAV enthält {} Zusatz-Chunk(s) ({}), die beim Speichern verloren gehen"
    std::optional<std::string> warning;
};

// The part of a file read so far, for a view of it while the rest loads.
struct LoadProgress {
    SampleStore samples;  // whole frames from the file's start
    PeakPyramid peaks;    // of `samples`
    SourceFormat format;
    Frame expected_frames = 0;  // the whole file's; 0 when not known (a decoded stream)
};
using LoadProgressSink = std::function<void(LoadProgress)>;

// Reads the file block by block straight into a sample store: compressed
// formats decoded by ffmpeg through a pipe, everything else as WAV (RF64
// included) followed by the chunk scan. The peak pyramid is made from each
// block as it arrives. The reader's or decoder's error
// passes through; the chunk scan never makes it fail. Files without
// channels or without a sample rate are refused. `cancelled`, when given,
// is asked between blocks; once it says yes the read stops with the error
// "Abgebrochen" (a load nobody waits for frees its memory early). `stop`
// ends a running decoder at once (it is killed). `progress`, when given,
// gets what is read so far after the first block and then about ten times
// a second (its samples share the store's blocks).
Result<LoadedAudio> read_audio_for_document(const std::filesystem::path& path,
                                            const std::function<bool()>& cancelled = {}, std::stop_token stop = {},
                                            const LoadProgressSink& progress = {});

// What a document shows about the part of its file that could not be
// loaded: "{} fehlerhafte Samples als Stille geladen – Datei evtl.
// beschädigt" and "Datei kürzer als angegeben: {} fehlen – nur der lesbare
// Teil geladen" (the missing time), joined with " · "; nothing for a whole file.
std::optional<std::string> load_note_of(const LoadedAudio& loaded);

// Modification time and size of the file; nothing when unreadable.
std::optional<DiskState> read_disk_state(const std::filesystem::path& path);

}  // namespace tovu::editor
