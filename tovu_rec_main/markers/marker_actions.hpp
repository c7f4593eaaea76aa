// The handlers of the window's marker callbacks: setting, labelling,
// retyping, moving, dragging and deleting markers, undo, selection and
// navigation, and moving a marker into the nearest pause. They run on the UI
// thread; every change goes through the store's change protocol (the session
// model lets the titles follow).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markers/marker_store.hpp"
#include "markers/marker_view.hpp"
#include "session_format/sample_position.hpp"

namespace tovu::rec {

// Where a moved marker lands: the nearest of the other markers (list order),
// the cursor and the playback position within `distance` samples of
// `position` (the first found wins a tie), else `position` itself.
std::uint64_t snap_position(const std::vector<settings::Marker>& markers, std::int32_t moved_id, std::uint64_t position,
                            std::uint64_t distance, std::optional<std::uint64_t> cursor,
                            std::optional<std::uint64_t> playback);

// Shared view values, owned by the session's shared state, which outlives
// the handlers.
struct ViewValues {
    const std::atomic<std::uint64_t>* live_view_start = nullptr;    // first sample of the live waveform
    const std::atomic<std::uint64_t>* live_view_span = nullptr;     // samples it spans
    const std::atomic<std::uint64_t>* live_sample_limit = nullptr;  // recorded length
    std::atomic<std::uint64_t>* view_start_request = nullptr;       // first sample the wave views should show
};

struct MarkerActionsSetup {
    std::shared_ptr<MarkerStore> store;
    std::uint32_t sample_rate = 0;
    ViewValues view;
    std::shared_ptr<MarkerView> window;
    // The session's raw file, searched for pauses, and its channel count.
    std::filesystem::path raw_path;
    std::uint16_t channels = 1;
    // Why the raw file may not be read (it holds another format now), or none.
    std::function<std::optional<std::string>()> raw_refused{};
    // The capture records (as the window shows it), or none.
    std::function<bool()> recording{};
};

// What the marker panel says when a marker is asked for while the recording
// runs and nothing of it has reached its file.
inline constexpr std::string_view kNothingRecorded =
    "Kein Marker gesetzt – die Aufnahme hat noch nichts aufgenommen (Dauer 0:00, kein Eingang)";

class MarkerActions : public std::enable_shared_from_this<MarkerActions> {
public:
    static std::shared_ptr<MarkerActions> create(MarkerActionsSetup setup);

    // Positions come as the window's callbacks give them, turned into frames
    // by SamplePosition::from_window. While the capture records and the
    // recorded length is 0, none of them sets a marker (kNothingRecorded).
    void add_marker_at_cursor(SamplePosition cursor);
    void add_marker_at_click(double x_ratio);
    void add_start_marker(SamplePosition position);
    void add_end_marker(SamplePosition position);
    void add_pause_start_marker(SamplePosition position);
    void add_pause_end_marker(SamplePosition position);
    void add_custom_marker(SamplePosition position, std::string_view label);
    void set_marker_label(std::int32_t id, std::string_view text);
    void change_marker_type(std::int32_t id, std::int32_t type);
    void delete_marker(std::int32_t id);
    void remove_marker_at_row(std::int32_t row);
    // A left drag of a marker: begin at the first pointer move, then
    // place_marker_at for every move, end at the release. The drag records
    // one undo step (at its begin); the marker follows every move at once;
    // the move is saved once, at the end.
    void begin_marker_drag(std::int32_t id);
    void end_marker_drag(std::int32_t id);
    // Moves the marker, snapping to nearby markers, the cursor and the
    // playback position (30 ms). Outside a drag of this marker (click-to-move)
    // it is one complete change.
    void place_marker_at(std::int32_t id, SamplePosition position);
    // Asks first; deletes every marker on acceptance.
    void delete_all_markers();
    void undo();
    void select_marker(std::int32_t id);
    void next_marker();
    void prev_marker();
    void snap_marker_to_pause(std::int32_t id);
    void step_block_boundary(bool forward);
    void jump_to_selected_marker();

    // Samples within which a moved marker snaps (30 ms).
    std::uint64_t snap_distance() const { return snap_distance_; }

private:
    explicit MarkerActions(MarkerActionsSetup setup);

    std::uint64_t add_marker(settings::MarkerType type, std::uint64_t position);
    // The capture records and nothing reached the raw file yet (length 0):
    // the marker panel says so and no marker is set.
    bool refuse_without_recording();
    std::uint64_t snapped_target(std::int32_t id, SamplePosition position);
    MarkerSnapshot move_marker(std::int32_t id, std::uint64_t target, ChangeOptions options);
    void publish(std::function<void(MarkerView&)> then = {});
    void publish_jump(std::uint64_t id);
    void centre_view(std::uint64_t position);
    void finish_drag();

    MarkerActionsSetup s_;
    std::uint64_t snap_distance_ = 0;
    // The marker being dragged (its undo step is recorded).
    std::optional<std::int32_t> drag_id_;
    // An undo during the drag took its step; the next move records a new one.
    bool drag_needs_step_ = false;
};

}  // namespace tovu::rec
