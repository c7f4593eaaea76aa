// The colour of each marker type in the three wave views (0xRRGGBB).
#pragma once

#include <cstdint>

#include "tovu/settings/markers.hpp"

namespace tovu::rec::session {

// The switch has no default, so a compiler can warn when a new type lacks a colour. A value
// outside the listed types falls through to the last return and gets the same grey as
// Undetermined.
constexpr std::uint32_t marker_colour(MarkerType type) {
    switch (type) {
        case MarkerType::Undetermined:
            return 0x888888;
        case MarkerType::Start:
            return 0x4CAF50;
        case MarkerType::End:
            return 0xF44336;
        case MarkerType::PauseStart:
            return 0xFF9800;
        case MarkerType::PauseEnd:
            return 0x2196F3;
        case MarkerType::Custom:
            return 0x9C27B0;
        case MarkerType::Silence:
            return 0xFFEB3B;
        case MarkerType::Block:
            return 0x00BCD4;
    }
    return 0x888888;
}

}  // namespace tovu::rec::session
