/*
 * Turns the store's marker list into the parallel columns the window shows and keeps them current
 * without rebuilding unchanged rows. build_marker_models fills all columns from nothing, while
 * MarkerListBuilder::update compares the new list with the one shown last and splices only the
 * differing middle rows into place. Both get their texts from row_of, so a spliced row reads like
 * a freshly built one. The row columns share one index, so each splice must cover the same range;
 * the Start and End choices have shorter columns of their own, offset by the leading "(kein)".
 */
#include "markers/marker_models.hpp"

#include <algorithm>
#include <iterator>
#include <span>

#include "markers/marker_text.hpp"

namespace tovu::rec {

namespace {

// The texts of a marker's row and of its entry among the start or end choices.
struct MarkerRow {
    std::string time;  // with the end of a silence
    std::string label;
    std::string choice;  // for Start and End markers only
    std::int32_t type = 0;
    std::int32_t id = 0;
};

MarkerRow row_of(const settings::Marker& m, std::uint32_t rate) {
    MarkerRow row;
    row.time = marker_time_text(m.position_samples, rate);
    row.label = marker_label_text(m);
    row.type = static_cast<std::int32_t>(m.marker_type);
    row.id = window_marker_id(m.id);
    if (m.marker_type == settings::MarkerType::Start || m.marker_type == settings::MarkerType::End)
        row.choice = row.label.empty() ? row.time : row.time + " – " + row.label;
    // Only a Silence with a known end shows a range: at 48000 Hz, positions 48000 and 120000 give
    // "00:01.000 – 00:02.500".
    if (m.marker_type == settings::MarkerType::Silence && m.end_position_samples)
        row.time += " – " + marker_time_text(*m.end_position_samples, rate);
    return row;
}

// The choices of one kind (Start or End) and their ids, "(kein)" first.
struct ChoiceColumns {
    std::vector<std::string>& texts;
    std::vector<std::int32_t>& ids;
    settings::MarkerType type;
};

// Replaces the choices of `rows_before` (the earlier rows `first` … on) by
// those of `rows_after`; true when they differ.
bool splice_choice_column(ChoiceColumns c, const std::vector<std::int32_t>& types_before_first, std::size_t first,
                          const std::vector<MarkerRow>& rows_after, std::span<const settings::Marker> removed) {
    const auto kind = static_cast<std::int32_t>(c.type);
    // Skips "(kein)" and the choices of the rows before `first`, which are the same in the old and
    // new list. With types Start, End, Start and first = 2, the Start choices are edited from
    // index 2 on.
    const std::size_t at =
        1 + static_cast<std::size_t>(std::count(types_before_first.begin(), types_before_first.begin() + first, kind));
    const std::size_t gone = static_cast<std::size_t>(std::count_if(
        removed.begin(), removed.end(), [&](const settings::Marker& m) { return m.marker_type == c.type; }));
    std::vector<std::string> texts;
    std::vector<std::int32_t> ids;
    for (const MarkerRow& r : rows_after) {
        if (r.type != kind) continue;
        texts.push_back(r.choice);
        ids.push_back(r.id);
    }
    const auto t0 = c.texts.begin() + static_cast<std::ptrdiff_t>(at);
    const auto i0 = c.ids.begin() + static_cast<std::ptrdiff_t>(at);
    // The size test must come first: it guarantees that the old columns hold enough entries from
    // t0 and i0 on. Choices can stay equal although rows changed, for example when only a Silence
    // was edited.
    if (gone == texts.size() && std::equal(texts.begin(), texts.end(), t0) && std::equal(ids.begin(), ids.end(), i0))
        return false;
    c.texts.erase(t0, t0 + static_cast<std::ptrdiff_t>(gone));
    c.ids.erase(i0, i0 + static_cast<std::ptrdiff_t>(gone));
    // The erase invalidated t0 and i0, so the position is worked out again from `at`.
    c.texts.insert(c.texts.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(texts.begin()),
                   std::make_move_iterator(texts.end()));
    c.ids.insert(c.ids.begin() + static_cast<std::ptrdiff_t>(at), ids.begin(), ids.end());
    return true;
}

// Replaces `removed` elements of `column` at `first` by `values`.
template <class T, class F>
void splice_column(std::vector<T>& column, std::size_t first, std::size_t removed, std::vector<MarkerRow>& rows,
                   F&& value) {
    // Overwrites the rows both sides have, then erases the surplus or inserts the rest in one go.
    // With removed = 3 and one new row, one element is overwritten and two are erased; with equal
    // counts the insert adds nothing.
    const std::size_t common = std::min(removed, rows.size());
    for (std::size_t k = 0; k < common; ++k) column[first + k] = value(rows[k]);
    const auto at = column.begin() + static_cast<std::ptrdiff_t>(first + common);
    if (removed > common) {
        column.erase(at, at + static_cast<std::ptrdiff_t>(removed - common));
        return;
    }
    std::vector<T> added;
    added.reserve(rows.size() - common);
    for (std::size_t k = common; k < rows.size(); ++k) added.push_back(value(rows[k]));
    column.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

}  // namespace

MarkerListModels build_marker_models(const MarkerSnapshot& snapshot) {
    MarkerListModels models;
    const auto& markers = snapshot.markers();
    models.times.reserve(markers.size());
    models.labels.reserve(markers.size());
    models.type_names.reserve(markers.size());
    models.types.reserve(markers.size());
    models.ids.reserve(markers.size());

    for (const settings::Marker& m : markers) {
        MarkerRow row = row_of(m, snapshot.sample_rate);
        if (m.marker_type == settings::MarkerType::Start) {
            models.start_choices.push_back(std::move(row.choice));
            models.start_choice_ids.push_back(row.id);
        } else if (m.marker_type == settings::MarkerType::End) {
            models.end_choices.push_back(std::move(row.choice));
            models.end_choice_ids.push_back(row.id);
        }
        // Only the first Undetermined marker reaches the panel. Its time is copied here, before it
        // is moved into its column below.
        if (m.marker_type == settings::MarkerType::Undetermined && !models.panel_shown) {
            models.panel_shown = true;
            models.undetermined_id = row.id;
            models.undetermined_time_text = row.time;
        }
        models.times.push_back(std::move(row.time));
        models.labels.push_back(std::move(row.label));
        models.type_names.emplace_back(marker_type_display_name(m.marker_type));
        models.types.push_back(row.type);
        models.ids.push_back(row.id);
    }
    return models;
}

void MarkerListBuilder::reset() {
    shown_.reset();
}

void MarkerListBuilder::rebuild(const MarkerSnapshot& snapshot) {
    models_ = build_marker_models(snapshot);
    shown_ = snapshot.list;
    rate_ = snapshot.sample_rate;
    // A default change has `all`, `choices` and `panel` set. `removed` stays 0 even if earlier
    // rows existed, since `all` already says the lists start over.
    change_ = MarkerListChange{};
    change_.inserted = models_.ids.size();
}

const MarkerListChange& MarkerListBuilder::update(const MarkerSnapshot& snapshot) {
    // Every time text depends on the rate, so a new rate makes unchanged markers outdated as well.
    if (!shown_ || snapshot.sample_rate != rate_) {
        rebuild(snapshot);
        return change_;
    }
    change_ = MarkerListChange{.all = false, .choices = false, .panel = false};
    // Lists are never changed once made, so the same pointer means the same markers. A different
    // pointer may still hold equal markers; the comparison below then ends with removed and
    // inserted both 0.
    if (snapshot.list == shown_) return change_;
    const std::vector<settings::Marker>& before = *shown_;
    const std::vector<settings::Marker>& after = snapshot.markers();

    // The rows that stay: the longest equal beginning and, after it, end.
    const std::size_t common = std::min(before.size(), after.size());
    std::size_t first = 0;
    while (first < common && before[first] == after[first]) ++first;
    // The tail stops at common - first so that no marker counts for both ends. Going from A, A to
    // A gives first = 1 and tail = 0, hence one row removed; without the bound tail would reach 1
    // and `inserted` would wrap below zero.
    std::size_t tail = 0;
    while (tail < common - first && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    const std::size_t removed = before.size() - first - tail;
    const std::size_t inserted = after.size() - first - tail;

    std::vector<MarkerRow> rows;
    rows.reserve(inserted);
    for (std::size_t k = 0; k < inserted; ++k) rows.push_back(row_of(after[first + k], rate_));

    const std::span<const settings::Marker> gone(before.data() + first, removed);
    const bool starts =
        splice_choice_column({models_.start_choices, models_.start_choice_ids, settings::MarkerType::Start},
                             models_.types, first, rows, gone);
    // Run on its own rather than inside the ||, which would skip the End choices whenever the
    // Start choices had changed.
    const bool ends = splice_choice_column({models_.end_choices, models_.end_choice_ids, settings::MarkerType::End},
                                           models_.types, first, rows, gone);
    change_.choices = starts || ends;

    splice_column(models_.type_names, first, removed, rows, [](const MarkerRow& r) {
        return std::string(marker_type_display_name(static_cast<settings::MarkerType>(r.type)));
    });
    splice_column(models_.types, first, removed, rows, [](const MarkerRow& r) { return r.type; });
    splice_column(models_.ids, first, removed, rows, [](const MarkerRow& r) { return r.id; });
    // Labels and times are moved out of the rows, so whatever else reads them, like the choices
    // above, has to come earlier.
    splice_column(models_.labels, first, removed, rows, [](MarkerRow& r) { return std::move(r.label); });
    splice_column(models_.times, first, removed, rows, [](MarkerRow& r) { return std::move(r.time); });

    change_.first = first;
    change_.removed = removed;
    change_.inserted = inserted;
    // Reads the spliced types, ids and times, so it has to follow all the splices.
    change_.panel = find_undetermined();
    // Replaced only now: `before` and `gone` point into the old list, which this assignment may
    // free.
    shown_ = snapshot.list;
    return change_;
}

// The first Undetermined row for the panel; true when that changed.
bool MarkerListBuilder::find_undetermined() {
    const auto kind = static_cast<std::int32_t>(settings::MarkerType::Undetermined);
    const auto it = std::find(models_.types.begin(), models_.types.end(), kind);
    const bool shown = it != models_.types.end();
    const std::size_t row = static_cast<std::size_t>(it - models_.types.begin());
    const std::int32_t id = shown ? models_.ids[row] : -1;
    std::string time = shown ? models_.times[row] : std::string();
    // Compares what the panel displays, not the row index, so the same marker moving up or down
    // the list is no change.
    if (shown == models_.panel_shown && id == models_.undetermined_id && time == models_.undetermined_time_text)
        return false;
    models_.panel_shown = shown;
    models_.undetermined_id = id;
    models_.undetermined_time_text = std::move(time);
    return true;
}

}  // namespace tovu::rec
