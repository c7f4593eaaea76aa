// Every control of the main window can be reached at the program's start
// size, at the window's minimum and on a 1366 × 768 laptop, in both colour
// schemes, with a running recording, 200 markers and titles, a user's
// settings (long paths, every settings section open), 400 managed lists and
// error texts of several lines:
// each lies inside the window or inside an area the wheel or a drag scrolls
// to it.
#include "realistic_state.hpp"
#include "window_fixture.hpp"

#include "qt_test_support/reach.hpp"
#include "tovu/ui/color_scheme.hpp"

#include <optional>

namespace tovu::rec::window::test {
namespace {

class Reach : public WindowFixture {
protected:
    void SetUp() override {}
    void TearDown() override {
        ui::ColorScheme::instance().force(std::nullopt);
        WindowFixture::TearDown();
    }
    void open_all_settings() {
        auto& g = w->settings();
        g.set_playback_collapsed(false);
        g.set_paths_collapsed(false);
        g.set_export_collapsed(false);
        g.set_marker_creation_collapsed(false);
        g.set_title_schema_collapsed(false);
        g.set_daytime_collapsed(false);
    }
};

TEST_F(Reach, EveryControlAtEverySizeInBothSchemesOnEveryTab) {
    const struct {
        const char* name;
        int width, height;  // 0: the program's start size; -1: the minimum
    } sizes[] = {{"start", 0, 0}, {"minimum", -1, -1}, {"laptop", 1366, 768}};
    for (const bool dark : {false, true}) {
        for (const auto& size : sizes) {
            open(800, 600);
            ui::ColorScheme::instance().force(dark);
            fill_recording(*w, w->wave_c_model().lane_width());
            set_markers(*w, 200, 1500.0);
            w->title_model().set_title_rows(make_titles(200));
            w->title_model().set_title_status_text(QStringLiteral("200 Titel"));
            fill_settings(*w);
            open_all_settings();
            // Error texts with line breaks, as ffmpeg and the file system word them.
            const QString error = QStringLiteral(
                "MP3-Export fehlgeschlagen: ffmpeg beendet mit Status 1\n"
                "/media/gemeinde/USB-Stick Tontechnik/Export für die Webseite/2026/01 - Predigt.mp3: "
                "Kein Speicherplatz mehr auf dem Datenträger");
            w->title_model().set_title_status_text(error);
            w->playback_model().set_playback_status_text(
                QStringLiteral("Fehler: Wiedergabegerät nicht verfügbar\nhw:1,0: Device or resource busy"));
            w->lists_model().set_list_status_text(error);
            w->settings().saving()->set_settings_status_text(QStringLiteral("Speichern fehlgeschlagen\n") + error);
            w->about_model().set_ffmpeg_status_text(error);
            if (size.width == 0)
                w->resize_to_start_size(QSize(1300, 760));
            else if (size.width > 0)
                qw()->resize(size.width, size.height);
            else
                qw()->resize(qw()->minimumSize());
            settle();
            QQuickItem* tabs = item(QStringLiteral("right_tab_bar"));
            for (int tab = 0; tab < 5; ++tab) {
                tabs->setProperty("currentIndex", tab);
                settle();
                const QStringList lost = tovu::test::ui::unreachable_controls(qw());
                EXPECT_TRUE(lost.isEmpty())
                    << (dark ? "dark " : "light ") << size.name << " " << qw()->width() << "x" << qw()->height()
                    << ", tab " << tab << ":\n  " << lost.join(QStringLiteral("\n  ")).toStdString();
            }
            w.reset();
        }
    }
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
