// A position in a session's recording, in sample frames from its start, as
// it travels from the window's callbacks through the handlers and the model
// to the files. The window speaks in doubles; from_window is the one rule
// that turns them into frames.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>

namespace tovu::rec {

struct SamplePosition {
    std::uint64_t frames = 0;

    // Negative values and not-a-number count as 0, a fraction is cut off,
    // values beyond the 64-bit range saturate.
    static constexpr SamplePosition from_window(double position) {
        if (!(position > 0.0)) return {0};
        if (position >= 18446744073709551616.0) return {std::numeric_limits<std::uint64_t>::max()};
        return {static_cast<std::uint64_t>(position)};
    }
    static constexpr SamplePosition from_window(std::int64_t position) {
        return {position < 0 ? 0 : static_cast<std::uint64_t>(position)};
    }
    constexpr double to_window() const { return static_cast<double>(frames); }

    auto operator<=>(const SamplePosition&) const = default;
};

}  // namespace tovu::rec
