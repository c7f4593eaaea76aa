// Small platform services: home and work folder, atomic file writes,
// whole-file reads.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tovu_audio_base/error.hpp"

namespace tovu {

namespace fs = std::filesystem;

// HOME when set and not empty, else the password database's home folder,
// else HOME even when empty, else ".".
fs::path home_dir();
// "~/x" becomes home_dir()/x; every other path is returned unchanged.
fs::path expand_tilde(std::string_view path);
// The per-user work folder: home_dir()/.tovuRecorder (computed anew each call).
fs::path work_dir();

// Writes the whole file through "<name>.tmp" beside the target, fsync, rename
// over the target and fsync of the folder. On failure the target keeps its
// old content and the temporary file is removed.
IoResult<void> write_file_atomic(const fs::path& target, std::span<const std::byte> bytes);
IoResult<void> write_file_atomic(const fs::path& target, std::string_view text);

// Reads a whole file as bytes.
IoResult<std::string> read_file_bytes(const fs::path& path);
// Reads a whole file and checks that it is valid UTF-8.
IoResult<std::string> read_file_utf8(const fs::path& path);

bool is_valid_utf8(std::string_view s);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string to_utf8_lossy(std::string_view s);

// Creates a folder and its parents with mode 0777 less the umask.
IoResult<void> create_dir_all(const fs::path& dir);

}  // namespace tovu
