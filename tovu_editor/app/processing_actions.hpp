// The processing area: the edit, undo and normalisation actions, the fade
// and loudness processing, navigation by markers and zoom, and the playback
// they preview through. UI thread; each reports through the status line.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "app/editor_state.hpp"
#include "kernels/kernels.hpp"

namespace tovu::editor {

class ProcessingActions : public EditorState {
public:
    using EditorState::EditorState;

    void play_toggle();
    void stop_playback();
    // Plays [s, e) of `doc` from `samples` through the channel target; a
    // failed start is shown in the status line.
    bool start_segment(const Document& doc, std::span<const float> samples, Frame s, Frame e);
    void start_lufs_normalize(std::size_t preset_index);
    void copy_action();
    void cut_action();
    void paste_action();
    void delete_action();
    void silence_action();
    // Undo of the active document; a step in a spill file is read back on
    // a worker and finished by the tick (the UI thread never reads it).
    void undo_action();
    void redo_action();
    void zoom_step(int direction);
    void jump_to_marker(bool next);
    void toggle_marker();
    void cursor_to_signal(bool first);
    // Peak or true-peak normalisation to the window's target; a fade (or
    // its looped preview).
    void normalize_peak() { normalize_to_target(false); }
    void normalize_true_peak() { normalize_to_target(true); }
    void fade_action(FadeCurve curve, bool fade_in);

protected:
    void normalize_to_target(bool true_peak);
    void collect_spilled_undo();
    // Reads the spilled step of an undo or redo back on a worker, which
    // applies it to a snapshot; collect_spilled_undo takes the result in.
    void start_spilled_step(Document& doc, SpilledUndoJob job);
    // The play position of this tick, when a playback is audible.
    std::optional<Frame> follow_playback();
    void on_loudness(LoudnessResult result);
};

}  // namespace tovu::editor
