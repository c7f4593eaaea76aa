// The members of the window port as tables: every property and callback of
// EditorWindow and EditorDialogs is listed once here, and the port (and the
// Qt window) expand these lists.
//
// Property entries: P(name, Tag, initial). Tags name the value type:
//   S string, B bool, I int, F float, SL list of strings, FL list of floats,
//   IMG picture, SET the settings record.
// Callback entries: C(name, Shape). Shapes name the signature:
//   V (), I (int), F (float), FF (float, float), FFFF (four floats),
//   FB (float, bool), S (string), B (bool), BS (bool, string),
//   KEY (string, bool ctrl, bool shift) -> bool.
#pragma once

// ---- EditorWindow: properties written by the program -----------------------
#define TOVU_EDITOR_WINDOW_IN_PROPERTIES(P) \
    P(window_title, S, "tovu_editor")       \
    P(status_text, S, "")                   \
    P(file_info_text, S, "")                \
    P(cursor_position_text, S, "")          \
    P(selection_text, S, "")                \
    P(zoom_text, S, "")                     \
    P(loudness_readout_text, S, "")         \
    P(document_tabs, SL, {})                \
    P(active_document, I, -1)               \
    P(has_document, B, false)               \
    P(has_selection, B, false)              \
    P(can_paste, B, false)                  \
    P(can_save, B, false)                   \
    P(can_undo, B, false)                   \
    P(can_redo, B, false)                   \
    P(channel_count, I, 1)                  \
    P(is_playing, B, false)                 \
    P(playback_level_left, F, 0.0f)         \
    P(playback_level_right, F, 0.0f)        \
    P(view_follows_cursor, B, true)         \
    P(first_channel_image, IMG, {})         \
    P(second_channel_image, IMG, {})        \
    P(time_ruler_image, IMG, {})            \
    P(overview_image, IMG, {})              \
    P(spectrum_image, IMG, {})              \
    P(cursor_x, F, -1.0f)                   \
    P(playhead_x, F, -1.0f)                 \
    P(selection_x, F, -1.0f)                \
    P(selection_width, F, 0.0f)             \
    P(marker_positions, FL, {})             \
    P(overview_view_x, F, 0.0f)             \
    P(overview_view_width, F, 0.0f)         \
    P(overview_cursor_x, F, -1.0f)          \
    P(overview_playhead_x, F, -1.0f)        \
    P(overview_marker_positions, FL, {})    \
    P(channel_target_options, SL, {})       \
    P(output_device_options, SL, {})        \
    P(save_format_options, SL, {})          \
    P(save_rate_options, SL, {})

// ---- EditorWindow: kept by the window, read by the program ------------------
#define TOVU_EDITOR_WINDOW_KEPT_PROPERTIES(P) \
    P(waveform_width, F, 0.0f)                \
    P(waveform_height, F, 0.0f)               \
    P(overview_width, F, 0.0f)                \
    P(loop_enabled, B, false)                 \
    P(show_spectrogram, B, false)             \
    P(show_spectrum, B, false)

// ---- EditorWindow: control values, written by both --------------------------
#define TOVU_EDITOR_WINDOW_CONTROL_PROPERTIES(P) \
    P(monitor_volume, F, 0.0f)                   \
    P(output_device_text, S, "Standard")         \
    P(save_format_text, S, "Wie Eingangsformat") \
    P(save_rate_text, S, "Original")             \
    P(dither_enabled, B, true)                   \
    P(channel_target_text, S, "Beide")           \
    P(fade_preview_enabled, B, false)            \
    P(gain_db, F, -3.0f)                         \
    P(peak_target_db, F, -1.0f)                  \
    P(true_peak_target_db, F, -1.0f)

// Joins the three lists in the order IN, KEPT, CONTROL by handing the caller's P on to each, so
// one entry macro serves them all. A new property goes into the list that tells who writes it, and
// this macro then needs no change. A name must stand in only one of the three: an expansion that
// declares members would otherwise declare it twice. Nothing separates the entries, so P has to
// bring its own semicolon or comma.
#define TOVU_EDITOR_WINDOW_PROPERTIES(P)  \
    TOVU_EDITOR_WINDOW_IN_PROPERTIES(P)   \
    TOVU_EDITOR_WINDOW_KEPT_PROPERTIES(P) \
    TOVU_EDITOR_WINDOW_CONTROL_PROPERTIES(P)

// ---- EditorDialogs: the state of the five overlays --------------------------
#define TOVU_EDITOR_DIALOG_PROPERTIES(P)        \
    /* MessageBox */                            \
    P(message_box_text, S, "")                  \
    P(message_box_button_1_text, S, "")         \
    P(message_box_button_2_text, S, "")         \
    P(message_box_button_3_text, S, "")         \
    P(message_box_visible, B, false)            \
    /* LoudnessSettingsDialog */                \
    P(preset_names, SL, {})                     \
    P(selected_preset, I, -1)                   \
    P(preset_name, S, "")                       \
    P(preset_target_lufs, F, 0.0f)              \
    P(preset_true_peak_db, F, 0.0f)             \
    P(preset_compressor_enabled, B, true)       \
    P(preset_threshold_db, F, 0.0f)             \
    P(preset_ratio_text, S, "")                 \
    P(preset_attack_ms, F, 0.0f)                \
    P(preset_release_ms, F, 0.0f)               \
    P(preset_knee_db, F, 0.0f)                  \
    P(compressor_curve_path, S, "")             \
    P(compressor_threshold_path, S, "")         \
    P(compressor_handle_0_x, F, 0.0f)           \
    P(compressor_handle_0_y, F, 0.0f)           \
    P(compressor_handle_1_x, F, 0.0f)           \
    P(compressor_handle_1_y, F, 0.0f)           \
    P(compressor_handle_2_x, F, 0.0f)           \
    P(compressor_handle_2_y, F, 0.0f)           \
    P(loudness_dialog_visible, B, false)        \
    /* EditorSettingsDialog */                  \
    P(editor_settings, SET, {})                 \
    P(settings_message_text, S, "")             \
    P(settings_dialog_visible, B, false)        \
    /* SilenceDetectDialog */                   \
    P(silence_dialog_threshold_db, F, 0.0f)     \
    P(silence_dialog_min_ms, F, 0.0f)           \
    P(silence_dialog_replace_markers, B, false) \
    P(silence_dialog_visible, B, false)         \
    /* ProgressDialog */                        \
    P(progress_text, S, "")                     \
    P(progress_log_text, S, "")                 \
    P(progress_cancellable, B, true)            \
    P(progress_visible, B, false)

// ---- EditorWindow: callbacks ------------------------------------------------
#define TOVU_EDITOR_WINDOW_CALLBACKS(C)              \
    /* Toolbar, no arguments */                      \
    C(open_file_clicked, V)                          \
    C(save_clicked, V)                               \
    C(save_as_clicked, V)                            \
    C(export_clicked, V)                             \
    C(undo_clicked, V)                               \
    C(redo_clicked, V)                               \
    C(play_stop_clicked, V)                          \
    C(zoom_out_clicked, V)                           \
    C(zoom_in_clicked, V)                            \
    C(zoom_whole_file_clicked, V)                    \
    C(zoom_one_to_one_clicked, V)                    \
    C(vertical_zoom_in_clicked, V)                   \
    C(vertical_zoom_out_clicked, V)                  \
    C(cut_clicked, V)                                \
    C(copy_clicked, V)                               \
    C(paste_clicked, V)                              \
    C(delete_clicked, V)                             \
    C(silence_selection_clicked, V)                  \
    C(trim_to_selection_clicked, V)                  \
    C(insert_silence_clicked, V)                     \
    C(cursor_to_start_clicked, V)                    \
    C(cursor_to_first_signal_clicked, V)             \
    C(cursor_to_last_signal_clicked, V)              \
    C(cursor_to_end_clicked, V)                      \
    C(pad_trim_start_clicked, V)                     \
    C(pad_trim_end_clicked, V)                       \
    C(toggle_marker_clicked, V)                      \
    C(detect_blocks_clicked, V)                      \
    C(previous_marker_clicked, V)                    \
    C(next_marker_clicked, V)                        \
    C(delete_all_markers_clicked, V)                 \
    C(gain_clicked, V)                               \
    C(remove_dc_clicked, V)                          \
    C(swap_channels_clicked, V)                      \
    C(mono_clicked, V)                               \
    C(peak_normalize_clicked, V)                     \
    C(true_peak_normalize_clicked, V)                \
    C(loudness_settings_clicked, V)                  \
    C(statistics_clicked, V)                         \
    /* Toolbar, with arguments */                    \
    C(fade_clicked, BS) /* fade_in, curve */         \
    C(lufs_normalize_clicked, I)                     \
    /* Tabs, waveform and overview */                \
    C(document_tab_selected, I)                      \
    C(document_close_requested, I)                   \
    C(play_stop_clicked_2, V)                        \
    C(stop_clicked, V)                               \
    C(waveform_clicked, F)                           \
    C(waveform_dragged, FF) /* press_x, current_x */ \
    C(waveform_released, V)                          \
    C(marker_right_clicked, F)                       \
    C(select_between_markers, F)                     \
    C(waveform_wheel, FB) /* delta, ctrl */          \
    C(scrollbar_moved, F)                            \
    /* Controls */                                   \
    C(monitor_volume_moved, F)                       \
    C(monitor_volume_changed, F)                     \
    C(output_device_selected, S)                     \
    C(save_format_selected, S)                       \
    C(save_rate_selected, S)                         \
    C(channel_target_selected, S)                    \
    C(dither_toggled, B)                             \
    C(follow_cursor_toggled, B)                      \
    C(key_pressed, KEY) /* text, ctrl, shift */

// ---- EditorDialogs: callbacks -----------------------------------------------
#define TOVU_EDITOR_DIALOG_CALLBACKS(C)                         \
    C(message_box_answered, I)                                  \
    C(job_cancel_clicked, V)                                    \
    C(preset_selected, I)                                       \
    C(preset_new_clicked, V)                                    \
    C(preset_delete_clicked, V)                                 \
    C(preset_save_clicked, V)                                   \
    C(loudness_dialog_closed, V)                                \
    C(compressor_field_edited, V)                               \
    C(compressor_curve_pressed, FFFF) /* x, y, width, height */ \
    C(compressor_curve_dragged, FFFF)                           \
    C(compressor_curve_released, V)                             \
    C(editor_settings_opened, V)                                \
    C(editor_settings_applied, V)                               \
    C(silence_dialog_opened, V)                                 \
    C(silence_detect_run, V)

// Port value type of each property tag.
#define TOVU_PORT_TYPE_S std::string
// Each type name is the prefix plus the tag exactly as the entries write it, so a P macro can
// build it by token pasting: TOVU_PORT_TYPE_ joined with B gives bool. A tag used in a table but
// not defined here would leave an unknown identifier where the type belongs.
#define TOVU_PORT_TYPE_B bool
// Has to stay signed: active_document and selected_preset both start at -1. The width matches
// callback shape I, so an index passes between a callback and a property without a conversion.
#define TOVU_PORT_TYPE_I std::int32_t
// Property::set compares floats exactly. Writing -3.0f over the start value of gain_db reports
// nothing, while the smallest difference does report. A NaN equals nothing, not even itself, so
// writing one reports every time.
#define TOVU_PORT_TYPE_F float
// The leading :: lets the name resolve wherever a table is expanded, inside tovu::editor or not.
// Lists compare element by element, so setting the same options again is silent, while the same
// options in another order are reported.
#define TOVU_PORT_TYPE_SL ::tovu::editor::StringList
// The initial of a list entry must have no bare comma. Braces do not group for the preprocessor,
// so {1.0f, 2.0f} would reach P as two arguments, four in all with name and tag; {} is fine.
#define TOVU_PORT_TYPE_FL ::tovu::editor::FloatList
// The one value type here that Property::set cannot compare, so every write is reported, even of
// an identical picture. A caller that wants no report for an unchanged picture has to leave out
// the set itself.
#define TOVU_PORT_TYPE_IMG ::tovu::editor::Image
// One property holds the whole record, so changing one field means copying get(), altering the
// copy and setting it. The record's defaulted == covers all eight fields: autosave_secs going from
// 0 to 60 gives a single report named editor_settings, and setting equal values gives none. The
// initial {} takes the record's own member defaults, zeros and false.
#define TOVU_PORT_TYPE_SET ::tovu::editor::EditorSettingsValues

// Port signature of each callback shape.
#define TOVU_PORT_SIG_V void()
// Shapes have a prefix of their own, so I, F, B and S can name a value type in the property tables
// and a signature in the callback tables. Each expands to a function type, which is what
// Callback's specialisation splits into result and arguments; Callback has no definition for a
// plain type.
#define TOVU_PORT_SIG_I void(std::int32_t)
// With a void result, whatever an installed handler returns is dropped by std::function, so a
// handler of such a shape cannot answer the window through its return value.
#define TOVU_PORT_SIG_F void(float)
// The comma sits inside parentheses, so the signature stays one argument when an expansion passes
// it to another macro. Only the position tells the two floats apart: waveform_dragged takes
// press_x, then current_x, and a swapped pair compiles unnoticed.
#define TOVU_PORT_SIG_FF void(float, float)
// The size travels with every point, so a handler can turn the position into a share without
// asking the window: x 150 with width 300 gives 0.5. Both compressor curve callbacks use the same
// order.
#define TOVU_PORT_SIG_FFFF void(float, float, float, float)
// float and bool convert to each other silently, so the order matters: raise(true, 120.0f)
// compiles and delivers delta 1 with ctrl on.
#define TOVU_PORT_SIG_FB void(float, bool)
// The string goes by value: raise owns its argument and moves it on to the handler, which may keep
// it after the caller's text is gone. A handler may still declare its parameter as const
// std::string&.
#define TOVU_PORT_SIG_S void(std::string)
// A string literal converts to bool, so raise("off") compiles and delivers true; pass a real bool.
#define TOVU_PORT_SIG_B void(bool)
// fade_clicked passes fade_in first, then the curve. Unlike in FB, swapped arguments do not
// compile, because a bool does not convert to std::string.
#define TOVU_PORT_SIG_BS void(bool, std::string)
// The only shape with a result. Callback returns false without a handler and when a guard refuses
// the call, so the caller cannot tell these cases from a handler that returned false itself. ctrl
// comes before shift, and the compiler cannot notice a swap: raise("z", true, false) means z with
// ctrl and without shift.
#define TOVU_PORT_SIG_KEY bool(std::string, bool, bool)
