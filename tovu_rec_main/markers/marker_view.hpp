// What the marker and title code needs of the main window. The program's
// adaptor implements it over MainWindow; tests implement it with a fake.
// Everything but post() is called on the UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovu::rec {

// The marker lists of the window, built from one state of the store.
struct MarkerListModels {
    std::vector<std::string> times;       // marker_times
    std::vector<std::string> labels;      // marker_labels
    std::vector<std::string> type_names;  // marker_type_names
    std::vector<std::int32_t> types;      // marker_types
    std::vector<std::int32_t> ids;        // marker_ids; marker_count is its size
    std::vector<std::string> start_choices{"(kein)"};
    std::vector<std::int32_t> start_choice_ids{0};
    std::vector<std::string> end_choices{"(kein)"};
    std::vector<std::int32_t> end_choice_ids{0};
    // The first Undetermined marker: marker_panel_shown, undetermined_marker_id,
    // undetermined_marker_time_text. Without one the adaptor also switches
    // marker_move_by_click off.
    bool panel_shown = false;
    std::int32_t undetermined_id = -1;
    std::string undetermined_time_text;

    bool operator==(const MarkerListModels&) const = default;
};

// What changed in the lists from one show to the next. Rows [first, first +
// removed) of the earlier rows were replaced by rows [first, first +
// inserted) of the new ones; every other row is as it was (it may have moved
// up or down). `all` means the lists start over (the first show).
struct MarkerListChange {
    bool all = true;
    std::size_t first = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    bool choices = true;  // the start or end choices changed
    bool panel = true;    // the first Undetermined marker changed

    bool rows_changed() const { return all || removed != 0 || inserted != 0; }
};

class MarkerView {
public:
    virtual ~MarkerView() = default;

    // Any thread: runs `fn` later on the UI thread (never before post
    // returns), in posting order, while the window exists; otherwise the
    // closure is dropped.
    virtual void post(std::function<void(MarkerView&)> fn) = 0;

    // False once the window is gone; the other calls then do nothing.
    virtual bool window_exists() = 0;
    // `models` are the whole lists as they are now; `change` says what
    // differs from the lists of the previous call.
    virtual void show_markers(const MarkerListModels& models, const MarkerListChange& change) = 0;

    virtual double cursor_position() = 0;
    virtual void set_cursor_position(double samples) = 0;
    virtual std::int32_t selected_marker_id() = 0;
    virtual void set_selected_marker_id(std::int32_t id) = 0;
    virtual double total_samples() = 0;
    virtual bool playback_running() = 0;
    virtual double playback_position() = 0;
    virtual bool marker_jump_immediately() = 0;
    virtual void set_marker_status_text(const std::string& text) = 0;

    // Opens the confirmation dialog; `accept` runs once when the operator
    // accepts, "Abbrechen" drops it.
    virtual void ask_confirmation(const std::string& title, const std::string& text, const std::string& accept_label,
                                  std::function<void()> accept) = 0;
    // The playback bar's playFromCursor.
    virtual void play_from_cursor() = 0;
    // The title model's refreshTitles (rebuilds the title rows).
    virtual void refresh_titles() = 0;
    // Rewrites the time columns of the existing title rows.
    virtual void refresh_title_times() = 0;
};

}  // namespace tovu::rec
