#include "tovu_audio_base/capture_format.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/mman.h>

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

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// An unsigned 16-bit decimal number with an optional leading "+".
std::optional<std::uint16_t> parse_u16(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + std::uint32_t(c - '0');
        if (v > 0xFFFF) return std::nullopt;
    }
    return std::uint16_t(v);
}

}  // namespace

std::vector<std::uint16_t> parse_active_channels(std::string_view text) {
    std::vector<std::uint16_t> out;
    for (;;) {
        const std::size_t comma = text.find(',');
        std::string_view piece = trim(text.substr(0, comma));
        if (!piece.empty()) {
            if (auto v = parse_u16(piece); v && *v <= kMaxSelectableChannel) out.push_back(*v);
        }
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
    if (name.find('\0') != std::string_view::npos) return;
    ::shm_unlink(std::string(name).c_str());
}

}  // namespace tovu::capture
