#include "tovu/settings/markers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/files.hpp"

namespace tovu {

namespace {

constexpr const char* kLogTarget = "tovu_audio_base::markers";

constexpr std::pair<MarkerType, const char*> kMarkerTypeNames[] = {
    {MarkerType::Undetermined, "Undetermined"}, {MarkerType::Start, "Start"},       {MarkerType::End, "End"},
    {MarkerType::PauseStart, "PauseStart"},     {MarkerType::PauseEnd, "PauseEnd"}, {MarkerType::Custom, "Custom"},
    {MarkerType::Silence, "Silence"},           {MarkerType::Block, "Block"},
};

Json marker_to_json(const Marker& m) {
    Json j = Json::object();
    j["id"] = m.id;
    j["marker_type"] = marker_type_name(m.marker_type);
    j["position_samples"] = m.position_samples;
    if (m.end_position_samples) j["end_position_samples"] = *m.end_position_samples;
    j["label"] = to_json_value(m.label);
    j["comment"] = to_json_value(m.comment);
    return j;
}

Marker marker_from_json(const Json& j) {
    ObjectReader r(j, "Marker");
    Marker m;
    m.id = r.optional<std::uint64_t>("id", 0);
    m.marker_type = r.required_enum("marker_type", kMarkerTypeNames);
    m.position_samples = r.required<std::uint64_t>("position_samples");
    m.end_position_samples = r.optional<std::optional<std::uint64_t>>("end_position_samples", std::nullopt);
    m.label = r.optional<std::optional<std::string>>("label", std::nullopt);
    m.comment = r.optional<std::optional<std::string>>("comment", std::nullopt);
    return m;
}

void raise_next_marker_id(std::uint64_t candidate) {
    auto cur = next_marker_id.load();
    while (cur < candidate && !next_marker_id.compare_exchange_weak(cur, candidate)) {
    }
}

}  // namespace

const char* marker_type_name(MarkerType t) {
    return enum_name(t, kMarkerTypeNames);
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
