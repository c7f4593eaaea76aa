// The settings dialog's values against the configuration, and the markers a
// silence search places.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "samples/sample_store.hpp"
#include "tovu/settings/editor.hpp"
#include "window_port/editor_window.hpp"

namespace tovu::editor {

// The eight values as the dialog shows them.
EditorSettingsValues settings_values_from(const settings::EditorConfig& config);
// Stores the dialog's values, each bounded (and rounded where the key is a
// whole number), into the configuration.
void store_settings_values(const EditorSettingsValues& values, settings::EditorConfig& config);

// A float rounded half away from zero and bounded to [lo, hi] as an
// unsigned number (NaN gives lo).
std::uint32_t rounded_unsigned(float v, std::uint32_t lo, std::uint32_t hi);

// The markers after a silence search found `runs` in a file of `frames`
// frames: each run's start (unless 0) and end (unless the end of the file),
// added to `existing` (or to nothing when replacing), sorted, each frame
// once.
std::vector<Frame> markers_with_silences(const std::vector<std::pair<Frame, Frame>>& runs,
                                         const std::vector<Frame>& existing, Frame frames, bool replace);

}  // namespace tovu::editor
