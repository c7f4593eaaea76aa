/*
 * Brings the Qt side of the wave view up to date after a port property has changed, then emits
 * that property's signal. Pictures and marker positions have a copy here that must be renewed
 * first; the plain numbers are read from the port by their getters, so for them the signal is
 * enough.
 */
#include "window/wave_view_model.hpp"

#include "tovu/ui/picture_item.hpp"

namespace tovu::editor {

bool WaveViewModel::notify(std::string_view name) {
    if (name == "first_channel_image") {
        // Converted before the signal: a binding may read first_channel_image() while the emit is
        // still running, and that getter returns this copy, not the port's picture. The conversion
        // runs once per change, however often the property is read.
        first_channel_image_qimage_ = ui::picture_image(port_.first_channel_image.get());
        emit firstChannelImageChanged();
        return true;
    }
    if (name == "second_channel_image") {
        second_channel_image_qimage_ = ui::picture_image(port_.second_channel_image.get());
        emit secondChannelImageChanged();
        return true;
    }
    if (name == "time_ruler_image") {
        time_ruler_image_qimage_ = ui::picture_image(port_.time_ruler_image.get());
        emit timeRulerImageChanged();
        return true;
    }
    if (name == "overview_image") {
        overview_image_qimage_ = ui::picture_image(port_.overview_image.get());
        emit overviewImageChanged();
        return true;
    }
    if (name == "spectrum_image") {
        spectrum_image_qimage_ = ui::picture_image(port_.spectrum_image.get());
        emit spectrumImageChanged();
        return true;
    }
    if (name == "cursor_x") {
        emit cursorXChanged();
        return true;
    }
    if (name == "playhead_x") {
        emit playheadXChanged();
        return true;
    }
    if (name == "selection_x") {
        emit selectionXChanged();
        return true;
    }
    if (name == "selection_width") {
        emit selectionWidthChanged();
        return true;
    }
    if (name == "marker_positions") {
        // The position model is updated before the signal, so a handler finds the list and the
        // model in agreement.
        marker_positions_model_->update(port_.marker_positions.get());
        emit markerPositionsChanged();
        return true;
    }
    if (name == "overview_view_x") {
        emit overviewViewXChanged();
        return true;
    }
    if (name == "overview_view_width") {
        emit overviewViewWidthChanged();
        return true;
    }
    if (name == "overview_cursor_x") {
        emit overviewCursorXChanged();
        return true;
    }
    if (name == "overview_playhead_x") {
        emit overviewPlayheadXChanged();
        return true;
    }
    if (name == "overview_marker_positions") {
        overview_marker_positions_model_->update(port_.overview_marker_positions.get());
        emit overviewMarkerPositionsChanged();
        return true;
    }
    // No copy was renewed and no signal sent, for example for "zoom_text".
    return false;
}

}  // namespace tovu::editor
