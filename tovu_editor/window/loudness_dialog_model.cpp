/*
 * Turns the snake_case name of a changed port value into the Qt signal that makes QML bindings
 * read it again. notify compares the name with the known properties in turn, emits the matching
 * signal and stops. The signals carry no value: a binding calls the getter in the header, which
 * reads the port, so the port must already hold the new value when notify runs.
 */
#include "window/loudness_dialog_model.hpp"

namespace tovu::editor {

bool LoudnessDialogModel::notify(std::string_view name) {
    // The whole name has to match, case included: "preset_name" does not enter this branch, and
    // "presetNames" enters none.
    if (name == "preset_names") {
        emit presetNamesChanged();
        return true;
    }
    if (name == "selected_preset") {
        emit selectedPresetChanged();
        return true;
    }
    if (name == "preset_name") {
        emit presetNameChanged();
        return true;
    }
    if (name == "preset_message_text") {
        emit presetMessageTextChanged();
        return true;
    }
    if (name == "preset_target_lufs") {
        emit presetTargetLufsChanged();
        return true;
    }
    if (name == "preset_true_peak_db") {
        emit presetTruePeakDbChanged();
        return true;
    }
    if (name == "preset_compressor_enabled") {
        emit presetCompressorEnabledChanged();
        return true;
    }
    if (name == "preset_threshold_db") {
        emit presetThresholdDbChanged();
        return true;
    }
    if (name == "preset_ratio_text") {
        emit presetRatioTextChanged();
        return true;
    }
    if (name == "preset_attack_ms") {
        emit presetAttackMsChanged();
        return true;
    }
    if (name == "preset_release_ms") {
        emit presetReleaseMsChanged();
        return true;
    }
    if (name == "preset_knee_db") {
        emit presetKneeDbChanged();
        return true;
    }
    if (name == "compressor_curve_path") {
        emit compressorCurvePathChanged();
        return true;
    }
    if (name == "compressor_threshold_path") {
        emit compressorThresholdPathChanged();
        return true;
    }
    // Each handle coordinate has its own signal, so a handle that moves both ways takes two calls,
    // here compressor_handle_0_x and compressor_handle_0_y.
    if (name == "compressor_handle_0_x") {
        emit compressorHandle0XChanged();
        return true;
    }
    if (name == "compressor_handle_0_y") {
        emit compressorHandle0YChanged();
        return true;
    }
    if (name == "compressor_handle_1_x") {
        emit compressorHandle1XChanged();
        return true;
    }
    if (name == "compressor_handle_1_y") {
        emit compressorHandle1YChanged();
        return true;
    }
    if (name == "compressor_handle_2_x") {
        emit compressorHandle2XChanged();
        return true;
    }
    if (name == "compressor_handle_2_y") {
        emit compressorHandle2YChanged();
        return true;
    }
    if (name == "loudness_dialog_visible") {
        emit loudnessDialogVisibleChanged();
        return true;
    }
    // No signal has gone out at this point, so the caller can offer the name to another model.
    return false;
}

}  // namespace tovu::editor
