/*
 * Turns the snake_case name of a changed port property into the change signal of its camelCase
 * twin. Bindings then read the value again through the getters, which go straight to the port. The
 * model keeps no copy of a value, so a branch has nothing to refresh before it emits.
 */
#include "window/toolbar_model.hpp"

namespace tovu::editor {

// The name must match exactly, case included: "gain_db" emits gainDbChanged, "gainDb" matches
// nothing. A property without a branch here would leave its bindings on the old value.
bool ToolbarModel::notify(std::string_view name) {
    if (name == "zoom_text") {
        emit zoomTextChanged();
        return true;
    }
    if (name == "view_follows_cursor") {
        emit viewFollowsCursorChanged();
        return true;
    }
    if (name == "loop_enabled") {
        emit loopEnabledChanged();
        return true;
    }
    if (name == "show_spectrogram") {
        emit showSpectrogramChanged();
        return true;
    }
    if (name == "show_spectrum") {
        emit showSpectrumChanged();
        return true;
    }
    // Option lists and chosen texts are signalled apart: a new list of channel targets emits
    // nothing for channel_target_text.
    if (name == "channel_target_options") {
        emit channelTargetOptionsChanged();
        return true;
    }
    if (name == "output_device_options") {
        emit outputDeviceOptionsChanged();
        return true;
    }
    if (name == "save_format_options") {
        emit saveFormatOptionsChanged();
        return true;
    }
    if (name == "save_rate_options") {
        emit saveRateOptionsChanged();
        return true;
    }
    if (name == "monitor_volume") {
        emit monitorVolumeChanged();
        return true;
    }
    if (name == "output_device_text") {
        emit outputDeviceTextChanged();
        return true;
    }
    if (name == "save_format_text") {
        emit saveFormatTextChanged();
        return true;
    }
    if (name == "save_rate_text") {
        emit saveRateTextChanged();
        return true;
    }
    if (name == "dither_enabled") {
        emit ditherEnabledChanged();
        return true;
    }
    if (name == "channel_target_text") {
        emit channelTargetTextChanged();
        return true;
    }
    if (name == "fade_preview_enabled") {
        emit fadePreviewEnabledChanged();
        return true;
    }
    if (name == "gain_db") {
        emit gainDbChanged();
        return true;
    }
    if (name == "peak_target_db") {
        emit peakTargetDbChanged();
        return true;
    }
    if (name == "true_peak_target_db") {
        emit truePeakTargetDbChanged();
        return true;
    }
    // Reached with no signal emitted, for example for "cursor_x", which belongs to the wave view.
    return false;
}

}  // namespace tovu::editor
