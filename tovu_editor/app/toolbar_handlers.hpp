// The toolbar area: its option controls, and its buttons' actions (the
// rows of toolbar/toolbar_buttons.hpp), each handed to the area whose
// action it is.
#pragma once

#include "app/dialog_handlers.hpp"
#include "app/processing_actions.hpp"
#include "app/save_actions.hpp"
#include "toolbar/toolbar_buttons.hpp"

namespace tovu::editor {

class ToolbarHandlers : public ToolbarActions {
public:
    // The areas whose actions the buttons call.
    ToolbarHandlers(EditorState& state, ProcessingActions& processing, SaveActions& saving, DialogHandlers& dialogs);

    // The option controls, and the buttons' presses (run_button on this).
    void install();

    void open_file() override { saving_.open_file_action(); }
    void save() override { saving_.save_action(); }
    void save_as() override { saving_.save_as_dialog(); }
    void export_file() override { saving_.export_dialog(); }
    void undo() override { processing_.undo_action(); }
    void redo() override { processing_.redo_action(); }
    void play_or_stop() override { processing_.play_toggle(); }
    void zoom_out() override { processing_.zoom_step(-1); }
    void zoom_in() override { processing_.zoom_step(+1); }
    void zoom_fit() override;
    void zoom_one_to_one() override;
    void vertical_zoom_in() override;
    void vertical_zoom_out() override;
    void open_editor_settings() override { dialogs_.open_editor_settings(); }
    void cut() override { processing_.cut_action(); }
    void copy() override { processing_.copy_action(); }
    void paste() override { processing_.paste_action(); }
    void delete_selection() override { processing_.delete_action(); }
    void zero_selection() override { processing_.silence_action(); }
    void trim_to_selection() override;
    void insert_silence() override;
    void cursor_to_start() override;
    void cursor_to_first_signal() override { processing_.cursor_to_signal(true); }
    void cursor_to_last_signal() override { processing_.cursor_to_signal(false); }
    void cursor_to_end() override;
    void fit_start_to_target() override;
    void fit_end_to_target() override;
    void toggle_marker() override { processing_.toggle_marker(); }
    void open_silence_detection() override { dialogs_.open_silence_detection(); }
    void detect_blocks() override;
    void previous_marker() override { processing_.jump_to_marker(false); }
    void next_marker() override { processing_.jump_to_marker(true); }
    void delete_all_markers() override;
    void fade(bool fade_in, FadeCurve curve) override { processing_.fade_action(curve, fade_in); }
    void gain() override;
    void remove_dc_offset() override;
    void swap_channels() override;
    void mix_to_mono() override;
    void normalize_peak() override { processing_.normalize_peak(); }
    void normalize_true_peak() override { processing_.normalize_true_peak(); }
    void normalize_loudness(std::int32_t preset) override;
    void open_loudness_settings() override { dialogs_.open_loudness_settings(); }
    void show_statistics() override;

private:
    // A view or cursor step on the active document; a step that changes
    // nothing (at a zoom limit) draws nothing anew.
    template <class F>
    void on_view(F f);
    // An edit of the editable document whose status text, if any, is shown.
    template <class F>
    void on_edit(F f);

    EditorState& state_;
    EditorWindow& window_;
    settings::EditorConfig& config_;
    ProcessingActions& processing_;
    SaveActions& saving_;
    DialogHandlers& dialogs_;
};

}  // namespace tovu::editor
