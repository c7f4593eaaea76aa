/*
 * Emits the change signal that belongs to a port member's name. Returning false lets the window's
 * property_changed offer the name to the progress model, which comes next in its chain.
 */
#include "window/silence_dialog_model.hpp"

namespace tovu::editor {

bool SilenceDialogModel::notify(std::string_view name) {
    if (name == "silence_dialog_threshold_db") {
        emit silenceDialogThresholdDbChanged();
        return true;
    }
    if (name == "silence_dialog_min_ms") {
        emit silenceDialogMinMsChanged();
        return true;
    }
    if (name == "silence_dialog_replace_markers") {
        emit silenceDialogReplaceMarkersChanged();
        return true;
    }
    if (name == "silence_dialog_visible") {
        emit silenceDialogVisibleChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
