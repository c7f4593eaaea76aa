#include "window/toolbar_model.hpp"

namespace tovu::editor {

bool ToolbarModel::notify(std::string_view name) {
    if (name == "zoom_text") {
        emit zoom_textChanged();
        return true;
    }
    if (name == "view_follows_cursor") {
        emit view_follows_cursorChanged();
        return true;
    }
    if (name == "loop_enabled") {
        emit loop_enabledChanged();
        return true;
    }
    if (name == "show_spectrogram") {
        emit show_spectrogramChanged();
        return true;
    }
    if (name == "show_spectrum") {
        emit show_spectrumChanged();
        return true;
    }
    if (name == "channel_target_options") {
        emit channel_target_optionsChanged();
        return true;
    }
    if (name == "output_device_options") {
        emit output_device_optionsChanged();
        return true;
    }
    if (name == "save_format_options") {
        emit save_format_optionsChanged();
        return true;
    }
    if (name == "save_rate_options") {
        emit save_rate_optionsChanged();
        return true;
    }
    if (name == "monitor_volume") {
        emit monitor_volumeChanged();
        return true;
    }
    if (name == "output_device_text") {
        emit output_device_textChanged();
        return true;
    }
    if (name == "save_format_text") {
        emit save_format_textChanged();
        return true;
    }
    if (name == "save_rate_text") {
        emit save_rate_textChanged();
        return true;
    }
    if (name == "dither_enabled") {
        emit dither_enabledChanged();
        return true;
    }
    if (name == "channel_target_text") {
        emit channel_target_textChanged();
        return true;
    }
    if (name == "fade_preview_enabled") {
        emit fade_preview_enabledChanged();
        return true;
    }
    if (name == "gain_db") {
        emit gain_dbChanged();
        return true;
    }
    if (name == "peak_target_db") {
        emit peak_target_dbChanged();
        return true;
    }
    if (name == "true_peak_target_db") {
        emit true_peak_target_dbChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
