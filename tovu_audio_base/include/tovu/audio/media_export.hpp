// Compressed exports through the ffmpeg program, and the list of WAV chunks
// a WAV re-write would not keep.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::audio {

// One row of the encoder table.
struct ExportCodec {
    std::vector<std::string> args;    // ffmpeg's codec arguments, in order
    std::string container;            // the name after "-f"
    bool pcm16_intermediate = false;  // ffmpeg is fed 16-bit PCM, else 32-bit float
    std::string label;                // for the operator and the processing log
};

// The row for a lower-case extension (flac, opus, ogg/oga, m4a, mp3) with
// the bitrate in kbit/s; nothing for every other extension.
std::optional<ExportCodec> codec_args_for(std::string_view extension, std::uint32_t kbps);
// Whether the path's extension has a row.
bool is_export_format_supported(const std::filesystem::path& path);

// The samples of an export, read block by block: `read` fills `out` with
// the interleaved samples from sample index `first` on.
struct ExportSource {
    std::function<void(std::uint64_t first, std::span<float> out)> read;
    std::uint64_t frames = 0;
    std::uint16_t channels = 1;
    std::uint32_t sample_rate = 0;
    // The depth a lossless target keeps (FLAC: 16 or 24 bit); 0 leaves it to
    // the encoder, which writes 24 bit from float samples. Lossy targets
    // ignore it.
    std::uint16_t bits = 0;
};

// Encodes the source into `target` through ffmpeg and returns the row's
// label (a FLAC target's with the depth written, "FLAC 16 bit (verlustfrei)"). ffmpeg reads a WAV stream from a pipe
// (no intermediate file) and writes an exclusive temporary file beside the target, which is synced and renamed over the
// target only after ffmpeg succeeded; on any failure the temporary file is removed and an existing target stays as it
// was. A target that is replaced keeps its mode (and owner and group where the process may set them). Bitrates of 32 or
// less are raised to 32. With `tag_source`, that file's tags are copied into the new file. Errors (display form is the
// text): "Nicht unterstütztes Exportformat: .<ext>", run_ffmpeg's texts, "Umbenennen auf <target> fehlgeschlagen:
// <error>". Once `stop` is requested ffmpeg is killed and the export ends with "Abgebrochen" (the target untouched).
Result<std::string> export_with_ffmpeg(const ExportSource& source, std::uint32_t kbps,
                                       const std::filesystem::path& target,
                                       const std::optional<std::filesystem::path>& tag_source,
                                       std::stop_token stop = {});

// The four-byte identifiers of a RIFF WAV file's chunks other than "fmt ",
// "data" and "fact", in file order with repetitions. Only the chunk headers
// are read. Errors (MediaFile): "WAV lesen fuer Chunk-Scan (<path>): <error>",
// "Keine gueltige WAV-Datei".
Result<std::vector<std::string>> scan_wav_chunks(const std::filesystem::path& path);

}  // namespace tovu::audio
