// What the session tests check on disk: titles that name only markers whose
// files exist, and temporary files that interrupted writes left.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tovu/settings/markers.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec::test {

// The marker ids the title list on disk names whose marker file is missing
// (a missing title list names none).
inline std::vector<std::uint64_t> titles_naming_missing_markers(const std::filesystem::path& session) {
    std::vector<std::uint64_t> missing;
    auto list = settings::load_track_list(session / "tracklist.json");
    if (!list) return missing;
    for (const settings::TrackEntry& t : list->tracks) {
        for (const auto& id : {t.start_marker_id, t.end_marker_id}) {
            if (id && !std::filesystem::exists(session / "marker" / settings::marker_file_name(*id)))
                missing.push_back(*id);
        }
    }
    return missing;
}

// Names ending in ".tmp" in the folder and its sub-folders.
inline std::vector<std::string> temporary_files(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == ".tmp") out.push_back(it->path().filename().string());
    }
    return out;
}

}  // namespace tovu::rec::test
