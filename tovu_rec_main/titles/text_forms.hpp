// Text and JSON forms of titles and markers for log lines, playlists and
// marker sidecars, and the cleaning of managed-list names.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/settings/tracklist.hpp"

namespace tovu::rec {

// "'Titel'(start_id=Some(3) end_id=None 100..100 geplant)"
std::string describe_title(const settings::TrackEntry& title);
// The titles described one by one, joined with ", "; "(keine Titel)" for none.
std::string describe_title_list(const std::vector<settings::TrackEntry>& titles);

// One marker of a sidecar export.
struct ExportMarker {
    std::string label;
    std::string type_text;
    std::uint64_t position_samples = 0;
    double position_seconds = 0.0;
};

// JSON objects keep their keys in byte order ("label", "position_samples", ...).
// One object per marker: label, position_samples, position_seconds (null when
// not finite), type.
nlohmann::json export_marker_json(const std::vector<ExportMarker>& markers);
// One object per title: album, artist (its first part, or empty), title, track.
nlohmann::json playlist_entry_json(const std::vector<settings::TrackEntry>& titles);

// Keeps letters and digits (any script), blanks, "-" and "_"; every other
// character becomes one "_".
std::string sanitize_list_name(std::string_view name);

}  // namespace tovu::rec
