// Marker sidecars: the pause and silence regions and the operator's own
// markers of a title, positioned relative to the title file, in one of four
// text forms (Audacity labels, JSON, XML, WaveLab marker list) beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/settings/markers.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec::title_export {

struct ExportMarker {
    std::string label;
    std::string type;            // "silent", "pause" or "custom"
    std::uint64_t position = 0;  // frames from the start of the title file
    double seconds = 0.0;
    bool operator==(const ExportMarker&) const = default;
};

// A skip region of the raw file: [start, end) in frames.
struct FrameRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const FrameRange&) const = default;
};

// The silence ranges (Silence markers with an end) and pause ranges (the k-th
// PauseStart with the k-th PauseEnd by position) lying wholly inside
// [start, end], non-empty, sorted by start (silences first at equal starts).
std::vector<FrameRange> ranges_inside(std::uint64_t start, std::uint64_t end,
                                      std::span<const settings::Marker> markers);

// The entries of a title's sidecar for the raw range [start, end], sorted by
// position. With `skip`, positions leave out the ranges the title file left out.
std::vector<ExportMarker> collect_export_markers(std::uint64_t start, std::uint64_t end,
                                                 std::span<const settings::Marker> markers, std::uint32_t sample_rate,
                                                 bool skip);

// "txt", "json", "xml", "mrk"; empty for None.
std::string sidecar_extension(settings::MarkerExportFormat format);
// The title file's path with the sidecar's extension.
std::filesystem::path sidecar_path(const std::filesystem::path& title_file, settings::MarkerExportFormat format);
// The file's bytes (empty for None).
std::string sidecar_text(std::span<const ExportMarker> entries, std::uint32_t sample_rate,
                         settings::MarkerExportFormat format);

// Writes the sidecar of `title_file` through the atomic writer (None writes
// nothing); logs "Marker-Sidecar geschrieben: …" on success.
VoidResult export_markers(const std::filesystem::path& title_file, const settings::TrackEntry& title,
                          std::span<const settings::Marker> markers, std::uint32_t sample_rate,
                          settings::MarkerExportFormat format, bool skip);

}  // namespace tovu::rec::title_export
