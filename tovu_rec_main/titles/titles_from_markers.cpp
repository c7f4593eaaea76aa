/*
 * Keeps a title list in step with Start and End markers by editing the list in place.
 * react_to_marker_change drives the rest: it moves linked titles to their markers' positions,
 * drops links whose marker is gone, then takes the Start and End markers that the earlier state
 * lacked. Such a marker first tries to reclaim a link from DroppedTitleLinks; failing that, a
 * Start marker may open a title, while End markers are collected and paired once at the end. The
 * order matters: a link must be free before it can be reclaimed, and titles must exist before an
 * End marker can close them.
 */
#include "titles/titles_from_markers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "titles/text_forms.hpp"
#include "titles/title_list.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec {

namespace {

constexpr const char* kLogTarget = "tovu_rec_main::callbacks::marker";

// Log text only: 5 becomes "Some(5)", an empty id "None".
std::string optional_id(const std::optional<std::uint64_t>& id) {
    return id ? fmt::format("Some({})", *id) : std::string("None");
}

}  // namespace

bool add_title_for_start_marker(settings::TrackList& list, std::uint64_t marker_id, std::uint64_t position,
                                std::uint32_t sample_rate) {
    // By position only a title with some length blocks: for position 1000 a title 1000..5000 does,
    // while an open one at 1000..1000 under another marker id does not.
    const bool exists = std::any_of(list.tracks.begin(), list.tracks.end(), [&](const settings::TrackEntry& t) {
        return t.start_marker_id == marker_id || (t.start_sample == position && t.end_sample > position);
    });
    if (exists) return false;
    settings::TrackEntry entry;
    entry.title = std::string(kNewTitleName);
    entry.album = list.album;
    entry.start_sample = position;
    // End equal to start is the form of an open title; an End marker sets the real end later.
    entry.end_sample = position;
    entry.sample_rate = sample_rate;
    entry.start_marker_id = marker_id;
    add_track_sorted(list.tracks, std::move(entry));
    log::info(kLogTarget, "Auto-Titel für Anfang-Marker {} angelegt", marker_id);
    return true;
}

namespace {

// Makes sure some open title ends at the End marker: the open title that
// starts last at or before it (the later one in the list among equal starts).
void link_end_marker(settings::TrackList& list, const EndContext& end) {
    // The merge may have placed this End marker already; linking it again here would close a
    // second title with it.
    const bool linked = std::any_of(list.tracks.begin(), list.tracks.end(),
                                    [&](const settings::TrackEntry& t) { return t.end_marker_id == end.id; });
    if (linked) {
        log::info(kLogTarget, "relink: Ende-Marker {} durch kanonische Paarung einem Titel zugeordnet", end.id);
        return;
    }
    settings::TrackEntry* best = nullptr;
    std::size_t candidates = 0;
    for (settings::TrackEntry& t : list.tracks) {
        // Open means a start link and no end link. For an End marker at 900 and open titles at
        // 100, 400 and 1000, the last is skipped and 400 wins.
        if (!t.start_marker_id || t.end_marker_id || t.start_sample > end.position) continue;
        ++candidates;
        if (!best || t.start_sample >= best->start_sample) best = &t;
    }
    log::info(kLogTarget, "relink: Ende-Marker {} nicht kanonisch zugeordnet → Fallback, {} offene(r) Kandidat(en)",
              end.id, candidates);
    if (best) {
        best->end_marker_id = end.id;
        best->end_sample = end.position;
        log::info(kLogTarget, "relink: Ende-Marker {} positional Titel '{}' (start={}) zugeordnet", end.id, best->title,
                  best->start_sample);
        // Sorting comes last because it can move entries, after which best may point at a
        // different title.
        sort_tracks(list.tracks);
    } else {
        log::warn(kLogTarget,
                  "relink: Ende-Marker {} KEINEM Titel zugeordnet – kein offener Titel mit gesetztem "
                  "Anfang-Marker und start_sample ≤ {}. Aktuelle Titel: {}",
                  end.id, end.position, describe_title_list(list.tracks));
    }
}

}  // namespace

void sync_titles_with_markers(settings::TrackList& list, const MarkerSnapshot& snapshot,
                              std::span<const EndContext> ends) {
    // The pairing covers the whole snapshot, not just the markers in ends, which serve the log and
    // the fallback below.
    const std::vector<settings::TrackEntry> pairs = build_tracks_from_markers(snapshot.markers(), snapshot.sample_rate);
    for (const EndContext& end : ends)
        log::info(kLogTarget, "relink: Ende-Marker id={} pos={} → kanonische Paarung ergab {} Start/Ende-Paar(e)",
                  end.id, end.position, pairs.size());
    if (ends.empty()) log::debug(kLogTarget, "relink: {} Start/Ende-Paar(e) (ohne Ende-Marker-Kontext)", pairs.size());
    for (const settings::TrackEntry& p : pairs)
        log::debug(kLogTarget, "relink:   Paar start_id={} end_id={} [{}..{}]", optional_id(p.start_marker_id),
                   optional_id(p.end_marker_id), p.start_sample, p.end_sample);
    log::info(kLogTarget, "relink: Titel vor Merge: {}", describe_title_list(list.tracks));
    merge_tracks_from_markers(list.tracks, pairs);
    log::info(kLogTarget, "relink: Titel nach Merge: {}", describe_title_list(list.tracks));
    // Runs after the merge, so only End markers the pairing left over use the fallback. Each one
    // closes its title for the next: with open titles at 100 and 200, ends 300 and 900 take 200
    // and then 100, whereas the reverse order would swap them.
    for (const EndContext& end : ends) link_end_marker(list, end);
    log::info(kLogTarget, "relink: fertig, {} Start/Ende-Paar(e) verarbeitet", pairs.size());
}

bool titles_follow_markers(settings::TrackList& list, const std::vector<settings::Marker>& markers) {
    // The titles' marker links, then one pass over the markers.
    std::unordered_multimap<std::uint64_t, std::uint64_t*> links;
    // Maps a marker id to the sample fields that follow it; a multimap, since several titles can
    // name the same marker. The pointers stay valid because no title is added, removed or sorted
    // in this function.
    for (settings::TrackEntry& t : list.tracks) {
        if (t.start_marker_id) links.emplace(*t.start_marker_id, &t.start_sample);
        if (t.end_marker_id) links.emplace(*t.end_marker_id, &t.end_sample);
    }
    bool changed = false;
    if (links.empty()) return changed;
    for (const settings::Marker& m : markers) {
        auto [first, last] = links.equal_range(m.id);
        for (auto it = first; it != last; ++it) {
            // An equal position is no change, so the result is true only when a sample really
            // moved.
            if (*it->second == m.position_samples) continue;
            *it->second = m.position_samples;
            changed = true;
        }
    }
    return changed;
}

namespace {

// What names a title apart from its links and end: a title the operator
// did not rename or move since it lost a link is found again by it.
bool same_title(const settings::TrackEntry& a, const settings::TrackEntry& b) {
    // The end sample is left out on purpose: dropping an End link resets it to the start.
    return a.title == b.title && a.artist == b.artist && a.album == b.album && a.parts == b.parts &&
           a.track_number == b.track_number && a.start_sample == b.start_sample;
}

}  // namespace

void DroppedTitleLinks::remember(std::uint64_t marker_id, bool start, std::optional<std::uint64_t> other_before,
                                 const settings::TrackEntry& t) {
    // At the limit the oldest link makes room, so the list never grows past kLimit.
    if (links_.size() >= kLimit) links_.erase(links_.begin());
    // The link on the other side is read from t after the drop, so it is empty when both links
    // went in the same change.
    links_.push_back(Link{marker_id, start, other_before, start ? t.end_marker_id : t.start_marker_id, t});
}

bool DroppedTitleLinks::give_back(settings::TrackList& list, const settings::Marker& m) {
    const bool start = m.marker_type == settings::MarkerType::Start;
    if (!start && m.marker_type != settings::MarkerType::End) return false;
    // Newest first, so a marker dropped several times goes back to its latest title.
    for (auto it = links_.rbegin(); it != links_.rend(); ++it) {
        if (it->marker_id != m.id || it->start != start) continue;
        // Copied because the erase below destroys the entry. The link is used up even if no title
        // matches, and older links of this marker are not tried in that call.
        const Link link = *it;
        links_.erase(std::next(it).base());
        for (settings::TrackEntry& t : list.tracks) {
            std::optional<std::uint64_t>& free = start ? t.start_marker_id : t.end_marker_id;
            const std::optional<std::uint64_t>& other = start ? t.end_marker_id : t.start_marker_id;
            // A title that has since gained another marker on this side keeps it. Example: a title
            // with start 7 and end 9 loses both. When 7 returns, the title has no links and is
            // found by its fields; when 9 returns, its other link is 7 again, which equals
            // other_before, so it still matches.
            if (free) continue;
            // By the link it kept; a title that lost both by what names it
            // (its other link may have come back already).
            const bool found = link.other_after ? other == link.other_after
                                                : (!other || other == link.other_before) && same_title(t, link.title);
            if (!found) continue;
            free = m.id;
            (start ? t.start_sample : t.end_sample) = m.position_samples;
            log::info(kLogTarget, "Titel '{}': {}-Marker {} wieder verknüpft", t.title, start ? "Anfang" : "Ende",
                      m.id);
            // The references into the list may name another title after sorting, hence the
            // immediate return.
            sort_tracks(list.tracks);
            return true;
        }
        return false;
    }
    return false;
}

bool titles_link_existing_markers(settings::TrackList& list, const std::vector<settings::Marker>& markers,
                                  DroppedTitleLinks* dropped) {
    // Holds Start and End markers only, so a link to a marker retyped to something else counts as
    // gone.
    std::unordered_map<std::uint64_t, settings::MarkerType> types;
    for (const settings::Marker& m : markers)
        if (m.marker_type == settings::MarkerType::Start || m.marker_type == settings::MarkerType::End)
            types.emplace(m.id, m.marker_type);
    const auto is = [&](const std::optional<std::uint64_t>& id, settings::MarkerType type) {
        const auto it = id ? types.find(*id) : types.end();
        return it != types.end() && it->second == type;
    };
    bool changed = false;
    std::unordered_map<std::uint64_t, bool> starts_taken;
    for (settings::TrackEntry& t : list.tracks) {
        // A start link to a marker that went (or is no Start marker now), or
        // one an earlier title holds already, goes.
        std::optional<std::uint64_t> lost_start, lost_end;
        // Taken before either link is reset, so that when both go, each remembered link still
        // knows its former partner.
        const std::optional<std::uint64_t> start_before = t.start_marker_id, end_before = t.end_marker_id;
        if (t.start_marker_id &&
            (!is(t.start_marker_id, settings::MarkerType::Start) || starts_taken.contains(*t.start_marker_id))) {
            log::info(kLogTarget, "Titel '{}': Anfang-Marker {} entfällt", t.title, *t.start_marker_id);
            // A duplicate start link is not remembered: its marker still exists and belongs to the
            // earlier title.
            if (!is(t.start_marker_id, settings::MarkerType::Start)) lost_start = t.start_marker_id;
            t.start_marker_id.reset();
            changed = true;
        }
        if (t.start_marker_id) starts_taken.emplace(*t.start_marker_id, true);
        // A title whose End marker went is open again.
        if (t.end_marker_id && !is(t.end_marker_id, settings::MarkerType::End)) {
            log::info(kLogTarget, "Titel '{}': Ende-Marker {} entfällt – Titel wieder offen", t.title,
                      *t.end_marker_id);
            lost_end = t.end_marker_id;
            t.end_marker_id.reset();
            // A title 100..500 becomes 100..100.
            t.end_sample = t.start_sample;
            changed = true;
        }
        // Remembered only after both checks, so the stored copy of the title shows its state with
        // both drops applied.
        if (dropped && lost_start) dropped->remember(*lost_start, true, end_before, t);
        if (dropped && lost_end) dropped->remember(*lost_end, false, start_before, t);
    }
    return changed;
}

TitleReaction react_to_marker_change(settings::TrackList& list, const MarkerSnapshot& before,
                                     const MarkerSnapshot& after, DroppedTitleLinks* dropped) {
    TitleReaction out;
    // Positions first, so that the copies kept of dropped links and the position test for new
    // Start markers see current samples.
    out.times = titles_follow_markers(list, after.markers());
    out.rows = titles_link_existing_markers(list, after.markers(), dropped);
    // The Start and End markers the state before had (few next to all markers).
    std::unordered_map<std::uint64_t, settings::MarkerType> had;
    for (const settings::Marker& m : before.markers())
        if (m.marker_type == settings::MarkerType::Start || m.marker_type == settings::MarkerType::End)
            had.emplace(m.id, m.marker_type);
    std::vector<EndContext> new_ends;
    for (const settings::Marker& m : after.markers()) {  // position order
        if (m.marker_type != settings::MarkerType::Start && m.marker_type != settings::MarkerType::End) continue;
        const auto it = had.find(m.id);
        // A marker counts as known only with the same type: one changed from Start to End is
        // handled as a new End marker.
        if (it != had.end() && it->second == m.marker_type) continue;
        if (dropped && dropped->give_back(list, m)) {
            out.rows = true;
            continue;
        }
        // The call stands left of the || so that it runs even when rows is already true.
        if (m.marker_type == settings::MarkerType::Start)
            out.rows = add_title_for_start_marker(list, m.id, m.position_samples, after.sample_rate) || out.rows;
        else
            new_ends.push_back(EndContext{m.id, m.position_samples});
    }
    if (!new_ends.empty()) {
        // Waits until the loop is done, so every new Start marker has had its chance to open a
        // title. The link check then runs again, as the merge and fallback may have changed the
        // links.
        sync_titles_with_markers(list, after, std::span<const EndContext>(new_ends));
        (void)titles_link_existing_markers(list, after.markers(), dropped);
        // Set without comparing, so a pairing run is reported as a change even if the list came
        // out the same.
        out.rows = true;
    }
    return out;
}

}  // namespace tovu::rec
