// Marker files: one small JSON file per marker in a session's "marker"
// folder, named by the marker's id padded to 20 digits. Marker ids come from
// one process-wide counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::settings {

// Kinds of marker, numbered 0 to 7; written as their names.
enum class MarkerType : std::uint8_t { Undetermined, Start, End, PauseStart, PauseEnd, Custom, Silence, Block };

// The name a marker type is written as ("PauseStart").
const char* marker_type_name(MarkerType t);

struct Marker {
    // 1 and up; 0 means "not numbered yet" and is replaced when a folder is read.
    std::uint64_t id = 0;
    MarkerType marker_type = MarkerType::Undetermined;
    // Position in sample frames from the start of the session's recording.
    std::uint64_t position_samples = 0;
    // End of the marked range; none for a point marker.
    std::optional<std::uint64_t> end_position_samples;
    std::optional<std::string> label;
    std::optional<std::string> comment;

    bool operator==(const Marker&) const = default;
};

// The markers of a session, sorted by position, and the sample rate of the
// session's recording that turns positions into times.
struct MarkerStore {
    std::vector<Marker> markers;
    std::uint32_t sample_rate = 48000;
};

// The process-wide source of marker ids. A new marker takes its id with
// next_marker_id.fetch_add(1); reading a folder raises it above every id read.
// It never goes down, so ids are not reused within one run.
inline std::atomic<std::uint64_t> next_marker_id{1};

// "00000000000000000007.json" for id 7.
std::string marker_file_name(std::uint64_t id);

// Writes the marker to dir/<file name of its id> through write_file_atomic,
// creating the folder first. Io when the folder or file cannot be written,
// Json when the marker cannot be encoded (a text that is not UTF-8).
VoidResult save_marker_file(const std::filesystem::path& dir, const Marker& marker);

// Removes the file of the marker with this id; a file that is already gone is
// no error.
VoidResult delete_marker_file(const std::filesystem::path& dir, std::uint64_t id);

// Marker files larger than this are not read.
inline constexpr std::uint64_t kMaxMarkerFileBytes = std::uint64_t{1} << 20;

// The JSON text a marker's file holds. Json error for a text that is not UTF-8.
Result<std::string> marker_file_text(const Marker& marker);

// A marker folder as the start of a session finds it.
struct MarkerFolderContents {
    // Every marker read (ids repaired), sorted stably by position.
    MarkerStore store;
    // Ids of the markers whose canonical file holds exactly them: a writer
    // that keeps the folder in step need not write these again.
    std::vector<std::uint64_t> on_disk;
    // Entries named like marker files that could not be read as one (not a
    // regular file, larger than kMaxMarkerFileBytes, not UTF-8, not a
    // marker) or repeat an id already loaded, moved aside as set_aside_file
    // does; their new paths.
    std::vector<std::filesystem::path> set_aside;
};

// Reads every "*.json" entry of the folder through read_regular_file, so a
// named pipe, a device link or a huge file never holds up the caller. What
// cannot be read as a marker (also an entry that cannot be opened) is set
// aside and logged, never deleted. An id is loaded once: the file under the
// id's own name first, any other file with the same id is set aside. A
// folder that cannot be listed gives an empty result.
MarkerFolderContents read_marker_folder(const std::filesystem::path& dir, std::uint32_t sample_rate);

// The markers of read_marker_folder alone.
MarkerStore load_marker_dir(const std::filesystem::path& dir, std::uint32_t sample_rate);

// Gives every marker of the list (in list order) a unique id of at least 1:
// raises next_marker_id above the largest id (above the largest id below a
// run of ids that reaches the counter's maximum), then renumbers markers whose id
// is 0 or already taken by an earlier marker, drawing from next_marker_id.
void repair_marker_ids(std::vector<Marker>& markers);

}  // namespace tovu::settings
