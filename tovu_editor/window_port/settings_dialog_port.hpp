// The editor's settings dialog: the eight values passed whole and its message.
// The program writes the properties and installs the callbacks; the window
// shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class SettingsDialogPort {
public:
    explicit SettingsDialogPort(PropertyOwner* owner) : owner_(owner) {}
    SettingsDialogPort(const SettingsDialogPort&) = delete;
    SettingsDialogPort& operator=(const SettingsDialogPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<EditorSettingsValues> editor_settings{owner_, "editor_settings"};
    Property<std::string> settings_message_text{owner_, "settings_message_text", ""};
    Property<bool> settings_dialog_visible{owner_, "settings_dialog_visible", false};
    Callback<void()> editor_settings_applied{"editor_settings_applied"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(editor_settings_applied);
    }
};

}  // namespace tovu::editor
