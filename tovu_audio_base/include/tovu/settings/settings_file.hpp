// The settings load rule shared by every JSON settings file in the work
// folder: a missing file is created with the defaults, a file that cannot be
// read is an Io error and stays, a file that does not parse (text that is
// not UTF-8 included) is moved aside to "<name>.json.broken" (".broken.2",
// … when that is taken: nothing is overwritten) with a warning.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/paths.hpp"

namespace tovu::settings {

// Writes the record's JSON form (its to_json_value) to work_dir()/file_name,
// creating the work folder first.
template <class T>
VoidResult save_settings(std::string_view file_name, const T& rec) {
    return save_json_file(work_dir(), file_name, [&] { return to_json_value(rec); });
}

// Non-template core of load_settings. Reads work_dir()/file_name and hands
// the parsed document to `decode`, which throws JsonError when it does not
// fit. Returns false when the file's status cannot be read (the caller
// writes defaults), true after a successful decode, or:
//  - an Io error when the file cannot be read,
//  - a Json error after moving a broken file aside (logged under log_target).
Result<bool> read_settings_file(std::string_view file_name, std::string_view log_target,
                                const std::function<void(const Json&)>& decode,
                                std::span<const std::string_view> map_keys);

// How the loads read a file's text: text that is not UTF-8 never parses,
// otherwise the strict parse is handed to `decode`. Nothing when the text
// fits, else the reason it does not.
std::optional<std::string> decode_settings_text(std::string_view text, const std::function<void(const Json&)>& decode,
                                                std::span<const std::string_view> map_keys);

// The record a settings file's text holds, decoded as load_settings decodes
// the file; the reason otherwise.
template <class T>
std::expected<T, std::string> decode_settings(std::string_view text, std::span<const std::string_view> map_keys = {}) {
    std::optional<T> decoded;
    if (auto why = decode_settings_text(
            text, [&](const Json& doc) { read_json(doc, decoded.emplace()); }, map_keys))
        return std::unexpected(std::move(*why));
    return std::move(*decoded);
}

// What the loads of this process moved aside, in order: the file and where
// it went.
struct SetAsideFile {
    std::filesystem::path file;
    std::filesystem::path aside;
};
std::vector<SetAsideFile> settings_files_set_aside();

// Hands every file the loads move aside from now on to `fn` (any thread;
// one at a time, in order) and returns those moved aside before, so that
// none is missed or handed twice. An empty `fn` ends it.
std::vector<SetAsideFile> watch_settings_files_set_aside(std::function<void(const SetAsideFile&)> fn);

// Loads the record from work_dir()/file_name through its read_json; a
// missing file is created with defaults() and that record returned. Objects
// under `map_keys` are free-form maps (a repeated name keeps its last value).
template <class T>
Result<T> load_settings(std::string_view file_name, std::string_view log_target, T (*defaults)(),
                        std::span<const std::string_view> map_keys = {}) {
    std::optional<T> decoded;
    auto found = read_settings_file(
        file_name, log_target, [&](const Json& doc) { read_json(doc, decoded.emplace()); }, map_keys);
    if (!found) return std::unexpected(found.error());
    if (*found) return std::move(*decoded);
    T rec = defaults();
    if (auto r = save_settings(file_name, rec); !r) return std::unexpected(r.error());
    return rec;
}

// Loads a record through `load`, lets `change` edit it and saves it through
// `save`, keeping every other setting of the file. A broken file (moved aside
// by the load rule: the Json case) starts from defaults(); a file that is
// there but cannot be read stays as it is and the load's error is returned,
// since saving would replace every setting in it with the defaults.
template <class T, class Change>
VoidResult update_settings(Result<T> (*load)(), VoidResult (*save)(const T&), T (*defaults)(), Change&& change) {
    auto loaded = load();
    if (!loaded && loaded.error().kind() != BaseError::Kind::Json) return std::unexpected(loaded.error());
    T rec = loaded ? std::move(*loaded) : defaults();
    change(rec);
    return save(rec);
}

}  // namespace tovu::settings
