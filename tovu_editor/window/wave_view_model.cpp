#include "window/wave_view_model.hpp"

#include "tovu/ui/picture_item.hpp"

namespace tovu::editor {

bool WaveViewModel::notify(std::string_view name) {
    if (name == "first_channel_image") {
        first_channel_image_qimage_ = ui::picture_image(port_.first_channel_image.get());
        emit first_channel_imageChanged();
        return true;
    }
    if (name == "second_channel_image") {
        second_channel_image_qimage_ = ui::picture_image(port_.second_channel_image.get());
        emit second_channel_imageChanged();
        return true;
    }
    if (name == "time_ruler_image") {
        time_ruler_image_qimage_ = ui::picture_image(port_.time_ruler_image.get());
        emit time_ruler_imageChanged();
        return true;
    }
    if (name == "overview_image") {
        overview_image_qimage_ = ui::picture_image(port_.overview_image.get());
        emit overview_imageChanged();
        return true;
    }
    if (name == "spectrum_image") {
        spectrum_image_qimage_ = ui::picture_image(port_.spectrum_image.get());
        emit spectrum_imageChanged();
        return true;
    }
    if (name == "cursor_x") {
        emit cursor_xChanged();
        return true;
    }
    if (name == "playhead_x") {
        emit playhead_xChanged();
        return true;
    }
    if (name == "selection_x") {
        emit selection_xChanged();
        return true;
    }
    if (name == "selection_width") {
        emit selection_widthChanged();
        return true;
    }
    if (name == "marker_positions") {
        marker_positions_model_->update(port_.marker_positions.get());
        emit marker_positionsChanged();
        return true;
    }
    if (name == "overview_view_x") {
        emit overview_view_xChanged();
        return true;
    }
    if (name == "overview_view_width") {
        emit overview_view_widthChanged();
        return true;
    }
    if (name == "overview_cursor_x") {
        emit overview_cursor_xChanged();
        return true;
    }
    if (name == "overview_playhead_x") {
        emit overview_playhead_xChanged();
        return true;
    }
    if (name == "overview_marker_positions") {
        overview_marker_positions_model_->update(port_.overview_marker_positions.get());
        emit overview_marker_positionsChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
