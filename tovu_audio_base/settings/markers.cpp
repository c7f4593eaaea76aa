#include "tovu/settings/markers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <unordered_set>

#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"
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

Result<std::string> marker_file_text(const Marker& marker) {
    try {
        return dump_json_pretty(marker_to_json(marker));
    } catch (const JsonError& e) {
        return std::unexpected(BaseError::json(e.what()));
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(BaseError::json(e.what()));
    }
}

namespace {

// Reads one marker file; the reason as text when it is no marker.
std::expected<Marker, std::string> read_marker_file(const fs::path& path, bool& unreadable) {
    unreadable = false;
    auto text = read_regular_file(path, kMaxMarkerFileBytes);
    if (!text) {
        const std::error_code code = text.error().code();
        unreadable = code != std::errc::invalid_argument && code != std::errc::file_too_large;
        return std::unexpected(text.error().message());
    }
    if (!is_valid_utf8(*text)) return std::unexpected(std::string("kein gültiges UTF-8"));
    try {
        return marker_from_json(parse_json_strict(*text));
    } catch (const JsonError& e) {
        return std::unexpected(std::string(e.what()));
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

}  // namespace

MarkerFolderContents read_marker_folder(const fs::path& dir, std::uint32_t sample_rate) {
    MarkerFolderContents out;
    out.store.sample_rate = sample_rate;
    std::vector<std::pair<std::string, std::uint64_t>> read;  // file name, id as read

    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        // "x.json", but not the hidden file ".json"
        if (path.extension() != ".json") continue;
        bool unreadable = false;
        auto marker = read_marker_file(path, unreadable);
        if (marker) {
            read.emplace_back(path.filename().string(), marker->id);
            out.store.markers.push_back(std::move(*marker));
            continue;
        }
        if (unreadable) {
            log::warn(kLogTarget, "[markers] Marker-Datei nicht lesbar, übersprungen: {} ({})", path.string(),
                      marker.error());
            continue;
        }
        if (auto aside = set_aside_file(path)) {
            log::warn(kLogTarget, "[markers] Defekte Marker-Datei {} ({}) beiseitegelegt als {}", path.string(),
                      marker.error(), aside->string());
            out.set_aside.push_back(std::move(*aside));
        } else {
            log::warn(kLogTarget, "[markers] Defekte Marker-Datei {} ({}) übersprungen; beiseitelegen fehlgeschlagen: {}",
                      path.string(), marker.error(), aside.error().message());
        }
    }

    // The markers that lie in their canonical file under the id they were read with.
    std::vector<std::uint64_t> ids_before;
    ids_before.reserve(out.store.markers.size());
    for (const Marker& m : out.store.markers) ids_before.push_back(m.id);
    repair_marker_ids(out.store.markers);
    for (std::size_t i = 0; i < read.size(); ++i) {
        const Marker& m = out.store.markers[i];
        if (m.id == ids_before[i] && read[i].first == marker_file_name(m.id)) out.on_disk.push_back(m.id);
    }
    std::stable_sort(out.store.markers.begin(), out.store.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.position_samples < b.position_samples; });
    return out;
}

MarkerStore load_marker_dir(const fs::path& dir, std::uint32_t sample_rate) {
    return read_marker_folder(dir, sample_rate).store;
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
