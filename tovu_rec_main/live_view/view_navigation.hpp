// Moving and zooming the detail view (wheel, overview click and wheel), and
// the marker context menu of the detail view: which marker lies under the
// pointer, and new markers of a chosen type. The handlers run on the UI
// thread and only change the view state and the markers; the UI timer
// redraws from them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "live_view/view_model.hpp"
#include "run_state/view_state.hpp"
#include "tovu/settings/markers.hpp"

namespace tovu::rec {
class MarkerStore;
}  // namespace tovu::rec

namespace tovu::rec::live_view {

class ViewNavigation final : public ViewNavigationPort {
public:
    ViewNavigation(std::shared_ptr<run_state::ViewState> view, std::uint32_t sample_rate,
                   std::uint64_t work_samples_per_peak);

    // Frames the detail view spans at the current width and zoom: the same
    // rule the UI timer draws with.
    std::uint64_t detail_span() const;

    // waveScroll: 15 % of the span back (delta > 0) or forward.
    void wave_scroll(double delta) override;
    // zoom: delta > 0 zooms in one step, delta < 0 out; steps -4 … 4.
    void zoom(double delta) override;
    // overviewClicked: a 10 s view centred on the clicked point.
    void overview_clicked(double width_fraction) override;
    // overviewScroll: moves the one-hour overview window (nothing draws it).
    void overview_scroll(double delta) override;

private:
    std::shared_ptr<run_state::ViewState> view_;
    std::uint32_t rate_;
    std::uint64_t work_spp_;
};

struct MenuProbe {
    bool found = false;
    std::int32_t marker_id = -1;  // low 32 bits of the id
};

// The first marker (in store order) closer than max(span / 40, 1000) frames
// to the frame under the pointer: view_start + fraction · span.
MenuProbe probe_marker_menu(std::span<const settings::Marker> markers, std::uint64_t view_start,
                            double view_span_frames, double fraction);

// addTypedMarker: a marker of type 1 … 5 (Start, End, PauseStart,
// PauseEnd, Custom) at the position, with an undo step (the session model
// lets the titles follow). False for other types.
bool add_typed_marker(MarkerStore& store, double position, std::int32_t type);

}  // namespace tovu::rec::live_view
