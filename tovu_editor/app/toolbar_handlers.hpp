// The toolbar area: its option controls, and its buttons' actions (the
// rows of toolbar/toolbar_buttons.hpp), each handed to the area whose
// action it is.
#pragma once

#include "app/dialog_handlers.hpp"
#include "toolbar/toolbar_buttons.hpp"

namespace tovu::editor {

class ToolbarHandlers : public DialogHandlers, public ToolbarActions {
public:
    using DialogHandlers::DialogHandlers;

    // The option controls, and the buttons' presses (run_button on this).
    void install();

    void open_file() override { open_file_action(); }
    void save() override { save_action(); }
    void save_as() override { save_as_dialog(); }
    void export_file() override { export_dialog(); }
    void undo() override { undo_action(); }
    void redo() override { redo_action(); }
    void play_or_stop() override { play_toggle(); }
    void zoom_out() override { zoom_step(-1); }
    void zoom_in() override { zoom_step(+1); }
    void zoom_fit() override;
    void zoom_one_to_one() override;
    void vertical_zoom_in() override;
    void vertical_zoom_out() override;
    void open_editor_settings() override { DialogHandlers::open_editor_settings(); }
    void cut() override { cut_action(); }
    void copy() override { copy_action(); }
    void paste() override { paste_action(); }
    void delete_selection() override { delete_action(); }
    void zero_selection() override { silence_action(); }
    void trim_to_selection() override;
    void insert_silence() override;
    void cursor_to_start() override;
    void cursor_to_first_signal() override { cursor_to_signal(true); }
    void cursor_to_last_signal() override { cursor_to_signal(false); }
    void cursor_to_end() override;
    void fit_start_to_target() override;
    void fit_end_to_target() override;
    void toggle_marker() override { ProcessingActions::toggle_marker(); }
    void open_silence_detection() override { DialogHandlers::open_silence_detection(); }
    void detect_blocks() override;
    void previous_marker() override { jump_to_marker(false); }
    void next_marker() override { jump_to_marker(true); }
    void delete_all_markers() override;
    void fade(bool fade_in, FadeCurve curve) override { fade_action(curve, fade_in); }
    void gain() override;
    void remove_dc_offset() override;
    void swap_channels() override;
    void mix_to_mono() override;
    void normalize_peak() override { ProcessingActions::normalize_peak(); }
    void normalize_true_peak() override { ProcessingActions::normalize_true_peak(); }
    void normalize_loudness(std::int32_t preset) override;
    void open_loudness_settings() override { DialogHandlers::open_loudness_settings(); }
    void show_statistics() override;

private:
    // A view or cursor step on the active document; a step that changes
    // nothing (at a zoom limit) draws nothing anew.
    template <class F>
    void on_view(F f);
    // An edit of the editable document whose status text, if any, is shown.
    template <class F>
    void on_edit(F f);
};

}  // namespace tovu::editor
