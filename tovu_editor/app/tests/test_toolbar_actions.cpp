// The toolbar's buttons drive the actions: each group clicked on an open
// document shows its status and records its undo step; the normalisation
// targets reach the settings only as finite numbers; padding to a long
// target time counts frames in 64 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_fixture.hpp"
#include "toolbar/toolbar_units.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"

namespace tovu::editor::test_app {
namespace {

class ToolbarActions : public AppFixture {
protected:
    std::shared_ptr<EditorSettingsStore> store_ =
        std::make_shared<EditorSettingsStore>(editor_settings_file(), config::default_editor_config(), true);
    ToolbarActions() { start(store_); }

    Document& doc() { return app_->documents[app_->active]; }
    // A click on the unit as the window's button makes it, after the tick
    // has published the document's state.
    bool click(int unit, std::int32_t preset = 0) {
        app_->tick();
        return click_unit(window_, unit, preset);
    }
    std::string undo_label() {
        EXPECT_TRUE(click(4));
        const std::string text = window_.status_text.get();
        EXPECT_TRUE(click(5));
        return text;
    }
    Json saved() {
        EXPECT_TRUE(store_->flush());
        auto text = read_regular_file(home_.work_dir() / "editor_config.json", 1 << 20);
        return text ? Json::parse(*text) : Json();
    }
};

TEST_F(ToolbarActions, EachGroupActsOnTheDocumentThroughItsButton) {
    open({make_wav("a.wav", 0.25f)});
    doc().selection = FrameRange{1000, 2000};
    window_.fade_preview_enabled.set(false);

    const struct {
        int unit;
        const char* status;
        const char* undo;
    } cases[] = {
        {35, "Fade-in (Linear) angewandt", "Rückgängig: Fade-in"},
        {43, "Fade-out (S-Kurve) angewandt", "Rückgängig: Fade-out"},
        {45, "Gain -3.0 dB angewandt", "Rückgängig: Gain -3.0 dB"},
        {20, nullptr, "Rückgängig: Nullen"},
        {49, "Peak auf -1.0 dBFS normalisiert", nullptr},
    };
    for (const auto& c : cases) {
        window_.status_text.set("");
        ASSERT_TRUE(click(c.unit)) << c.unit;
        if (c.status) {
            EXPECT_TRUE(window_.status_text.get().starts_with(c.status)) << window_.status_text.get();
        }
        EXPECT_NE(window_.status_text.get(), "") << c.unit;
        if (c.undo) {
            EXPECT_EQ(undo_label(), c.undo) << c.unit;
        }
    }
    // Cut, then paste at the cursor: the clipboard enables paste.
    doc().selection = FrameRange{0, 480};
    ASSERT_TRUE(click(16));
    EXPECT_EQ(window_.status_text.get(), "Auswahl ausgeschnitten");
    EXPECT_EQ(doc().frames(), 4800u - 480u);
    ASSERT_TRUE(click(18));
    EXPECT_EQ(doc().frames(), 4800u);
    // Marker group: set, then ask before deleting all.
    ASSERT_TRUE(click(29));
    EXPECT_EQ(doc().markers.size(), 1u);
    ASSERT_TRUE(click(34));
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "Alle 1 Marker löschen?");
    window_.dialogs().message_box_answered.raise(0);
    EXPECT_TRUE(doc().markers.empty());
    // View group.
    ASSERT_TRUE(click(12));
    EXPECT_GT(doc().vertical_zoom, 1.0f);
    // Mono file: the channel units stay inert.
    EXPECT_FALSE(click(47));
    // Statistics show in the message box.
    ASSERT_TRUE(click(53));
    EXPECT_TRUE(window_.dialogs().message_box_text.get().starts_with("Statistik")) << window_.dialogs().message_box_text.get();
}

TEST_F(ToolbarActions, PeakTargetsReachTheSettingsOnlyWhenFinite) {
    open({make_wav("a.wav", 0.25f)});
    window_.peak_target_db.set(-2.0f);
    ASSERT_TRUE(click(49));
    EXPECT_EQ(saved()["target_peak_db"], -2.0);
    EXPECT_NEAR(doc().samples.copy(0, 1)[0], std::pow(10.0f, -2.0f / 20.0f), 1e-4f);

    const float before = doc().samples.copy(0, 1)[0];
    window_.peak_target_db.set(std::numeric_limits<float>::quiet_NaN());
    window_.true_peak_target_db.set(std::numeric_limits<float>::infinity());
    ASSERT_TRUE(click(49));
    ASSERT_TRUE(click(50));
    const Json j = saved();
    EXPECT_EQ(j["target_peak_db"], -2.0);
    EXPECT_TRUE(j["target_true_peak_db"].is_number());
    EXPECT_EQ(doc().samples.copy(0, 1)[0], before);
    EXPECT_TRUE(config::load_editor_config().has_value());
}

TEST_F(ToolbarActions, PaddingToTheLongestTargetCountsFramesIn64Bits) {
    const fs::path p = home_.path() / "hi.wav";
    ASSERT_TRUE(audio::write_wav_f32(p, std::vector<float>(960, 0.5f), 1, 96000));
    open({p});
    app_->config.pad_target_ms = 600000;
    doc().cursor = 0;
    ASSERT_TRUE(click(27));
    // 600000 ms × 96000 / 1000 = 57 600 000 frames of silence before the cursor.
    EXPECT_EQ(doc().frames(), 57'600'000u + 960u);
}

}  // namespace
}  // namespace tovu::editor::test_app
