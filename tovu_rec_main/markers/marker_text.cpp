/*
 * Formats marker times, type names and labels for the window and maps 64-bit marker ids to the
 * 32-bit handles it can hold. The formatting functions keep no state. window_marker_id and
 * marker_matches share one table for ids that do not fit, guarded by its mutex: the first enters a
 * handle, the second looks it up, so a large id's handle matches only after window_marker_id has
 * given it out.
 */
#include "markers/marker_text.hpp"

#include <limits>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include <limits>

namespace tovu::rec {

namespace {

// Writes `value` with at least `width` digits (zero-filled) at `out`.
char* put_digits(char* out, std::uint64_t value, int width) {
    // 20 digits hold the largest 64-bit value. They are collected from the last digit backwards
    // and written out reversed: 5 at width 2 is stored as '5', '0' and comes out as "05".
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < width) digits[n++] = '0';
    while (n > 0) *out++ = digits[--n];
    return out;
}

}  // namespace

std::string marker_time_text(std::uint64_t position, std::uint32_t sample_rate) {
    const std::uint64_t rate = sample_rate == 0 ? 1 : sample_rate;
    std::uint64_t scaled = 0;
    // A product too large for 64 bits is clamped, so a huge position gives a very long time
    // instead of wrapping round to a small one.
    if (__builtin_mul_overflow(position, std::uint64_t{1000}, &scaled))
        scaled = std::numeric_limits<std::uint64_t>::max();
    // Fractions of a millisecond are dropped. Position 3132000 at 48000 Hz gives 65250 ms, which
    // reads "01:05.250".
    const std::uint64_t ms = scaled / rate;
    const std::uint64_t h = ms / 3'600'000;
    // "h:mm:ss.fff" from one hour on, else "mm:ss.fff".
    char text[40];
    char* end = text;
    if (h != 0) {
        end = put_digits(end, h, 1);
        *end++ = ':';
    }
    end = put_digits(end, ms % 3'600'000 / 60'000, 2);
    *end++ = ':';
    end = put_digits(end, ms % 60'000 / 1000, 2);
    *end++ = '.';
    end = put_digits(end, ms % 1000, 3);
    return std::string(text, end);
}

const char* marker_type_display_name(settings::MarkerType type) {
    switch (type) {
        case settings::MarkerType::Undetermined:
            return "Unbestimmt";
        case settings::MarkerType::Start:
            return "Anfang";
        case settings::MarkerType::End:
            return "Ende";
        case settings::MarkerType::PauseStart:
            return "Pause-Anfang";
        case settings::MarkerType::PauseEnd:
            return "Pause-Ende";
        case settings::MarkerType::Custom:
            return "Benutzerdefiniert";
        case settings::MarkerType::Silence:
            return "Stille";
        case settings::MarkerType::Block:
            return "Blockgrenze";
    }
    return "Unbestimmt";
}

settings::MarkerType marker_type_from_number(std::int64_t number) {
    if (number < 0 || number > 7) return settings::MarkerType::Undetermined;
    return static_cast<settings::MarkerType>(number);
}

std::string marker_label_text(const settings::Marker& marker) {
    // Tests presence, not content: an empty label with the comment "x" gives " – x".
    if (marker.label && marker.comment) return *marker.label + " – " + *marker.comment;
    if (marker.label) return *marker.label;
    if (marker.comment) return *marker.comment;
    return {};
}

std::string marker_display_label(const settings::Marker& marker) {
    if (!marker.label && !marker.comment) return fmt::format("Pos. {}", marker.position_samples);
    return marker_label_text(marker);
}

namespace {

// The handles of the ids too large for the window's int, for the whole run.
struct LargeIdHandles {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::int32_t> by_id;
    std::unordered_map<std::int32_t, std::uint64_t> by_handle;
    std::int32_t next = -2;
};

LargeIdHandles& large_id_handles() {
    static LargeIdHandles handles;
    return handles;
}

}  // namespace

std::int32_t window_marker_id(std::uint64_t id) {
    // An id of 0 goes to the table as well, because the window reads handle 0 as "(kein)".
    if (id >= 1 && id <= std::uint64_t(std::numeric_limits<std::int32_t>::max())) return static_cast<std::int32_t>(id);
    LargeIdHandles& h = large_id_handles();
    std::lock_guard lock(h.mutex);
    if (const auto it = h.by_id.find(id); it != h.by_id.end()) return it->second;
    // Stops before the decrement below would overflow. Ids entered earlier were found above and
    // keep their handles; the −1 is not recorded and matches no marker.
    if (h.next == std::numeric_limits<std::int32_t>::min()) return -1;  // two billion large ids: none left
    const std::int32_t handle = h.next--;
    h.by_id.emplace(id, handle);
    h.by_handle.emplace(handle, id);
    return handle;
}

bool marker_matches(const settings::Marker& marker, std::int32_t window_id) {
    if (window_id >= 1) return marker.id == static_cast<std::uint64_t>(window_id);
    // −1 and 0 name no marker; handles from the table start at −2.
    if (window_id > -2) return false;
    LargeIdHandles& h = large_id_handles();
    std::lock_guard lock(h.mutex);
    const auto it = h.by_handle.find(window_id);
    return it != h.by_handle.end() && it->second == marker.id;
}

}  // namespace tovu::rec
