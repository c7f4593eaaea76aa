// Opening a recording for review: a session folder, the program's own raw
// recording, a WAV or compressed media file, or a foreign raw file. Every
// form ends as a folder holding a raw file in the session's own form
// (headerless interleaved little-endian 32-bit float). WAV and media files
// are converted once into a work folder "<file name>.tovuwork" beside the source;
// later opens reuse the conversion while it is not older than the source.
// Conversions are written to a temporary file and renamed into place, so an
// interrupted one never looks finished; a failed first conversion leaves no
// work folder behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "review/import_info.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::rec::review {

struct ReviewTarget {
    std::filesystem::path base;  // folder of the raw file (the peak files go here too)
    std::string id;              // raw file name without ".raw"
    std::uint32_t sample_rate = 48000;
    std::uint16_t channels = 1;
    // What the operator should know about the opened file (empty: nothing).
    std::string notice;
    bool operator==(const ReviewTarget&) const = default;
};

// Asks the operator for the format of a foreign raw file; nothing when the
// question was cancelled or could not be shown.
using RawImportAsker = std::function<std::optional<RawImportParams>(const std::filesystem::path& source)>;

// "<parent>/<file name>.tovuwork" ("audio" when the path has no file name).
std::filesystem::path review_work_folder(const std::filesystem::path& source);

// True when `converted` is missing, empty, or older than `source`; false
// when the source cannot be examined.
bool needs_reconversion(const std::filesystem::path& converted, const std::filesystem::path& source);

// How an open is run: the question for a foreign raw file's format, the
// request to stop (a conversion or a decoder is ended at once), and the
// progress of a conversion (frames read so far at the sample rate).
struct ReviewOpening {
    RawImportAsker ask;
    std::stop_token stop;
    std::function<void(std::uint64_t frames, std::uint32_t sample_rate)> progress;
};

// The entry point. Errors carry the German message in the Io case.
Result<ReviewTarget> open_for_review(const std::filesystem::path& path, const RawImportAsker& ask);
Result<ReviewTarget> open_for_review(const std::filesystem::path& path, const ReviewOpening& how);

// A file that is neither a folder, a WAV nor a media file.
Result<ReviewTarget> open_raw_for_review(const std::filesystem::path& path, const RawImportAsker& ask);
Result<ReviewTarget> open_raw_for_review(const std::filesystem::path& path, const ReviewOpening& how);

// Converts a foreign raw file sample by sample into 32-bit float; a sample
// cut off by the end of the file is dropped. Streams through bounded buffers.
VoidResult convert_foreign_raw(const std::filesystem::path& source, const std::filesystem::path& target,
                               RawImportFormat format, std::stop_token stop = {});

// One source sample (little-endian bytes) as a float.
float convert_raw_sample(const unsigned char* bytes, RawImportFormat format);

// The channel count the raw-import question starts with: the capture
// settings' active channels (at least 1), or 2 when they cannot be read.
std::uint16_t raw_import_default_channels();

// The format a raw file was recorded in, when the capture set it aside and
// recorded its format beside it (`<name>_format.json`, channels and rate
// not 0); the raw-import question then starts with it.
std::optional<settings::RawSessionFormat> set_aside_format(const std::filesystem::path& raw);

}  // namespace tovu::rec::review
