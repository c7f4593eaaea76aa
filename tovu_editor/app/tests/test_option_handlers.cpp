// The toolbar's option controls store their settings (and write the file),
// the monitor gain follows the slider, and the view and cursor buttons move
// the active document's view.
#include <gtest/gtest.h>

#include <cmath>

#include "app/option_handlers.hpp"
#include "app_fixture.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"

namespace tovu::editor::test_app {
namespace {

// A text that can't be read as a rate gives 0, the same value as "Original", so a bad entry falls
// back to keeping the file's own rate.
TEST(OptionTexts, ChoiceTextsReadBackAsStated) {
    // Parsing takes the leading number and ignores what follows, so "22050 Hz Hz" gives 22050. A
    // plus sign is accepted, but a leading blank or a minus gives 0. 4294967296 is 2^32, one more
    // than a uint32 holds, and gives 0 instead of wrapping.
    const std::pair<const char*, std::uint32_t> rates[] = {
        {"Original", 0},        {"44100 Hz", 44100},  {"96000 Hz", 96000},
        {"22050 Hz Hz", 22050}, {"+48000", 48000},    {"-1 Hz", 0},
        {" 48000 Hz", 0},       {"4294967296 Hz", 0}, {"", 0}};
    for (auto [text, rate] : rates) EXPECT_EQ(save_rate_from_text(text), rate) << text;

    using settings::SaveFormat;
    EXPECT_EQ(save_format_from_text("16-bit PCM"), SaveFormat::Pcm16);
    EXPECT_EQ(save_format_from_text("24-bit PCM"), SaveFormat::Pcm24);
    EXPECT_EQ(save_format_from_text("32-bit Float"), SaveFormat::Float32);
    // The match is case-sensitive: a small "f" is already an unknown text, and unknown texts mean
    // Original.
    EXPECT_EQ(save_format_from_text("32-bit float"), SaveFormat::Original);
    EXPECT_EQ(save_format_from_text("Wie Eingangsformat"), SaveFormat::Original);

    EXPECT_EQ(channel_target_from_text("Links"), 1);
    EXPECT_EQ(channel_target_from_text("Rechts"), 2);
    EXPECT_EQ(channel_target_from_text("Beide"), 0);
    EXPECT_EQ(channel_target_from_text("links"), 0);
}

TEST(OptionTexts, MonitorGainMutesAtTheBottomAndNeverExceedsOne) {
    // The mute begins at -39.5 dB, a little above -40. At -39.4 dB the usual formula applies
    // again: 10^(-39.4/20) is about 0.0107.
    EXPECT_EQ(monitor_gain_from_db(-39.5f), 0.0f);
    EXPECT_EQ(monitor_gain_from_db(-40.0f), 0.0f);
    // NaN compares false with everything, so it needs a defined result; here it mutes.
    EXPECT_EQ(monitor_gain_from_db(NAN), 0.0f);
    EXPECT_NEAR(monitor_gain_from_db(-39.4f), 0.0107f, 0.0001f);
    EXPECT_EQ(monitor_gain_from_db(6.0f), 1.0f);
    EXPECT_EQ(monitor_gain_from_db(0.0f), 1.0f);
}

TEST(OptionTexts, VerticalZoomReachesItsBoundsInFloatSteps) {
    float z = 1.0f;
    for (int i = 0; i < 12; ++i) z = vertical_zoom_in(z);
    // EXPECT_FLOAT_EQ tolerates 4 ULPs and 63.999992 lies about 2 below 64, so the next check
    // alone would also pass at exactly 64. This one proves that rounding leaves twelve steps short
    // of the bound and that a thirteenth is needed.
    EXPECT_LT(z, 64.0f);
    EXPECT_FLOAT_EQ(z, 63.999992f);
    z = vertical_zoom_in(z);
    EXPECT_EQ(z, 64.0f);
    EXPECT_EQ(vertical_zoom_in(z), 64.0f);
    z = 64.0f;
    for (int i = 0; i < 12; ++i) z = vertical_zoom_out(z);
    EXPECT_EQ(z, 1.0f);
    EXPECT_EQ(vertical_zoom_out(z), 1.0f);
}

class OptionHandlers : public AppFixture {
protected:
    // Initialised after the base fixture and before the constructor body, so the store exists when
    // start() receives it. The test keeps its own share to flush it later.
    std::shared_ptr<EditorSettingsStore> store_ =
        std::make_shared<EditorSettingsStore>(editor_settings_file(), settings::default_editor_config(), true);
    OptionHandlers() { start(store_); }

    // Flushes first, so that the file read back holds the settings raised just before; reads at
    // most 1 MiB.
    Json saved() {
        EXPECT_TRUE(store_->flush());
        auto text = read_regular_file(home_.work_dir() / "editor_config.json", 1 << 20);
        EXPECT_TRUE(text);
        return Json::parse(*text);
    }
};

TEST_F(OptionHandlers, ControlsStoreTheirSettingsAndWriteTheFile) {
    window_.save_rate_selected.raise("96000 Hz");
    window_.save_format_selected.raise("24-bit PCM");
    window_.dither_toggled.raise(false);
    window_.follow_cursor_toggled.raise(false);
    window_.output_device_selected.raise("USB Audio");
    window_.monitor_volume_changed.raise(6.0f);
    EXPECT_EQ(app_->state().config().save_rate, 96000u);
    // The gain is capped at 1 while the setting keeps the full 6 dB, as the file shows below.
    EXPECT_EQ(app_->processing().playback().monitor_gain, 1.0f);
    Json j = saved();
    EXPECT_EQ(j["save_rate"], 96000);
    EXPECT_EQ(j["save_format"], "pcm24");
    EXPECT_EQ(j["dither_16bit"], false);
    EXPECT_EQ(j["follow_cursor"], false);
    EXPECT_EQ(j["output_device"], "USB Audio");
    EXPECT_EQ(j["monitor_volume_db"], 6.0);

    window_.output_device_selected.raise("Standard");
    window_.save_rate_selected.raise("Original");
    window_.monitor_volume_moved.raise(-39.5f);  // live only
    EXPECT_EQ(app_->processing().playback().monitor_gain, 0.0f);
    j = saved();
    // "Standard" is stored as null, not as a device name.
    EXPECT_TRUE(j["output_device"].is_null());
    EXPECT_EQ(j["save_rate"], 0);
    // Moving the slider changed the gain to 0 but not the setting, so the 6 dB from
    // monitor_volume_changed remain.
    EXPECT_EQ(j["monitor_volume_db"], 6.0);
}

TEST_F(OptionHandlers, ViewAndCursorButtonsMoveTheActiveDocument) {
    // Without a document nothing happens.
    window_.button_pressed.raise("zoom_one_to_one", 0);
    window_.button_pressed.raise("cursor_to_end", 0);

    open({make_wav("a.wav", 0.1f)});  // 4800 frames
    Document& doc = *app_->state().documents().active();
    window_.waveform_width.set(1000.0f);
    doc.cursor = 3000;
    window_.button_pressed.raise("zoom_one_to_one", 0);
    EXPECT_EQ(doc.zoom, 3);  // h = 5 → bit length 3, one frame per pixel
    // The 1000 frames in view are centred on the cursor: 3000 − 500 = 2500.
    EXPECT_EQ(doc.view_start, 2500u);
    doc.cursor = 4700;
    window_.button_pressed.raise("zoom_one_to_one", 0);
    // Centring would give 4700 − 500 = 4200, but the last full view starts at 4800 − 1000 = 3800.
    EXPECT_EQ(doc.view_start, 3800u);  // at most frames − w
    window_.waveform_width.set(6000.0f);
    window_.button_pressed.raise("zoom_one_to_one", 0);
    EXPECT_EQ(doc.view_start, 0u);  // fewer frames than the view is wide

    window_.waveform_width.set(1000.0f);
    // Zoom 1 is left over from the press at 6000 px, since changing the width doesn't change the
    // zoom. The view then spans 2000 frames and ends at the cursor: 4800 − 2000 = 2800.
    window_.button_pressed.raise("cursor_to_end", 0);  // zoom 1 at 1000 px: 2 frames per pixel
    EXPECT_EQ(doc.cursor, 4800u);
    EXPECT_EQ(doc.view_start, 2800u);
    window_.button_pressed.raise("zoom_fit", 0);
    EXPECT_EQ(doc.zoom, 0);
    EXPECT_EQ(doc.view_start, 0u);
    window_.button_pressed.raise("cursor_to_start", 0);
    EXPECT_EQ(doc.cursor, 0u);
    // Twelve presses from 1 stop just short of 64 by rounding; the thirteenth lands on it.
    for (int i = 0; i < 13; ++i) window_.button_pressed.raise("vertical_zoom_in", 0);
    EXPECT_EQ(doc.vertical_zoom, 64.0f);
    // A press at the limit changes nothing and draws nothing anew.
    app_->state().documents().take_redraw();
    window_.button_pressed.raise("vertical_zoom_in", 0);
    EXPECT_FALSE(app_->state().documents().take_redraw());
    window_.button_pressed.raise("vertical_zoom_out", 0);
    EXPECT_LT(doc.vertical_zoom, 64.0f);
}

// The question is bound to the document's id when it is asked, so a tab change before the answer
// can't redirect the deletion.
TEST_F(OptionHandlers, DeleteAllMarkersAsksAndClearsOnlyTheDocumentAskedAbout) {
    auto ids = open({make_wav("a.wav", 0.1f), make_wav("b.wav", 0.2f)});
    app_->session().document_tab_selected(1);
    window_.button_pressed.raise("delete_all_markers", 0);
    EXPECT_EQ(window_.status_text.get(), "Keine Marker vorhanden");
    EXPECT_FALSE(window_.dialogs().message_box_visible.get());

    app_->state().documents().find(ids[1])->markers = {100, 200, 300};
    app_->state().documents().find(ids[0])->markers = {50};
    window_.button_pressed.raise("delete_all_markers", 0);
    // The count covers the active document's three markers, not the one in the other tab.
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "Alle 3 Marker löschen?");
    EXPECT_EQ(window_.dialogs().message_box_button_1_text.get(), "Löschen");
    EXPECT_EQ(window_.dialogs().message_box_button_2_text.get(), "Abbrechen");
    EXPECT_EQ(window_.dialogs().message_box_button_3_text.get(), "");
    // The other tab becomes active before the answer arrives.
    app_->session().document_tab_selected(0);
    // Answer 0 is the first button, "Löschen".
    window_.dialogs().message_box_answered.raise(0);
    EXPECT_TRUE(app_->state().documents().find(ids[1])->markers.empty());
    // Clearing whichever document is active when the answer arrives would empty this one instead.
    EXPECT_EQ(app_->state().documents().find(ids[0])->markers.size(), 1u);
}

}  // namespace
}  // namespace tovu::editor::test_app
