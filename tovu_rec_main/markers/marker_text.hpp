// How markers read as text: time texts, German type names and labels.
#pragma once

#include <cstdint>
#include <string>

#include "tovu/settings/markers.hpp"

namespace tovu::rec {

// "mm:ss.fff" below one hour, "h:mm:ss.fff" from then on; the time of `position`
// frames at `sample_rate` (a rate of 0 counts as 1). Never overflows.
std::string marker_time_text(std::uint64_t position, std::uint32_t sample_rate);

// The German name shown in the window ("Anfang", "Pause-Ende", ...).
const char* marker_type_display_name(MarkerType type);

// A type number from the window: 0 to 7 as they are, anything else Undetermined.
MarkerType marker_type_from_number(std::int64_t number);

// Label and comment as one text: "label – comment", either one alone, or empty.
std::string marker_label_text(const Marker& marker);

// As marker_label_text, but "Pos. <position>" for a marker with neither label
// nor comment. An empty label or comment counts as present.
std::string marker_display_label(const Marker& marker);

// The low 32 bits of an id, as the window names markers.
inline std::int32_t window_marker_id(std::uint64_t id) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id));
}

// True when the id from the window, widened with its sign, is this marker's id.
inline bool marker_matches(const Marker& marker, std::int32_t window_id) {
    return marker.id == static_cast<std::uint64_t>(static_cast<std::int64_t>(window_id));
}

}  // namespace tovu::rec
