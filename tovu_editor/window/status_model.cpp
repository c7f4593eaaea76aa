#include "window/status_model.hpp"

namespace tovu::editor {

bool StatusModel::notify(std::string_view name) {
    if (name == "status_text") {
        emit status_textChanged();
        return true;
    }
    if (name == "notice_text") {
        emit notice_textChanged();
        return true;
    }
    if (name == "file_info_text") {
        emit file_info_textChanged();
        return true;
    }
    if (name == "cursor_position_text") {
        emit cursor_position_textChanged();
        return true;
    }
    if (name == "selection_text") {
        emit selection_textChanged();
        return true;
    }
    if (name == "loudness_readout_text") {
        emit loudness_readout_textChanged();
        return true;
    }
    if (name == "playback_level_left") {
        emit playback_level_leftChanged();
        return true;
    }
    if (name == "playback_level_right") {
        emit playback_level_rightChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
