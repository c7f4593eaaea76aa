#include "tovu/settings/tracklist.hpp"

#include "settings/record_fields.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::settings {

namespace {

using settings::optional_key;
using settings::required_key;

constexpr auto kTrackEntryFields = settings::record_fields<TrackEntry>(
    "TrackEntry", required_key("title", &TrackEntry::title), required_key("artist", &TrackEntry::artist),
    required_key("album", &TrackEntry::album), optional_key("parts", &TrackEntry::parts),
    required_key("track_number", &TrackEntry::track_number), required_key("start_sample", &TrackEntry::start_sample),
    required_key("end_sample", &TrackEntry::end_sample), required_key("sample_rate", &TrackEntry::sample_rate),
    optional_key("start_marker_id", &TrackEntry::start_marker_id),
    optional_key("end_marker_id", &TrackEntry::end_marker_id));

constexpr auto kTrackListFields = settings::record_fields<TrackList>(
    "TrackList", required_key("tracks", &TrackList::tracks), required_key("sample_rate", &TrackList::sample_rate),
    optional_key("album", &TrackList::album));

}  // namespace

// The list's entries use the generic sequence reading and writing, which
// find these two through the entry's namespace.
static Json to_json_value(const TrackEntry& e) {
    return settings::write_record(e, kTrackEntryFields);
}

static void read_json(const Json& j, TrackEntry& e) {
    settings::read_record(j, e, kTrackEntryFields);
}

namespace {

Json list_to_json(const TrackList& l) {
    return settings::write_record(l, kTrackListFields);
}

TrackList list_from_json(const Json& j) {
    TrackList l;
    settings::read_record(j, l, kTrackListFields);
    return l;
}

BaseError data_error(std::errc kind, const std::string& message) {
    return BaseError::io(kind, message);
}

// True when the JSON syntax itself is fine up to the end of the text, i.e.
// the text stops in the middle of a value.
bool ends_too_early(const std::string& text) {
    try {
        [[maybe_unused]] Json doc = Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        return e.byte > text.size();
    } catch (const nlohmann::json::exception&) {
    }
    return false;
}

}  // namespace

Result<std::string> track_list_text(const TrackList& list) {
    try {
        return dump_json_pretty(list_to_json(list));
    } catch (const JsonError& e) {
        return std::unexpected(data_error(std::errc::bad_message, e.what()));
    }
}

VoidResult save_track_list(const TrackList& list, const fs::path& path) {
    auto text = track_list_text(list);
    if (!text) return std::unexpected(text.error());
    return write_file_atomic(path, *text);
}

Result<TrackList> load_track_list(const fs::path& path) {
    auto text = read_regular_file(path, kMaxTrackListBytes);
    if (!text) return std::unexpected(text.error());
    // Bytes that are not UTF-8 are invalid data like any other text that does
    // not parse.
    if (!is_valid_utf8(*text)) return std::unexpected(data_error(std::errc::bad_message, "invalid UTF-8 in the text"));
    try {
        return list_from_json(parse_json_strict(*text));
    } catch (const JsonError& e) {
        if (ends_too_early(*text)) return std::unexpected(data_error(std::errc::no_message_available, e.what()));
        return std::unexpected(data_error(std::errc::bad_message, e.what()));
    }
}

}  // namespace tovu::settings
