// The sessions of earlier recordings below the recording folder, newest
// first, and the rows of the open-session list grouped under one header row
// per day.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovu::rec::review {

struct PastSessionInfo {
    std::filesystem::path folder;  // as the search built it: the original bytes, for opening
    std::string date;              // local date of session.raw's mtime, "%Y-%m-%d"
    std::string name;              // last folder name as text
    std::string summary;
    std::string label;
    std::vector<std::string> titles;  // non-blank titles, in list order
    timespec modified{};
    // The recordings set aside in the folder (another format than the
    // session's own), oldest first: where each lies and what it holds.
    std::vector<std::string> set_aside;
};

// One row of the open-session list.
struct SessionListItem {
    std::string summary;
    std::string path;  // folder as text (invalid UTF-8 replaced)
    std::string title;
    bool is_header = false;
    bool operator==(const SessionListItem&) const = default;
};

// The rows and, per row, the session behind it (none for a header row).
struct SessionRows {
    std::vector<SessionListItem> rows;
    std::vector<std::optional<PastSessionInfo>> table;
};

// Deepest folder level examined below the search root.
inline constexpr int kMaxSessionDepth = 5;

// The recording folder of the settings (tilde expanded); the default one
// when the settings cannot be read.
std::filesystem::path past_session_root();

// Appends every session at or below `folder`; a folder holding session.raw
// (or only recordings set aside, see read_set_aside_session) is a session
// and is not looked into. Folders named "peaks", "marker" or
// ending in ".tovuwork" are skipped. Never fails.
void scan_past_sessions(const std::filesystem::path& folder, int depth, std::vector<PastSessionInfo>& found);

// One session folder's description; nothing when session.raw cannot be
// examined.
std::optional<PastSessionInfo> read_past_session(const std::filesystem::path& folder, const std::filesystem::path& raw);

// A folder without session.raw that holds recordings the capture set aside
// (non-empty session.alt-*.raw files, kept when the recording's format
// changed): described by the newest of them, with their number instead of a
// duration; nothing when there is none.
std::optional<PastSessionInfo> read_set_aside_session(const std::filesystem::path& folder);

// One recording set aside, as the open-session dialog names it: its path,
// and its format and length from the record beside it (or that the format
// is not known).
std::string set_aside_description(const std::filesystem::path& raw);

// What the dialog says of a session with recordings set aside: where they
// are, that opening the session does not show them, and how to reach them.
std::string set_aside_notice(const PastSessionInfo& session);

// "{minutes}:{seconds:02}".
std::string session_duration_text(std::uint64_t raw_bytes, std::uint16_t channels, std::uint32_t sample_rate);

// Stable sort, newest first.
void sort_past_sessions(std::vector<PastSessionInfo>& sessions);

// Rows with a header row before each new date.
SessionRows build_session_rows(std::vector<PastSessionInfo> sorted);

// The status text for an empty list.
std::string no_sessions_text(const std::filesystem::path& root);

}  // namespace tovu::rec::review
