// Saving a document: WAV in the chosen sample format and rate, or the
// compressed formats re-encoded through ffmpeg. The save works on a SaveJob,
// a snapshot of everything it needs, so it runs on a worker while the
// operator goes on editing. The target is replaced only by a complete,
// synced file; on failure it stays as it was and no temporary file is left.
// A replaced target and its backup keep the original's mode (and owner and
// group where the process may set them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "document/document.hpp"
#include "samples/sample_store.hpp"
#include "tovu/audio/media_export.hpp"
#include "tovu/core/error.hpp"

namespace tovu::editor {

// Index of the save-format choices: "Wie Eingangsformat", "16-bit PCM",
// "24-bit PCM", "32-bit Float".
enum class SaveFormat : std::uint8_t { AsSource = 0, Pcm16 = 1, Pcm24 = 2, Float32 = 3 };

struct SaveJob {
    std::filesystem::path target;
    SampleStore samples;  // a snapshot of the document's samples
    // The document's own file when it was decoded from a compressed file:
    // its tags go into a compressed target.
    std::optional<std::filesystem::path> source_path;
    SourceFormat source_format;
    std::uint32_t sample_rate = 0;  // rate of `samples`
    std::uint16_t channels = 1;
    // Settings, passed in by the caller.
    std::uint32_t save_rate = 0;  // 0: keep the document's rate
    SaveFormat save_format = SaveFormat::AsSource;
    bool dither_16bit = false;
    std::uint32_t mp3_bitrate = 192;  // kbit/s for every compressed target
    // The target is the document's own file: it is copied to "<name>.bak"
    // first, unless such a copy exists already (it keeps the oldest state).
    bool backup = false;
};

struct SaveOutcome {
    std::string message;     // "Gespeichert: {} ({})": the target and the format written
    std::string log_detail;  // the format written ("WAV 16 bit, 48000 Hz", "MP3, 192 kbit/s"), also for the log
    // The WAV format written (none for a compressed target): the file's
    // format from now on.
    std::optional<SourceFormat> written;
};

// Blocking; any thread. Errors (their message() is the text to show): "Zieldatei ist
// durch Prozess {} gesperrt", "Sicherung {} fehlgeschlagen: {}",
// "Abtastratenwandlung fehlgeschlagen: {}" (never a file at the wrong rate),
// "WAV schreiben: {}", "Umbenennen auf {} fehlgeschlagen:
// {}" and export_with_ffmpeg's texts.
// `stop` ends a running encoder at once (it is killed; the target stays).
Result<SaveOutcome> save_document(const SaveJob& job, std::stop_token stop = {});

// The samples of a snapshot as an export reads them, block by block, with
// the depth a lossless target keeps (0: the encoder's). With `dither_16bit`
// a 16-bit depth gets the TPDF dither of a 16-bit WAV save.
audio::ExportSource export_source_of(const SampleStore& samples, std::uint16_t channels, std::uint32_t sample_rate,
                                     std::uint16_t bits = 0, bool dither_16bit = false);
// Whether a compressed target keeps the samples (FLAC).
bool lossless_target(const std::filesystem::path& target);
// The depth an export of a document keeps: 16 bit for a file of 16 bit or
// less, 24 for 24, else 0 (the encoder's).
std::uint16_t kept_bits(const SourceFormat& source);

// The WAV layout a save chooses for a format and source: the bits written
// and whether they are float.

struct WavChoice {
    std::uint16_t bits = 16;
    bool is_float = false;
};
WavChoice wav_choice(SaveFormat format, const SourceFormat& source);

}  // namespace tovu::editor
