/*
 * Copies settings between the dialog and the configuration, and turns silence runs into markers.
 * The dialog holds whole-number keys as floats, so storing rounds them through rounded_unsigned,
 * while float keys go through bounded. Limits apply only when storing: a value outside them is
 * shown unchanged and altered on the way back.
 */
#include "dialogs/dialog_values.hpp"

#include <algorithm>
#include <cmath>

namespace tovu::editor {

namespace {

// Bounded to [lo, hi]; NaN gives lo.
float bounded(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

}  // namespace

std::uint32_t rounded_unsigned(float v, std::uint32_t lo, std::uint32_t hi) {
    // Double holds every 32-bit bound exactly, which float does not. Both bounds are tested before
    // the cast because casting an out-of-range value is undefined.
    const double r = std::round(double(v));
    if (!(r >= double(lo))) return lo;
    if (r >= double(hi)) return hi;
    return static_cast<std::uint32_t>(r);
}

EditorSettingsValues settings_values_from(const settings::EditorConfig& config) {
    EditorSettingsValues v;
    v.target_peak_db = config.target_peak_db;
    v.target_true_peak_db = config.target_true_peak_db;
    v.silence_threshold_db = config.silence_threshold_db;
    v.pad_target_ms = float(config.pad_target_ms);
    v.crossfade_ms = config.crossfade_ms;
    v.autosave_secs = float(config.autosave_secs);
    v.snap_zero_crossing = config.snap_zero_crossing;
    v.undo_disk = config.undo_disk;
    return v;
}

void store_settings_values(const EditorSettingsValues& v, settings::EditorConfig& config) {
    config.silence_threshold_db = bounded(v.silence_threshold_db, -120.0f, 0.0f);
    config.pad_target_ms = rounded_unsigned(v.pad_target_ms, 0, 600000);
    config.crossfade_ms = bounded(v.crossfade_ms, 0.0f, 1000.0f);
    config.target_peak_db = bounded(v.target_peak_db, -40.0f, 0.0f);
    config.target_true_peak_db = bounded(v.target_true_peak_db, -40.0f, 0.0f);
    config.autosave_secs = rounded_unsigned(v.autosave_secs, 0, 3600);
    config.snap_zero_crossing = v.snap_zero_crossing;
    config.undo_disk = v.undo_disk;
}

std::vector<Frame> markers_with_silences(const std::vector<std::pair<Frame, Frame>>& runs,
                                         const std::vector<Frame>& existing, Frame frames, bool replace) {
    std::vector<Frame> markers;
    if (!replace) markers = existing;
    for (const auto& [start, end] : runs) {
        // With 1000 frames, the runs 0–100 and 500–1000 give markers at 100 and 500 only.
        if (start != 0) markers.push_back(start);
        if (end != frames) markers.push_back(end);
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(markers.begin(), markers.end());
    markers.erase(std::unique(markers.begin(), markers.end()), markers.end());
    return markers;
}

}  // namespace tovu::editor
