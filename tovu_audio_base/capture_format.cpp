/*
 * Helpers around a raw recording: its format as JSON, its file name, the channel selection read
 * from text and shown as a label, and removal of a shared memory name. They share no state and can
 * be called in any order.
 */
#include "tovu_audio_base/capture_format.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/mman.h>

#include <charconv>

#include "tovu_audio_base/json_io.hpp"
#include "tovu_audio_base/util.hpp"

namespace tovu::capture {

std::string raw_session_format_text(const config::RawSessionFormat& format) {
    Json j = Json::object();
    j["channels"] = format.channels;
    j["sample_rate"] = format.sample_rate;
    return dump_json_pretty(j);
}

IoResult<void> write_raw_session_format(const config::RawSessionFormat& format, const std::filesystem::path& path) {
    return write_file_atomic(path, raw_session_format_text(format));
}

std::filesystem::path raw_file_path(const std::filesystem::path& dir, std::string_view base) {
    std::string name(base);
    name += ".raw";
    return dir / name;
}

namespace {

// An unsigned 16-bit decimal number with an optional leading "+".
std::optional<std::uint16_t> parse_u16(std::string_view s) {
    // from_chars does not accept a plus sign. One is removed, so "+5" is 5 and "++5" fails; 65536
    // fails as out of range.
    if (s.starts_with('+')) s.remove_prefix(1);
    std::uint16_t v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

}  // namespace

// Entries that do not parse or exceed the limit are skipped: "1, x,2" gives 1 and 2 if the limit
// allows them. Order and duplicates are kept, and empty text gives an empty list.
std::vector<std::uint16_t> parse_active_channels(std::string_view text) {
    std::vector<std::uint16_t> out;
    for (;;) {
        const std::size_t comma = text.find(',');
        const auto v = parse_u16(trim_unicode_space(text.substr(0, comma)));
        if (v && *v <= kMaxSelectableChannel) out.push_back(*v);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::string channel_labels(std::span<const std::uint16_t> selection, std::uint16_t device_channels) {
    std::string layout = selection.size() == 2   ? std::string("Stereo")
                         : selection.size() == 1 ? std::string("Mono")
                                                 : fmt::format("{} Kanäle", selection.size());
    return fmt::format("{} (Gerät: {} Kanäle, aktiv: {})", layout, device_channels, fmt::join(selection, ", "));
}

void unlink_shm(std::string_view name) {
    // The C string would end at the NUL and name a different object.
    if (name.find('\0') != std::string_view::npos) return;
    ::shm_unlink(std::string(name).c_str());
}

}  // namespace tovu::capture
