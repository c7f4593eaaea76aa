#include "window/settings_dialog_model.hpp"

namespace tovu::editor {

bool SettingsDialogModel::notify(std::string_view name) {
    if (name == "editor_settings") {
        emit editor_settingsChanged();
        return true;
    }
    if (name == "settings_message_text") {
        emit settings_message_textChanged();
        return true;
    }
    if (name == "settings_dialog_visible") {
        emit settings_dialog_visibleChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
