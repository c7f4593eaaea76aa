#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "toolbar/toolbar_units.hpp"

using namespace tovu::editor;

namespace {

// Installs a recorder on every callback a toolbar unit can raise.
struct Raised {
    std::vector<std::string> calls;

    explicit Raised(EditorWindow& w) {
        auto plain = [this](Callback<void()>& cb) { cb.install([this, &cb] { calls.emplace_back(cb.name()); }); };
        for (Callback<void()>* cb : {&w.open_file_clicked,
                                     &w.save_clicked,
                                     &w.save_as_clicked,
                                     &w.export_clicked,
                                     &w.undo_clicked,
                                     &w.redo_clicked,
                                     &w.play_stop_clicked,
                                     &w.zoom_out_clicked,
                                     &w.zoom_in_clicked,
                                     &w.zoom_whole_file_clicked,
                                     &w.zoom_one_to_one_clicked,
                                     &w.vertical_zoom_in_clicked,
                                     &w.vertical_zoom_out_clicked,
                                     &w.cut_clicked,
                                     &w.copy_clicked,
                                     &w.paste_clicked,
                                     &w.delete_clicked,
                                     &w.silence_selection_clicked,
                                     &w.trim_to_selection_clicked,
                                     &w.insert_silence_clicked,
                                     &w.cursor_to_start_clicked,
                                     &w.cursor_to_first_signal_clicked,
                                     &w.cursor_to_last_signal_clicked,
                                     &w.cursor_to_end_clicked,
                                     &w.pad_trim_start_clicked,
                                     &w.pad_trim_end_clicked,
                                     &w.toggle_marker_clicked,
                                     &w.detect_blocks_clicked,
                                     &w.previous_marker_clicked,
                                     &w.next_marker_clicked,
                                     &w.delete_all_markers_clicked,
                                     &w.gain_clicked,
                                     &w.remove_dc_clicked,
                                     &w.swap_channels_clicked,
                                     &w.mono_clicked,
                                     &w.peak_normalize_clicked,
                                     &w.true_peak_normalize_clicked,
                                     &w.loudness_settings_clicked,
                                     &w.statistics_clicked,
                                     &w.dialogs().editor_settings_opened,
                                     &w.dialogs().silence_dialog_opened})
            plain(*cb);
        w.fade_clicked.install([this](bool in, std::string curve) {
            calls.push_back(std::string("fade_clicked(") + (in ? "in," : "out,") + curve + ")");
        });
        w.lufs_normalize_clicked.install(
            [this](std::int32_t i) { calls.push_back("lufs_normalize_clicked(" + std::to_string(i) + ")"); });
    }
};

enum State { NoDocument, Document, Selection, Mono, Stereo, Clipboard, ClipboardNoDocument, Saveable };

void put(EditorWindow& w, State s) {
    w.has_document.set(s != NoDocument && s != ClipboardNoDocument);
    w.has_selection.set(s == Selection);
    w.channel_count.set(s == Stereo ? 2 : 1);
    w.can_paste.set(s == Clipboard || s == ClipboardNoDocument);
    w.can_save.set(s == Saveable);
    w.can_undo.set(s == Saveable);
    w.can_redo.set(s == Saveable);
}

}  // namespace

TEST(ToolbarUnits, TableHoldsFiftyFiveUnitsInRowOrderWithTheirPictures) {
    const auto units = toolbar_units();
    ASSERT_EQ(units.size(), 55u);
    std::set<std::string> icons;
    for (int i = 0; i < 55; ++i) {
        EXPECT_EQ(units[std::size_t(i)].unit, i);
        EXPECT_EQ(units[std::size_t(i)].row, i <= 15 ? 1 : i <= 34 ? 2 : 3);
        EXPECT_NE(std::string(units[std::size_t(i)].tooltip), "");
        icons.insert(units[std::size_t(i)].icon);
    }
    icons.insert("stop");
    EXPECT_EQ(icons.size(), 55u);  // the gear serves 15 and 52; play and stop share unit 6
    EXPECT_EQ(toolbar_unit(55), nullptr);
    EXPECT_EQ(toolbar_unit(-1), nullptr);
}

// The markup names each button by its unit's name: every name finds its own
// unit (two units of one name would put one button's click on the other).
TEST(ToolbarUnits, EachNameFindsItsOwnUnit) {
    for (const ToolbarUnit& u : toolbar_units()) {
        EXPECT_NE(std::string(u.name), "");
        EXPECT_EQ(toolbar_unit_named(u.name), u.unit) << u.name;
    }
    EXPECT_EQ(toolbar_unit_named("normalize_peak"), 49);
    EXPECT_EQ(toolbar_unit_named("loudness_settings"), 52);
    EXPECT_EQ(toolbar_unit_named(""), -1);
    EXPECT_EQ(toolbar_unit_named("no_such_unit"), -1);
}

TEST(ToolbarUnits, EachUnitRaisesItsCallbackOnlyWhileItsConditionHolds) {
    // For each state, the units that act and what they raise.
    const std::map<int, std::string> always{
        {0, "open_file_clicked"}, {15, "editor_settings_opened"}, {52, "loudness_settings_clicked"}};
    const std::set<int> toggles{7, 14, 54};
    for (State s : {NoDocument, Document, Selection, Mono, Stereo, Clipboard, ClipboardNoDocument, Saveable}) {
        RecordingEditorWindow w;
        Raised raised(w);
        put(w, s);
        const bool doc = s != NoDocument && s != ClipboardNoDocument;
        for (int u = 0; u < 55; ++u) {
            raised.calls.clear();
            const bool was_loop = w.loop_enabled.get();
            const bool acted = click_unit(w, u, 2);
            bool expect = doc;
            if (always.contains(u)) expect = true;
            if (u == 1 || u == 4 || u == 5) expect = s == Saveable;
            if ((u >= 16 && u <= 21) || (u >= 35 && u <= 44)) expect = s == Selection;
            if (u == 18) expect = s == Clipboard;
            if (u == 47 || u == 48) expect = s == Stereo;
            EXPECT_EQ(acted, expect) << "unit " << u << " state " << s;
            EXPECT_EQ(unit_enabled(w, u), expect) << "unit " << u << " state " << s;
            if (!acted || toggles.contains(u)) {
                EXPECT_TRUE(raised.calls.empty()) << "unit " << u;
                if (u == 7) {
                    EXPECT_EQ(w.loop_enabled.get(), was_loop != acted);
                }
                continue;
            }
            ASSERT_EQ(raised.calls.size(), 1u) << "unit " << u;
            const std::string& call = raised.calls[0];
            const std::map<int, std::string> special{
                {15, "editor_settings_opened"},   {30, "silence_dialog_opened"}, {35, "fade_clicked(in,linear)"},
                {38, "fade_clicked(in,scurve)"},  {41, "fade_clicked(out,log)"}, {44, "fade_clicked(out,equalpower)"},
                {51, "lufs_normalize_clicked(2)"}};
            if (special.contains(u)) {
                EXPECT_EQ(call, special.at(u));
            } else if (u < 35 || u > 44) {
                EXPECT_EQ(call, toolbar_unit(u)->callback) << u;
            }
        }
    }
}

TEST(ToolbarUnits, TogglesFlipTheirPropertyAndStayActiveWhenDisabled) {
    RecordingEditorWindow w;
    w.has_document.set(true);
    const std::pair<int, Property<bool>*> toggles[] = {
        {7, &w.loop_enabled}, {14, &w.show_spectrogram}, {54, &w.show_spectrum}};
    for (auto [unit, prop] : toggles) {
        EXPECT_FALSE(unit_active(w, unit));
        EXPECT_TRUE(click_unit(w, unit));
        EXPECT_TRUE(prop->get());
        EXPECT_TRUE(unit_active(w, unit));
        EXPECT_TRUE(click_unit(w, unit));
        EXPECT_FALSE(prop->get());
    }
    w.show_spectrum.set(true);
    w.has_document.set(false);
    EXPECT_TRUE(unit_active(w, 54));
    EXPECT_FALSE(click_unit(w, 54));
    EXPECT_TRUE(w.show_spectrum.get());
    EXPECT_FALSE(unit_active(w, 0));
}

TEST(ToolbarUnits, PlayUnitAndPresetButtonsFollowTheWindow) {
    RecordingEditorWindow w;
    EXPECT_EQ(unit_tooltip(w, 6), "Abspielen (Leertaste)");
    EXPECT_EQ(unit_icon(w, 6), "play");
    w.is_playing.set(true);
    EXPECT_EQ(unit_tooltip(w, 6), "Stopp (Leertaste)");
    EXPECT_EQ(unit_icon(w, 6), "stop");
    EXPECT_EQ(unit_tooltip(w, 51, "Podcast"), "LUFS-Normalisierung: Podcast");
    EXPECT_EQ(unit_icon(w, 52), unit_icon(w, 15));
}
