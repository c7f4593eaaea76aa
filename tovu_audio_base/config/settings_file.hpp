// The settings load rule shared by every JSON settings file in the work
// folder: a missing file is created with the defaults, an unreadable file is
// an Io error and stays, a file that does not parse is moved aside to
// "<name>.json.broken" with a warning.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "tovu_audio_base/error.hpp"
#include "tovu_audio_base/json_io.hpp"

namespace tovu::config {

// Writes an encoded record to work_dir()/file_name (work folder created first).
VoidResult save_settings_json(std::string_view file_name, const std::function<Json()>& encode);

// Reads work_dir()/file_name. Returns the parsed JSON document, or:
//  - std::nullopt when the file's status cannot be read (the caller writes defaults),
//  - an Io error when the file cannot be read as UTF-8 text,
//  - a Json error after moving a broken file aside (logged under log_target).
// `decode` turns the document into the record and throws JsonError when it
// does not fit; it is run inside so that its failures count as broken files.
template <class T>
Result<T> load_settings(std::string_view file_name, std::string_view log_target,
                        const std::function<T(const Json&)>& decode, const std::function<T()>& defaults,
                        const std::function<VoidResult(const T&)>& save,
                        std::span<const std::string_view> map_keys = {});

// The usual `decode` of load_settings: the record's own read_json.
template <class T>
T decode_settings(const Json& doc) {
    T rec;
    read_json(doc, rec);
    return rec;
}

// Non-template core of load_settings.
struct RawLoad {
    enum class State { Missing, Parsed } state;
    Json doc;
};
Result<RawLoad> load_settings_raw(std::string_view file_name, std::string_view log_target,
                                  const std::function<void(const Json&)>& check,
                                  std::span<const std::string_view> map_keys);

template <class T>
Result<T> load_settings(std::string_view file_name, std::string_view log_target,
                        const std::function<T(const Json&)>& decode, const std::function<T()>& defaults,
                        const std::function<VoidResult(const T&)>& save, std::span<const std::string_view> map_keys) {
    std::optional<T> decoded;
    auto raw = load_settings_raw(
        file_name, log_target, [&](const Json& doc) { decoded = decode(doc); }, map_keys);
    if (!raw) return std::unexpected(raw.error());
    if (raw->state == RawLoad::State::Missing) {
        T rec = defaults();
        if (auto r = save(rec); !r) return std::unexpected(r.error());
        return rec;
    }
    return std::move(*decoded);
}

}  // namespace tovu::config
