#include "tovu/settings/settings_file.hpp"

#include "tovu/core/files.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::settings {

namespace {
std::mutex g_set_aside_mutex;
std::vector<SetAsideFile> g_set_aside;
std::function<void(const SetAsideFile&)> g_set_aside_watcher;
}  // namespace

Result<bool> read_settings_file(std::string_view file_name, std::string_view log_target,
                                const std::function<void(const Json&)>& decode,
                                std::span<const std::string_view> map_keys) {
    fs::path path = work_dir() / file_name;
    // Only a regular file of a sane size is read: a named pipe would hold up
    // the start, a link to a device would eat memory. Anything else is a
    // broken file (moved aside below).
    std::string parse_error;
    auto text = read_regular_file(path, kMaxSettingsFileBytes);
    if (!text) {
        const std::error_code code = text.error().code();
        if (code == std::errc::no_such_file_or_directory) return false;
        if (code != std::errc::invalid_argument && code != std::errc::file_too_large)
            return std::unexpected(text.error());
        parse_error = text.error().message();
    } else if (auto why = decode_settings_text(*text, decode, map_keys)) {
        parse_error = std::move(*why);
    } else {
        return true;
    }

    // An earlier rescue is never replaced: the next one is numbered.
    if (auto rescue = set_aside_file(path)) {
        log::warn(log_target, "{} defekt ({}) – gerettet nach {}", path.string(), parse_error, rescue->string());
        std::lock_guard lock(g_set_aside_mutex);
        g_set_aside.push_back({path, std::move(*rescue)});
        if (g_set_aside_watcher) g_set_aside_watcher(g_set_aside.back());
    } else {
        log::warn(log_target, "{} defekt ({}); Rettung nach .broken fehlgeschlagen: {}", path.string(), parse_error,
                  rescue.error().message());
    }
    return std::unexpected(BaseError::json(parse_error));
}

std::optional<std::string> decode_settings_text(std::string_view text, const std::function<void(const Json&)>& decode,
                                                std::span<const std::string_view> map_keys) {
    // Text that is not UTF-8 never parses: kept in place it would refuse
    // every later save of the file.
    if (!is_valid_utf8(text)) return "stream did not contain valid UTF-8";
    try {
        decode(parse_json_strict(text, map_keys));
        return std::nullopt;
    } catch (const JsonError& e) {
        return e.what();
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
}

std::vector<SetAsideFile> settings_files_set_aside() {
    std::lock_guard lock(g_set_aside_mutex);
    return g_set_aside;
}

std::vector<SetAsideFile> watch_settings_files_set_aside(std::function<void(const SetAsideFile&)> fn) {
    std::lock_guard lock(g_set_aside_mutex);
    g_set_aside_watcher = std::move(fn);
    return g_set_aside;
}

}  // namespace tovu::settings
