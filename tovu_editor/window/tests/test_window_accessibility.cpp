// What the window tells assistive technology: texts with their texts as
// names, pictures as graphics, tabs and level bars.
#include "window_fixture.hpp"

#include <QAccessible>

namespace tovu::editor::test {
namespace {

// Sets the port's texts and states, then asks Qt's accessibility layer for the role and name of
// the items that show them. The items are found by object name after a settle, so what is compared
// has gone from the port through the scene to the interface a screen reader would use.
class Accessibility : public WindowFixture {
protected:
    // A missing item is a non-fatal failure here and gives null, so callers assert on the result
    // before they use it.
    QAccessibleInterface* of(QQuickItem* it) {
        EXPECT_NE(it, nullptr);
        return it ? QAccessible::queryAccessibleInterface(it) : nullptr;
    }
};

TEST_F(Accessibility, RolesAndNamesOfTextsPicturesTabsAndMeters) {
    // No assistive client asks for accessibility in a test run, so it is switched on by hand.
    QAccessible::setActive(true);
    port().cursor_position_text.set("Pos 0:01.000  (48000 Samples)");
    port().selection_text.set("Auswahl 0:01.000 – 0:02.000");
    port().status_text.set("Gespeichert");
    port().file_info_text.set("48000 Hz · 1 Kanäle");
    port().document_tabs.set({"a.wav *"});
    port().active_document.set(0);
    // The level bars and the loudness readout belong to the meter row, which exists only during
    // playback.
    port().is_playing.set(true);
    port().loudness_readout_text.set("-16.0 LUFS");
    port().zoom_text.set("324:1 ×1.0");
    port().monitor_volume.set(-6.0f);
    settle();

    // Most names equal the text set above; volume_text is derived, -6.0f becoming "-6 dB".
    for (const auto& [name, text] :
         {std::pair{"CursorPositionText", "Pos 0:01.000  (48000 Samples)"},
          std::pair{"SelectionText", "Auswahl 0:01.000 – 0:02.000"}, std::pair{"StatusText", "Gespeichert"},
          std::pair{"FileInfoText", "48000 Hz · 1 Kanäle"}, std::pair{"DocumentTabLabel", "a.wav *"},
          std::pair{"LoudnessReadout", "-16.0 LUFS"}, std::pair{"zoom_text", "324:1 ×1.0"},
          std::pair{"volume_text", "-6 dB"}}) {
        QAccessibleInterface* a = of(item(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->role(), QAccessible::StaticText) << name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(text)) << name;
    }
    for (const char* name : {"OverviewPicture", "TimeRulerPicture", "FirstChannelLanePicture", "monitor_volume_icon"}) {
        QAccessibleInterface* a = of(item(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->role(), QAccessible::Graphic) << name;
    }
    QAccessibleInterface* tab = of(item("DocumentTab"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), "a.wav *");
    QAccessibleInterface* bar = of(item("LevelLeft"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    // The window has its icon.
    EXPECT_FALSE(qw()->icon().isNull());
}

}  // namespace
}  // namespace tovu::editor::test

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
