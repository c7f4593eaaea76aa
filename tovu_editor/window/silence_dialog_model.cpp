#include "window/silence_dialog_model.hpp"

namespace tovu::editor {

bool SilenceDialogModel::notify(std::string_view name) {
    if (name == "silence_dialog_threshold_db") {
        emit silence_dialog_threshold_dbChanged();
        return true;
    }
    if (name == "silence_dialog_min_ms") {
        emit silence_dialog_min_msChanged();
        return true;
    }
    if (name == "silence_dialog_replace_markers") {
        emit silence_dialog_replace_markersChanged();
        return true;
    }
    if (name == "silence_dialog_visible") {
        emit silence_dialog_visibleChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
