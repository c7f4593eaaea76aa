#include "tovu/settings/markers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/files.hpp"
#include "settings/record_fields.hpp"

namespace tovu {

namespace {

constexpr const char* kLogTarget = "tovu_audio_base::markers";

constexpr std::pair<MarkerType, const char*> kMarkerTypeNames[] = {
    {MarkerType::Undetermined, "Undetermined"}, {MarkerType::Start, "Start"},       {MarkerType::End, "End"},
    {MarkerType::PauseStart, "PauseStart"},     {MarkerType::PauseEnd, "PauseEnd"}, {MarkerType::Custom, "Custom"},
    {MarkerType::Silence, "Silence"},           {MarkerType::Block, "Block"},
};

}  // namespace

// The marker type by its name (the record list reads and writes it through these).
static const char* json_name(MarkerType t) {
    return enum_name(t, kMarkerTypeNames);
}
static void read_json(const Json& v, MarkerType& out) {
    read_json_enum(v, out, kMarkerTypeNames);
}

namespace {

using config::optional_key;
using config::required_key;

constexpr auto kMarkerFields = config::record_fields<Marker>(
    "Marker", optional_key("id", &Marker::id), required_key("marker_type", &Marker::marker_type),
    required_key("position_samples", &Marker::position_samples),
    config::key_when_set("end_position_samples", &Marker::end_position_samples), optional_key("label", &Marker::label),
    optional_key("comment", &Marker::comment));

Json marker_to_json(const Marker& m) {
    return config::write_record(m, kMarkerFields);
}

Marker marker_from_json(const Json& j) {
    Marker m;
    config::read_record(j, m, kMarkerFields);
    return m;
}

void raise_next_marker_id(std::uint64_t candidate) {
    auto cur = next_marker_id.load();
    while (cur < candidate && !next_marker_id.compare_exchange_weak(cur, candidate)) {
    }
}

}  // namespace

const char* marker_type_name(MarkerType t) {
    return json_name(t);
}

std::string marker_file_name(std::uint64_t id) {
    return fmt::format("{:020}.json", id);
}

VoidResult save_marker_file(const fs::path& dir, const Marker& marker) {
    return save_json_file(dir, marker_file_name(marker.id), [&] { return marker_to_json(marker); });
}

VoidResult delete_marker_file(const fs::path& dir, std::uint64_t id) {
    fs::path path = dir / marker_file_name(id);
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) return std::unexpected(io_error(ec, path.string()));
    return {};
}

MarkerStore load_marker_dir(const fs::path& dir, std::uint32_t sample_rate) {
    MarkerStore store;
    store.sample_rate = sample_rate;

    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        // "x.json", but not the hidden file ".json"
        if (path.extension() != ".json") continue;
        // A folder named like a marker file, a file without permission or
        // with bytes that are not UTF-8 is no marker: passed over without a word.
        auto text = read_file_utf8(path);
        if (!text) continue;
        try {
            store.markers.push_back(marker_from_json(parse_json_strict(*text)));
        } catch (const JsonError&) {
            log::warn(kLogTarget, "[markers] Defekte Marker-Datei übersprungen: {}", path.string());
        }
    }

    repair_marker_ids(store.markers);
    std::stable_sort(store.markers.begin(), store.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.position_samples < b.position_samples; });
    return store;
}

void repair_marker_ids(std::vector<Marker>& markers) {
    std::uint64_t candidate = 1;
    if (!markers.empty()) {
        auto max_id = std::max_element(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) {
                          return a.id < b.id;
                      })->id;
        // An id of the counter's maximum leaves no room above it; stay there.
        candidate = max_id == UINT64_MAX ? max_id : max_id + 1;
    }
    raise_next_marker_id(candidate);

    std::unordered_set<std::uint64_t> seen;
    for (auto& m : markers) {
        if (m.id == 0 || seen.contains(m.id)) m.id = next_marker_id.fetch_add(1);
        seen.insert(m.id);
    }
}

}  // namespace tovu
