// The main window's vocabulary, written once: every public property with its
// type and initial value, every callback with its argument kind, grouped by the
// region model that holds it. The models (region_models.hpp), the settings
// global (settings_global.hpp) and MainWindow (main_window.hpp) expand these
// tables into Qt properties, signals, accessors and handler plumbing.
//
// Entry kinds:
//   P(Type, name, initial)   plain property: Q_PROPERTY on the model, getter and setter on MainWindow
//   S(name)                  whole sample count/position: real in QML, std::int64_t in the C++ API, initial 0
//   I(name)                  image (QImage in the C++ API; a variant holding it in QML), initially none
//   L(name, member, column, Type)
//                            one column (or the count) of a list model owned by the region model;
//                            MainWindow's getter/setter read/replace that column
//   CB(on_name, qmlName, Kind)
//                            callback on_name; the model's signal qmlName (drop "on_", lowerCamelCase);
//                            Kind names the argument list (see TOVU_KIND_* below)
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// ---- argument kinds of the callbacks ---------------------------------------
// For kind K: TOVU_SIG_K   the Qt signal's parameter list (QML-visible types)
//             TOVU_API_K   the C++ handler's parameter list
//             TOVU_FWD_K   forwards the signal's parameters (a0, a1, ...) to the handler
//             TOVU_EMIT_K  forwards the invoker's parameters to the signal
//             TOVU_ARGS_K  the invoker's parameter names, passed on unchanged
#define TOVU_SIG_V ()
// Each of these is a bare name that expands to a whole bracketed list. The blank before the
// bracket matters: without it TOVU_API_V() would define a function-like macro, and the name alone
// would no longer expand. An empty list keeps its brackets too, so every kind can directly follow
// a function name, in a declaration as well as in a call.
#define TOVU_API_V ()
#define TOVU_FWD_V ()
// For most kinds this list and TOVU_ARGS_* are the same text. They differ only for P and PS, where
// the signal's type is not the handler's. Code that emits the signal has to use this one and code
// that passes the values on to C++ the other; a mix-up goes unnoticed with every other kind.
#define TOVU_EMIT_V ()
#define TOVU_ARGS_V ()
// The lists of a kind are tied together by the names a0, a1 and so on: TOVU_FWD_B uses the
// parameter that TOVU_SIG_B declares, TOVU_EMIT_B and TOVU_ARGS_B the one from TOVU_API_B. A
// renamed or added parameter has to be changed in all five.
#define TOVU_SIG_B (bool a0)
#define TOVU_API_B (bool a0)
#define TOVU_FWD_B (a0)
#define TOVU_EMIT_B (a0)
#define TOVU_ARGS_B (a0)
// The type does not say what the number is: the tables use this kind for marker ids as well as for
// rows. Only the callback's name tells them apart, and nothing here limits the range, so a handler
// cannot take the value as a valid index.
#define TOVU_SIG_I (int a0)
#define TOVU_API_I (int a0)
#define TOVU_FWD_I (a0)
#define TOVU_EMIT_I (a0)
#define TOVU_ARGS_I (a0)
// Both arguments have the same type, so a handler that takes them in the wrong order still
// compiles.
#define TOVU_SIG_II (int a0, int a1)
#define TOVU_API_II (int a0, int a1)
#define TOVU_FWD_II (a0, a1)
#define TOVU_EMIT_II (a0, a1)
#define TOVU_ARGS_II (a0, a1)
// Used for the check boxes of a title part: the row first, then the new state. The state is passed
// on, not toggled, so the handler needs no knowledge of the old value.
#define TOVU_SIG_IB (int a0, bool a1)
#define TOVU_API_IB (int a0, bool a1)
#define TOVU_FWD_IB (a0, a1)
#define TOVU_EMIT_IB (a0, a1)
#define TOVU_ARGS_IB (a0, a1)
// The value reaches the handler unrounded. Where it is a sample position, as in
// on_add_marker_at_click, it may have a fraction; the kind for whole positions is P.
#define TOVU_SIG_D (double a0)
#define TOVU_API_D (double a0)
#define TOVU_FWD_D (a0)
#define TOVU_EMIT_D (a0)
#define TOVU_ARGS_D (a0)
// The text is handed over by reference and is only sure to live as long as the call. A handler
// that needs it later has to keep a copy of the QString, not the reference.
#define TOVU_SIG_S (const QString& a0)
#define TOVU_API_S (const QString& a0)
#define TOVU_FWD_S (a0)
#define TOVU_EMIT_S (a0)
#define TOVU_ARGS_S (a0)
#define TOVU_SIG_IS (int a0, const QString& a1)
#define TOVU_API_IS (int a0, const QString& a1)
#define TOVU_FWD_IS (a0, a1)
#define TOVU_EMIT_IS (a0, a1)
#define TOVU_ARGS_IS (a0, a1)
// Serves a single callback, on_apply_spelling_suggestion. The two texts have the same type with
// the int between them, so the compiler cannot notice when they are swapped.
#define TOVU_SIG_SIS (const QString& a0, int a1, const QString& a2)
#define TOVU_API_SIS (const QString& a0, int a1, const QString& a2)
#define TOVU_FWD_SIS (a0, a1, a2)
#define TOVU_EMIT_SIS (a0, a1, a2)
#define TOVU_ARGS_SIS (a0, a1, a2)
// Serves on_update_daytime_segment alone: a row and its three texts in one call, since
// DaytimeSegmentRowData has three QString fields. A fourth field there would need a new kind here.
#define TOVU_SIG_ISSS (int a0, const QString& a1, const QString& a2, const QString& a3)
#define TOVU_API_ISSS (int a0, const QString& a1, const QString& a2, const QString& a3)
#define TOVU_FWD_ISSS (a0, a1, a2, a3)
#define TOVU_EMIT_ISSS (a0, a1, a2, a3)
#define TOVU_ARGS_ISSS (a0, a1, a2, a3)
// marker id + sample position
#define TOVU_SIG_ID (int a0, double a1)
// The position stays a double for the handler as well, unlike in P and PS, so on_place_marker_at
// has to do its own rounding.
#define TOVU_API_ID (int a0, double a1)
#define TOVU_FWD_ID (a0, a1)
#define TOVU_EMIT_ID (a0, a1)
#define TOVU_ARGS_ID (a0, a1)
// sample position + marker type
#define TOVU_SIG_DI (double a0, int a1)
// The mirror image of ID. An int and a double convert into each other without an error, so
// choosing the wrong one of the two kinds can compile and then cut a position down to an int and
// use the other number as the position.
#define TOVU_API_DI (double a0, int a1)
#define TOVU_FWD_DI (a0, a1)
#define TOVU_EMIT_DI (a0, a1)
#define TOVU_ARGS_DI (a0, a1)
// whole sample position: real on the QML side, int64 for the handler
#define TOVU_SIG_P (double a0)
// Here the handler's type differs from the signal's: QML numbers are doubles, while the C++ side
// counts samples in 64-bit integers. The two macros below convert in either direction, so neither
// side sees the other's type.
#define TOVU_API_P (std::int64_t a0)
// The name is fully qualified because the macro is expanded in whatever namespace uses the table.
// It is looked up only there, so to_sample_count has to be declared before the expansion.
#define TOVU_FWD_P (::tovu::rec::window::to_sample_count(a0))
// A double holds whole numbers exactly up to 2^53, about 9.0e15. At 48000 samples per second that
// is more than 5000 years, so a real position loses nothing on its way through QML: 14400000, five
// minutes, comes back as 14400000.
#define TOVU_EMIT_P (static_cast<double>(a0))
// No cast here: the value stays an std::int64_t as long as it travels between C++ functions.
#define TOVU_ARGS_P (a0)
#define TOVU_SIG_PS (double a0, const QString& a1)
#define TOVU_API_PS (std::int64_t a0, const QString& a1)
// Only the position is converted, the text goes through as it is. The conversion repeats that of
// P, so a change to one belongs in the other too.
#define TOVU_FWD_PS (::tovu::rec::window::to_sample_count(a0), a1)
#define TOVU_EMIT_PS (static_cast<double>(a0), a1)
#define TOVU_ARGS_PS (a0, a1)

// ---- recording, capture and analysis status (CaptureModel, QML `capture`) ----
#define TOVU_CAPTURE_PROPS(P, S, I)                           \
    P(bool, verazed_connected, false)                         \
    P(bool, recording, false)                                 \
    P(QString, verazed_status_text, QStringLiteral("Bereit")) \
    P(QString, health_text, QString())                        \
    P(QString, save_problem_text, QString())                  \
    P(QString, notice_text, QString())                        \
    P(QString, position_text, QStringLiteral("0:00"))         \
    S(recording_length_frames)                                \
    P(int, sample_rate, 48000)                                \
    P(bool, block_scan_busy, false)                           \
    P(bool, silence_scan_busy, false)                         \
    P(QString, silence_scan_status_text, QString())           \
    P(bool, live_block_scan_enabled, false)

// The QML name is written out because the preprocessor cannot turn on_start_recording into
// startRecording; a new line has to follow the naming rule by hand. The kinds are plain letters
// that are not macro parameters: a callback table takes CB alone. With parameters named P, S and
// I, as the property tables have, the kinds of the same name would be replaced.
#define TOVU_CAPTURE_CALLBACKS(CB)                           \
    CB(on_start_recording, startRecording, V)                \
    CB(on_arm_recording, armRecording, V)                    \
    CB(on_stop_recording, stopRecording, V)                  \
    CB(on_start_verazed_idle, startVerazedIdle, V)           \
    CB(on_stop_background_program, stopBackgroundProgram, V) \
    CB(on_delete_recording, deleteRecording, V)              \
    CB(on_open_past_session, openPastSession, V)             \
    CB(on_request_manual_refresh, requestManualRefresh, V)   \
    CB(on_request_device_change, requestDeviceChange, V)     \
    CB(on_detect_silence, detectSilence, V)                  \
    CB(on_detect_blocks, detectBlocks, V)                    \
    CB(on_set_live_block_scan, setLiveBlockScan, B)

// ---- level meters (MeterModel, QML `meters`) ----------------------------------
#define TOVU_METER_PROPS(P, S, I)   \
    P(double, meter_a_left, 0.0)    \
    P(double, meter_b_left, -70.0)  \
    P(double, meter_b_right, -70.0) \
    P(double, meter_c_left, -70.0)  \
    P(double, meter_c_right, -70.0) \
    P(double, meter_d_left, 0.0)    \
    P(double, meter_d_right, 0.0)   \
    P(double, meter_e_left, 0.0)    \
    P(double, meter_e_right, 0.0)   \
    P(bool, meter_stereo, false)

// Empty, but it has to exist: the model list at the end names a callback table for every model,
// and code that walks the list expands each of them. TOVU_METER_CALLBACKS(X) simply leaves no text
// behind, so the meters need no special case.
#define TOVU_METER_CALLBACKS(CB)

// ---- view state shared by the wave views (ViewModel, QML `view`) ----------------
#define TOVU_VIEW_PROPS(P, S, I)              \
    P(double, total_samples, 0.0)             \
    P(double, view_start, 0.0)                \
    P(int, wave_channel_count, 1)             \
    P(double, cursor_position, 0.0)           \
    P(double, right_panel_width_value, 360.0) \
    P(bool, wave_view_b_shown, true)          \
    P(bool, wave_scale_db, false)

// The two toggles carry no value, so a handler has to find out the current state elsewhere before
// it switches. The scroll and zoom values are doubles and arrive unrounded.
#define TOVU_VIEW_CALLBACKS(CB)                 \
    CB(on_misc_toggle, miscToggle, V)           \
    CB(on_wave_scroll, waveScroll, D)           \
    CB(on_zoom, zoom, D)                        \
    CB(on_overview_scroll, overviewScroll, D)   \
    CB(on_overview_clicked, overviewClicked, D) \
    CB(on_view_toggle, viewToggle, V)

// ---- wave view A (WaveAModel, QML `waveA`) ----------------------------------------
#define TOVU_WAVE_A_PROPS(P, S, I)       \
    P(double, wave_a_content_width, 0.0) \
    I(wave_a_extra)

// The second column names the list that holds the data, so these 15 lines describe just four
// lists: lane0_tiles, lane1_tiles, marks and bands. Code that creates one member for each line
// would define them several times. Entries belong together by index: tile 3 is made of images[3],
// x[3] and width[3]. A tile is given by its position and width, a band by its two ends.
#define TOVU_WAVE_A_LISTS(L)                                        \
    L(wave_a_lane0_tile_count, lane0_tiles, count, int)             \
    L(wave_a_lane0_tile_images, lane0_tiles, images, QList<QImage>) \
    L(wave_a_lane0_tile_x, lane0_tiles, x, QList<double>)           \
    L(wave_a_lane0_tile_width, lane0_tiles, width, QList<double>)   \
    L(wave_a_lane1_tile_count, lane1_tiles, count, int)             \
    L(wave_a_lane1_tile_images, lane1_tiles, images, QList<QImage>) \
    L(wave_a_lane1_tile_x, lane1_tiles, x, QList<double>)           \
    L(wave_a_lane1_tile_width, lane1_tiles, width, QList<double>)   \
    L(wave_a_mark_count, marks, count, int)                         \
    L(wave_a_mark_x, marks, x, QList<double>)                       \
    L(wave_a_mark_colors, marks, colors, QList<QColor>)             \
    L(wave_a_band_count, bands, count, int)                         \
    L(wave_a_band_x, bands, x, QList<double>)                       \
    L(wave_a_band_end_x, bands, end_x, QList<double>)               \
    L(wave_a_band_colors, bands, colors, QList<QColor>)

// The wave views declare no callbacks of their own. Scrolling and zooming are in the view table,
// adding and dragging markers in the marker table.
#define TOVU_WAVE_A_CALLBACKS(CB)

// ---- wave view B (WaveBModel, QML `waveB`) ----------------------------------------
#define TOVU_WAVE_B_PROPS(P, S, I)     \
    I(wave_b_extra)                    \
    P(double, wave_b_pixel_width, 0.0) \
    P(double, wave_b_window_x, 0.0)    \
    P(double, wave_b_window_width, 0.0)

// Line for line the lists of view A under another prefix. The list and column names are the same
// in both, so the prefix is what keeps the entries apart when one class expands both tables. A new
// column for one view does not appear in the other by itself.
#define TOVU_WAVE_B_LISTS(L)                                        \
    L(wave_b_lane0_tile_count, lane0_tiles, count, int)             \
    L(wave_b_lane0_tile_images, lane0_tiles, images, QList<QImage>) \
    L(wave_b_lane0_tile_x, lane0_tiles, x, QList<double>)           \
    L(wave_b_lane0_tile_width, lane0_tiles, width, QList<double>)   \
    L(wave_b_lane1_tile_count, lane1_tiles, count, int)             \
    L(wave_b_lane1_tile_images, lane1_tiles, images, QList<QImage>) \
    L(wave_b_lane1_tile_x, lane1_tiles, x, QList<double>)           \
    L(wave_b_lane1_tile_width, lane1_tiles, width, QList<double>)   \
    L(wave_b_mark_count, marks, count, int)                         \
    L(wave_b_mark_x, marks, x, QList<double>)                       \
    L(wave_b_mark_colors, marks, colors, QList<QColor>)             \
    L(wave_b_band_count, bands, count, int)                         \
    L(wave_b_band_x, bands, x, QList<double>)                       \
    L(wave_b_band_end_x, bands, end_x, QList<double>)               \
    L(wave_b_band_colors, bands, colors, QList<QColor>)

#define TOVU_WAVE_B_CALLBACKS(CB)

// ---- wave view C (WaveCModel, QML `waveC`) ----------------------------------------
#define TOVU_WAVE_C_PROPS(P, S, I)      \
    S(wave_c_range_start)               \
    S(wave_c_range_end)                 \
    P(double, wave_c_update_value, 0.0) \
    I(wave_c_extra)

// Unlike A and B, this view has markers in place of marks, with a type and an id for each. The id
// is needed to name a marker in callbacks such as on_marker_drag_begin, because an index changes
// its meaning as soon as a marker before it is added or removed.
#define TOVU_WAVE_C_LISTS(L)                                        \
    L(wave_c_lane0_tile_count, lane0_tiles, count, int)             \
    L(wave_c_lane0_tile_images, lane0_tiles, images, QList<QImage>) \
    L(wave_c_lane0_tile_x, lane0_tiles, x, QList<double>)           \
    L(wave_c_lane0_tile_width, lane0_tiles, width, QList<double>)   \
    L(wave_c_lane1_tile_count, lane1_tiles, count, int)             \
    L(wave_c_lane1_tile_images, lane1_tiles, images, QList<QImage>) \
    L(wave_c_lane1_tile_x, lane1_tiles, x, QList<double>)           \
    L(wave_c_lane1_tile_width, lane1_tiles, width, QList<double>)   \
    L(wave_c_marker_count, markers, count, int)                     \
    L(wave_c_marker_x, markers, x, QList<double>)                   \
    L(wave_c_marker_types, markers, types, QList<int>)              \
    L(wave_c_marker_ids, markers, ids, QList<int>)                  \
    L(wave_c_marker_colors, markers, colors, QList<QColor>)         \
    L(wave_c_band_count, bands, count, int)                         \
    L(wave_c_band_x, bands, x, QList<double>)                       \
    L(wave_c_band_end_x, bands, end_x, QList<double>)               \
    L(wave_c_band_colors, bands, colors, QList<QColor>)

#define TOVU_WAVE_C_CALLBACKS(CB)

// ---- playback (PlaybackModel, QML `playback`) ---------------------------------------
#define TOVU_PLAYBACK_PROPS(P, S, I)                             \
    P(bool, playback_running, false)                             \
    P(double, playback_position, 0.0)                            \
    P(QString, playback_status_text, QStringLiteral("Gestoppt")) \
    P(double, playback_volume, 0.0)

// Changing and saving the volume are separate callbacks of the same kind. Their handlers have the
// same signature, so connecting them the wrong way round compiles.
#define TOVU_PLAYBACK_CALLBACKS(CB)                          \
    CB(on_play_from_cursor, playFromCursor, V)               \
    CB(on_stop_playback, stopPlayback, V)                    \
    CB(on_playback_volume_changed, playbackVolumeChanged, D) \
    CB(on_save_playback_volume, savePlaybackVolume, D)

// ---- markers (MarkerModel, QML `markers`) ----------------------------------------------
#define TOVU_MARKER_PROPS(P, S, I)                       \
    P(int, selected_marker_id, -1)                       \
    P(QString, marker_status_text, QString())            \
    P(bool, marker_panel_shown, false)                   \
    P(int, undetermined_marker_id, -1)                   \
    P(QString, undetermined_marker_time_text, QString()) \
    P(bool, marker_move_by_click, false)                 \
    P(bool, marker_jump_immediately, false)              \
    P(int, context_marker_id, -1)                        \
    P(bool, context_marker_found, false)

// All six lines are columns of the one list rows. A setter replaces one column only, so an update
// of the markers has to supply all columns in the same order; otherwise row 5 could show the label
// of one marker with the time of another.
#define TOVU_MARKER_LISTS(L)                    \
    L(marker_count, rows, count, int)           \
    L(marker_ids, rows, ids, QList<int>)        \
    L(marker_types, rows, types, QList<int>)    \
    L(marker_labels, rows, labels, QStringList) \
    L(marker_times, rows, times, QStringList)   \
    L(marker_type_names, rows, type_names, QStringList)

// P and D both carry positions here, with a different type for the handler: on_add_start_marker
// gets whole samples, on_add_marker_at_cursor a double. The int is a marker id in on_delete_marker
// but a row in on_remove_marker_at_row, and the compiler cannot tell these apart.
#define TOVU_MARKER_CALLBACKS(CB)                              \
    CB(on_add_start_marker, addStartMarker, P)                 \
    CB(on_add_end_marker, addEndMarker, P)                     \
    CB(on_add_pause_start_marker, addPauseStartMarker, P)      \
    CB(on_add_pause_end_marker, addPauseEndMarker, P)          \
    CB(on_add_custom_marker, addCustomMarker, PS)              \
    CB(on_add_marker_at_cursor, addMarkerAtCursor, D)          \
    CB(on_add_marker_at_click, addMarkerAtClick, D)            \
    CB(on_marker_menu_probe, markerMenuProbe, D)               \
    CB(on_add_typed_marker, addTypedMarker, DI)                \
    CB(on_place_marker_at, placeMarkerAt, ID)                  \
    CB(on_marker_drag_begin, markerDragBegin, I)               \
    CB(on_marker_drag_end, markerDragEnd, I)                   \
    CB(on_delete_marker, deleteMarker, I)                      \
    CB(on_change_marker_type, changeMarkerType, II)            \
    CB(on_select_marker, selectMarker, I)                      \
    CB(on_set_marker_label, setMarkerLabel, IS)                \
    CB(on_next_marker, nextMarker, V)                          \
    CB(on_prev_marker, prevMarker, V)                          \
    CB(on_jump_to_selected_marker, jumpToSelectedMarker, V)    \
    CB(on_snap_marker_to_pause, snapMarkerToPause, I)          \
    CB(on_convert_block_boundary, convertBlockBoundary, I)     \
    CB(on_convert_block_boundaries, convertBlockBoundaries, V) \
    CB(on_step_block_boundary, stepBlockBoundary, B)           \
    CB(on_delete_all_markers, deleteAllMarkers, V)             \
    CB(on_undo_marker_action, undoMarkerAction, V)             \
    CB(on_remove_marker_at_row, removeMarkerAtRow, I)

// ---- titles and title editor (TitleModel, QML `titles`) ------------------------------
#define TOVU_TITLE_PROPS(P, S, I)                                               \
    P(QString, title_status_text, QStringLiteral("Bereit"))                     \
    P(bool, external_export_ok, true)                                           \
    P(bool, title_status_ok, true)                                              \
    P(int, title_editor_index, -1)                                              \
    P(QString, album_text, QString())                                           \
    P(QStringList, album_spelling_errors_model, QStringList())                  \
    P(int, editor_number_field, 1)                                              \
    P(int, editor_start_marker_row, 0)                                          \
    P(int, editor_end_choice_index, 0)                                          \
    S(editor_start_field)                                                       \
    S(editor_end_field)                                                         \
    P(QString, editor_carried_text, QString())                                  \
    P(QStringList, start_marker_choices, QStringList{QStringLiteral("(kein)")}) \
    P(QStringList, end_marker_choices, QStringList{QStringLiteral("(kein)")})   \
    P(QList<int>, start_marker_choice_ids, QList<int>{0})                       \
    P(QList<int>, end_marker_choice_ids, QList<int>{0})                         \
    P(QStringList, editor_title_spelling_errors_model, QStringList())

// The column is a whole record here, not a single value, so one setter call replaces complete rows
// and the fields cannot get out of step. A type in these tables must not contain a comma outside
// round brackets: the preprocessor would split QMap<int, QString> into two arguments. The same
// goes for initial values, where QList<int>{0} works but QList<int>{0, 1} does not.
#define TOVU_TITLE_LISTS(L)                                             \
    L(title_rows, rows, rows, QList<::tovu::rec::window::TitleRowData>) \
    L(editor_parts_model, editor_parts, rows, QList<::tovu::rec::window::TitleEditorPartData>)

// The marker choices in the table above come in pairs of lists joined by index: at the start,
// entry 0 is the text "(kein)" with the id 0. The initial row and choice index of 0 therefore
// select "no marker". Both lists of a pair have to be replaced together.
#define TOVU_TITLE_CALLBACKS(CB)                                 \
    CB(on_add_title, addTitle, V)                                \
    CB(on_titles_from_markers, titlesFromMarkers, V)             \
    CB(on_delete_title, deleteTitle, I)                          \
    CB(on_open_folder, openFolder, V)                            \
    CB(on_open_title_folder, openTitleFolder, V)                 \
    CB(on_external_export, externalExport, V)                    \
    CB(on_open_title_editor, openTitleEditor, I)                 \
    CB(on_save_title_wav, saveTitleWav, I)                       \
    CB(on_export_title_mp3, exportTitleMp3, I)                   \
    CB(on_open_title_in_editor, openTitleInEditor, I)            \
    CB(on_retag_title, retagTitle, I)                            \
    CB(on_apply_title_editor, applyTitleEditor, I)               \
    CB(on_refresh_titles, refreshTitles, V)                      \
    CB(on_title_editor_start_marker, titleEditorStartMarker, II) \
    CB(on_title_editor_end_marker, titleEditorEndMarker, II)     \
    CB(on_album_text_changed, albumTextChanged, S)               \
    CB(on_apply_spelling_suggestion, applySpellingSuggestion, SIS)

// ---- suggestions and spelling (SuggestionModel, QML `suggestions`) -------------------
#define TOVU_SUGGESTION_PROPS(P, S, I)                    \
    P(int, part_suggestions_index, -1)                    \
    P(QStringList, part_suggestions_model, QStringList()) \
    P(int, suggestion_field_index, -1)                    \
    P(QStringList, list_suggestions_model, QStringList()) \
    P(int, spelling_field_index, -1)                      \
    P(QString, spelling_word, QString())                  \
    P(QStringList, spelling_suggestions_model, QStringList())

// An entry has no place for a return type, so a request gets its answer through properties. After
// on_request_spelling_suggestions, for instance, the words belong in spelling_suggestions_model
// and the field they are for in spelling_field_index, where -1 means no field.
#define TOVU_SUGGESTION_CALLBACKS(CB)                          \
    CB(on_take_bible_completion, takeBibleCompletion, IS)      \
    CB(on_take_list_entry, takeListEntry, IS)                  \
    CB(on_suggest_part_entries, suggestPartEntries, IS)        \
    CB(on_spellcheck_request, spellcheckRequest, S)            \
    CB(on_spellcheck_request_plain, spellcheckRequestPlain, S) \
    CB(on_request_spelling_suggestions, requestSpellingSuggestions, IS)

// ---- confirmation dialog (ConfirmModel, QML `confirm`) -----------------------------------
#define TOVU_CONFIRM_PROPS(P, S, I)                       \
    P(bool, confirm_visible, false)                       \
    P(QString, confirm_title, QString())                  \
    P(QString, confirm_text, QString())                   \
    P(QString, confirm_accept_text, QStringLiteral("OK")) \
    P(QString, confirm_cancel_text, QStringLiteral("Abbrechen"))

// Neither callback says which question was answered, and there is only one set of texts. So only
// one question can be open at a time, and whoever shows it has to remember what it was about. The
// button texts keep their last value: after "Löschen und beenden" the next question does not fall
// back to "OK".
#define TOVU_CONFIRM_CALLBACKS(CB)          \
    CB(on_confirm_accept, confirmAccept, V) \
    CB(on_confirm_cancel, confirmCancel, V)

// ---- managed lists (ListsModel, QML `lists`) -------------------------------------------------
#define TOVU_LISTS_PROPS(P, S, I)           \
    P(int, selected_list_index, -1)         \
    P(QString, list_editor_name, QString()) \
    P(QString, list_editor_text, QString()) \
    P(QString, list_status_text, QString())

// A list with a single column and no count line; the number of entries is the length of the
// QStringList.
#define TOVU_LISTS_LISTS(L) L(managed_lists_model, names, strings, QStringList)

// The int comes first in each IS callback and names the list; the text is the new name in one case
// and the content in the other. selected_list_index starts at -1, so a handler should check the
// index before it reads the list with it.
#define TOVU_LISTS_CALLBACKS(CB)       \
    CB(on_select_list, selectList, I)  \
    CB(on_create_list, createList, S)  \
    CB(on_rename_list, renameList, IS) \
    CB(on_delete_list, deleteList, I)  \
    CB(on_save_list, saveList, IS)     \
    CB(on_sort_list, sortList, I)      \
    CB(on_import_list, importList, V)  \
    CB(on_export_list, exportList, I)  \
    CB(on_backup_lists, backupLists, V)

// ---- daytime (DaytimeModel, QML `daytime`) -------------------------------------------------------
#define TOVU_DAYTIME_PROPS(P, S, I)                    \
    P(QStringList, daytime_names_model, QStringList()) \
    P(int, selected_daytime_index, 0)                  \
    P(QString, current_daytime_text, QString())

// Sends the text and not the index, so the handler does not depend on the order of
// daytime_names_model. That list starts empty while selected_daytime_index starts at 0: until the
// names are set, the index points at no entry.
#define TOVU_DAYTIME_CALLBACKS(CB) CB(on_set_daytime_override, setDaytimeOverride, S)

// ---- settings global (SettingsGlobal, QML `settings`) ---------------------------------------------
#define TOVU_SETTINGS_PROPS(P, S, I)                             \
    P(QString, about_version_text, QString())                    \
    P(QString, about_text, QString())                            \
    P(QString, asio_device_name, QString())                      \
    P(QString, playback_backend_name, QStringLiteral("Default")) \
    P(int, playback_backend_index, 0)                            \
    P(QStringList, list_names_model, QStringList())              \
    P(QStringList, backend_names_model, QStringList())           \
    P(QStringList, output_devices_model, QStringList())          \
    P(QString, output_device_name, QString())                    \
    P(bool, ffmpeg_busy, false)                                  \
    P(QString, ffmpeg_status_text, QString())                    \
    P(bool, update_available, false)                             \
    P(bool, update_busy, false)                                  \
    P(QString, update_status_text, QString())                    \
    P(QString, settings_status_text, QString())                  \
    P(QString, record_path_preview, QString())                   \
    P(QString, export_path_preview, QString())                   \
    P(QString, filename_preview, QString())                      \
    P(QStringList, asio_drivers_model, QStringList())            \
    P(QString, update_latest_version, QString())                 \
    P(bool, playback_collapsed, true)                            \
    P(bool, paths_collapsed, true)                               \
    P(bool, export_collapsed, true)                              \
    P(bool, marker_creation_collapsed, true)                     \
    P(bool, title_schema_collapsed, true)                        \
    P(bool, daytime_collapsed, true)                             \
    P(bool, about_bundle_collapsed, false)                       \
    P(bool, about_ffmpeg_collapsed, false)                       \
    P(bool, about_license_collapsed, true)                       \
    P(bool, license_visible, false)                              \
    P(QString, license_file_text, QString())                     \
    P(QString, license_status_text, QString())                   \
    P(QStringList, license_names_model, QStringList())           \
    P(QStringList, license_texts_model, QStringList())

// Both lists hold whole records, as the title rows do. Their types have to be known where this
// table is expanded, and the leading :: lets that be any namespace.
#define TOVU_SETTINGS_LISTS(L)                                                                           \
    L(daytime_segments_model, daytime_segments, rows, QList<::tovu::rec::window::DaytimeSegmentRowData>) \
    L(title_parts_model, title_parts, rows, QList<::tovu::rec::window::TitlePartRowData>)

// The two row lists report changes differently. A daytime row is sent whole, with its three texts
// in one call. A title part has one callback for each of its five fields: heading, list, ID3
// field, bible and spellcheck. A new field in TOVU_TITLE_PART_FIELDS that the user can edit
// therefore needs a new callback here.
#define TOVU_SETTINGS_CALLBACKS(CB)                              \
    CB(on_save_settings, saveSettings, V)                        \
    CB(on_pick_target_dir, pickTargetDir, V)                     \
    CB(on_pick_export_dir, pickExportDir, V)                     \
    CB(on_pick_full_export_dir, pickFullExportDir, V)            \
    CB(on_pick_external_editor, pickExternalEditor, V)           \
    CB(on_update_filename_preview, updateFilenamePreview, V)     \
    CB(on_set_playback_backend, setPlaybackBackend, S)           \
    CB(on_refresh_output_devices, refreshOutputDevices, V)       \
    CB(on_refresh_asio_drivers, refreshAsioDrivers, V)           \
    CB(on_open_asio_setup, openAsioSetup, V)                     \
    CB(on_add_daytime_segment, addDaytimeSegment, V)             \
    CB(on_remove_daytime_segment, removeDaytimeSegment, I)       \
    CB(on_update_daytime_segment, updateDaytimeSegment, ISSS)    \
    CB(on_add_title_part, addTitlePart, V)                       \
    CB(on_remove_title_part, removeTitlePart, I)                 \
    CB(on_move_title_part_up, moveTitlePartUp, I)                \
    CB(on_move_title_part_down, moveTitlePartDown, I)            \
    CB(on_set_title_part_heading, setTitlePartHeading, IS)       \
    CB(on_set_title_part_list, setTitlePartList, IS)             \
    CB(on_set_title_part_id3_field, setTitlePartId3Field, IS)    \
    CB(on_set_title_part_bible, setTitlePartBible, IB)           \
    CB(on_set_title_part_spellcheck, setTitlePartSpellcheck, IB) \
    CB(on_check_for_updates, checkForUpdates, V)                 \
    CB(on_install_update, installUpdate, V)                      \
    CB(on_install_ffmpeg, installFfmpeg, V)                      \
    CB(on_update_ffmpeg, updateFfmpeg, V)                        \
    CB(on_show_license, showLicense, V)                          \
    CB(on_open_license_file, openLicenseFile, V)                 \
    CB(on_close_license, closeLicense, V)                        \
    CB(on_open_source_page, openSourcePage, V)

// ---- settings form: the 21 values of the settings pages (SettingsFormModel / SettingsForm) ----
#define TOVU_SETTINGS_FORM_FIELDS(P)                                  \
    P(QString, target_dir, QString())                                 \
    P(QString, export_dir, QString())                                 \
    P(QString, path_template, QString())                              \
    P(QString, export_path_template, QString())                       \
    P(QString, default_album_template, QString())                     \
    P(QString, external_editor, QString())                            \
    P(QString, external_export_format, QStringLiteral("json"))        \
    P(QString, external_export_filename, QStringLiteral("{daytime}")) \
    P(QString, external_export_full_dir, QString())                   \
    P(QString, wav_export_format, QStringLiteral("32-bit Float"))     \
    P(QString, marker_export_format_recording, QStringLiteral("XML")) \
    P(QString, marker_export_format_export, QStringLiteral("Aus"))    \
    P(int, mp3_bitrate, 192)                                          \
    P(bool, normalize_on_export, false)                               \
    P(double, normalize_peak_db, 0.0)                                 \
    P(bool, skip_silence_on_export, true)                             \
    P(double, silence_threshold_db, -60.0)                            \
    P(double, block_seconds, 20.0)                                    \
    P(double, block_merge_lu, 4.0)                                    \
    P(double, block_boundary_search_s, 10.0)                          \
    P(double, title_pad_secs, 1.0)

// ---- every table, for code that walks all of them ------------------------------------------------
// MODEL(Class, member, qml_name, PROPS, LISTS, CALLBACKS)
#define TOVU_EMPTY_LISTS(L)
// Gives the 13 window models first and the settings last, 14 in all. The settings form is not
// among them: its table takes P alone and is no region model, so code that walks this list does
// not see those 21 values.
#define TOVU_REGION_MODELS(MODEL) TOVU_WINDOW_MODELS(MODEL) TOVU_SETTINGS_MODEL(MODEL)
// Kept apart so that code can walk the window's models without the settings, or the settings
// alone.
#define TOVU_SETTINGS_MODEL(MODEL) \
    MODEL(SettingsGlobal, settings, settings, TOVU_SETTINGS_PROPS, TOVU_SETTINGS_LISTS, TOVU_SETTINGS_CALLBACKS)
// The tables are passed as bare names. A function-like macro expands only when a bracket follows,
// so TOVU_METER_PROPS arrives in MODEL untouched and expands there once MODEL writes PROPS(P, S,
// I). This is why every property table takes all three parameters, even where it uses only P, and
// why a model without lists names TOVU_EMPTY_LISTS. The member and the QML name are both given
// because they can differ, as in wave_a and waveA. A new model's tables have no effect on such
// code until they are entered here.
#define TOVU_WINDOW_MODELS(MODEL)                                                                            \
    MODEL(CaptureModel, capture, capture, TOVU_CAPTURE_PROPS, TOVU_EMPTY_LISTS, TOVU_CAPTURE_CALLBACKS)      \
    MODEL(MeterModel, meters, meters, TOVU_METER_PROPS, TOVU_EMPTY_LISTS, TOVU_METER_CALLBACKS)              \
    MODEL(ViewModel, view, view, TOVU_VIEW_PROPS, TOVU_EMPTY_LISTS, TOVU_VIEW_CALLBACKS)                     \
    MODEL(WaveAModel, wave_a, waveA, TOVU_WAVE_A_PROPS, TOVU_WAVE_A_LISTS, TOVU_WAVE_A_CALLBACKS)            \
    MODEL(WaveBModel, wave_b, waveB, TOVU_WAVE_B_PROPS, TOVU_WAVE_B_LISTS, TOVU_WAVE_B_CALLBACKS)            \
    MODEL(WaveCModel, wave_c, waveC, TOVU_WAVE_C_PROPS, TOVU_WAVE_C_LISTS, TOVU_WAVE_C_CALLBACKS)            \
    MODEL(PlaybackModel, playback, playback, TOVU_PLAYBACK_PROPS, TOVU_EMPTY_LISTS, TOVU_PLAYBACK_CALLBACKS) \
    MODEL(MarkerModel, markers, markers, TOVU_MARKER_PROPS, TOVU_MARKER_LISTS, TOVU_MARKER_CALLBACKS)        \
    MODEL(TitleModel, titles, titles, TOVU_TITLE_PROPS, TOVU_TITLE_LISTS, TOVU_TITLE_CALLBACKS)              \
    MODEL(SuggestionModel, suggestions, suggestions, TOVU_SUGGESTION_PROPS, TOVU_EMPTY_LISTS,                \
          TOVU_SUGGESTION_CALLBACKS)                                                                         \
    MODEL(ConfirmModel, confirm, confirm, TOVU_CONFIRM_PROPS, TOVU_EMPTY_LISTS, TOVU_CONFIRM_CALLBACKS)      \
    MODEL(ListsModel, lists, lists, TOVU_LISTS_PROPS, TOVU_LISTS_LISTS, TOVU_LISTS_CALLBACKS)                \
    MODEL(DaytimeModel, daytime, daytime, TOVU_DAYTIME_PROPS, TOVU_EMPTY_LISTS, TOVU_DAYTIME_CALLBACKS)
