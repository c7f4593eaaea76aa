#include "tovu/settings/markers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <unordered_set>

#include "settings/record_fields.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::settings {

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

using settings::optional_key;
using settings::required_key;

constexpr auto kMarkerFields = settings::record_fields<Marker>(
    "Marker", optional_key("id", &Marker::id), required_key("marker_type", &Marker::marker_type),
    required_key("position_samples", &Marker::position_samples),
    settings::key_when_set("end_position_samples", &Marker::end_position_samples),
    optional_key("label", &Marker::label), optional_key("comment", &Marker::comment));

Json marker_to_json(const Marker& m) {
    return settings::write_record(m, kMarkerFields);
}

Marker marker_from_json(const Json& j) {
    Marker m;
    settings::read_record(j, m, kMarkerFields);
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

namespace {

// Moves a marker folder entry aside (logged with `why`); its new path, when it moved.
std::optional<fs::path> set_marker_file_aside(const fs::path& path, const std::string& why) {
    auto aside = set_aside_file(path);
    if (!aside) {
        log::warn(kLogTarget, "[markers] Defekte Marker-Datei {} ({}) übersprungen; beiseitelegen fehlgeschlagen: {}",
                  path.string(), why, aside.error().message());
        return std::nullopt;
    }
    log::warn(kLogTarget, "[markers] Defekte Marker-Datei {} ({}) beiseitegelegt als {}", path.string(), why,
              aside->string());
    return std::move(*aside);
}

}  // namespace

MarkerFolderContents read_marker_folder(const fs::path& dir, std::uint32_t sample_rate) {
    MarkerFolderContents out;
    out.store.sample_rate = sample_rate;
    struct Read {
        fs::path path;
        Marker marker;
        bool canonical;
    };
    std::vector<Read> read;

    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        // "x.json", but not the hidden file ".json"
        if (path.extension() != ".json") continue;
        bool unreadable = false;
        auto marker = read_marker_file(path, unreadable);
        if (marker) {
            const bool canonical = path.filename().string() == marker_file_name(marker->id);
            read.push_back(Read{path, std::move(*marker), canonical});
            continue;
        }
        // Whatever was not understood is moved aside, never left where the
        // next change of the markers would delete it.
        if (auto aside = set_marker_file_aside(path, marker.error())) out.set_aside.push_back(std::move(*aside));
    }

    // One marker per id: the file under the id's own name first; another
    // file with the same id (a copy, "+12.json") is moved aside, not loaded
    // a second time under a new id.
    std::stable_sort(read.begin(), read.end(), [](const Read& a, const Read& b) { return a.canonical > b.canonical; });
    std::unordered_set<std::uint64_t> loaded;
    std::vector<std::pair<std::string, std::uint64_t>> names;  // file name, id as read
    for (Read& r : read) {
        if (r.marker.id != 0 && !loaded.insert(r.marker.id).second) {
            if (auto aside = set_marker_file_aside(r.path, fmt::format("Marker-ID {} doppelt", r.marker.id)))
                out.set_aside.push_back(std::move(*aside));
            continue;
        }
        names.emplace_back(r.path.filename().string(), r.marker.id);
        out.store.markers.push_back(std::move(r.marker));
    }

    // The markers that lie in their canonical file under the id they were read with.
    repair_marker_ids(out.store.markers);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Marker& m = out.store.markers[i];
        if (m.id == names[i].second && names[i].first == marker_file_name(m.id)) out.on_disk.push_back(m.id);
    }
    std::stable_sort(out.store.markers.begin(), out.store.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.position_samples < b.position_samples; });
    return out;
}

MarkerStore load_marker_dir(const fs::path& dir, std::uint32_t sample_rate) {
    return read_marker_folder(dir, sample_rate).store;
}

void repair_marker_ids(std::vector<Marker>& markers) {
    // New ids count up from above the largest id. Ids that reach the
    // counter's maximum leave no room above them: new ids then count up from
    // above the largest id below that top run, where none is taken.
    std::vector<std::uint64_t> ids;
    ids.reserve(markers.size());
    for (const Marker& m : markers) ids.push_back(m.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::size_t top = ids.size();
    while (top > 0 && ids[top - 1] == UINT64_MAX - (ids.size() - top)) --top;
    const std::uint64_t candidate = top == 0 ? 1 : ids[top - 1] + 1;
    raise_next_marker_id(candidate);

    std::unordered_set<std::uint64_t> seen;
    for (auto& m : markers) {
        if (m.id == 0 || seen.contains(m.id)) m.id = next_marker_id.fetch_add(1);
        seen.insert(m.id);
    }
}

}  // namespace tovu::settings
