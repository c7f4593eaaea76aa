/*
 * Finds the kernel's estimate in meminfo text and scales it from kB to bytes; a failed read and an
 * unusable line both come out as nothing.
 */
#include "instance/memory.hpp"

#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

std::optional<std::uint64_t> parse_mem_available(std::string_view meminfo) {
    constexpr std::string_view kKey = "MemAvailable:";
    while (!meminfo.empty()) {
        const auto nl = meminfo.find('\n');
        std::string_view line = meminfo.substr(0, nl);
        // Step past this line before any `continue`, or the loop would never end; a last line
        // without a newline leaves nothing.
        meminfo = nl == std::string_view::npos ? std::string_view{} : meminfo.substr(nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() <= 12 || !line.starts_with(kKey)) continue;
        std::string_view rest = trim_unicode_space(line.substr(kKey.size()));
        // "MemAvailable:  2048 kB" is cut to "2048" and gives 2097152; a figure without the unit
        // is scaled alike.
        if (auto kb = rest.find("kB"); kb != std::string_view::npos) rest = rest.substr(0, kb);
        const auto value = parse_decimal<std::uint64_t>(trim_unicode_space(rest));
        // The first matching line decides: a bad number, or one whose product would wrap, ends the
        // search.
        if (!value || *value > UINT64_MAX / 1024) return std::nullopt;
        return *value * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> mem_available_bytes() {
    auto text = read_regular_file("/proc/meminfo", 1 << 20);
    if (!text) return std::nullopt;
    return parse_mem_available(*text);
}

}  // namespace tovu::editor
