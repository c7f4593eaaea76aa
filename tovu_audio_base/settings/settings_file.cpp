#include "tovu/settings/settings_file.hpp"

#include "tovu/core/files.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "tovu/core/log.hpp"

namespace tovu::config {

Result<bool> read_settings_file(std::string_view file_name, std::string_view log_target,
                                const std::function<void(const Json&)>& decode,
                                std::span<const std::string_view> map_keys) {
    fs::path path = work_dir() / file_name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;

    auto text = read_file_utf8(path);
    if (!text) return std::unexpected(text.error());

    std::string parse_error;
    try {
        decode(parse_json_strict(*text, map_keys));
        return true;
    } catch (const JsonError& e) {
        parse_error = e.what();
    } catch (const nlohmann::json::exception& e) {
        parse_error = e.what();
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
