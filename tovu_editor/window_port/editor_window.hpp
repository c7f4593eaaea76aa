// The editor window as the program sees it: EditorWindow made of one port per
// area of the window (document_port.hpp, status_port.hpp, wave_view_port.hpp,
// toolbar_port.hpp) and the window's own members, and EditorDialogs made of
// the ports of the five overlays. A part of the program that serves one area
// takes that area's port only; the window (or a stand-in) derives from
// EditorWindow, shows what the properties hold and raises the callbacks.
// Every member belongs to the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "window_port/document_port.hpp"
#include "window_port/loudness_dialog_port.hpp"
#include "window_port/message_box_port.hpp"
#include "window_port/port_values.hpp"
#include "window_port/progress_port.hpp"
#include "window_port/settings_dialog_port.hpp"
#include "window_port/silence_dialog_port.hpp"
#include "window_port/status_port.hpp"
#include "window_port/toolbar_port.hpp"
#include "window_port/wave_view_port.hpp"

namespace tovu::editor {

// The text key_pressed carries for the keys that have no text of their own
// (the window encodes them); every other key carries its text, Space " ".
namespace key_text {
inline constexpr std::string_view left = "Left";
inline constexpr std::string_view right = "Right";
inline constexpr std::string_view up = "Up";
inline constexpr std::string_view down = "Down";
inline constexpr std::string_view page_up = "PageUp";
inline constexpr std::string_view page_down = "PageDown";
inline constexpr std::string_view home = "Home";
inline constexpr std::string_view end = "End";
inline constexpr std::string_view del = "Delete";
inline constexpr std::string_view escape = "Escape";
}  // namespace key_text

// The five overlays; their changes are told to the window.
class EditorDialogs : public PropertyOwner,
                      public MessageBoxPort,
                      public LoudnessDialogPort,
                      public SettingsDialogPort,
                      public SilenceDialogPort,
                      public ProgressPort {
public:
    explicit EditorDialogs(PropertyOwner* window)
        : MessageBoxPort(this),
          LoudnessDialogPort(this),
          SettingsDialogPort(this),
          SilenceDialogPort(this),
          ProgressPort(this),
          window_(window) {}
    void property_changed(std::string_view name) override { window_->property_changed(name); }

    // True while one of the overlays is shown.
    bool any_shown() const {
        return message_box_visible.get() || loudness_dialog_visible.get() || settings_dialog_visible.get() ||
               silence_dialog_visible.get() || progress_visible.get();
    }

    // Calls `f` with each callback of the five overlays.
    template <class F>
    void visit_callbacks(F&& f) {
        MessageBoxPort::visit_callbacks(f);
        LoudnessDialogPort::visit_callbacks(f);
        SettingsDialogPort::visit_callbacks(f);
        SilenceDialogPort::visit_callbacks(f);
        ProgressPort::visit_callbacks(f);
    }

private:
    PropertyOwner* window_;
};

class EditorWindow : public PropertyOwner,
                     public DocumentPort,
                     public StatusPort,
                     public WaveViewPort,
                     public ToolbarPort {
public:
    EditorWindow() : DocumentPort(this), StatusPort(this), WaveViewPort(this), ToolbarPort(this) {}
    virtual ~EditorWindow() = default;
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Called after each change of a property of the window or its dialogs.
    void property_changed(std::string_view) override {}

    EditorDialogs& dialogs() { return dialogs_; }
    const EditorDialogs& dialogs() const { return dialogs_; }

    // True while one of the five overlays is shown.
    bool overlay_shown() const { return dialogs_.any_shown(); }

    // Calls `f` with each callback of the window and of its dialogs.
    template <class F>
    void visit_callbacks(F&& f) {
        DocumentPort::visit_callbacks(f);
        WaveViewPort::visit_callbacks(f);
        ToolbarPort::visit_callbacks(f);
        f(key_pressed);
        dialogs_.visit_callbacks(f);
    }

    // The window's own members: its title and the sizes its pictures are
    // rendered at (kept by the window, read by the program).
    Property<std::string> window_title{this, "window_title", "tovu_editor"};
    Property<float> waveform_width{this, "waveform_width", 0.0f};
    Property<float> waveform_height{this, "waveform_height", 0.0f};
    Property<float> overview_width{this, "overview_width", 0.0f};
    // A key no element used; true when the program used it.
    Callback<bool(std::string, bool, bool)> key_pressed{"key_pressed"};  // text, ctrl, shift

private:
    EditorDialogs dialogs_{this};
};

// A window that shows nothing and remembers the name of every property
// change in order: for tests and for running without a display.
class RecordingEditorWindow final : public EditorWindow {
public:
    void property_changed(std::string_view name) override { changes_.emplace_back(name); }
    const std::vector<std::string>& changes() const { return changes_; }
    void clear_changes() { changes_.clear(); }

private:
    std::vector<std::string> changes_;
};

}  // namespace tovu::editor
