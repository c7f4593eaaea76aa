/*
 * Checks the values that pass between the editor's dialogs and its settings. The first test stores
 * raw dialog numbers in a fresh config and reads one back, the second turns silent runs into
 * marker positions. The fixture test writes a loudness preset into the dialog's properties, reads
 * it back, then spoils single properties in turn. Its sections build on one another: they share
 * one window, so a property set early keeps its value for the checks further down.
 */
#include <gtest/gtest.h>

#include "dialogs/dialog_values.hpp"
#include "dialogs/loudness_dialog.hpp"

namespace tovu::editor {
namespace {

TEST(DialogValues, SettingsAreBoundedAndRoundedOnStore) {
    struct Case {
        const char* name;
        EditorSettingsValues in;
        // The order differs from the input's: the input gives the pad time before the crossfade,
        // here the crossfade comes first. In the first case 1234.5 is the pad, expected as 1235,
        // and 2.5 the crossfade.
        float peak, true_peak, silence, crossfade;
        std::uint32_t pad, autosave;
    };
    const Case cases[] = {
        {"in range", {-1.0f, -2.0f, -60.0f, 1234.5f, 2.5f, 30.4f, true, true}, -1.0f, -2.0f, -60.0f, 2.5f, 1235, 30},
        {"above",
         {3.0f, 1.0f, 5.0f, 650000.0f, 1500.0f, 7200.0f, false, false},
         0.0f,
         0.0f,
         0.0f,
         1000.0f,
         600000,
         3600},
        {"below", {-55.0f, -41.0f, -130.0f, -5.0f, -1.0f, -1.0f, false, false}, -40.0f, -40.0f, -120.0f, 0.0f, 0, 0},
        {"NaN", {NAN, NAN, NAN, NAN, NAN, NAN, false, false}, -40.0f, -40.0f, -120.0f, 0.0f, 0, 0},
    };
    // Exact float comparison works because the expected values are the limits themselves or inputs
    // stored unchanged. NaN is expected to end at the lower limit of its setting, as in the
    // "below" case.
    for (const Case& c : cases) {
        settings::EditorConfig cfg = settings::default_editor_config();
        store_settings_values(c.in, cfg);
        EXPECT_EQ(cfg.target_peak_db, c.peak) << c.name;
        EXPECT_EQ(cfg.target_true_peak_db, c.true_peak) << c.name;
        EXPECT_EQ(cfg.silence_threshold_db, c.silence) << c.name;
        EXPECT_EQ(cfg.crossfade_ms, c.crossfade) << c.name;
        EXPECT_EQ(cfg.pad_target_ms, c.pad) << c.name;
        EXPECT_EQ(cfg.autosave_secs, c.autosave) << c.name;
        EXPECT_EQ(cfg.snap_zero_crossing, c.in.snap_zero_crossing) << c.name;
        EXPECT_EQ(cfg.undo_disk, c.in.undo_disk) << c.name;
        // Reading back gives the rounded pad time, 1235 and not the 1234.5 that was entered.
        EXPECT_EQ(settings_values_from(cfg).pad_target_ms, float(c.pad)) << c.name;
    }
}

TEST(DialogValues, SilenceMarkers) {
    using Runs = std::vector<std::pair<Frame, Frame>>;
    // A leading silence gives only its end, a trailing one only its start.
    EXPECT_EQ(markers_with_silences(Runs{{0, 48000}}, {}, 480000, false), (std::vector<Frame>{48000}));
    EXPECT_EQ(markers_with_silences(Runs{{400000, 480000}}, {}, 480000, false), (std::vector<Frame>{400000}));
    // Both borders of this run are the file's own ends, so it gives no marker; the true drops the
    // kept marker 7 as well.
    EXPECT_TRUE(markers_with_silences(Runs{{0, 480000}}, {7}, 480000, true).empty());
    // Kept markers merge in order; a marker on a border stays once.
    EXPECT_EQ(markers_with_silences(Runs{{100, 200}, {300, 400}}, {500, 200, 50}, 1000, false),
              (std::vector<Frame>{50, 100, 200, 300, 400, 500}));
    // The same true drops 500, where the call with false above kept its markers.
    EXPECT_EQ(markers_with_silences(Runs{{100, 200}}, {500}, 1000, true), (std::vector<Frame>{100, 200}));
}

class LoudnessDialog : public ::testing::Test {
protected:
    RecordingEditorWindow window_;
    // Bound to window_, so it must stay declared after it: members are initialised in declaration
    // order.
    EditorDialogs& d_ = window_.dialogs();
};

TEST_F(LoudnessDialog, ShowAndReadBack) {
    auto presets = settings::default_loudness_presets();
    presets[1].comp_ratio = 150.0f;
    set_preset_names_model(presets, d_);
    EXPECT_EQ(d_.preset_names.get(), (StringList{presets[0].name, presets[1].name}));
    show_loudness_preset(presets, d_, 1);
    EXPECT_EQ(d_.selected_preset.get(), 1);
    EXPECT_EQ(d_.preset_ratio_text.get(), "Limiter");
    EXPECT_FALSE(d_.compressor_curve_path.get().empty());
    auto read = read_loudness_preset(d_);
    ASSERT_TRUE(read);
    settings::LoudnessPreset expected = presets[1];
    // A ratio of 150 is shown as "Limiter", and that text reads back as 1000, so the ratio is the
    // one field that does not survive the round trip.
    expected.comp_ratio = 1000.0f;
    EXPECT_EQ(*read, expected);

    // Blank name, negative times, a comma ratio.
    d_.preset_name.set("  ");
    d_.preset_attack_ms.set(-4.0f);
    d_.preset_knee_db.set(NAN);
    d_.preset_ratio_text.set("2,5");
    read = read_loudness_preset(d_);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Preset");
    EXPECT_EQ(read->comp_attack_ms, 0.0f);
    EXPECT_EQ(read->comp_knee_db, 0.0f);
    EXPECT_EQ(read->comp_ratio, 2.5f);

    // A ratio that does not read: error text, both paths gone, handles kept.
    const float handle = d_.compressor_handle_1_y.get();
    d_.preset_ratio_text.set("3:1");
    EXPECT_EQ(read_loudness_preset(d_).error(), "Ungültiger Wert für Ratio: 3:1");
    update_compressor_curve(d_);
    EXPECT_EQ(d_.compressor_curve_path.get(), "");
    EXPECT_EQ(d_.compressor_threshold_path.get(), "");
    EXPECT_EQ(d_.compressor_handle_1_y.get(), handle);

    // Past the list: nothing shown, the check box as it was.
    d_.preset_compressor_enabled.set(false);
    // The list holds two presets, so index 2 is the first one past its end.
    show_loudness_preset(presets, d_, 2);
    EXPECT_EQ(d_.selected_preset.get(), -1);
    EXPECT_EQ(d_.preset_name.get(), "");
    EXPECT_EQ(d_.preset_ratio_text.get(), "");
    EXPECT_EQ(d_.preset_target_lufs.get(), 0.0f);
    EXPECT_EQ(d_.preset_knee_db.get(), 0.0f);
    EXPECT_FALSE(d_.preset_compressor_enabled.get());
}

}  // namespace
}  // namespace tovu::editor
