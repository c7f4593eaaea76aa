// The loudness settings dialog: the presets, the fields of the chosen one and the compressor graph.
// The program writes the properties and installs the callbacks; the window
// shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class LoudnessDialogPort {
public:
    explicit LoudnessDialogPort(PropertyOwner* owner) : owner_(owner) {}
    LoudnessDialogPort(const LoudnessDialogPort&) = delete;
    LoudnessDialogPort& operator=(const LoudnessDialogPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<StringList> preset_names{owner_, "preset_names"};
    Property<std::int32_t> selected_preset{owner_, "selected_preset", -1};
    Property<std::string> preset_name{owner_, "preset_name", ""};
    // Why the shown fields were not taken over; empty when nothing is to say.
    Property<std::string> preset_message_text{owner_, "preset_message_text", ""};
    Property<float> preset_target_lufs{owner_, "preset_target_lufs", 0.0f};
    Property<float> preset_true_peak_db{owner_, "preset_true_peak_db", 0.0f};
    Property<bool> preset_compressor_enabled{owner_, "preset_compressor_enabled", true};
    Property<float> preset_threshold_db{owner_, "preset_threshold_db", 0.0f};
    Property<std::string> preset_ratio_text{owner_, "preset_ratio_text", ""};
    Property<float> preset_attack_ms{owner_, "preset_attack_ms", 0.0f};
    Property<float> preset_release_ms{owner_, "preset_release_ms", 0.0f};
    Property<float> preset_knee_db{owner_, "preset_knee_db", 0.0f};
    Property<std::string> compressor_curve_path{owner_, "compressor_curve_path", ""};
    Property<std::string> compressor_threshold_path{owner_, "compressor_threshold_path", ""};
    Property<float> compressor_handle_0_x{owner_, "compressor_handle_0_x", 0.0f};
    Property<float> compressor_handle_0_y{owner_, "compressor_handle_0_y", 0.0f};
    Property<float> compressor_handle_1_x{owner_, "compressor_handle_1_x", 0.0f};
    Property<float> compressor_handle_1_y{owner_, "compressor_handle_1_y", 0.0f};
    Property<float> compressor_handle_2_x{owner_, "compressor_handle_2_x", 0.0f};
    Property<float> compressor_handle_2_y{owner_, "compressor_handle_2_y", 0.0f};
    Property<bool> loudness_dialog_visible{owner_, "loudness_dialog_visible", false};
    Callback<void(std::int32_t)> preset_selected{"preset_selected"};
    Callback<void()> preset_new_clicked{"preset_new_clicked"};
    Callback<void()> preset_delete_clicked{"preset_delete_clicked"};
    Callback<void()> preset_save_clicked{"preset_save_clicked"};
    Callback<void()> loudness_dialog_closed{"loudness_dialog_closed"};
    Callback<void()> compressor_field_edited{"compressor_field_edited"};
    Callback<void(float, float, float, float)> compressor_curve_pressed{
        "compressor_curve_pressed"};  // x, y, width, height
    Callback<void(float, float, float, float)> compressor_curve_dragged{
        "compressor_curve_dragged"};  // x, y, width, height
    Callback<void()> compressor_curve_released{"compressor_curve_released"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(preset_selected);
        f(preset_new_clicked);
        f(preset_delete_clicked);
        f(preset_save_clicked);
        f(loudness_dialog_closed);
        f(compressor_field_edited);
        f(compressor_curve_pressed);
        f(compressor_curve_dragged);
        f(compressor_curve_released);
    }
};

}  // namespace tovu::editor
