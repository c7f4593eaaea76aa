#include "tovu/settings/settings_file.hpp"

#include "tovu/core/files.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::config {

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
    } else if (!is_valid_utf8(*text)) {
        return std::unexpected(BaseError::io(std::errc::illegal_byte_sequence, "stream did not contain valid UTF-8"));
    }

    if (text) {
        try {
            decode(parse_json_strict(*text, map_keys));
            return true;
        } catch (const JsonError& e) {
            parse_error = e.what();
        } catch (const nlohmann::json::exception& e) {
            parse_error = e.what();
        }
    }

    fs::path rescue = path;
    rescue.replace_extension("json.broken");
    if (::rename(path.c_str(), rescue.c_str()) == 0) {
        log::warn(log_target, "{} defekt ({}) – gerettet nach {}", path.string(), parse_error, rescue.string());
    } else {
        auto err = io_error_errno(errno);
        log::warn(log_target, "{} defekt ({}); Rettung nach .broken fehlgeschlagen: {}", path.string(), parse_error,
                  err.message());
    }
    return std::unexpected(BaseError::json(parse_error));
}

}  // namespace tovu::config
