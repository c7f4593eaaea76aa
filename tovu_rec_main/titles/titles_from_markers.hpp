// How the title list follows Start and End markers. Pure operations on a
// list; the session model runs them when the markers change and saves the
// list afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "markers/marker_snapshot.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec {

// A planned title "Neuer Titel" for a new Start marker, unless a title has
// this start marker already or a finished title starts at its position.
// True when a title was added.
bool add_title_for_start_marker(settings::TrackList& list, std::uint64_t marker_id, std::uint64_t position,
                                std::uint32_t sample_rate);

// The End marker on whose account the titles are synchronised.
struct EndContext {
    std::uint64_t id = 0;
    std::uint64_t position = 0;
};

// Pairs all Start and End markers anew and merges the pairs into the list;
// then makes sure some open title ends at each End marker given, in order.
void sync_titles_with_markers(settings::TrackList& list, const MarkerSnapshot& markers,
                              std::span<const EndContext> ends);
inline void sync_titles_with_markers(settings::TrackList& list, const MarkerSnapshot& markers,
                                     std::optional<EndContext> end) {
    sync_titles_with_markers(list, markers,
                             end ? std::span<const EndContext>(&*end, 1) : std::span<const EndContext>());
}

// Titles follow their markers: every title whose start (end) marker is in
// the list takes that marker's position as its start (end) sample. True when
// a title changed.
bool titles_follow_markers(settings::TrackList& list, const std::vector<settings::Marker>& markers);

// What a change of the markers did to the title list.
struct TitleReaction {
    bool times = false;  // some title's start or end moved
    bool rows = false;   // titles were added or linked anew
};

// The marker links that marker changes took from titles, so that a marker
// coming back (an undo brings it back with its id) returns to the title that
// had it instead of opening a new title or closing another. Kept by the
// title list's owner across changes; the newest kLimit links.
class DroppedTitleLinks {
public:
    static constexpr std::size_t kLimit = 4096;

    // Title `t` (as it is after the drop) lost its start (or end) link to
    // marker `marker_id`; `other_before` was its other link before.
    void remember(std::uint64_t marker_id, bool start, std::optional<std::uint64_t> other_before,
                  const settings::TrackEntry& t);
    // Gives marker `m`'s link back to the title that lost it, when that
    // title is still there with that link free. Whether it did.
    bool give_back(settings::TrackList& list, const settings::Marker& m);
    std::size_t size() const { return links_.size(); }

private:
    struct Link {
        std::uint64_t marker_id = 0;
        bool start = true;
        std::optional<std::uint64_t> other_before;  // the title's other link before the change
        std::optional<std::uint64_t> other_after;   // and after it
        settings::TrackEntry title;                 // the title after the drop
    };
    std::vector<Link> links_;  // oldest first
};

// Each title's start and end link name existing markers of their type: a
// link to a marker that went goes (a title whose End marker went is open
// again, its end at its start), and of titles sharing a start marker only the
// first keeps it. Links to markers that went are remembered in `dropped`
// when given. Whether a title changed.
bool titles_link_existing_markers(settings::TrackList& list, const std::vector<settings::Marker>& markers,
                                  DroppedTitleLinks* dropped = nullptr);

// The whole reaction to one marker change (`before` → `after`): titles
// follow their markers and drop links to markers that went, a Start or End
// marker that comes back takes its link back from `dropped` (when given),
// every other new Start marker (or one retyped to Start) opens a planned
// title, and when other End markers are new (or retyped to End) the markers
// are paired anew once, with each of them as an end context in position
// order.
TitleReaction react_to_marker_change(settings::TrackList& list, const MarkerSnapshot& before,
                                     const MarkerSnapshot& after, DroppedTitleLinks* dropped = nullptr);

}  // namespace tovu::rec
