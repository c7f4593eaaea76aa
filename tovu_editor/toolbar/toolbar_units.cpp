/*
 * Describes the toolbar as a table of numbered units and answers for a unit number whether it is
 * enabled, whether its switch is on, and which text and picture it shows. The functions that take
 * a number go through toolbar_unit, which turns a number out of range into null, and each then
 * falls back to false or an empty string. Live state is read from the EditorWindow at the time of
 * the call. click_unit is the one function that changes something: it flips a switch property or
 * lets the row raise its own signal on the window or its dialogs.
 */
#include "toolbar/toolbar_units.hpp"

#include <array>

namespace tovu::editor {

namespace {

// The first number of a row must equal its position: toolbar_unit indexes by position, while
// toolbar_unit_named returns the stored number. Inserting or moving a row therefore means
// renumbering those after it, and also the fixed numbers 6 and 51 in unit_tooltip and unit_icon.
// The string before the lambda spells the signal that the lambda raises, so the two must change
// together. Switches (7, 14, 54) have an empty string and a null click there. Units 35 to 44 share
// fade_clicked and differ in the direction flag, true for fade-in, and the curve's key.
const std::array<ToolbarUnit, kToolbarUnitCount> kUnits{{
    {0, 1, "open", "open", "Öffnen (WAV, MP3, FLAC, OGG, Opus, M4A, …)", UnitEnable::Always, UnitToggle::None,
     "open_file_clicked", [](EditorWindow& w, std::int32_t) { w.open_file_clicked.raise(); }},
    {1, 1, "save", "save", "Speichern (Strg+S)", UnitEnable::CanSave, UnitToggle::None, "save_clicked",
     [](EditorWindow& w, std::int32_t) { w.save_clicked.raise(); }},
    {2, 1, "save_as", "save_as", "Speichern unter …", UnitEnable::Document, UnitToggle::None, "save_as_clicked",
     [](EditorWindow& w, std::int32_t) { w.save_as_clicked.raise(); }},
    {3, 1, "export", "export", "Exportieren (MP3, FLAC, OGG, Opus, M4A)", UnitEnable::Document, UnitToggle::None,
     "export_clicked", [](EditorWindow& w, std::int32_t) { w.export_clicked.raise(); }},
    {4, 1, "undo", "undo", "Rückgängig (Strg+Z)", UnitEnable::CanUndo, UnitToggle::None, "undo_clicked",
     [](EditorWindow& w, std::int32_t) { w.undo_clicked.raise(); }},
    {5, 1, "redo", "redo", "Wiederholen (Strg+Y)", UnitEnable::CanRedo, UnitToggle::None, "redo_clicked",
     [](EditorWindow& w, std::int32_t) { w.redo_clicked.raise(); }},
    {6, 1, "play", "play", "Abspielen (Leertaste)", UnitEnable::Document, UnitToggle::None, "play_stop_clicked",
     [](EditorWindow& w, std::int32_t) { w.play_stop_clicked.raise(); }},
    {7, 1, "loop", "loop", "Loop-Wiedergabe (L)", UnitEnable::Document, UnitToggle::Loop, "", nullptr},
    {8, 1, "zoom_out", "zoom_out", "Herauszoomen (−)", UnitEnable::Document, UnitToggle::None, "zoom_out_clicked",
     [](EditorWindow& w, std::int32_t) { w.zoom_out_clicked.raise(); }},
    {9, 1, "zoom_in", "zoom_in", "Hineinzoomen (+)", UnitEnable::Document, UnitToggle::None, "zoom_in_clicked",
     [](EditorWindow& w, std::int32_t) { w.zoom_in_clicked.raise(); }},
    {10, 1, "zoom_fit", "zoom_fit", "Ganze Datei anzeigen (F)", UnitEnable::Document, UnitToggle::None,
     "zoom_whole_file_clicked", [](EditorWindow& w, std::int32_t) { w.zoom_whole_file_clicked.raise(); }},
    {11, 1, "zoom_one_to_one", "zoom_one_to_one", "1:1 – Sample-genau", UnitEnable::Document, UnitToggle::None,
     "zoom_one_to_one_clicked", [](EditorWindow& w, std::int32_t) { w.zoom_one_to_one_clicked.raise(); }},
    {12, 1, "vertical_zoom_in", "vertical_zoom_in", "Wellenform vertikal vergrößern", UnitEnable::Document,
     UnitToggle::None, "vertical_zoom_in_clicked",
     [](EditorWindow& w, std::int32_t) { w.vertical_zoom_in_clicked.raise(); }},
    {13, 1, "vertical_zoom_out", "vertical_zoom_out", "Wellenform vertikal verkleinern", UnitEnable::Document,
     UnitToggle::None, "vertical_zoom_out_clicked",
     [](EditorWindow& w, std::int32_t) { w.vertical_zoom_out_clicked.raise(); }},
    {14, 1, "spectrogram", "spectrogram", "Spektrogramm statt Wellenform (G)", UnitEnable::Document,
     UnitToggle::Spectrogram, "", nullptr},
    {15, 1, "editor_settings", "settings", "Editor-Einstellungen", UnitEnable::Always, UnitToggle::None,
     "editor_settings_opened", [](EditorWindow& w, std::int32_t) { w.dialogs().editor_settings_opened.raise(); }},
    {16, 2, "cut", "cut", "Ausschneiden (Strg+X)", UnitEnable::Selection, UnitToggle::None, "cut_clicked",
     [](EditorWindow& w, std::int32_t) { w.cut_clicked.raise(); }},
    {17, 2, "copy", "copy", "Kopieren (Strg+C)", UnitEnable::Selection, UnitToggle::None, "copy_clicked",
     [](EditorWindow& w, std::int32_t) { w.copy_clicked.raise(); }},
    {18, 2, "paste", "paste", "Einfügen (Strg+V)", UnitEnable::Paste, UnitToggle::None, "paste_clicked",
     [](EditorWindow& w, std::int32_t) { w.paste_clicked.raise(); }},
    {19, 2, "delete", "delete", "Löschen (Entf)", UnitEnable::Selection, UnitToggle::None, "delete_clicked",
     [](EditorWindow& w, std::int32_t) { w.delete_clicked.raise(); }},
    {20, 2, "zero_selection", "zero_selection", "Auswahl nullen (0)", UnitEnable::Selection, UnitToggle::None,
     "silence_selection_clicked", [](EditorWindow& w, std::int32_t) { w.silence_selection_clicked.raise(); }},
    {21, 2, "trim_to_selection", "trim_to_selection", "Auf Auswahl trimmen", UnitEnable::Selection, UnitToggle::None,
     "trim_to_selection_clicked", [](EditorWindow& w, std::int32_t) { w.trim_to_selection_clicked.raise(); }},
    {22, 2, "insert_silence", "insert_silence", "Stille einfügen", UnitEnable::Document, UnitToggle::None,
     "insert_silence_clicked", [](EditorWindow& w, std::int32_t) { w.insert_silence_clicked.raise(); }},
    {23, 2, "cursor_to_start", "cursor_to_start", "Cursor an den Anfang (Pos1)", UnitEnable::Document, UnitToggle::None,
     "cursor_to_start_clicked", [](EditorWindow& w, std::int32_t) { w.cursor_to_start_clicked.raise(); }},
    {24, 2, "cursor_to_first_signal", "cursor_to_first_signal", "Cursor zum ersten Signal (Strg+←)",
     UnitEnable::Document, UnitToggle::None, "cursor_to_first_signal_clicked",
     [](EditorWindow& w, std::int32_t) { w.cursor_to_first_signal_clicked.raise(); }},
    {25, 2, "cursor_to_last_signal", "cursor_to_last_signal", "Cursor zum letzten Signal (Strg+→)",
     UnitEnable::Document, UnitToggle::None, "cursor_to_last_signal_clicked",
     [](EditorWindow& w, std::int32_t) { w.cursor_to_last_signal_clicked.raise(); }},
    {26, 2, "cursor_to_end", "cursor_to_end", "Cursor ans Ende (Ende)", UnitEnable::Document, UnitToggle::None,
     "cursor_to_end_clicked", [](EditorWindow& w, std::int32_t) { w.cursor_to_end_clicked.raise(); }},
    {27, 2, "fit_start_to_target", "fit_start_to_target", "Anfang auf Zielzeit auffüllen/kürzen", UnitEnable::Document,
     UnitToggle::None, "pad_trim_start_clicked",
     [](EditorWindow& w, std::int32_t) { w.pad_trim_start_clicked.raise(); }},
    {28, 2, "fit_end_to_target", "fit_end_to_target", "Ende auf Zielzeit auffüllen/kürzen", UnitEnable::Document,
     UnitToggle::None, "pad_trim_end_clicked", [](EditorWindow& w, std::int32_t) { w.pad_trim_end_clicked.raise(); }},
    {29, 2, "toggle_marker", "toggle_marker",
     "Marker setzen/entfernen (M) – springen mit , und . – ziehen verschiebt, Rechtsklick löscht", UnitEnable::Document,
     UnitToggle::None, "toggle_marker_clicked", [](EditorWindow& w, std::int32_t) { w.toggle_marker_clicked.raise(); }},
    {30, 2, "detect_silence", "detect_silence", "Stille erkennen und markieren …", UnitEnable::Document,
     UnitToggle::None, "silence_dialog_opened",
     [](EditorWindow& w, std::int32_t) { w.dialogs().silence_dialog_opened.raise(); }},
    {31, 2, "detect_blocks", "detect_blocks", "Blöcke gleicher Lautheit erkennen und markieren", UnitEnable::Document,
     UnitToggle::None, "detect_blocks_clicked", [](EditorWindow& w, std::int32_t) { w.detect_blocks_clicked.raise(); }},
    {32, 2, "previous_marker", "previous_marker", "Voriger Marker (,)", UnitEnable::Document, UnitToggle::None,
     "previous_marker_clicked", [](EditorWindow& w, std::int32_t) { w.previous_marker_clicked.raise(); }},
    {33, 2, "next_marker", "next_marker", "Nächster Marker (.)", UnitEnable::Document, UnitToggle::None,
     "next_marker_clicked", [](EditorWindow& w, std::int32_t) { w.next_marker_clicked.raise(); }},
    {34, 2, "delete_all_markers", "delete_all_markers", "Alle Marker löschen …", UnitEnable::Document, UnitToggle::None,
     "delete_all_markers_clicked", [](EditorWindow& w, std::int32_t) { w.delete_all_markers_clicked.raise(); }},
    {35, 3, "fade_in_linear", "fade_in_linear", "Fade-in: Linear", UnitEnable::Selection, UnitToggle::None,
     "fade_clicked", [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(true, "linear"); }},
    {36, 3, "fade_in_log", "fade_in_log", "Fade-in: Logarithmisch (schneller Anstieg)", UnitEnable::Selection,
     UnitToggle::None, "fade_clicked", [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(true, "log"); }},
    {37, 3, "fade_in_exp", "fade_in_exp", "Fade-in: Exponentiell (flacher Beginn)", UnitEnable::Selection,
     UnitToggle::None, "fade_clicked", [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(true, "exp"); }},
    {38, 3, "fade_in_scurve", "fade_in_scurve", "Fade-in: S-Kurve", UnitEnable::Selection, UnitToggle::None,
     "fade_clicked", [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(true, "scurve"); }},
    {39, 3, "fade_in_equalpower", "fade_in_equalpower", "Fade-in: Equal-Power (für Überblendungen)",
     UnitEnable::Selection, UnitToggle::None, "fade_clicked",
     [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(true, "equalpower"); }},
    {40, 3, "fade_out_linear", "fade_out_linear", "Fade-out: Linear", UnitEnable::Selection, UnitToggle::None,
     "fade_clicked", [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(false, "linear"); }},
    {41, 3, "fade_out_log", "fade_out_log", "Fade-out: Logarithmisch (spätes Absenken)", UnitEnable::Selection,
     UnitToggle::None, "fade_clicked", [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(false, "log"); }},
    {42, 3, "fade_out_exp", "fade_out_exp", "Fade-out: Exponentiell (schnelles Absenken)", UnitEnable::Selection,
     UnitToggle::None, "fade_clicked", [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(false, "exp"); }},
    {43, 3, "fade_out_scurve", "fade_out_scurve", "Fade-out: S-Kurve", UnitEnable::Selection, UnitToggle::None,
     "fade_clicked", [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(false, "scurve"); }},
    {44, 3, "fade_out_equalpower", "fade_out_equalpower", "Fade-out: Equal-Power (für Überblendungen)",
     UnitEnable::Selection, UnitToggle::None, "fade_clicked",
     [](EditorWindow& w, std::int32_t) { w.fade_clicked.raise(false, "equalpower"); }},
    {45, 3, "gain", "gain", "Gain (dB) auf Auswahl (sonst ganze Datei) anwenden", UnitEnable::Document,
     UnitToggle::None, "gain_clicked", [](EditorWindow& w, std::int32_t) { w.gain_clicked.raise(); }},
    {46, 3, "dc_offset", "dc_offset", "DC-Offset entfernen", UnitEnable::Document, UnitToggle::None,
     "remove_dc_clicked", [](EditorWindow& w, std::int32_t) { w.remove_dc_clicked.raise(); }},
    {47, 3, "swap_channels", "swap_channels", "Kanäle tauschen (L↔R)", UnitEnable::Stereo, UnitToggle::None,
     "swap_channels_clicked", [](EditorWindow& w, std::int32_t) { w.swap_channels_clicked.raise(); }},
    {48, 3, "mix_to_mono", "mix_to_mono", "Zu Mono mischen", UnitEnable::Stereo, UnitToggle::None, "mono_clicked",
     [](EditorWindow& w, std::int32_t) { w.mono_clicked.raise(); }},
    {49, 3, "normalize_peak", "normalize_peak", "Peak auf eingestellte dBFS normalisieren (Auswahl, sonst ganze Datei)",
     UnitEnable::Document, UnitToggle::None, "peak_normalize_clicked",
     [](EditorWindow& w, std::int32_t) { w.peak_normalize_clicked.raise(); }},
    {50, 3, "normalize_true_peak", "normalize_true_peak",
     "True Peak auf eingestellte dBTP normalisieren, inkl. Inter-Sample-Spitzen (Auswahl, sonst ganze Datei)",
     UnitEnable::Document, UnitToggle::None, "true_peak_normalize_clicked",
     [](EditorWindow& w, std::int32_t) { w.true_peak_normalize_clicked.raise(); }},
    {51, 3, "lufs_normalize", "lufs_normalize", "LUFS-Normalisierung: ", UnitEnable::Document, UnitToggle::None,
     "lufs_normalize_clicked", [](EditorWindow& w, std::int32_t p) { w.lufs_normalize_clicked.raise(p); }},
    {52, 3, "loudness_settings", "settings", "Lautheits-Einstellungen verwalten", UnitEnable::Always, UnitToggle::None,
     "loudness_settings_clicked", [](EditorWindow& w, std::int32_t) { w.loudness_settings_clicked.raise(); }},
    {53, 3, "statistics", "statistics", "Statistik anzeigen", UnitEnable::Document, UnitToggle::None,
     "statistics_clicked", [](EditorWindow& w, std::int32_t) { w.statistics_clicked.raise(); }},
    {54, 3, "spectrum", "spectrum", "Spektrum ein-/ausblenden", UnitEnable::Document, UnitToggle::Spectrum, "",
     nullptr},
}};

// Finds the window property that a switch flips, or null for other units. W is deduced as const or
// mutable from the caller's window, so unit_active gets a pointer for reading and click_unit one
// it can set through, without a second copy of the mapping.
template <class W>
auto* toggled_property(W& window, UnitToggle toggle) {
    using P = decltype(&window.loop_enabled);
    // Every enumerator is listed and there is no default, so a compiler with enum warnings can
    // report a new toggle that has no property yet.
    switch (toggle) {
        case UnitToggle::Loop:
            return &window.loop_enabled;
        case UnitToggle::Spectrogram:
            return &window.show_spectrogram;
        case UnitToggle::Spectrum:
            return &window.show_spectrum;
        case UnitToggle::None:
            break;
    }
    // Needs the explicit type P: with auto* every return must deduce the same pointer type, and a
    // plain nullptr has none.
    return P{nullptr};
}

}  // namespace

// A view of the constant table in unit order; it stays valid for the whole run.
std::span<const ToolbarUnit> toolbar_units() {
    return kUnits;
}

// The gate for unit numbers from outside: valid ones run from 0 to kToolbarUnitCount - 1, and
// anything else gives null instead of reading past the array.
const ToolbarUnit* toolbar_unit(int unit) {
    if (unit < 0 || unit >= kToolbarUnitCount) return nullptr;
    // The cast comes after the range test on purpose; a negative number turned into size_t would
    // become a huge index.
    return &kUnits[static_cast<std::size_t>(unit)];
}

// Searches the names in table order, exact match, and returns the row's stored number: "play"
// gives 6. An unknown name gives -1, which toolbar_unit rejects, so the result can go straight
// into the other functions: unit_enabled then says false and unit_tooltip returns an empty string.
int toolbar_unit_named(std::string_view name) {
    for (const ToolbarUnit& u : kUnits)
        if (name == u.name) return u.unit;
    return -1;
}

// Evaluates the row's rule against the window's current properties. An unknown unit counts as
// disabled, which is also what makes click_unit ignore it.
bool unit_enabled(const EditorWindow& window, int unit) {
    const ToolbarUnit* u = toolbar_unit(unit);
    if (!u) return false;
    switch (u->enable) {
        case UnitEnable::Always:
            return true;
        case UnitEnable::Document:
            return window.has_document.get();
        case UnitEnable::Selection:
            return window.has_selection.get();
        case UnitEnable::Paste:
            // Both must hold: content to paste is not enough while no document is open.
            return window.has_document.get() && window.can_paste.get();
        case UnitEnable::CanSave:
            return window.can_save.get();
        case UnitEnable::CanUndo:
            return window.can_undo.get();
        case UnitEnable::CanRedo:
            return window.can_redo.get();
        case UnitEnable::Stereo:
            // Counts channels instead of testing for exactly two, so 1 is refused and 2 or more is
            // accepted.
            return window.channel_count.get() >= 2;
    }
    // Stands for a value that is no enumerator, and leaves the unit disabled.
    return false;
}

// False has three causes here: an unknown unit, a unit that is no switch, and a switch that is
// off.
bool unit_active(const EditorWindow& window, int unit) {
    const ToolbarUnit* u = toolbar_unit(unit);
    if (!u) return false;
    // The window is const here, so the property can be read but not set.
    const auto* p = toggled_property(window, u->toggle);
    return p && p->get();
}

// Two units depart from their row's text and are picked by number: 6 is play, 51 is
// lufs_normalize. The preset name matters for 51 alone and is ignored elsewhere.
std::string unit_tooltip(int unit, bool playing, const std::string& preset_name) {
    const ToolbarUnit* u = toolbar_unit(unit);
    if (!u) return {};
    // Both texts are written out here and the row's tooltip is not consulted, so new wording for
    // play has to be entered in the table and in this line.
    if (unit == 6) return playing ? "Stopp (Leertaste)" : "Abspielen (Leertaste)";
    // The row's text ends with a colon and a space, so the name can follow directly: "Podcast"
    // gives "LUFS-Normalisierung: Podcast".
    if (unit == 51) return std::string(u->tooltip) + preset_name;
    return u->tooltip;
}

// Gives a picture name, which need not match the unit's name: editor_settings and
// loudness_settings both use "settings".
std::string unit_icon(int unit, bool playing) {
    const ToolbarUnit* u = toolbar_unit(unit);
    if (!u) return {};
    // Play shows what the next click will do, so it offers "stop" while playback runs. The number
    // must follow the play row if that row moves.
    if (unit == 6) return playing ? "stop" : "play";
    return u->icon;
}

// Takes the playing flag from the window and hands over to the overload above, so the special
// cases are kept in one place.
std::string unit_tooltip(const EditorWindow& window, int unit, const std::string& preset_name) {
    return unit_tooltip(unit, window.is_playing.get(), preset_name);
}

// The same shortcut for the picture; call it again when is_playing changes, since the result is a
// plain string that does not follow the window.
std::string unit_icon(const EditorWindow& window, int unit) {
    return unit_icon(unit, window.is_playing.get());
}

// Returns true once the click has been taken and false when it was ignored, either for an unknown
// unit or because its rule does not hold now. Example: unit 7 with a document open and looping off
// sets loop_enabled to true and returns true; without a document it stays off and the result is
// false.
bool click_unit(EditorWindow& window, int unit, std::int32_t preset) {
    const ToolbarUnit* u = toolbar_unit(unit);
    // The rule is tested again at the click itself, so a button drawn as enabled earlier cannot
    // act on a state that has since changed. The null test also covers the use of u below.
    if (!u || !unit_enabled(window, unit)) return false;
    // Switches end inside this branch and raise none of the table's signals.
    if (auto* p = toggled_property(window, u->toggle)) {
        p->set(!p->get());
        return true;
    }
    // Click is called without a null test. That holds because the rows with a null click are the
    // ones with a toggle, and those have returned above; a new row with UnitToggle::None must
    // bring a click function. The preset reaches every lambda, but unit 51 is the one that passes
    // it on.
    u->click(window, preset);
    return true;
}

}  // namespace tovu::editor
