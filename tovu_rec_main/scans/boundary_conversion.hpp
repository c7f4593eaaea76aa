// Turning proposed boundaries (Block or Undetermined markers) into title
// markers: an End marker for the title before and a Start marker for the
// title after, both placed into the pause around the boundary with a margin
// of title_pad_secs (module "block_scan").
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "scans/marker_port.hpp"
#include "scans/raw_reader.hpp"

namespace tovu::rec::scans {

struct BoundaryConversion {
    bool add_end = false;
    std::uint64_t end_position = 0;
    bool add_start = false;
    std::uint64_t start_position = 0;
    std::optional<std::string> start_label;  // the replaced marker's label
    std::uint64_t marker_id = 0;
    bool operator==(const BoundaryConversion&) const = default;
};

// The whole frames [first, first + count) of a raw file in the session's
// format, interleaved (fewer at its end; empty when it cannot be read).
std::vector<float> read_excerpt(const std::filesystem::path& raw, const SessionFormat& format, std::uint64_t first,
                                std::uint64_t count);

// The plan for one marker from the 16 s of audio around it; none when the
// marker lies in a pause that covers the whole excerpt.
std::optional<BoundaryConversion> plan_boundary_conversion(const settings::Marker& marker,
                                                           const std::filesystem::path& raw,
                                                           const SessionFormat& format, std::uint64_t file_frames,
                                                           std::uint64_t pad);

// The title list's side of a conversion (the titles feature implements it).
class TitleHooks {
public:
    virtual ~TitleHooks() = default;
    virtual void add_title_for_start_marker(std::uint64_t marker_id, std::uint64_t position) = 0;
    // `end` is the id and position of the last End marker added, if any.
    virtual void sync_titles_with_markers(std::optional<std::pair<std::uint64_t, std::uint64_t>> end) = 0;
};

// Converts the listed markers (only Block and Undetermined ones count), in
// the order of the list, with one undo step; shows the outcome. A marker that
// is gone by the time the change is made (converted or deleted meanwhile) is
// left out. Reads audio, so callers run it off the UI thread; window changes
// go through `status`. A stop request before the change leaves the markers
// as they are. Returns the number of converted markers.
std::size_t convert_block_boundaries(const std::vector<std::uint64_t>& marker_ids, const std::filesystem::path& raw,
                                     MarkerPort& markers, const SessionFormat& format, TitleHooks& titles,
                                     ScanStatusSink& status, std::stop_token stop = {});

struct BoundaryConversionContext {
    std::vector<std::uint64_t> marker_ids;
    std::filesystem::path raw_path;
    std::shared_ptr<MarkerPort> markers;
    std::shared_ptr<TitleHooks> titles;
    std::shared_ptr<ScanStatusSink> status;
    SessionFormat format;
    // The recording the conversion was started on.
    RecordingEpoch recording = {};
};

// Job body of "Alle → Titel" and "→ Titelgrenze": converts, then clears the
// busy flag. When the recording is deleted meanwhile, it converts nothing,
// makes no undo step and says nothing of it.
void run_boundary_conversion(const BoundaryConversionContext& context, std::stop_token stop = {});

// Ids of every Block and Undetermined marker, in order of position ("Alle → Titel").
std::vector<std::uint64_t> boundary_marker_ids(std::span<const settings::Marker> markers);

}  // namespace tovu::rec::scans
