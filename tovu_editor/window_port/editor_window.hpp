// The editor window as the program sees it: EditorWindow with its
// properties and callbacks, the global EditorDialogs with the state and the
// callbacks of the five overlays, and the record EditorSettingsValues. The
// program reaches the window only through this port; the window (or a
// stand-in) derives from EditorWindow, shows what the properties hold and
// raises the callbacks. Every member belongs to the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/dsp/renderer.hpp"
#include "window_port/port.hpp"
#include "window_port/window_members.hpp"

namespace tovu::editor {

using Image = waveform::RgbaImage;
using StringList = std::vector<std::string>;
using FloatList = std::vector<float>;

// The settings dialog's eight values, passed whole.
struct EditorSettingsValues {
    float target_peak_db = 0.0f;
    float target_true_peak_db = 0.0f;
    float silence_threshold_db = 0.0f;
    float pad_target_ms = 0.0f;
    float crossfade_ms = 0.0f;
    float autosave_secs = 0.0f;
    bool snap_zero_crossing = false;
    bool undo_disk = false;
    bool operator==(const EditorSettingsValues&) const = default;
};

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
}  // namespace key_text

// One port member per table entry.
#define TOVU_PORT_PROPERTY(name, Tag, initial) Property<TOVU_PORT_TYPE_##Tag> name{this, #name, initial};
#define TOVU_PORT_CALLBACK(name, Shape) Callback<TOVU_PORT_SIG_##Shape> name{#name};

class EditorDialogs : public PropertyOwner {
public:
    explicit EditorDialogs(PropertyOwner* window) : window_(window) {}
    void property_changed(std::string_view name) override { window_->property_changed(name); }

    TOVU_EDITOR_DIALOG_PROPERTIES(TOVU_PORT_PROPERTY)
    TOVU_EDITOR_DIALOG_CALLBACKS(TOVU_PORT_CALLBACK)

private:
    PropertyOwner* window_;
};

class EditorWindow : public PropertyOwner {
public:
    EditorWindow() = default;
    virtual ~EditorWindow() = default;
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Called after each change of a property of the window or its dialogs.
    void property_changed(std::string_view) override {}

    EditorDialogs& dialogs() { return dialogs_; }
    const EditorDialogs& dialogs() const { return dialogs_; }

    // True while one of the five overlays is shown.
    bool overlay_shown() const {
        return dialogs_.message_box_visible.get() || dialogs_.loudness_dialog_visible.get() ||
               dialogs_.settings_dialog_visible.get() || dialogs_.silence_dialog_visible.get() ||
               dialogs_.progress_visible.get();
    }

    // Written by the program; kept by the window and read by the program;
    // control values written by both (see window_members.hpp).
    TOVU_EDITOR_WINDOW_PROPERTIES(TOVU_PORT_PROPERTY)
    TOVU_EDITOR_WINDOW_CALLBACKS(TOVU_PORT_CALLBACK)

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
