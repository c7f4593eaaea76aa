// The dialogs area: the loudness presets, the settings dialog and its save,
// the silence dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/editor_state.hpp"

namespace tovu::editor {

class DialogHandlers {
public:
    explicit DialogHandlers(EditorState& state);

    // The loudness-preset, settings and silence dialogs' handlers.
    void install();

    // The loudness presets' dialog, on the first preset; the settings
    // dialog with the settings as they are; the silence detection's dialog
    // with its last values.
    void open_loudness_settings();
    void open_editor_settings();
    void open_silence_detection();

    // "Übernehmen": the fields into the shown preset; false (status text
    // set) when they do not read or name another preset.
    bool store_shown_preset();
    // "Neu": a preset of a name no other has, shown.
    void add_preset();
    // Shows the preset at `index` in the dialog, its stored values.
    void show_preset(std::int32_t index);
    // Deletes the preset of that name and shows the one that took its place.
    void delete_preset(const std::string& name);

    // The settings dialog's save: done when the store's writer has saved
    // it (each tick asks).
    void collect_settings_save();

private:
    void finish_settings_save(const VoidResult& saved);

    EditorState& state_;
    EditorWindow& window_;
    settings::EditorConfig& config_;
    std::optional<std::uint64_t> settings_save_version_;  // the settings dialog waits for this save
};

}  // namespace tovu::editor
