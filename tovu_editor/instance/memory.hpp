// Available memory as the kernel estimates it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovu::editor {

// The "MemAvailable:" line of a /proc/meminfo text in bytes; nothing without
// a readable line.
std::optional<std::uint64_t> parse_mem_available(std::string_view meminfo);
// The same of the running system's /proc/meminfo.
std::optional<std::uint64_t> mem_available_bytes();

}  // namespace tovu::editor
