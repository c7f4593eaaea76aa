#include "tovu/settings/tracklist.hpp"

#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/text.hpp"

namespace tovu {

// The list's entries use the generic sequence reading and writing, which
// find these two through the entry's namespace.
static Json to_json_value(const TrackEntry& e) {
    Json j = Json::object();
    j["title"] = e.title;
    j["artist"] = e.artist;
    j["album"] = e.album;
    j["parts"] = to_json_value(e.parts);
    j["track_number"] = e.track_number;
    j["start_sample"] = e.start_sample;
    j["end_sample"] = e.end_sample;
    j["sample_rate"] = e.sample_rate;
    j["start_marker_id"] = to_json_value(e.start_marker_id);
    j["end_marker_id"] = to_json_value(e.end_marker_id);
    return j;
}

static void read_json(const Json& j, TrackEntry& e) {
    ObjectReader r(j, "TrackEntry");
    e.title = r.required<std::string>("title");
    e.artist = r.required<std::string>("artist");
    e.album = r.required<std::string>("album");
    e.parts = r.optional<std::vector<std::string>>("parts", {});
    e.track_number = r.required<std::uint32_t>("track_number");
    e.start_sample = r.required<std::uint64_t>("start_sample");
    e.end_sample = r.required<std::uint64_t>("end_sample");
    e.sample_rate = r.required<std::uint32_t>("sample_rate");
    e.start_marker_id = r.optional<std::optional<std::uint64_t>>("start_marker_id", std::nullopt);
    e.end_marker_id = r.optional<std::optional<std::uint64_t>>("end_marker_id", std::nullopt);
}

namespace {

Json list_to_json(const TrackList& l) {
    Json j = Json::object();
    j["tracks"] = to_json_value(l.tracks);
    j["sample_rate"] = l.sample_rate;
    j["album"] = l.album;
    return j;
}

TrackList list_from_json(const Json& j) {
    ObjectReader r(j, "TrackList");
    TrackList l;
    l.tracks = r.required<std::vector<TrackEntry>>("tracks");
    l.sample_rate = r.required<std::uint32_t>("sample_rate");
    l.album = r.optional<std::string>("album", {});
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

VoidResult save_track_list(const TrackList& list, const fs::path& path) {
    std::string text;
    try {
        text = dump_json_pretty(list_to_json(list));
    } catch (const JsonError& e) {
        return std::unexpected(data_error(std::errc::bad_message, e.what()));
    }
    return write_file_atomic(path, text);
}

Result<TrackList> load_track_list(const fs::path& path) {
    auto text = read_file_bytes(path);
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

}  // namespace tovu
