/*
 * Holds the toolbar's button table to its rules: order, look-up by name, when a button is enabled,
 * what a press does, and which icon and tooltip it shows. A press is tested in two halves.
 * press_button goes from the window's state to the button_pressed callback, watched through
 * RecordingEditorWindow; run_button goes from a name to an action, noted by RecordedActions. The
 * switches listed in kSwitches are the exception in both halves, since they flip a window property
 * and have no action.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "toolbar/toolbar_buttons.hpp"

using namespace tovu::editor;

namespace {

// Records each action the table calls, as "<action>" or "<action>(<args>)".
struct RecordedActions final : ToolbarActions {
    // Kept in call order. The tests use a new recorder for each button, so one press must leave
    // exactly one entry.
    std::vector<std::string> calls;
    void put(std::string call) { calls.push_back(std::move(call)); }

    // The recorded text is the method's name, so it can be compared directly with the button's
    // name; where the two differ, the map in EachPressRunsTheActionOfItsRow translates.
    void open_file() override { put("open_file"); }
    void save() override { put("save"); }
    void save_as() override { put("save_as"); }
    void export_file() override { put("export_file"); }
    void undo() override { put("undo"); }
    void redo() override { put("redo"); }
    void play_or_stop() override { put("play_or_stop"); }
    void zoom_out() override { put("zoom_out"); }
    void zoom_in() override { put("zoom_in"); }
    void zoom_fit() override { put("zoom_fit"); }
    void zoom_one_to_one() override { put("zoom_one_to_one"); }
    void vertical_zoom_in() override { put("vertical_zoom_in"); }
    void vertical_zoom_out() override { put("vertical_zoom_out"); }
    void open_editor_settings() override { put("open_editor_settings"); }
    void cut() override { put("cut"); }
    void copy() override { put("copy"); }
    void paste() override { put("paste"); }
    void delete_selection() override { put("delete_selection"); }
    void zero_selection() override { put("zero_selection"); }
    void trim_to_selection() override { put("trim_to_selection"); }
    void insert_silence() override { put("insert_silence"); }
    void cursor_to_start() override { put("cursor_to_start"); }
    void cursor_to_first_signal() override { put("cursor_to_first_signal"); }
    void cursor_to_last_signal() override { put("cursor_to_last_signal"); }
    void cursor_to_end() override { put("cursor_to_end"); }
    void fit_start_to_target() override { put("fit_start_to_target"); }
    void fit_end_to_target() override { put("fit_end_to_target"); }
    void toggle_marker() override { put("toggle_marker"); }
    void open_silence_detection() override { put("open_silence_detection"); }
    void detect_blocks() override { put("detect_blocks"); }
    void previous_marker() override { put("previous_marker"); }
    void next_marker() override { put("next_marker"); }
    void delete_all_markers() override { put("delete_all_markers"); }
    void fade(bool fade_in, FadeCurve curve) override {
        // The curve is written as its enumerator's number, as in "fade(in,0)", so the expected
        // texts depend on the order of FadeCurve.
        put(std::string("fade(") + (fade_in ? "in," : "out,") + std::to_string(int(curve)) + ")");
    }
    void gain() override { put("gain"); }
    void remove_dc_offset() override { put("remove_dc_offset"); }
    void swap_channels() override { put("swap_channels"); }
    void mix_to_mono() override { put("mix_to_mono"); }
    void normalize_peak() override { put("normalize_peak"); }
    void normalize_true_peak() override { put("normalize_true_peak"); }
    void normalize_loudness(std::int32_t preset) override { put("normalize_loudness(" + std::to_string(preset) + ")"); }
    void open_loudness_settings() override { put("open_loudness_settings"); }
    void show_statistics() override { put("show_statistics"); }
};

// Window states that put() sets up. Document and Mono come out the same: a document with one
// channel, no selection and nothing to paste or save.
enum State { NoDocument, Document, Selection, Mono, Stereo, Clipboard, ClipboardNoDocument, Saveable };

// Sets all seven properties whatever the state, so nothing is left over from before. Clipboard and
// Saveable also count as having a document.
void put(EditorWindow& w, State s) {
    w.has_document.set(s != NoDocument && s != ClipboardNoDocument);
    w.has_selection.set(s == Selection);
    w.channel_count.set(s == Stereo ? 2 : 1);
    w.can_paste.set(s == Clipboard || s == ClipboardNoDocument);
    w.can_save.set(s == Saveable);
    w.can_undo.set(s == Saveable);
    w.can_redo.set(s == Saveable);
}

// This set must match the table rows whose action is null; the table test checks it in both
// directions, so a new switch has to be added here too.
const std::set<std::string> kSwitches{"loop", "spectrogram", "spectrum"};

}  // namespace

TEST(ToolbarButtons, TableHoldsFiftyFiveButtonsInRowOrderWithTheirPictures) {
    const auto buttons = toolbar_buttons();
    ASSERT_EQ(buttons.size(), 55u);
    std::set<std::string> icons;
    std::map<int, int> per_row;
    int row = 1;
    for (const ToolbarButton& b : buttons) {
        // Row numbers may stay or rise but not fall, which keeps the buttons of one row together
        // in the table.
        EXPECT_GE(b.row, row) << b.name;
        row = b.row;
        ++per_row[b.row];
        EXPECT_NE(b.tooltip, "") << b.name;
        EXPECT_EQ(b.action == nullptr, kSwitches.contains(std::string(b.name))) << b.name;
        icons.insert(std::string(b.icon));
    }
    EXPECT_EQ(per_row, (std::map<int, int>{{1, 16}, {2, 19}, {3, 20}}));
    icons.insert("stop");
    // The shared gear leaves 54 different icons among 55 buttons; "stop" belongs to no row of its
    // own and brings the count back to 55.
    EXPECT_EQ(icons.size(), 55u);  // the gear serves both settings buttons; play and stop share one
}

// The markup names each button by its row's name: every name finds its own
// row (two rows of one name would put one button's press on the other).
TEST(ToolbarButtons, EachNameFindsItsOwnRow) {
    for (const ToolbarButton& b : toolbar_buttons()) {
        EXPECT_NE(b.name, "");
        // Compares addresses, so the look-up must return the entry of this very table and not a
        // copy.
        EXPECT_EQ(toolbar_button(b.name), &b) << b.name;
    }
    EXPECT_EQ(toolbar_button(""), nullptr);
    EXPECT_EQ(toolbar_button("no_such_button"), nullptr);
}

TEST(ToolbarButtons, EachButtonIsPressedOnlyWhileItsRuleHolds) {
    // A button in none of these sets, other than paste, is expected to need an open document and
    // nothing more. A new button with another rule has to be listed here.
    const std::set<std::string> always{"open", "editor_settings", "loudness_settings"};
    const std::set<std::string> saveable{"save", "undo", "redo"};
    const std::set<std::string> on_selection{"cut",
                                             "copy",
                                             "delete",
                                             "zero_selection",
                                             "trim_to_selection",
                                             "fade_in_linear",
                                             "fade_in_log",
                                             "fade_in_exp",
                                             "fade_in_scurve",
                                             "fade_in_equalpower",
                                             "fade_out_linear",
                                             "fade_out_log",
                                             "fade_out_exp",
                                             "fade_out_scurve",
                                             "fade_out_equalpower"};
    const std::set<std::string> stereo{"swap_channels", "mix_to_mono"};
    for (State s : {NoDocument, Document, Selection, Mono, Stereo, Clipboard, ClipboardNoDocument, Saveable}) {
        RecordingEditorWindow w;
        std::vector<std::string> pressed;
        // Joining name and preset into one string lets a single comparison check both arguments
        // and the number of calls.
        w.button_pressed.install(
            [&](std::string name, std::int32_t preset) { pressed.push_back(name + " " + std::to_string(preset)); });
        put(w, s);
        const bool doc = s != NoDocument && s != ClipboardNoDocument;
        for (const ToolbarButton& b : toolbar_buttons()) {
            const std::string name(b.name);
            pressed.clear();
            // Read before the press, because the window is shared by the buttons of one state and
            // the press may flip it.
            const bool was_loop = w.loop_enabled.get();
            bool expect = doc;
            // Starts from the general rule and overwrites it for the special ones. No name is in
            // two sets, so the order of these lines does not matter among themselves.
            if (always.contains(name)) expect = true;
            if (saveable.contains(name)) expect = s == Saveable;
            if (on_selection.contains(name)) expect = s == Selection;
            if (name == "paste") expect = s == Clipboard;
            if (stereo.contains(name)) expect = s == Stereo;
            EXPECT_EQ(button_enabled(w, b), expect) << name << " state " << s;
            // The return value says whether the press was taken, so it must agree with
            // button_enabled.
            EXPECT_EQ(press_button(w, b.name, 2), expect) << name << " state " << s;
            // A switch that is enabled returns true but sends no callback; a disabled button sends
            // none either.
            if (!expect || kSwitches.contains(name)) {
                EXPECT_TRUE(pressed.empty()) << name;
                if (name == "loop") {
                    // With booleans, != acts as exclusive or: loop must have flipped if the press
                    // was expected to count (false becomes true) and kept its value if not.
                    EXPECT_EQ(w.loop_enabled.get(), was_loop != expect);
                }
                continue;
            }
            // The preset index is passed on for ordinary buttons too, not just for the one that
            // uses it.
            EXPECT_EQ(pressed, std::vector<std::string>{name + " 2"});
        }
    }
    RecordingEditorWindow w;
    EXPECT_FALSE(press_button(w, "no_such_button"));
}

// What the program does with a press: the row's own action, with the
// fade's direction and curve and the preset's index.
TEST(ToolbarButtons, EachPressRunsTheActionOfItsRow) {
    // Lists only the buttons whose recorded text differs from their name. Both fade directions
    // number their curves alike, from 0 for linear to 4 for equal power.
    const std::map<std::string, std::string> named{
        {"open", "open_file"},
        {"export", "export_file"},
        {"play", "play_or_stop"},
        {"editor_settings", "open_editor_settings"},
        {"delete", "delete_selection"},
        {"detect_silence", "open_silence_detection"},
        {"fade_in_linear", "fade(in,0)"},
        {"fade_in_log", "fade(in,1)"},
        {"fade_in_exp", "fade(in,2)"},
        {"fade_in_scurve", "fade(in,3)"},
        {"fade_in_equalpower", "fade(in,4)"},
        {"fade_out_linear", "fade(out,0)"},
        {"fade_out_log", "fade(out,1)"},
        {"fade_out_exp", "fade(out,2)"},
        {"fade_out_scurve", "fade(out,3)"},
        {"fade_out_equalpower", "fade(out,4)"},
        {"dc_offset", "remove_dc_offset"},
        {"lufs_normalize", "normalize_loudness(3)"},
        {"loudness_settings", "open_loudness_settings"},
        {"statistics", "show_statistics"},
    };
    std::set<std::string> seen;
    for (const ToolbarButton& b : toolbar_buttons()) {
        const std::string name(b.name);
        RecordedActions actions;
        // run_button takes no window, so it does not ask whether the button is enabled; that is
        // press_button's part. For a switch it returns false, just as for an unknown name.
        EXPECT_EQ(run_button(actions, b.name, 3), !kSwitches.contains(name)) << name;
        if (kSwitches.contains(name)) {
            EXPECT_TRUE(actions.calls.empty()) << name;
            continue;
        }
        // Stops the test here on failure, because the next lines read calls[0].
        ASSERT_EQ(actions.calls.size(), 1u) << name;
        EXPECT_EQ(actions.calls[0], named.contains(name) ? named.at(name) : name);
        // insert reports false in second when the text was already there, which would mean two
        // buttons doing the same thing.
        EXPECT_TRUE(seen.insert(actions.calls[0]).second) << "two buttons run " << actions.calls[0];
    }
    RecordedActions actions;
    EXPECT_FALSE(run_button(actions, "no_such_button", 0));
    EXPECT_TRUE(actions.calls.empty());
}

TEST(ToolbarButtons, SwitchesFlipTheirPropertyAndStayActiveWhenDisabled) {
    RecordingEditorWindow w;
    w.has_document.set(true);
    // Pairs each switch with the address of its property in w, so one loop can read back what a
    // press by name has changed.
    const std::pair<const char*, Property<bool>*> switches[] = {
        {"loop", &w.loop_enabled}, {"spectrogram", &w.show_spectrogram}, {"spectrum", &w.show_spectrum}};
    for (auto [name, prop] : switches) {
        const ToolbarButton& b = *toolbar_button(name);
        EXPECT_FALSE(button_active(w, b));
        EXPECT_TRUE(press_button(w, name));
        EXPECT_TRUE(prop->get());
        EXPECT_TRUE(button_active(w, b));
        EXPECT_TRUE(press_button(w, name));
        EXPECT_FALSE(prop->get());
    }
    w.show_spectrum.set(true);
    // Closing the document disables the switch but leaves it showing as on, and the refused press
    // below must not change the property.
    w.has_document.set(false);
    EXPECT_TRUE(button_active(w, *toolbar_button("spectrum")));
    EXPECT_FALSE(press_button(w, "spectrum"));
    EXPECT_TRUE(w.show_spectrum.get());
    // "open" can be pressed without a document, but it is no switch and so does not show as
    // active.
    EXPECT_FALSE(button_active(w, *toolbar_button("open")));
}

TEST(ToolbarButtons, PlayAndPresetButtonsFollowTheWindow) {
    const ToolbarButton& play = *toolbar_button("play");
    EXPECT_EQ(button_tooltip(play, false), "Abspielen (Leertaste)");
    EXPECT_EQ(button_icon(play, false), "play");
    EXPECT_EQ(button_tooltip(play, true), "Stopp (Leertaste)");
    EXPECT_EQ(button_icon(play, true), "stop");
    EXPECT_EQ(button_tooltip(*toolbar_button("lufs_normalize"), false, "Podcast"), "LUFS-Normalisierung: Podcast");
    // This button uses neither the playing flag nor the preset's name, so its tooltip must come
    // out unchanged although both are given.
    EXPECT_EQ(button_tooltip(*toolbar_button("normalize_peak"), true, "Podcast"),
              "Peak auf eingestellte dBFS normalisieren (Auswahl, sonst ganze Datei)");
    // The playing flag differs between the two calls to show that it has no effect on the gear.
    EXPECT_EQ(button_icon(*toolbar_button("loudness_settings"), true),
              button_icon(*toolbar_button("editor_settings"), false));
}
