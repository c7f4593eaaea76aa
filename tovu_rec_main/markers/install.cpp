/*
 * Connects the marker model to the marker actions. Installing gives the store its view, builds the
 * actions over the shared view positions and the recording's data, and sets an adapter as the
 * model's port. From then on an edit runs from the model through the adapter to the actions, with
 * sample positions turned into SamplePosition and labels into UTF-8 strings on the way.
 */
#include "markers/install.hpp"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

namespace tovu::rec {

namespace {

// The marker model's actions, each handed to the marker actions.
class MarkerEditActions final : public MarkerEditPort {
public:
    explicit MarkerEditActions(std::shared_ptr<MarkerActions> actions) : a_(std::move(actions)) {}

    // P is the alias declared at the end of the class; member bodies may use it earlier because
    // they are compiled against the complete class.
    void add_start_marker(std::int64_t sample) override { a_->add_start_marker(P::from_window(sample)); }
    void add_end_marker(std::int64_t sample) override { a_->add_end_marker(P::from_window(sample)); }
    void add_pause_start_marker(std::int64_t sample) override { a_->add_pause_start_marker(P::from_window(sample)); }
    void add_pause_end_marker(std::int64_t sample) override { a_->add_pause_end_marker(P::from_window(sample)); }
    void add_custom_marker(std::int64_t sample, const QString& label) override {
        a_->add_custom_marker(P::from_window(sample), label.toStdString());
    }
    void add_marker_at_cursor(double cursor_position) override {
        a_->add_marker_at_cursor(P::from_window(cursor_position));
    }
    // Passed on unconverted: a fraction of the view's width is not a sample position, so
    // from_window does not apply.
    void add_marker_at_click(double width_fraction) override { a_->add_marker_at_click(width_fraction); }
    void place_marker_at(int marker_id, double sample_position) override {
        a_->place_marker_at(marker_id, P::from_window(sample_position));
    }
    void marker_drag_begin(int marker_id) override { a_->begin_marker_drag(marker_id); }
    void marker_drag_end(int marker_id) override { a_->end_marker_drag(marker_id); }
    void delete_marker(int marker_id) override { a_->delete_marker(marker_id); }
    void change_marker_type(int marker_id, int marker_type) override { a_->change_marker_type(marker_id, marker_type); }
    void select_marker(int marker_id) override { a_->select_marker(marker_id); }
    void set_marker_label(int marker_id, const QString& label) override {
        a_->set_marker_label(marker_id, label.toStdString());
    }
    void next_marker() override { a_->next_marker(); }
    void prev_marker() override { a_->prev_marker(); }
    void jump_to_selected_marker() override { a_->jump_to_selected_marker(); }
    void snap_marker_to_pause(int marker_id) override { a_->snap_marker_to_pause(marker_id); }
    void step_block_boundary(bool forward) override { a_->step_block_boundary(forward); }
    void delete_all_markers() override { a_->delete_all_markers(); }
    void undo_marker_action() override { a_->undo(); }
    // Takes a row of the list, not a marker id as the other calls do.
    void remove_marker_at_row(int row) override { a_->remove_marker_at_row(row); }

private:
    using P = SamplePosition;
    std::shared_ptr<MarkerActions> a_;
};

}  // namespace

// The store, the view state and the marker model are dereferenced unchecked, so the caller must
// set all three; marker_model is null by default.
std::shared_ptr<MarkerActions> install_marker_handlers(const MarkersInstall& in) {
    in.store->set_view(in.view);
    run_state::ViewState& v = *in.view_state;
    MarkerActionsSetup setup;
    setup.store = in.store;
    setup.sample_rate = in.sample_rate;
    // These four are plain addresses inside the ViewState and do not keep it alive, so it has to
    // outlive the actions.
    setup.view.live_view_start = &v.live_view_start;
    setup.view.live_view_span = &v.live_view_span;
    setup.view.live_sample_limit = &v.total_frames;
    // The same field that following playback stores its new view start in.
    setup.view.view_start_request = &v.view_start_frame;
    setup.window = in.view;
    setup.raw_path = in.raw_path;
    setup.raw_refused = in.raw_refused;
    setup.recording = in.recording;
    setup.channels = in.channels;
    std::shared_ptr<MarkerActions> a = MarkerActions::create(std::move(setup));

    // The adapter gets its own shared pointer, so the actions stay alive behind it even if the
    // caller drops the returned one.
    in.marker_model->set_port(std::make_shared<MarkerEditActions>(a));
    return a;
}

}  // namespace tovu::rec
