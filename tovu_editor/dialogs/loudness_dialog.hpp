// Between the loudness dialog's fields and the loudness presets: filling the
// fields from a preset, reading them back, and redrawing the compressor
// graph from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/compressor_graph.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/editor.hpp"
#include "window_port/editor_window.hpp"

namespace tovu::editor {

// The preset list: every preset's name, in order.
void set_preset_names_model(const std::vector<settings::LoudnessPreset>& presets, EditorDialogs& dialogs);
// Copies preset `index` into the fields; past the list: no preset shown
// (index −1, texts empty, numbers 0). Then redraws the graph.
void show_loudness_preset(const std::vector<settings::LoudnessPreset>& presets, EditorDialogs& dialogs,
                          std::int32_t index);
// The preset the fields describe, or the text of the error
// ("Ungültiger Wert für Ratio: …").
std::expected<settings::LoudnessPreset, std::string> read_loudness_preset(const EditorDialogs& dialogs);
// Whether the fields differ from the shown preset as it was put into them
// (false while none is shown).
bool loudness_fields_changed(const std::vector<settings::LoudnessPreset>& presets, const EditorDialogs& dialogs);
// Threshold, ratio and knee of the fields (attack and release 0); none while
// the ratio text does not read.
std::optional<CompressorParams> read_compressor_dialog(const EditorDialogs& dialogs);
// Paths and handles from the fields; without a readable ratio both paths are
// emptied and the handles stay.
void update_compressor_curve(EditorDialogs& dialogs);

}  // namespace tovu::editor
