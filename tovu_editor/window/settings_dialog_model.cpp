/*
 * Maps a port member's name to its change signal; the settings record has a single signal, so its
 * eight fields are announced together, never one by one.
 */
#include "window/settings_dialog_model.hpp"

namespace tovu::editor {

bool SettingsDialogModel::notify(std::string_view name) {
    if (name == "editor_settings") {
        emit editorSettingsChanged();
        return true;
    }
    if (name == "settings_message_text") {
        emit settingsMessageTextChanged();
        return true;
    }
    if (name == "settings_dialog_visible") {
        emit settingsDialogVisibleChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
