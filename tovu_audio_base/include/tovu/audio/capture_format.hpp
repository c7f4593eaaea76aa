// Small helpers of the capture program: the session folder's
// session_format.json (what session.raw holds), the path of a session's raw
// file, the operator's channel list and its label, and the removal of a
// shared-memory name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/settings/rec_main.hpp"
#include "tovu/core/error.hpp"

namespace tovu::capture {

// Channel numbers the operator can select (device channels 0 to 63).
inline constexpr std::uint16_t kMaxSelectableChannel = 63;

// Writes session_format.json (or whatever `path` names) atomically as
// {"channels": c, "sample_rate": r}, two-space indent, no line break at the
// end. Fails with the Io case; a missing folder is not created and nothing
// is left behind.
VoidResult write_raw_session_format(const config::RawSessionFormat& format, const std::filesystem::path& path);

// `dir`/`base`.raw, e.g. <session>/session.raw for base "session".
std::filesystem::path raw_file_path(const std::filesystem::path& dir, std::string_view base);

// Parses a comma-separated channel list as the operator types it. Pieces
// are trimmed; a piece counts when it is an unsigned decimal number
// (optionally with one leading "+") below 64. Other pieces are skipped
// silently; order and repetitions are kept.
std::vector<std::uint16_t> parse_active_channels(std::string_view text);

// "Stereo (Gerät: 2 Kanäle, aktiv: 0, 1)": the layout ("Mono", "Stereo" or
// "<n> Kanäle"), the device's channel count and the selected numbers.
std::string channel_labels(std::span<const std::uint16_t> selection, std::uint16_t device_channels);

// Removes the POSIX shared-memory name exactly as given. Failures (no such
// name, a name holding a NUL byte) are ignored; open mappings stay valid.
void unlink_shm(std::string_view name);

}  // namespace tovu::capture
