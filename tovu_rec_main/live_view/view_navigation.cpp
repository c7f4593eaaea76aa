/*
 * Turns wheel and click input into new values of the shared view state; nothing here draws. Scroll
 * steps follow the span that width and zoom give, and new starts are held between 0 and the last
 * one that still fills the window. The marker part finds a marker near a clicked frame and adds
 * new ones to the store.
 */
#include "live_view/view_navigation.hpp"

#include <algorithm>
#include <cmath>

#include "live_view/view_math.hpp"
#include "markers/marker_store.hpp"
#include "markers/marker_text.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::live_view {

namespace {

constexpr const char* kTarget = "tovu_rec_main::callbacks::playback";

}  // namespace

ViewNavigation::ViewNavigation(std::shared_ptr<run_state::ViewState> view, std::uint32_t sample_rate,
                               std::uint64_t work_samples_per_peak)
    : view_(std::move(view)), rate_(sample_rate), work_spp_(work_samples_per_peak) {}

// At 48000 Hz, 1000 px and zoom 0, 480 is rounded up to 500 frames per column, which gives 500000
// frames unless the work file's peaks are coarser. Both factors must use the same adjusted width.
std::uint64_t ViewNavigation::detail_span() const {
    const std::uint32_t w = effective_width(view_->wave_width.load());
    return w * detail_frames_per_column(rate_, w, view_->detail_zoom.load(), work_spp_);
}

void ViewNavigation::wave_scroll(double delta) {
    const std::uint64_t span = detail_span();
    const std::uint64_t step = frames_of(static_cast<double>(span) * 0.15);
    const std::uint64_t start = view_->view_start_frame.load();
    if (delta > 0) {
        view_->view_start_frame.store(sat_sub(start, step));
    } else {
        // With 600000 frames and a span of 500000 the last start is 100000; a recording shorter
        // than the span gives 0.
        const std::uint64_t limit = sat_sub(view_->view_limit_frames.load(), span);
        view_->view_start_frame.store(std::min(start + step, limit));
    }
}

void ViewNavigation::zoom(double delta) {
    const std::int32_t old = view_->detail_zoom.load();
    // A larger step means more frames per column, so zooming in counts down. The start is left
    // alone, so the view's left edge stays in place.
    std::int32_t z = old;
    if (delta > 0) z = std::max(z - 1, -4);
    if (delta < 0) z = std::min(z + 1, 4);
    view_->detail_zoom.store(z);
    log::info(kTarget, "Zoom: {} → {} (delta={:.1f})", old, z, delta);
}

void ViewNavigation::overview_clicked(double width_fraction) {
    // std::clamp would let a NaN through, so it is replaced first.
    const double f = std::isnan(width_fraction) ? 0.0 : std::clamp(width_fraction, 0.0, 1.0);
    const std::uint64_t limit = view_->view_limit_frames.load();
    const std::uint64_t clicked = frames_of(static_cast<double>(limit) * f);
    const std::uint64_t ten = std::uint64_t{10} * rate_;
    const std::uint64_t max_start = sat_sub(limit, ten);
    // At 48000 Hz a click in the middle of 2880000 frames gives 1440000 − 240000 = 1200000; near
    // the ends the start stops at 0 or 2400000.
    const std::uint64_t start = std::min(sat_sub(clicked, ten / 2), max_start);
    view_->view_start_frame.store(start);
    log::debug(kTarget, "set-scroll-position: pos={:.3f} clicked={} -> offset={}/{}", f, clicked, start, max_start);
}

void ViewNavigation::overview_scroll(double delta) {
    const std::uint64_t hour = std::uint64_t{3600} * rate_;
    const std::uint64_t step = frames_of(static_cast<double>(hour) * 0.15);
    const std::uint64_t max_start = sat_sub(view_->view_limit_frames.load(), hour);
    const std::uint64_t current = view_->overview_start.load();
    const std::uint64_t next = delta > 0 ? sat_sub(current, step) : std::min(current + step, max_start);
    view_->overview_start.store(next);
    log::debug(kTarget, "overview-scroll: {} -> max_offset={}", next, max_start);
}

MenuProbe probe_marker_menu(std::span<const settings::Marker> markers, std::uint64_t view_start,
                            double view_span_frames, double fraction) {
    const std::uint64_t span = std::max<std::uint64_t>(frames_of(view_span_frames), 1);
    // The offset is computed in float and so rounded for long spans; view_start is added as an
    // integer and stays exact.
    const std::uint64_t clicked =
        view_start + frames_of(static_cast<double>(static_cast<float>(fraction) * static_cast<float>(span)));
    const std::uint64_t tolerance = std::max<std::uint64_t>(span / 40, 1000);
    for (const settings::Marker& m : markers) {
        // Taking the smaller from the larger keeps the unsigned difference from wrapping.
        const std::uint64_t d =
            m.position_samples > clicked ? m.position_samples - clicked : clicked - m.position_samples;
        if (d < tolerance) return {true, window_marker_id(m.id)};
    }
    return {};
}

bool add_typed_marker(MarkerStore& store, double position, std::int32_t type) {
    // Checked before an id is drawn, so a refused type uses none up.
    if (type < 1 || type > 5) return false;
    settings::Marker m;
    m.id = settings::next_marker_id.fetch_add(1);
    m.marker_type = static_cast<settings::MarkerType>(type);
    m.position_samples = frames_of(position);
    store.change([&](std::vector<settings::Marker>& list) { list.push_back(m); });
    return true;
}

}  // namespace tovu::rec::live_view
