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
const char* marker_type_display_name(settings::MarkerType type);

// A type number from the window: 0 to 7 as they are, anything else Undetermined.
settings::MarkerType marker_type_from_number(std::int64_t number);

// Label and comment as one text: "label – comment", either one alone, or empty.
std::string marker_label_text(const settings::Marker& marker);

// As marker_label_text, but "Pos. <position>" for a marker with neither label
// nor comment. An empty label or comment counts as present.
std::string marker_display_label(const settings::Marker& marker);

// The window names markers by a 32-bit handle, stable for the run: an id
// from 1 to 2^31 − 1 is its own handle; a larger id gets one of its own from
// −2 downwards (−1 means "none" to the window, 0 "(kein)").
std::int32_t window_marker_id(std::uint64_t id);

// True when the window's handle names this marker.
bool marker_matches(const settings::Marker& marker, std::int32_t window_id);

}  // namespace tovu::rec
