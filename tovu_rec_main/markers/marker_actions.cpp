/*
 * Turns requests from the window into edits of the marker list and into cursor, selection and view
 * moves. An edit hands the store a callback with publishing switched off, and the handler
 * publishes afterwards, so that a jump to the new marker can ride on the same publish. Navigation
 * reads a snapshot instead, picks a marker and moves the cursor to it or shortly before it. A drag
 * is state shared by begin, place, end and undo: drag_id_ names the marker in hand, and
 * drag_needs_step_ tells the next move to record an undo step.
 */
#include "markers/marker_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "markers/marker_text.hpp"
#include "session_format/sample_position.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::rec {

namespace {

constexpr const char* kLogTarget = "tovu_rec_main::callbacks::marker";
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Tests against kMax - b, which cannot wrap, instead of adding first: with a = kMax - 5 and b = 10
// the result is kMax, not 4.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > kMax - b ? kMax : a + b;
}

std::uint64_t distance(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : b - a;
}

// The first marker the window's id names, if any.
const settings::Marker* find_marker(const std::vector<settings::Marker>& markers, std::int32_t id) {
    auto it =
        std::find_if(markers.begin(), markers.end(), [&](const settings::Marker& m) { return marker_matches(m, id); });
    return it == markers.end() ? nullptr : &*it;
}

settings::Marker* find_marker(std::vector<settings::Marker>& markers, std::int32_t id) {
    auto it =
        std::find_if(markers.begin(), markers.end(), [&](const settings::Marker& m) { return marker_matches(m, id); });
    return it == markers.end() ? nullptr : &*it;
}

}  // namespace

std::uint64_t snap_position(const std::vector<settings::Marker>& markers, std::int32_t moved_id, std::uint64_t position,
                            std::uint64_t snap, std::optional<std::uint64_t> cursor,
                            std::optional<std::uint64_t> playback) {
    std::uint64_t best = position;
    // One past the reach, so that the strict comparison below still takes a candidate exactly snap
    // samples away: with snap 1440 a distance of 1440 wins and 1441 does not. At kMax the
    // increment would wrap to 0 and shut out every candidate.
    std::uint64_t gap = snap == kMax ? kMax : snap + 1;
    auto consider = [&](std::uint64_t candidate) {
        const std::uint64_t e = distance(position, candidate);
        if (e < gap) {
            best = candidate;
            gap = e;
        }
    };
    // The moved marker is left out, or its old position would pull it back and small moves could
    // not leave it.
    for (const settings::Marker& m : markers)
        if (!marker_matches(m, moved_id)) consider(m.position_samples);
    if (cursor) consider(*cursor);
    if (playback) consider(*playback);
    return gap <= snap ? best : position;
}

// The object must belong to a shared_ptr: otherwise weak_from_this gives the deferred callbacks an
// empty pointer and they do nothing.
std::shared_ptr<MarkerActions> MarkerActions::create(MarkerActionsSetup setup) {
    return std::shared_ptr<MarkerActions>(new MarkerActions(std::move(setup)));
}

MarkerActions::MarkerActions(MarkerActionsSetup setup) : s_(std::move(setup)) {
    // Reads s_ because setup has already been moved from. At 48000 Hz the distance is 1440
    // samples.
    const double snap = std::floor(static_cast<double>(s_.sample_rate) * 0.03);
    snap_distance_ = SamplePosition::from_window(snap).frames;
}

void MarkerActions::publish(std::function<void(MarkerView&)> then) {
    s_.store->publish(std::move(then));
}

// The jump setting is read when the callback runs, not when the marker is added. The weak pointer
// keeps a waiting callback from prolonging the handlers' life; once they are gone it selects
// nothing.
void MarkerActions::publish_jump(std::uint64_t id) {
    publish([weak = weak_from_this(), id](MarkerView& window) {
        if (!window.marker_jump_immediately()) return;
        if (auto self = weak.lock()) self->select_marker(window_marker_id(id));
    });
}

std::uint64_t MarkerActions::add_marker(settings::MarkerType type, std::uint64_t position) {
    return tovu::rec::add_marker(*s_.store, type, position, {.publish = false});
}

// True means the caller must stop before touching the store. Without a recording callback, without
// a length to read, or with a length above 0, the marker is allowed.
bool MarkerActions::refuse_without_recording() {
    if (!s_.recording || !s_.recording()) return false;
    if (!s_.view.live_sample_limit || s_.view.live_sample_limit->load() != 0) return false;
    // A recording that has not reached its file yet (the device delivers
    // nothing): a marker there marks no audio, and the titles it would plan
    // stay empty and outlive into the next recording.
    log::warn(kLogTarget, "Marker abgelehnt: die laufende Aufnahme hat noch nichts in ihre Datei geschrieben");
    s_.window->set_marker_status_text(std::string(kNothingRecorded));
    return true;
}

void MarkerActions::add_marker_at_cursor(SamplePosition cursor) {
    if (refuse_without_recording()) return;
    const std::uint64_t position = cursor.frames;
    const std::uint64_t id = add_marker(settings::MarkerType::Undetermined, position);
    log::info(kLogTarget, "Marker bei Cursor (Sample {}) erzeugt", position);
    publish_jump(id);
}

void MarkerActions::add_marker_at_click(double x_ratio) {
    if (refuse_without_recording()) return;
    // NaN needs its own case, as clamp would hand it through to the multiplication below.
    const double r = std::isnan(x_ratio) ? 0.0 : std::clamp(x_ratio, 0.0, 1.0);
    const std::uint64_t start = s_.view.live_view_start ? s_.view.live_view_start->load() : 0;
    const std::uint64_t span = s_.view.live_view_span ? s_.view.live_view_span->load() : 0;
    const std::uint64_t limit = s_.view.live_sample_limit ? s_.view.live_sample_limit->load() : kMax;
    const std::uint64_t offset = SamplePosition::from_window(static_cast<double>(span) * r).frames;
    const std::uint64_t position = std::min(limit, saturating_add(start, offset));
    const std::uint64_t id = add_marker(settings::MarkerType::Undetermined, position);
    log::info(kLogTarget, "Unbestimmter Marker bei Sample {} (x_ratio={:.3f})", position, x_ratio);
    publish_jump(id);
}

// Like the other handlers with a fixed type, publishes without a jump, so it leaves selection and
// cursor alone.
void MarkerActions::add_start_marker(SamplePosition position) {
    if (refuse_without_recording()) return;
    const std::uint64_t pos = position.frames;
    add_marker(settings::MarkerType::Start, pos);
    log::info(kLogTarget, "Anfang-Marker bei Sample {} gesetzt", pos);
    publish();
}

void MarkerActions::add_end_marker(SamplePosition position) {
    if (refuse_without_recording()) return;
    const std::uint64_t pos = position.frames;
    add_marker(settings::MarkerType::End, pos);
    log::info(kLogTarget, "Ende-Marker bei Sample {} gesetzt", pos);
    publish();
}

void MarkerActions::add_pause_start_marker(SamplePosition position) {
    if (refuse_without_recording()) return;
    const std::uint64_t pos = position.frames;
    add_marker(settings::MarkerType::PauseStart, pos);
    log::info(kLogTarget, "{} bei Sample {} gesetzt", "Pause-Anfang-Marker", pos);
    publish();
}

void MarkerActions::add_pause_end_marker(SamplePosition position) {
    if (refuse_without_recording()) return;
    const std::uint64_t pos = position.frames;
    add_marker(settings::MarkerType::PauseEnd, pos);
    log::info(kLogTarget, "{} bei Sample {} gesetzt", "Pause-Ende-Marker", pos);
    publish();
}

void MarkerActions::add_custom_marker(SamplePosition position, std::string_view label) {
    if (refuse_without_recording()) return;
    const std::string_view trimmed = trim_unicode_space(label);
    settings::Marker marker;
    marker.id = settings::next_marker_id.fetch_add(1);
    marker.marker_type = settings::MarkerType::Custom;
    marker.position_samples = position.frames;
    // The fallback label needs the list's length at the moment of the change, so it is made inside
    // the callback: with four markers present a blank label becomes "Marker #5". The callback uses
    // locals by reference and relies on change running it before returning.
    s_.store->change(
        [&](std::vector<settings::Marker>& list) {
            marker.label = trimmed.empty() ? fmt::format("Marker #{}", list.size() + 1) : std::string(trimmed);
            list.push_back(marker);
        },
        {.publish = false});
    log::info(kLogTarget, "Benutzerdefinierter Marker bei Sample {} mit Label '{}' gesetzt", marker.position_samples,
              label);
    publish();
}

// Text that is blank after trimming removes the label instead of storing an empty one. An unknown
// id leaves the list as it is.
void MarkerActions::set_marker_label(std::int32_t id, std::string_view text) {
    const std::string_view trimmed = trim_unicode_space(text);
    s_.store->change(
        [&](std::vector<settings::Marker>& list) {
            settings::Marker* m = find_marker(list, id);
            if (!m) return;
            if (trimmed.empty())
                m->label.reset();
            else
                m->label = std::string(trimmed);
        },
        {.publish = false});
    publish();
}

void MarkerActions::change_marker_type(std::int32_t id, std::int32_t type) {
    const settings::MarkerType new_type = marker_type_from_number(type);
    s_.store->change(
        [&](std::vector<settings::Marker>& list) {
            if (settings::Marker* m = find_marker(list, id)) m->marker_type = new_type;
        },
        {.publish = false});
    log::info(kLogTarget, "Marker {} → Typ {}", id, settings::marker_type_name(new_type));
    publish();
}

// Erases every marker the id matches, while labelling, retyping and moving touch only the first
// match.
void MarkerActions::delete_marker(std::int32_t id) {
    s_.store->change(
        [&](std::vector<settings::Marker>& list) {
            std::erase_if(list, [&](const settings::Marker& m) { return marker_matches(m, id); });
        },
        {.publish = false});
    log::info(kLogTarget, "Marker {} gelöscht", id);
    publish();
}

// The row is an index into the list's own order. With three markers, rows 0 to 2 erase one; a row
// outside that range changes nothing.
void MarkerActions::remove_marker_at_row(std::int32_t row) {
    s_.store->change(
        [&](std::vector<settings::Marker>& list) {
            if (row >= 0 && static_cast<std::size_t>(row) < list.size()) list.erase(list.begin() + row);
        },
        {.publish = false});
    log::info(kLogTarget, "Marker #{} entfernt", row);
    publish();
}

// The cursor attracts only while the window exists, and the playback position only while playback
// runs, so a stopped playhead does not pull the marker.
std::uint64_t MarkerActions::snapped_target(std::int32_t id, SamplePosition position) {
    const std::uint64_t p = position.frames;
    std::optional<std::uint64_t> cursor;
    std::optional<std::uint64_t> playback;
    if (s_.window && s_.window->window_exists()) {
        cursor = SamplePosition::from_window(s_.window->cursor_position()).frames;
        if (s_.window->playback_running())
            playback = SamplePosition::from_window(s_.window->playback_position()).frames;
    }
    const MarkerSnapshot now = s_.store->snapshot();
    return snap_position(now.markers(), id, p, snap_distance_, cursor, playback);
}

MarkerSnapshot MarkerActions::move_marker(std::int32_t id, std::uint64_t target, ChangeOptions options) {
    options.publish = false;
    return s_.store->change(
        [&](std::vector<settings::Marker>& list) {
            if (settings::Marker* m = find_marker(list, id)) m->position_samples = target;
        },
        std::move(options));
}

// A drag still open is closed first, which saves its moves before the new one takes drag_id_. The
// undo step goes in before the first move, so it holds the place where the drag began.
void MarkerActions::begin_marker_drag(std::int32_t id) {
    if (drag_id_) finish_drag();
    s_.store->push_undo();
    drag_id_ = id;
}

void MarkerActions::place_marker_at(std::int32_t id, SamplePosition position) {
    const std::uint64_t target = snapped_target(id, position);
    if (drag_id_ && *drag_id_ == id) {
        // Normally false, as begin_marker_drag has pushed the step. After an undo in mid-drag the
        // flag is true for one move and cleared here, so the moves after it join that one step.
        const bool step = drag_needs_step_;
        drag_needs_step_ = false;
        move_marker(id, target, {.record_undo = step, .save = false});
    } else {
        // Another marker is placed while a drag is open: the drag's unsaved moves are saved before
        // this separate change.
        if (drag_id_) finish_drag();
        move_marker(id, target, {});
    }
    publish();
}

void MarkerActions::end_marker_drag(std::int32_t id) {
    if (drag_id_ && *drag_id_ == id) finish_drag();
}

// Ends the drag in hand: its moves are saved.
void MarkerActions::finish_drag() {
    s_.store->save_now();
    drag_id_.reset();
    drag_needs_step_ = false;
}

void MarkerActions::delete_all_markers() {
    if (!s_.window) return;
    s_.window->ask_confirmation(
        "Alle Marker löschen",
        "Wirklich alle Marker dieser Session löschen?\nDie Aktion lässt sich mit „Rückgängig“ widerrufen.",
        "Alle löschen", [weak = weak_from_this()] {
            // The answer may come after the handlers are gone; the weak pointer turns it into a
            // no-op then.
            auto self = weak.lock();
            if (!self) return;
            self->s_.store->change([](std::vector<settings::Marker>& list) { list.clear(); }, {.publish = false});
            log::info(kLogTarget, "Alle Marker gelöscht");
            self->publish();
        });
}

void MarkerActions::undo() {
    s_.store->undo();
    // Undone in the middle of a drag: the drag's own step is gone, so the
    // next move records one for the rest of the drag.
    if (drag_id_) drag_needs_step_ = true;
}

// Asks for a start half of total_samples() before the position: with 480000 in total, position
// 300000 gives 60000, and 100000 gives 0, as the unsigned difference must not wrap. Callers have
// to check s_.window first.
void MarkerActions::centre_view(std::uint64_t position) {
    const double span = s_.window->total_samples();
    const std::uint64_t half = SamplePosition::from_window(std::floor(std::max(span, 1.0))).frames / 2;
    if (s_.view.view_start_request) s_.view.view_start_request->store(position < half ? 0 : position - half);
}

void MarkerActions::select_marker(std::int32_t id) {
    if (!s_.window || !s_.window->window_exists()) return;
    // The marker pointer below leads into this snapshot, so the snapshot has to live until the
    // pointer's last use.
    const MarkerSnapshot now = s_.store->snapshot();
    const settings::Marker* m = find_marker(now.markers(), id);
    if (!m) return;
    s_.window->set_selected_marker_id(id);
    s_.window->set_cursor_position(static_cast<double>(m->position_samples));
    centre_view(m->position_samples);
}

// Looks at the whole list for the smallest position above the cursor, so the list need not be
// sorted. With markers at 500, 100 and 300 and the cursor at 100, repeated calls reach 300, then
// 500, then do nothing. The selection is left unchanged.
void MarkerActions::next_marker() {
    if (!s_.window || !s_.window->window_exists()) return;
    const std::uint64_t cursor = SamplePosition::from_window(s_.window->cursor_position()).frames;
    std::optional<std::uint64_t> target;
    for (const settings::Marker& m : s_.store->snapshot().markers())
        if (m.position_samples > cursor && (!target || m.position_samples < *target)) target = m.position_samples;
    if (!target) return;
    s_.window->set_cursor_position(static_cast<double>(*target));
    centre_view(*target);
}

// The mirror of next_marker: the largest position below the cursor, again without wrapping round.
void MarkerActions::prev_marker() {
    if (!s_.window || !s_.window->window_exists()) return;
    const std::uint64_t cursor = SamplePosition::from_window(s_.window->cursor_position()).frames;
    std::optional<std::uint64_t> target;
    for (const settings::Marker& m : s_.store->snapshot().markers())
        if (m.position_samples < cursor && (!target || m.position_samples > *target)) target = m.position_samples;
    if (!target) return;
    s_.window->set_cursor_position(static_cast<double>(*target));
    centre_view(*target);
}

// Steps from the selected marker, whatever its type, or from the cursor if none is found. Unlike
// next_marker it selects its target and wraps round: with boundaries at 1000, 2000 and 3000,
// forward from 3000 gives 1000 and back from 1000 gives 3000.
void MarkerActions::step_block_boundary(bool forward) {
    if (!s_.window || !s_.window->window_exists()) return;
    const MarkerSnapshot now = s_.store->snapshot();
    std::uint64_t reference = SamplePosition::from_window(s_.window->cursor_position()).frames;
    if (const settings::Marker* selected = find_marker(now.markers(), s_.window->selected_marker_id()))
        reference = selected->position_samples;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> boundaries;  // position, id
    for (const settings::Marker& m : now.markers())
        if (m.marker_type == settings::MarkerType::Undetermined || m.marker_type == settings::MarkerType::Block)
            boundaries.emplace_back(m.position_samples, m.id);
    if (boundaries.empty()) {
        s_.window->set_marker_status_text("Keine Blockgrenzen-Marker");
        return;
    }
    // Sorting the pairs orders equal positions by id, and the strict comparisons skip boundaries
    // at the reference itself. With ids 4 and 7 both at 2000, forward from 1000 selects 4, back
    // from 3000 selects 7, and a further step leaves 2000 altogether.
    std::sort(boundaries.begin(), boundaries.end());
    std::pair<std::uint64_t, std::uint64_t> target;
    if (forward) {
        auto it =
            std::find_if(boundaries.begin(), boundaries.end(), [&](const auto& b) { return b.first > reference; });
        target = it == boundaries.end() ? boundaries.front() : *it;
    } else {
        auto it =
            std::find_if(boundaries.rbegin(), boundaries.rend(), [&](const auto& b) { return b.first < reference; });
        target = it == boundaries.rend() ? boundaries.back() : *it;
    }
    s_.window->set_selected_marker_id(window_marker_id(target.second));
    s_.window->set_cursor_position(static_cast<double>(target.first));
    centre_view(target.first);
}

void MarkerActions::jump_to_selected_marker() {
    if (!s_.window || !s_.window->window_exists()) return;
    const MarkerSnapshot now = s_.store->snapshot();
    const settings::Marker* m = find_marker(now.markers(), s_.window->selected_marker_id());
    if (!m) {
        s_.window->set_marker_status_text("Kein Marker gewählt");
        return;
    }
    // Playback starts three seconds before the marker: at 48000 Hz that is 144000 samples, so a
    // marker at 200000 plays from 56000 and one at 100000 from 0.
    const float lead = 3.0f * static_cast<float>(s_.sample_rate);
    const std::uint64_t back = SamplePosition::from_window(static_cast<double>(lead)).frames;
    const std::uint64_t cursor = m->position_samples > back ? m->position_samples - back : 0;
    s_.window->set_cursor_position(static_cast<double>(cursor));
    s_.window->play_from_cursor();
}

}  // namespace tovu::rec
