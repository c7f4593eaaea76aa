// The value types of the window's ports and their building blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tovu/dsp/renderer.hpp"
#include "window_port/port.hpp"

namespace tovu::editor {

using Image = dsp::RgbaImage;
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

}  // namespace tovu::editor
