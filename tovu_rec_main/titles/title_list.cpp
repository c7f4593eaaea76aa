/*
 * Builds titles from markers, folds them into an existing list, and keeps that list in order while
 * titles are added, numbered and looked up again. Building pairs markers in position order;
 * merging then updates matching titles or appends new ones and sorts at the end. An index is good
 * only until the next sort or insertion, so a title is followed either through the sort itself or
 * by an identity taken before the change. The functions take no lock; they work on the vectors
 * they are handed.
 */
#include "titles/title_list.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "markers/marker_text.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::rec {

namespace {

std::uint64_t title_order_key(const settings::TrackEntry& t) {
    // A title with no place in the recording gets the largest key and sorts last; one that starts
    // at sample 0 with a start marker keeps key 0 and sorts first.
    if (t.start_sample == 0 && t.end_sample == 0 && !t.start_marker_id)
        return std::numeric_limits<std::uint64_t>::max();
    return t.start_sample;
}

bool is_planned(const settings::TrackEntry& t) {
    // Stricter than the sort key on markers, looser on position: an unlinked title at 100..100 is
    // planned, yet sorts by 100.
    return !t.start_marker_id && !t.end_marker_id && t.end_sample <= t.start_sample;
}

// A built name replaces one the operator has not given yet.
void take_name_if_unnamed(settings::TrackEntry& existing, const settings::TrackEntry& built) {
    if (existing.title == kNewTitleName || trim_unicode_space(existing.title).empty()) existing.title = built.title;
}

}  // namespace

std::vector<settings::TrackEntry> build_tracks_from_markers(const std::vector<settings::Marker>& markers,
                                                            std::uint32_t sample_rate) {
    std::vector<const settings::Marker*> sorted;
    sorted.reserve(markers.size());
    // Pointers avoid copying the markers; they stay valid because `markers` is not changed here.
    for (const settings::Marker& m : markers) sorted.push_back(&m);
    std::stable_sort(sorted.begin(), sorted.end(), [](const settings::Marker* a, const settings::Marker* b) {
        return a->position_samples < b->position_samples;
    });

    struct PendingStart {
        const settings::Marker* marker;
        std::string name;
    };
    // Kept until the next Start takes it; a later Custom marker replaces an earlier one. A Custom
    // marker between a Start and its End therefore names the following title.
    std::optional<std::string> custom_name;
    std::optional<PendingStart> start;
    std::uint32_t number = 1;
    std::vector<settings::TrackEntry> built;

    for (const settings::Marker* m : sorted) {
        switch (m->marker_type) {
            case settings::MarkerType::Custom:
                custom_name = marker_display_label(*m);
                break;
            case settings::MarkerType::Start: {
                std::string name;
                if (custom_name) {
                    name = std::move(*custom_name);
                    custom_name.reset();
                } else if (m->label) {
                    name = *m->label;
                } else if (m->comment) {
                    name = *m->comment;
                } else {
                    // `number` goes up only when a title is completed, so the name agrees with the
                    // track number given at its End. If the first title was named by its label, an
                    // unnamed second one becomes "Titel 2".
                    name = "Titel " + std::to_string(number);
                }
                // A further Start before any End replaces the pending one: Starts at 100 and 200
                // with an End at 300 give one title, 200..300.
                start = PendingStart{m, std::move(name)};
                break;
            }
            case settings::MarkerType::End:
                if (!start) break;
                // An End at the very position of its Start makes no title and uses up no number,
                // but still clears the pending Start below.
                if (m->position_samples > start->marker->position_samples) {
                    settings::TrackEntry t;
                    t.title = std::move(start->name);
                    t.track_number = number++;
                    t.start_sample = start->marker->position_samples;
                    t.end_sample = m->position_samples;
                    t.sample_rate = sample_rate;
                    t.start_marker_id = start->marker->id;
                    t.end_marker_id = m->id;
                    built.push_back(std::move(t));
                }
                start.reset();
                break;
            default:
                break;
        }
    }
    return built;
}

void merge_tracks_from_markers(std::vector<settings::TrackEntry>& tracks,
                               const std::vector<settings::TrackEntry>& built) {
    // Each built title sees the changes made by those before it. The tests run from the strongest
    // link to the weakest, and the first hit ends the search for that title.
    for (const settings::TrackEntry& b : built) {
        if (b.end_marker_id) {
            auto it = std::find_if(tracks.begin(), tracks.end(),
                                   [&](const settings::TrackEntry& e) { return e.end_marker_id == b.end_marker_id; });
            // The end marker already ties this title to the recording, so only its range and start
            // marker follow; even a placeholder name stays.
            if (it != tracks.end()) {
                it->start_sample = b.start_sample;
                it->end_sample = b.end_sample;
                it->start_marker_id = b.start_marker_id;
                continue;
            }
        }
        if (b.start_marker_id) {
            auto it = std::find_if(tracks.begin(), tracks.end(), [&](const settings::TrackEntry& e) {
                // The title must still lack an end marker. One already closed by a different end
                // marker is not rewritten through its start marker alone.
                return e.start_marker_id == b.start_marker_id && !e.end_marker_id;
            });
            if (it != tracks.end()) {
                it->start_sample = b.start_sample;
                it->end_sample = b.end_sample;
                it->end_marker_id = b.end_marker_id;
                take_name_if_unnamed(*it, b);
                continue;
            }
        }
        // A planned title filled here gets marker links, so it is planned no
        // longer and takes no second built title.
        auto planned = std::find_if(tracks.begin(), tracks.end(), is_planned);
        // The first planned title in list order is filled. Its artist, album, parts and track
        // number stay as they were.
        if (planned != tracks.end()) {
            planned->start_sample = b.start_sample;
            planned->end_sample = b.end_sample;
            planned->start_marker_id = b.start_marker_id;
            planned->end_marker_id = b.end_marker_id;
            take_name_if_unnamed(*planned, b);
            continue;
        }
        // The number the build counted may be one another title's files and
        // tags carry already; that title keeps it, and the new one takes a
        // free number at its first file action.
        settings::TrackEntry added = b;
        // Numbers counted by the build start at 1, so titles still at 0 cause no clash with them.
        if (std::any_of(tracks.begin(), tracks.end(),
                        [&](const settings::TrackEntry& e) { return e.track_number == b.track_number; }))
            added.track_number = 0;
        tracks.push_back(std::move(added));
    }
    sort_tracks(tracks);
}

void sort_tracks(std::vector<settings::TrackEntry>& tracks) {
    // Stability matters beyond looks: titles with equal keys keep their order, which
    // `alike_before` relies on to tell identical titles apart.
    std::stable_sort(tracks.begin(), tracks.end(), [](const settings::TrackEntry& a, const settings::TrackEntry& b) {
        return title_order_key(a) < title_order_key(b);
    });
}

std::size_t sort_tracks_following(std::vector<settings::TrackEntry>& tracks, std::size_t index) {
    // Sorting indexes instead of titles lets the old place be recognised afterwards. Starts 300,
    // 100, 200 give the order 1, 2, 0, so the title from index 0 ends at 2.
    std::vector<std::size_t> order(tracks.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return title_order_key(tracks[a]) < title_order_key(tracks[b]);
    });
    std::vector<settings::TrackEntry> sorted;
    sorted.reserve(tracks.size());
    // An index outside the list is found nowhere and comes back unchanged.
    std::size_t moved_to = index;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == index) moved_to = i;
        sorted.push_back(std::move(tracks[order[i]]));
    }
    tracks = std::move(sorted);
    return moved_to;
}

std::uint32_t free_track_number(const std::vector<settings::TrackEntry>& tracks, std::size_t index) {
    const auto position = static_cast<std::uint32_t>(index + 1);
    std::uint32_t highest = 0;
    bool taken = false;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // The title's own number is left out, so it cannot block itself. With numbers 1, 3, 0 and
        // index 2, position 3 is taken and the result is 4; with 1, 2, 0 it is 3.
        if (i == index) continue;
        highest = std::max(highest, tracks[i].track_number);
        taken = taken || tracks[i].track_number == position;
    }
    return taken ? highest + 1 : position;
}

void add_track_sorted(std::vector<settings::TrackEntry>& tracks, settings::TrackEntry entry) {
    tracks.push_back(std::move(entry));
    sort_tracks(tracks);
}

void set_track_list_album(settings::TrackList& list, std::string_view album) {
    list.album = album;
    for (settings::TrackEntry& t : list.tracks) t.album = album;
}

bool TitleIdentity::matches(const settings::TrackEntry& t) const {
    if (start_marker_id) return t.start_marker_id == start_marker_id;
    // A title that has gained a start marker no longer matches an identity taken without one. The
    // strongest marker present decides, and weaker fields are not consulted.
    if (t.start_marker_id) return false;
    if (end_marker_id) return t.end_marker_id == end_marker_id;
    return !t.end_marker_id && t.title == title && t.artist == artist && t.parts == parts &&
           t.start_sample == start_sample && t.end_sample == end_sample;
}

TitleIdentity identity_of(const std::vector<settings::TrackEntry>& tracks, std::size_t index) {
    // `at` throws std::out_of_range for an index beyond the list.
    const settings::TrackEntry& t = tracks.at(index);
    TitleIdentity id;
    id.start_marker_id = t.start_marker_id;
    // Only the fields that `matches` will consult are filled. The defaulted equality compares all
    // fields, so identities of a title with a start marker stay equal when its name or range
    // changes.
    if (!t.start_marker_id) {
        id.end_marker_id = t.end_marker_id;
        if (!t.end_marker_id) {
            id.title = t.title;
            id.artist = t.artist;
            id.parts = t.parts;
            id.start_sample = t.start_sample;
            id.end_sample = t.end_sample;
        }
    }
    // Needs the fields above to be set, since it counts with `matches`. The second of two
    // identical planned titles gets 1.
    id.alike_before =
        static_cast<std::size_t>(std::count_if(tracks.begin(), tracks.begin() + static_cast<std::ptrdiff_t>(index),
                                               [&](const settings::TrackEntry& other) { return id.matches(other); }));
    return id;
}

std::optional<std::size_t> find_title(const std::vector<settings::TrackEntry>& tracks, const TitleIdentity& id) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!id.matches(tracks[i])) continue;
        // Skips as many matches as stood before the title. With `alike_before` at 1 and only one
        // match left, the loop runs out and nothing is returned.
        if (seen == id.alike_before) return i;
        ++seen;
    }
    return std::nullopt;
}

}  // namespace tovu::rec
