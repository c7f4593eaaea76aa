#include "window/loudness_dialog_model.hpp"

namespace tovu::editor {

bool LoudnessDialogModel::notify(std::string_view name) {
    if (name == "preset_names") {
        emit preset_namesChanged();
        return true;
    }
    if (name == "selected_preset") {
        emit selected_presetChanged();
        return true;
    }
    if (name == "preset_name") {
        emit preset_nameChanged();
        return true;
    }
    if (name == "preset_message_text") {
        emit preset_message_textChanged();
        return true;
    }
    if (name == "preset_target_lufs") {
        emit preset_target_lufsChanged();
        return true;
    }
    if (name == "preset_true_peak_db") {
        emit preset_true_peak_dbChanged();
        return true;
    }
    if (name == "preset_compressor_enabled") {
        emit preset_compressor_enabledChanged();
        return true;
    }
    if (name == "preset_threshold_db") {
        emit preset_threshold_dbChanged();
        return true;
    }
    if (name == "preset_ratio_text") {
        emit preset_ratio_textChanged();
        return true;
    }
    if (name == "preset_attack_ms") {
        emit preset_attack_msChanged();
        return true;
    }
    if (name == "preset_release_ms") {
        emit preset_release_msChanged();
        return true;
    }
    if (name == "preset_knee_db") {
        emit preset_knee_dbChanged();
        return true;
    }
    if (name == "compressor_curve_path") {
        emit compressor_curve_pathChanged();
        return true;
    }
    if (name == "compressor_threshold_path") {
        emit compressor_threshold_pathChanged();
        return true;
    }
    if (name == "compressor_handle_0_x") {
        emit compressor_handle_0_xChanged();
        return true;
    }
    if (name == "compressor_handle_0_y") {
        emit compressor_handle_0_yChanged();
        return true;
    }
    if (name == "compressor_handle_1_x") {
        emit compressor_handle_1_xChanged();
        return true;
    }
    if (name == "compressor_handle_1_y") {
        emit compressor_handle_1_yChanged();
        return true;
    }
    if (name == "compressor_handle_2_x") {
        emit compressor_handle_2_xChanged();
        return true;
    }
    if (name == "compressor_handle_2_y") {
        emit compressor_handle_2_yChanged();
        return true;
    }
    if (name == "loudness_dialog_visible") {
        emit loudness_dialog_visibleChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
