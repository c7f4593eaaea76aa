// Small platform services: home and work folder, atomic file writes,
// whole-file reads, free space, process checks, the guarded folder
// deletion and the desktop entries.
#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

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

// Writes all of `bytes` to an open descriptor, retrying after interruptions
// and partial writes. `written`, when given, receives how many bytes the
// descriptor took, on failure too.
IoResult<void> write_all_fd(int fd, std::span<const std::byte> bytes, std::size_t* written = nullptr);

// Reads a whole file as bytes.
IoResult<std::string> read_file_bytes(const fs::path& path);
// Reads a whole file and checks that it is valid UTF-8.
IoResult<std::string> read_file_utf8(const fs::path& path);

bool is_valid_utf8(std::string_view s);
// Removes characters with the Unicode White_Space property from both ends.
std::string_view trim_unicode_space(std::string_view s);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string to_utf8_lossy(std::string_view s);
// The text with the ASCII capitals A–Z turned into small letters; every other
// byte stays as it is.
std::string ascii_lower(std::string_view s);

// An unsigned decimal number as an operator types it: digits with at most
// one leading "+", nothing else (no white space, no sign "-"). None when the
// text is not such a number or its value does not fit T.
template <class T>
requires(std::is_unsigned_v<T> && !std::is_same_v<T, bool>) std::optional<T> parse_decimal(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    T value{};
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Creates a folder and its parents with mode 0777 less the umask.
IoResult<void> create_dir_all(const fs::path& dir);

// Bytes free for unprivileged users on the file system holding `path`
// (free blocks times fragment size, saturated); nothing when statvfs fails.
std::optional<std::uint64_t> free_disk_space(const fs::path& path);

// The kernel's name of a process (/proc/<pid>/comm, trimmed, at most 15
// characters); nothing for pid <= 0, a missing process or an empty name.
std::optional<std::string> read_process_name(std::int32_t pid);

// The word every program name of the suite starts with.
inline constexpr std::string_view kProductWord = "tovu";

// True when the process exists: a signal 0 to it succeeds or fails only for
// lack of permission. False for pid <= 0.
bool process_exists(std::int32_t pid);
// True when `pid` is a live program of the suite: it exists and its name
// cannot be read or begins with the product word.
bool is_suite_program_alive(std::int32_t pid);
// True when `pid` is a live instance of `program`: it exists and its name
// cannot be read or equals `program` as the kernel keeps it (15 characters).
// Use this where the caller knows which program it looks for, so a reused
// process ID of another program of the suite does not count.
bool is_program_alive(std::int32_t pid, std::string_view program);

// Verdict of the guard in front of every recursive folder deletion.
enum class RemovalCheck {
    Allowed,
    Root,      // the path is "/"
    TooShort,  // fewer than three components (the root counts as one)
    Home,      // the home folder or a folder that holds it
};
// Checks the path as the system resolves it: "." and ".." and symbolic links
// on the way (and a symbolic link at the end) are followed, so a path that
// only leads to "/" or the home folder is refused as well.
RemovalCheck check_removal(const fs::path& dir);
// Deletes `dir` with all its contents when check_removal allows it; a
// symbolic link is removed as the link. A missing path is no error.
// A refusal is an error with std::errc::operation_not_permitted.
IoResult<void> remove_dir_all_guarded(const fs::path& dir);

// The program file behind a process's "/proc/<pid>/exe" link target. Once the
// file was replaced while the program runs (as every update does), the kernel
// names the old, now nameless file "<path> (deleted)"; the file to update is
// the one under <path>.
fs::path program_file_from_exe_link(const fs::path& link_target);

// Path of the running program file (after an update: the new file under the
// same name), when it can be determined.
std::optional<fs::path> current_exe_path();
// The Exec= value of a desktop entry for a program file: the path itself, or
// quoted and escaped by the desktop-entry rules when it holds a reserved
// character; "%" is doubled.
std::string desktop_exec_value(std::string_view program_path);
// Writes the desktop entry and the icon of `app_id` under the home folder
// (only in a Wayland session, and only files whose content changed) and
// rebuilds the desktop database with kbuildsycoca5 after a change. True when
// the database was rebuilt.
bool install_desktop_entry(std::string_view app_id, std::span<const std::byte> icon_png, std::string_view comment);

}  // namespace tovu
