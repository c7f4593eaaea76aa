// The title list of a session, stored as tracklist.json in the session
// folder. Unlike the settings files, a broken list is neither moved aside nor
// replaced with defaults: load and save report the Io case and the
// caller decides.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::settings {

struct TrackEntry {
    std::string title;
    std::string artist;
    std::string album;
    // One text per part of the title schema.
    std::vector<std::string> parts;
    std::uint32_t track_number = 0;
    std::uint64_t start_sample = 0;
    std::uint64_t end_sample = 0;
    // The rate the two positions count in.
    std::uint32_t sample_rate = 0;
    std::optional<std::uint64_t> start_marker_id;
    std::optional<std::uint64_t> end_marker_id;

    bool operator==(const TrackEntry&) const = default;
};

struct TrackList {
    std::vector<TrackEntry> tracks;
    std::uint32_t sample_rate = 0;
    std::string album;

    bool operator==(const TrackList&) const = default;
};

// Writes the list as pretty JSON through write_file_atomic. Creates no
// folders. A text that is not UTF-8 gives an error with
// std::errc::bad_message before anything is written.
VoidResult save_track_list(const TrackList& list, const std::filesystem::path& path);
// The text save_track_list writes (the same error for a text that is not UTF-8).
Result<std::string> track_list_text(const TrackList& list);

// Title lists larger than this are not read.
inline constexpr std::uint64_t kMaxTrackListBytes = std::uint64_t{16} << 20;

// Reads the list through read_regular_file (a named pipe, device or larger
// file than kMaxTrackListBytes fails at once with its error). Read errors come as the system gives them; a text that
// does not parse or is not UTF-8 gives std::errc::bad_message ("invalid
// data"), one that ends too early std::errc::no_message_available
// ("unexpected end of file").
Result<TrackList> load_track_list(const std::filesystem::path& path);

}  // namespace tovu::settings
