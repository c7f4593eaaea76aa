/*
 * Backs the lanes of the wave views; the third model also handles the pointer, turning x positions
 * into frames and frames into line positions with the shared view state. Clicks and wheel turns go
 * on to the view, playback or marker model. Line positions are computed on each read, so a change
 * of their inputs has to be announced by signal.
 */
#include "live_view/wave_models.hpp"

#include "markers/marker_view_model.hpp"
#include "playback/playback_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace tovu::rec::live_view {

// Passing this as the parent makes Qt delete the mark list together with the model.
WaveAModel::WaveAModel(QObject* parent) : view_kit::LaneModel(parent), marks_(new view_kit::MarkLineListModel(this)) {}

WaveBModel::WaveBModel(QObject* parent) : view_kit::LaneModel(parent), marks_(new view_kit::MarkLineListModel(this)) {}

// ---- WaveCModel --------------------------------------------------------------------------------

WaveCModel::WaveCModel(ViewModel* view, playback::PlaybackModel* playback, MarkerModel* markers, QObject* parent)
    : view_kit::LaneModel(parent),
      view_(view),
      playback_(playback),
      marker_model_(markers),
      markers_(new view_kit::WaveMarkerListModel(this)) {
    // The models passed in are used without a null check, so they must be set and outlive this
    // one. An input added to the line getters needs its change signal connected here, or the lines
    // stay where they were last drawn.
    for (auto signal :
         {&ViewModel::viewStartChanged, &ViewModel::totalSamplesChanged, &ViewModel::cursorPositionChanged}) {
        connect(view_, signal, this, &WaveCModel::linesChanged);
    }
    connect(playback_, &playback::PlaybackModel::playbackRunningChanged, this, &WaveCModel::linesChanged);
    connect(playback_, &playback::PlaybackModel::playbackPositionChanged, this, &WaveCModel::linesChanged);
    connect(this, &WaveCModel::laneWidthChanged, this, &WaveCModel::linesChanged);
    connect(this, &WaveCModel::waveCRangeStartChanged, this, &WaveCModel::rangeChanged);
    connect(this, &WaveCModel::waveCRangeEndChanged, this, &WaveCModel::rangeChanged);
}

void WaveCModel::set_lane_width(double width) {
    if (width == lane_width_) return;
    lane_width_ = width;
    emit laneWidthChanged();
}

// The negated test also turns away NaN, which a test for height <= 0.0 would let through.
void WaveCModel::set_wave_c_lane_height(double height) {
    // Only a changed height reaches the program; a lane not laid out yet (no
    // height) keeps the last one.
    if (height == lane_height_ || !(height > 0.0)) return;
    lane_height_ = height;
    emit waveCLaneHeightChanged();
}

int WaveCModel::wave_c_range_span() const {
    // The difference must be the first argument: std::max returns the first when it is NaN, and
    // swapped, a NaN would become 1 and miss the next check. Equal ends give 1, and 250.7 is cut
    // to 250.
    const double span = std::max(wave_c_range_end_value() - wave_c_range_start_value(), 1.0);
    if (std::isnan(span)) return 0;
    if (span >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(span);
}

components::PositionLine WaveCModel::line_at(double position) const {
    // The lane components' rule, so lane 0 and lane 1 draw their lines alike
    // (a line at the right end stays inside the lane).
    return components::position_line(position, view_->view_start(), view_->total_samples(), lane_width_);
}

bool WaveCModel::cursor_line_shown() const {
    return line_at(view_->cursor_position()).shown;
}
bool WaveCModel::playhead_line_shown() const {
    return playback_->playback_running() && line_at(playback_->playback_position()).shown;
}
double WaveCModel::cursor_line_x() const {
    return line_at(view_->cursor_position()).x;
}
double WaveCModel::playhead_line_x() const {
    return line_at(playback_->playback_position()).x;
}

// At a width of 800, x = 200 gives 0.25. The result is not clamped, so an x beside the lane gives
// a value below 0 or above 1.
double WaveCModel::ratio_at(double x) const {
    if (!(lane_width_ > 0.0) || !std::isfinite(x)) return 0.0;
    return x / lane_width_;
}

double WaveCModel::sampleAt(double x) const {
    const double span = view_->total_samples();
    // With a start of 480000 and a range of 480000, the ratio 0.25 gives frame 600000.
    return view_->view_start() + ratio_at(x) * (std::isfinite(span) ? span : 0.0);
}

void WaveCModel::click(double x) {
    if (marker_model_->marker_move_by_click() && marker_model_->undetermined_marker_id() >= 0) {
        marker_model_->placeMarkerAt(marker_model_->undetermined_marker_id(), sampleAt(x));
        // Ending the mode here lets one click place one marker; the next click moves the cursor
        // again.
        marker_model_->set_marker_move_by_click(false);
        return;
    }
    view_->set_cursor_position(sampleAt(x));
}

void WaveCModel::doubleClick() {
    if (playback_->playback_running()) {
        playback_->stopPlayback();
    } else {
        playback_->playFromCursor();
    }
}

void WaveCModel::rightPress(double x, double y) {
    marker_model_->markerMenuProbe(ratio_at(x));
    marker_model_->openContextAt(x, y, sampleAt(x));
}

void WaveCModel::wheel(double delta, bool ctrl) {
    if (ctrl) {
        view_->zoom(delta);
    } else {
        view_->waveScroll(delta);
    }
}

void WaveCModel::hover(double x) {
    // Uses sampleAt as click does, so the cursor line shows the frame where a click would put the
    // marker.
    if (marker_model_->marker_move_by_click()) view_->set_cursor_position(sampleAt(x));
}

}  // namespace tovu::rec::live_view
