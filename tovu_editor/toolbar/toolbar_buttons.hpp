// The editor's toolbar buttons as one table keyed by name: each row holds
// the button's toolbar row, picture, tooltip, when it is enabled, and what a
// click does. A switch flips its window property; any other button calls
// its action on the program's ToolbarActions.
//
// A press travels as the button's name: the window's button calls
// press_button, which checks the rule at that moment and flips the switch
// or raises ToolbarPort::button_pressed; the program answers that with
// run_button, which calls the row's action.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kernels/kernels.hpp"
#include "window_port/editor_window.hpp"

namespace tovu::editor {

enum class ButtonEnable : std::uint8_t { Always, Document, Selection, Paste, CanSave, CanUndo, CanRedo, Stereo };
enum class ButtonToggle : std::uint8_t { None, Loop, Spectrogram, Spectrum };

// What the toolbar's buttons do; the program implements it, one member per
// action (the fades share one, the loudness presets another).
class ToolbarActions {
public:
    virtual ~ToolbarActions() = default;

    virtual void open_file() = 0;
    virtual void save() = 0;
    virtual void save_as() = 0;
    virtual void export_file() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void play_or_stop() = 0;
    virtual void zoom_out() = 0;
    virtual void zoom_in() = 0;
    virtual void zoom_fit() = 0;
    virtual void zoom_one_to_one() = 0;
    virtual void vertical_zoom_in() = 0;
    virtual void vertical_zoom_out() = 0;
    virtual void open_editor_settings() = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void delete_selection() = 0;
    virtual void zero_selection() = 0;
    virtual void trim_to_selection() = 0;
    virtual void insert_silence() = 0;
    virtual void cursor_to_start() = 0;
    virtual void cursor_to_first_signal() = 0;
    virtual void cursor_to_last_signal() = 0;
    virtual void cursor_to_end() = 0;
    virtual void fit_start_to_target() = 0;
    virtual void fit_end_to_target() = 0;
    virtual void toggle_marker() = 0;
    virtual void open_silence_detection() = 0;
    virtual void detect_blocks() = 0;
    virtual void previous_marker() = 0;
    virtual void next_marker() = 0;
    virtual void delete_all_markers() = 0;
    virtual void fade(bool fade_in, FadeCurve curve) = 0;
    virtual void gain() = 0;
    virtual void remove_dc_offset() = 0;
    virtual void swap_channels() = 0;
    virtual void mix_to_mono() = 0;
    virtual void normalize_peak() = 0;
    virtual void normalize_true_peak() = 0;
    // `preset`: the index of the loudness preset whose button was pressed.
    virtual void normalize_loudness(std::int32_t preset) = 0;
    virtual void open_loudness_settings() = 0;
    virtual void show_statistics() = 0;
};

struct ToolbarButton {
    std::string_view name;  // unique; the markup names its buttons by it
    int row = 1;
    std::string_view icon;  // picture name: icons/<icon>.svg
    std::string_view tooltip;
    ButtonEnable enable = ButtonEnable::Always;
    ButtonToggle toggle = ButtonToggle::None;
    // Nothing for a switch.
    void (*action)(ToolbarActions& actions, std::int32_t preset) = nullptr;
    // While playback runs, when the button says so (play offers to stop).
    std::string_view playing_icon = {};
    std::string_view playing_tooltip = {};
    // One button per loudness preset: the tooltip ends with the preset's name.
    bool per_preset = false;
};

// In toolbar order.
std::span<const ToolbarButton> toolbar_buttons();
// Nothing for an unknown name.
const ToolbarButton* toolbar_button(std::string_view name);

bool button_enabled(const EditorWindow& window, const ToolbarButton& button);
// A switch: the property it flips.
bool button_active(const EditorWindow& window, const ToolbarButton& button);
// `playing`: whether playback runs.
std::string button_tooltip(const ToolbarButton& button, bool playing, const std::string& preset_name = {});
std::string button_icon(const ToolbarButton& button, bool playing);

// The window's side of a click on the button of that name: when it is
// enabled now, flips the switch or raises button_pressed; false when the
// click was ignored. `preset` is the loudness preset's index.
bool press_button(EditorWindow& window, std::string_view name, std::int32_t preset = 0);
// The program's side: calls the action of the button of that name; false
// for a name without one.
bool run_button(ToolbarActions& actions, std::string_view name, std::int32_t preset);

}  // namespace tovu::editor
