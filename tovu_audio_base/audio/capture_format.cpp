/*
 * Small helpers around a capture session: a JSON description written through write_file_atomic,
 * the path of the raw file, the channel list read from text, and a German label for that list.
 */
#include "tovu/audio/capture_format.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/mman.h>

#include "tovu/core/json_io.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"

namespace tovu::capture {

VoidResult write_raw_session_format(const config::RawSessionFormat& format, const std::filesystem::path& path) {
    return write_file_atomic(path, dump_json_pretty(config::to_json_value(format)));
}

std::filesystem::path raw_file_path(const std::filesystem::path& dir, std::string_view base) {
    // The suffix is appended as text, so a dot in the base name survives: "a.b" becomes "a.b.raw".
    std::string name(base);
    name += ".raw";
    return dir / name;
}

std::vector<std::uint16_t> parse_active_channels(std::string_view text) {
    std::vector<std::uint16_t> out;
    for (;;) {
        const std::size_t comma = text.find(',');
        const auto v = parse_decimal<std::uint16_t>(trim_unicode_space(text.substr(0, comma)));
        // Entries that do not parse or exceed the limit are skipped without an error; order and
        // duplicates stay, so "1, x,0,1" gives {1, 0, 1}.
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
    // c_str() would end at the first NUL and so name a different, shorter object.
    if (name.find('\0') != std::string_view::npos) return;
    ::shm_unlink(std::string(name).c_str());
}

}  // namespace tovu::capture
