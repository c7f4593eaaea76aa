// The session's title list behind its lock (the session model owns it and
// saves it as tracklist.json), and the list operations every title-changing
// action goes through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu/settings/markers.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec {

// One per run. Every reader and writer holds the lock for the whole of its
// step, which never waits on the disk.
class TitleList {
public:
    explicit TitleList(settings::TrackList initial = {}) : list_(std::move(initial)) {}

    template <class F>
    decltype(auto) with_lock(F&& fn) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(fn)(list_);
    }
    settings::TrackList copy() const {
        std::lock_guard lock(mutex_);
        return list_;
    }

private:
    mutable std::mutex mutex_;
    settings::TrackList list_;
};

// The name of a title nobody has named yet.
inline constexpr std::string_view kNewTitleName = "Neuer Titel";

// The titles the markers make: each Start marker with the next End marker
// after it, in position order, numbered from 1 and named from a Custom marker
// before it, the Start marker's label or comment, or "Titel <n>".
std::vector<settings::TrackEntry> build_tracks_from_markers(const std::vector<settings::Marker>& markers,
                                                            std::uint32_t sample_rate);

// Folds built titles into the list without losing what the operator typed:
// matched by end marker, then by start marker of an open title, then into a
// planned title; the rest is appended, with the number the build counted
// unless another title carries it already (then with none). Nothing is
// removed; the list ends in title order.
void merge_tracks_from_markers(std::vector<settings::TrackEntry>& tracks,
                               const std::vector<settings::TrackEntry>& built);

// Title order: by start sample, stable, with titles that have start = end = 0
// and no start marker last.
void sort_tracks(std::vector<settings::TrackEntry>& tracks);

// Title order as sort_tracks gives it; returns where the title that stood at
// `index` stands afterwards.
std::size_t sort_tracks_following(std::vector<settings::TrackEntry>& tracks, std::size_t index);

// The number a title without one takes at its first file action: its
// position in the list (index + 1), unless another title already carries
// that number (numbers are never changed once given, so titles added or
// moved later can collide); then one above the highest number in the list,
// so that no two titles share a number in their file names and tags.
std::uint32_t free_track_number(const std::vector<settings::TrackEntry>& tracks, std::size_t index);

// Appends the title and restores title order.
void add_track_sorted(std::vector<settings::TrackEntry>& tracks, settings::TrackEntry entry);

// The album of the list and of every title in it.
void set_track_list_album(settings::TrackList& list, std::string_view album);

// A title's identity while the list changes around it (rows rebuilt, titles
// added, removed or re-sorted, the album or a number given): its start
// marker; for a title without one, its end marker; for a title with neither,
// what only its editor changes (name, parts, artist, range). Titles alike in
// this are told apart by their order, which no change of the list reverses.
struct TitleIdentity {
    std::optional<std::uint64_t> start_marker_id;
    std::optional<std::uint64_t> end_marker_id;
    std::string title;
    std::string artist;
    std::vector<std::string> parts;
    std::uint64_t start_sample = 0;
    std::uint64_t end_sample = 0;
    std::size_t alike_before = 0;  // titles before it that match it

    bool operator==(const TitleIdentity&) const = default;
    bool matches(const settings::TrackEntry& t) const;
};
TitleIdentity identity_of(const std::vector<settings::TrackEntry>& tracks, std::size_t index);
std::optional<std::size_t> find_title(const std::vector<settings::TrackEntry>& tracks, const TitleIdentity& id);

}  // namespace tovu::rec
