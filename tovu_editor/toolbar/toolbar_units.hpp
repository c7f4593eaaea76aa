// The 55 units of the editor's toolbar as one table: picture, tooltip,
// enabling condition, what a click does, and for the three toggles the
// window property they switch. Unit 51 stands for the loudness-preset
// buttons (one per preset, each with its preset index). The window's
// buttons read this table; a click goes through click_unit, which checks
// the condition at that moment.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "window_port/editor_window.hpp"

namespace tovu::editor {

enum class UnitEnable : std::uint8_t { Always, Document, Selection, Paste, CanSave, CanUndo, CanRedo, Stereo };
enum class UnitToggle : std::uint8_t { None, Loop, Spectrogram, Spectrum };

struct ToolbarUnit {
    int unit = 0;
    int row = 1;
    const char* name = "";     // the unit's name, unique; the markup names units by it
    const char* icon = "";     // picture name: icons/<icon>.svg
    const char* tooltip = "";  // units 6 and 51 vary, see unit_tooltip
    UnitEnable enable = UnitEnable::Always;
    UnitToggle toggle = UnitToggle::None;
    const char* callback = "";  // the raised callback's name; empty for toggles
    void (*click)(EditorWindow& window, std::int32_t preset) = nullptr;
};

inline constexpr int kToolbarUnitCount = 55;

std::span<const ToolbarUnit> toolbar_units();
// Nothing for a number outside 0–54.
const ToolbarUnit* toolbar_unit(int unit);
// The number of the unit of that name; −1 for none.
int toolbar_unit_named(std::string_view name);

bool unit_enabled(const EditorWindow& window, int unit);
// Units 7, 14 and 54: the property they switch.
bool unit_active(const EditorWindow& window, int unit);
// `playing`: whether playback runs (unit 6 then offers to stop it).
std::string unit_tooltip(int unit, bool playing, const std::string& preset_name = {});
std::string unit_icon(int unit, bool playing);
std::string unit_tooltip(const EditorWindow& window, int unit, const std::string& preset_name = {});
std::string unit_icon(const EditorWindow& window, int unit);
// Does what a click on the unit does when it is enabled now; false when
// the click was ignored. `preset` is the preset index of unit 51.
bool click_unit(EditorWindow& window, int unit, std::int32_t preset = 0);

}  // namespace tovu::editor
