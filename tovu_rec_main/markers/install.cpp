#include "markers/install.hpp"

#include <QString>

namespace tovu::rec {

std::shared_ptr<MarkerActions> install_marker_handlers(const MarkersInstall& in) {
    in.store->set_view(in.view);
    live_view::ViewState& v = *in.view_state;
    MarkerActionsSetup setup;
    setup.store = in.store;
    setup.sample_rate = in.sample_rate;
    setup.view.live_view_start = &v.live_view_start;
    setup.view.live_view_span = &v.live_view_span;
    setup.view.live_sample_limit = &v.total_frames;
    setup.view.view_start_request = &v.view_start_frame;
    setup.window = in.view;
    setup.raw_path = in.raw_path;
    setup.raw_refused = in.raw_refused;
    setup.recording = in.recording;
    setup.channels = in.channels;
    std::shared_ptr<MarkerActions> a = MarkerActions::create(std::move(setup));

    window::MarkerModel& m = *in.marker_model;
    using P = SamplePosition;
    m.on_add_start_marker([a](std::int64_t pos) { a->add_start_marker(P::from_window(pos)); });
    m.on_add_end_marker([a](std::int64_t pos) { a->add_end_marker(P::from_window(pos)); });
    m.on_add_pause_start_marker([a](std::int64_t pos) { a->add_pause_start_marker(P::from_window(pos)); });
    m.on_add_pause_end_marker([a](std::int64_t pos) { a->add_pause_end_marker(P::from_window(pos)); });
    m.on_add_custom_marker(
        [a](std::int64_t pos, QString label) { a->add_custom_marker(P::from_window(pos), label.toStdString()); });
    m.on_add_marker_at_cursor([a](double pos) { a->add_marker_at_cursor(P::from_window(pos)); });
    m.on_add_marker_at_click([a](double ratio) { a->add_marker_at_click(ratio); });
    m.on_place_marker_at([a](int id, double pos) { a->place_marker_at(id, P::from_window(pos)); });
    m.on_marker_drag_begin([a](int id) { a->begin_marker_drag(id); });
    m.on_marker_drag_end([a](int id) { a->end_marker_drag(id); });
    m.on_delete_marker([a](int id) { a->delete_marker(id); });
    m.on_change_marker_type([a](int id, int type) { a->change_marker_type(id, type); });
    m.on_select_marker([a](int id) { a->select_marker(id); });
    m.on_set_marker_label([a](int id, QString text) { a->set_marker_label(id, text.toStdString()); });
    m.on_next_marker([a] { a->next_marker(); });
    m.on_prev_marker([a] { a->prev_marker(); });
    m.on_undo_marker_action([a] { a->undo(); });
    m.on_delete_all_markers([a] { a->delete_all_markers(); });
    m.on_remove_marker_at_row([a](int row) { a->remove_marker_at_row(row); });
    m.on_snap_marker_to_pause([a](int id) { a->snap_marker_to_pause(id); });
    m.on_step_block_boundary([a](bool forward) { a->step_block_boundary(forward); });
    m.on_jump_to_selected_marker([a] { a->jump_to_selected_marker(); });
    return a;
}

}  // namespace tovu::rec
