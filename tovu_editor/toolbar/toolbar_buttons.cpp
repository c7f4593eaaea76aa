/*
 * Keeps the editor's toolbar as a constant table and answers from it whether a button may be
 * pressed now, whether its switch is on, and which text and picture it shows. The changing state
 * lives in the EditorWindow's properties and is read afresh on every call, so nothing here needs
 * refreshing. A click runs in two halves joined by the button's name: press_button looks at the
 * window and either settles the click itself or raises button_pressed, and run_button finds the
 * row again by that name and calls its action. The second half sees no window, so the enable rule
 * is checked in the first half alone.
 */
#include "toolbar/toolbar_buttons.hpp"

#include <array>

namespace tovu::editor {

namespace {

// Rows stand in toolbar order, because toolbar_buttons hands the array out as it is. A row has
// either a toggle and a null action (loop, spectrogram, spectrum) or ButtonToggle::None and an
// action; press_button and run_button rely on that split. Fields are filled by position, so a new
// member in the middle of ToolbarButton would shift them, and lufs_normalize passes two empty
// playing strings just to reach per_preset. The lambdas capture nothing, which lets them convert
// to the plain function pointer. Names must stay unique, since toolbar_button stops at the first
// match.
constexpr std::array kButtons = std::to_array<ToolbarButton>({
    {"open", 1, "open", "Öffnen (WAV, MP3, FLAC, OGG, Opus, M4A, …)", ButtonEnable::Always, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.open_file(); }},
    {"save", 1, "save", "Speichern (Strg+S)", ButtonEnable::CanSave, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.save(); }},
    {"save_as", 1, "save_as", "Speichern unter …", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.save_as(); }},
    {"export", 1, "export", "Exportieren (MP3, FLAC, OGG, Opus, M4A)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.export_file(); }},
    {"undo", 1, "undo", "Rückgängig (Strg+Z)", ButtonEnable::CanUndo, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.undo(); }},
    {"redo", 1, "redo", "Wiederholen (Strg+Y)", ButtonEnable::CanRedo, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.redo(); }},
    {"play", 1, "play", "Abspielen (Leertaste)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.play_or_stop(); }, "stop", "Stopp (Leertaste)"},
    {"loop", 1, "loop", "Loop-Wiedergabe (L)", ButtonEnable::Document, ButtonToggle::Loop, nullptr},
    {"zoom_out", 1, "zoom_out", "Herauszoomen (−)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.zoom_out(); }},
    {"zoom_in", 1, "zoom_in", "Hineinzoomen (+)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.zoom_in(); }},
    {"zoom_fit", 1, "zoom_fit", "Ganze Datei anzeigen (F)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.zoom_fit(); }},
    {"zoom_one_to_one", 1, "zoom_one_to_one", "1:1 – Sample-genau", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.zoom_one_to_one(); }},
    {"vertical_zoom_in", 1, "vertical_zoom_in", "Wellenform vertikal vergrößern", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.vertical_zoom_in(); }},
    {"vertical_zoom_out", 1, "vertical_zoom_out", "Wellenform vertikal verkleinern", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.vertical_zoom_out(); }},
    {"spectrogram", 1, "spectrogram", "Spektrogramm statt Wellenform (G)", ButtonEnable::Document,
     ButtonToggle::Spectrogram, nullptr},
    {"editor_settings", 1, "settings", "Editor-Einstellungen", ButtonEnable::Always, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.open_editor_settings(); }},
    {"cut", 2, "cut", "Ausschneiden (Strg+X)", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.cut(); }},
    {"copy", 2, "copy", "Kopieren (Strg+C)", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.copy(); }},
    {"paste", 2, "paste", "Einfügen (Strg+V)", ButtonEnable::Paste, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.paste(); }},
    {"delete", 2, "delete", "Löschen (Entf)", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.delete_selection(); }},
    {"zero_selection", 2, "zero_selection", "Auswahl nullen (0)", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.zero_selection(); }},
    {"trim_to_selection", 2, "trim_to_selection", "Auf Auswahl trimmen", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.trim_to_selection(); }},
    {"insert_silence", 2, "insert_silence", "Stille einfügen", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.insert_silence(); }},
    {"cursor_to_start", 2, "cursor_to_start", "Cursor an den Anfang (Pos1)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.cursor_to_start(); }},
    {"cursor_to_first_signal", 2, "cursor_to_first_signal", "Cursor zum ersten Signal (Strg+←)", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.cursor_to_first_signal(); }},
    {"cursor_to_last_signal", 2, "cursor_to_last_signal", "Cursor zum letzten Signal (Strg+→)", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.cursor_to_last_signal(); }},
    {"cursor_to_end", 2, "cursor_to_end", "Cursor ans Ende (Ende)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.cursor_to_end(); }},
    {"fit_start_to_target", 2, "fit_start_to_target", "Anfang auf Zielzeit auffüllen/kürzen", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.fit_start_to_target(); }},
    {"fit_end_to_target", 2, "fit_end_to_target", "Ende auf Zielzeit auffüllen/kürzen", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.fit_end_to_target(); }},
    {"toggle_marker", 2, "toggle_marker",
     "Marker setzen/entfernen (M) – springen mit , und . – ziehen verschiebt, Rechtsklick löscht",
     ButtonEnable::Document, ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.toggle_marker(); }},
    {"detect_silence", 2, "detect_silence", "Stille erkennen und markieren …", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.open_silence_detection(); }},
    {"detect_blocks", 2, "detect_blocks", "Blöcke gleicher Lautheit erkennen und markieren", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.detect_blocks(); }},
    {"previous_marker", 2, "previous_marker", "Voriger Marker (,)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.previous_marker(); }},
    {"next_marker", 2, "next_marker", "Nächster Marker (.)", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.next_marker(); }},
    {"delete_all_markers", 2, "delete_all_markers", "Alle Marker löschen …", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.delete_all_markers(); }},
    {"fade_in_linear", 3, "fade_in_linear", "Fade-in: Linear", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.fade(true, FadeCurve::Linear); }},
    {"fade_in_log", 3, "fade_in_log", "Fade-in: Logarithmisch (schneller Anstieg)", ButtonEnable::Selection,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.fade(true, FadeCurve::Log); }},
    {"fade_in_exp", 3, "fade_in_exp", "Fade-in: Exponentiell (flacher Beginn)", ButtonEnable::Selection,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.fade(true, FadeCurve::Exp); }},
    {"fade_in_scurve", 3, "fade_in_scurve", "Fade-in: S-Kurve", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.fade(true, FadeCurve::SCurve); }},
    {"fade_in_equalpower", 3, "fade_in_equalpower", "Fade-in: Equal-Power (für Überblendungen)",
     ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.fade(true, FadeCurve::EqualPower); }},
    {"fade_out_linear", 3, "fade_out_linear", "Fade-out: Linear", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.fade(false, FadeCurve::Linear); }},
    {"fade_out_log", 3, "fade_out_log", "Fade-out: Logarithmisch (spätes Absenken)", ButtonEnable::Selection,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.fade(false, FadeCurve::Log); }},
    {"fade_out_exp", 3, "fade_out_exp", "Fade-out: Exponentiell (schnelles Absenken)", ButtonEnable::Selection,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.fade(false, FadeCurve::Exp); }},
    {"fade_out_scurve", 3, "fade_out_scurve", "Fade-out: S-Kurve", ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.fade(false, FadeCurve::SCurve); }},
    {"fade_out_equalpower", 3, "fade_out_equalpower", "Fade-out: Equal-Power (für Überblendungen)",
     ButtonEnable::Selection, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.fade(false, FadeCurve::EqualPower); }},
    {"gain", 3, "gain", "Gain (dB) auf Auswahl (sonst ganze Datei) anwenden", ButtonEnable::Document,
     ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.gain(); }},
    {"dc_offset", 3, "dc_offset", "DC-Offset entfernen", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.remove_dc_offset(); }},
    {"swap_channels", 3, "swap_channels", "Kanäle tauschen (L↔R)", ButtonEnable::Stereo, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.swap_channels(); }},
    {"mix_to_mono", 3, "mix_to_mono", "Zu Mono mischen", ButtonEnable::Stereo, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.mix_to_mono(); }},
    {"normalize_peak", 3, "normalize_peak", "Peak auf eingestellte dBFS normalisieren (Auswahl, sonst ganze Datei)",
     ButtonEnable::Document, ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.normalize_peak(); }},
    {"normalize_true_peak", 3, "normalize_true_peak",
     "True Peak auf eingestellte dBTP normalisieren, inkl. Inter-Sample-Spitzen (Auswahl, sonst ganze Datei)",
     ButtonEnable::Document, ButtonToggle::None, [](ToolbarActions& a, std::int32_t) { a.normalize_true_peak(); }},
    {"lufs_normalize",
     3,
     "lufs_normalize",
     "LUFS-Normalisierung: ",
     ButtonEnable::Document,
     ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t p) { a.normalize_loudness(p); },
     {},
     {},
     true},
    {"loudness_settings", 3, "settings", "Lautheits-Einstellungen verwalten", ButtonEnable::Always, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.open_loudness_settings(); }},
    {"statistics", 3, "statistics", "Statistik anzeigen", ButtonEnable::Document, ButtonToggle::None,
     [](ToolbarActions& a, std::int32_t) { a.show_statistics(); }},
    {"spectrum", 3, "spectrum", "Spektrum ein-/ausblenden", ButtonEnable::Document, ButtonToggle::Spectrum, nullptr},
});

// Maps a switch to the window property behind it, or to null for a button that is no switch. It is
// a template so that one body serves both callers: button_active passes a const window and gets a
// pointer it can only read through, while press_button passes a mutable one and may call set.
template <class W>
auto* toggled_property(W& window, ButtonToggle toggle) {
    using P = decltype(&window.loop_enabled);
    // There is no default case, so a compiler that checks enum switches can point here when a new
    // ButtonToggle value is added.
    switch (toggle) {
        case ButtonToggle::Loop:
            return &window.loop_enabled;
        case ButtonToggle::Spectrogram:
            return &window.show_spectrogram;
        case ButtonToggle::Spectrum:
            return &window.show_spectrum;
        case ButtonToggle::None:
            break;
    }
    // The null carries the type P because auto* must deduce the same type from every return; a
    // bare nullptr would not compile. For the same reason the three properties must share one
    // type.
    return P{nullptr};
}

}  // namespace

// The span points into the constant table, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const ToolbarButton> toolbar_buttons() {
    return kButtons;
}

// Compares names one by one, exactly and with case, in table order. The returned pointer refers to
// the table row itself and never expires.
const ToolbarButton* toolbar_button(std::string_view name) {
    for (const ToolbarButton& b : kButtons)
        if (name == b.name) return &b;
    return nullptr;
}

// Applies the row's rule to the window as it is at this moment. Paste needs a document as well as
// something to paste, while Selection looks at has_selection alone. Stereo asks for at least two
// channels: a mono file with 1 gives false, files with 2 or 6 give true.
bool button_enabled(const EditorWindow& window, const ToolbarButton& button) {
    switch (button.enable) {
        case ButtonEnable::Always:
            return true;
        case ButtonEnable::Document:
            return window.has_document.get();
        case ButtonEnable::Selection:
            return window.has_selection.get();
        case ButtonEnable::Paste:
            return window.has_document.get() && window.can_paste.get();
        case ButtonEnable::CanSave:
            return window.can_save.get();
        case ButtonEnable::CanUndo:
            return window.can_undo.get();
        case ButtonEnable::CanRedo:
            return window.can_redo.get();
        case ButtonEnable::Stereo:
            return window.channel_count.get() >= 2;
    }
    // Reached just for a value outside the enumerators; such a button counts as disabled.
    return false;
}

// Tells whether a switch is on. A button without a toggle has no property, so the null test comes
// before the read and the answer is false.
bool button_active(const EditorWindow& window, const ToolbarButton& button) {
    const auto* p = toggled_property(window, button.toggle);
    return p && p->get();
}

// Builds the text in order of priority: a playing text, where the row has one, replaces the normal
// one completely and returns early. In this table that concerns play, which shows "Stopp
// (Leertaste)" during playback; other rows leave the field empty and keep their tooltip.
std::string button_tooltip(const ToolbarButton& button, bool playing, const std::string& preset_name) {
    if (playing && !button.playing_tooltip.empty()) return std::string(button.playing_tooltip);
    std::string text(button.tooltip);
    // The row's text already ends in a colon and a space, so a preset called "Podcast" gives
    // "LUFS-Normalisierung: Podcast". With an empty name the bare label remains.
    if (button.per_preset) text += preset_name;
    return text;
}

// Returns the picture's name, not a path. With playback running, play gives "stop"; a row without
// a playing icon keeps its own, so the flag may be passed for any button.
std::string button_icon(const ToolbarButton& button, bool playing) {
    return std::string(playing && !button.playing_icon.empty() ? button.playing_icon : button.icon);
}

// The result says whether the click was accepted, not whether work was done: for a plain button,
// true means that the signal was raised.
bool press_button(EditorWindow& window, std::string_view name, std::int32_t preset) {
    const ToolbarButton* b = toolbar_button(name);
    // The rule covers switches too, so a click on loop without a document changes nothing. The
    // null test must come first, because button_enabled takes a reference to the row.
    if (!b || !button_enabled(window, *b)) return false;
    // A non-null property marks a switch. It is finished here and raises no button_pressed, which
    // suits its null action: run_button would have nothing to call.
    if (auto* p = toggled_property(window, b->toggle)) {
        p->set(!p->get());
        return true;
    }
    // The signal carries the name as a string of its own, built from the caller's view. The preset
    // goes along for every button, though lufs_normalize is the one row whose action reads it.
    window.button_pressed.raise(std::string(name), preset);
    return true;
}

// Does not ask button_enabled again, so a caller that comes here without press_button skips that
// rule. True means that the action was called; the actions return void, so their outcome is not
// reported.
bool run_button(ToolbarActions& actions, std::string_view name, std::int32_t preset) {
    const ToolbarButton* b = toolbar_button(name);
    // Catches unknown names and the switches, whose action is null; calling through a null
    // function pointer would be undefined behaviour.
    if (!b || !b->action) return false;
    b->action(actions, preset);
    return true;
}

}  // namespace tovu::editor
