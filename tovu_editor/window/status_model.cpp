/*
 * Announces changes of the status texts and playback levels by matching the port member's name. At
 * most one signal is emitted per call, and left and right levels are signalled separately.
 */
#include "window/status_model.hpp"

namespace tovu::editor {

bool StatusModel::notify(std::string_view name) {
    if (name == "status_text") {
        emit statusTextChanged();
        return true;
    }
    if (name == "notice_text") {
        emit noticeTextChanged();
        return true;
    }
    if (name == "file_info_text") {
        emit fileInfoTextChanged();
        return true;
    }
    if (name == "cursor_position_text") {
        emit cursorPositionTextChanged();
        return true;
    }
    if (name == "selection_text") {
        emit selectionTextChanged();
        return true;
    }
    if (name == "loudness_readout_text") {
        emit loudnessReadoutTextChanged();
        return true;
    }
    if (name == "playback_level_left") {
        emit playbackLevelLeftChanged();
        return true;
    }
    if (name == "playback_level_right") {
        emit playbackLevelRightChanged();
        return true;
    }
    // Reached only after all eight comparisons failed and nothing was emitted, so the caller can
    // try the next model.
    return false;
}

}  // namespace tovu::editor
