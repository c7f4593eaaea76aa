#include "tovu/core/file_lock.hpp"

#include <unistd.h>

#include <charconv>
#include <string_view>

#include "tovu/core/files.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace tovu {

namespace {

// A lock file holds a few digits; anything longer is no lock file of ours.
constexpr std::uint64_t kMaxLockFileBytes = 4096;

std::optional<std::int32_t> parse_pid(std::string_view s) {
    if (s.starts_with('+')) {
        s.remove_prefix(1);
        if (s.starts_with('-') || s.starts_with('+')) return std::nullopt;
    }
    std::int32_t value = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc() || ptr != end || s.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::filesystem::path lock_path_for(const std::filesystem::path& path) {
    std::filesystem::path lock = path;
    lock.replace_filename(path.filename().string() + ".lock");
    return lock;
}

FileLockState is_file_locked(const std::filesystem::path& path) {
    const auto text = read_regular_file(lock_path_for(path), kMaxLockFileBytes);
    if (!text || !is_valid_utf8(*text)) return {};
    const auto pid = parse_pid(trim_unicode_space(*text));
    if (!pid || *pid <= 0 || *pid == static_cast<std::int32_t>(::getpid())) return {};
    if (!is_suite_program_alive(*pid)) return {};
    return {true, *pid};
}

}  // namespace tovu
