#include "markers/marker_text.hpp"

#include <fmt/format.h>

#include <limits>

namespace tovu::rec {

std::string marker_time_text(std::uint64_t position, std::uint32_t sample_rate) {
    const std::uint64_t rate = sample_rate == 0 ? 1 : sample_rate;
    std::uint64_t scaled = 0;
    if (__builtin_mul_overflow(position, std::uint64_t{1000}, &scaled)) scaled = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t ms = scaled / rate;
    const std::uint64_t h = ms / 3'600'000;
    const std::uint64_t m = ms % 3'600'000 / 60'000;
    const std::uint64_t s = ms % 60'000 / 1000;
    const std::uint64_t f = ms % 1000;
    if (h == 0) return fmt::format("{:02}:{:02}.{:03}", m, s, f);
    return fmt::format("{}:{:02}:{:02}.{:03}", h, m, s, f);
}

const char* marker_type_display_name(MarkerType type) {
    switch (type) {
        case MarkerType::Undetermined: return "Unbestimmt";
        case MarkerType::Start: return "Anfang";
        case MarkerType::End: return "Ende";
        case MarkerType::PauseStart: return "Pause-Anfang";
        case MarkerType::PauseEnd: return "Pause-Ende";
        case MarkerType::Custom: return "Benutzerdefiniert";
        case MarkerType::Silence: return "Stille";
        case MarkerType::Block: return "Blockgrenze";
    }
    return "Unbestimmt";
}

MarkerType marker_type_from_number(std::int64_t number) {
    if (number < 0 || number > 7) return MarkerType::Undetermined;
    return static_cast<MarkerType>(number);
}

std::string marker_label_text(const Marker& marker) {
    if (marker.label && marker.comment) return fmt::format("{} – {}", *marker.label, *marker.comment);
    if (marker.label) return *marker.label;
    if (marker.comment) return *marker.comment;
    return {};
}

std::string marker_display_label(const Marker& marker) {
    if (!marker.label && !marker.comment) return fmt::format("Pos. {}", marker.position_samples);
    return marker_label_text(marker);
}

}  // namespace tovu::rec
