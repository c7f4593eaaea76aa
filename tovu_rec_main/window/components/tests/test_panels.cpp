// Marker action panel, health banner, collapsible section and the title
// row's MP3 indicator, driven by real clicks.
#include "component_scene.hpp"

#include <QSignalSpy>

namespace tovu::rec::components::test {
namespace {

TEST(MarkerActionPanel, EveryButtonActsOnTheMarkerIdAtTheClick) {
    Scene scene(QStringLiteral("MarkerActionPanel { objectName: 'panel'; width: 1100; markerId: 42;"
                               " timeText: '03:07.250' }"),
                QSize(1120, 80));
    QQuickItem* panel = scene.find("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(scene.find("time_label")->property("text").toString(), "Unbestimmt bei 03:07.250");
    EXPECT_GE(panel->height(), 40.0);
    QSignalSpy select(panel, SIGNAL(selectMarker(int)));
    QSignalSpy removed(panel, SIGNAL(deleteMarker(int)));
    QSignalSpy typed(panel, SIGNAL(changeMarkerType(int, int)));

    scene.click(scene.centre_of(scene.find("goto_button")));
    ASSERT_EQ(select.count(), 1);
    EXPECT_EQ(select.at(0).at(0).toInt(), 42);
    const char* const types[] = {"type_start", "type_end", "type_pause_start", "type_pause_end"};
    for (int i = 0; i < 4; ++i) {
        scene.click(scene.centre_of(scene.find(types[i])));
        ASSERT_EQ(typed.count(), i + 1);
        EXPECT_EQ(typed.at(i).at(0).toInt(), 42);
        EXPECT_EQ(typed.at(i).at(1).toInt(), i + 1);
    }
    // The first undetermined marker changed: the buttons follow at once.
    panel->setProperty("markerId", 43);
    scene.click(scene.centre_of(scene.find("delete_button")));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 43);
    EXPECT_EQ(select.count(), 1);
}

TEST(MarkerActionPanel, MoveByClickIsTwoWay) {
    Scene scene(QStringLiteral("MarkerActionPanel { objectName: 'panel'; width: 1100 }"), QSize(1120, 80));
    QQuickItem* panel = scene.find("panel");
    QQuickItem* box = scene.find("move_by_click");
    QSignalSpy toggled(panel, SIGNAL(moveByClickToggled(bool)));
    scene.click(scene.centre_of(box));
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    EXPECT_TRUE(panel->property("moveByClick").toBool());
    // The window clears it after the move click: the box follows.
    panel->setProperty("moveByClick", false);
    EXPECT_FALSE(box->property("checked").toBool());
    EXPECT_EQ(toggled.count(), 1);
}

// At least its lines high, whatever a short text says; a longer one makes
// it grow and shows whole, every line of it.
TEST(HealthBanner, KeepsItsLeastHeightAndGrowsForALongerText) {
    Scene scene(QStringLiteral("HealthBanner { objectName: 'banner'; width: 300; text: ' ' }"));
    QQuickItem* banner = scene.find("banner");
    QQuickItem* text = scene.find("health_text");
    const double height = banner->height();
    EXPECT_GT(height, 3 * 12.0);
    EXPECT_DOUBLE_EQ(text->x(), 10.0);
    EXPECT_DOUBLE_EQ(text->width(), 280.0);
    EXPECT_DOUBLE_EQ(text->y(), 6.0);
    banner->setProperty("text", QStringLiteral("Schreibfehler: 3"));
    scene.settle();
    EXPECT_DOUBLE_EQ(banner->height(), height);
    for (const QString& t : {QStringLiteral("Schreibfehler: 3, Aussetzer: 12, Überläufe: 1 — die Aufnahme hat Lücken, "
                                            "bitte das Laufwerk und die Verbindung prüfen. Schreibfehler: 3, "
                                            "Aussetzer: 12, Überläufe: 1 — die Aufnahme hat Lücken, bitte das "
                                            "Laufwerk und die Verbindung prüfen."),
                             QStringLiteral("erste Zeile\nzweite Zeile\ndritte Zeile\nvierte Zeile"),
                             QStringLiteral("/media/gemeinde/Aufnahmen/ein_sehr_langer_Ordnername_ohne_Leerzeichen_"
                                            "der_nicht_in_eine_Zeile_passt/2026")}) {
        banner->setProperty("text", t);
        scene.settle();
        EXPECT_FALSE(text->property("truncated").toBool()) << t.toStdString();
        EXPECT_LE(text->property("contentHeight").toDouble(), banner->height() - 12 + 0.5) << t.toStdString();
        EXPECT_LE(text->property("contentWidth").toDouble(), 280.5) << t.toStdString();
        if (text->property("lineCount").toInt() > 3) {
            EXPECT_GT(banner->height(), height) << t.toStdString();
        }
    }
    EXPECT_GE(text->property("lineCount").toInt(), 2);
    const QImage frame = scene.grab();
    EXPECT_TRUE(near_colour(pixel(frame, 0, int(banner->height()) / 2), QColor("#c62828"), 40));
    EXPECT_TRUE(near_colour(pixel(frame, 4, 3), QColor("#5c1a1a"), 3));
}

TEST(CollapsibleSection, ClickFlipsTheStateAndTheGlyph) {
    Scene scene(QStringLiteral("CollapsibleSection { objectName: 'section'; width: 300; title: 'Wiedergabe' }"));
    QQuickItem* section = scene.find("section");
    QQuickItem* glyph = scene.find("glyph");
    QSignalSpy toggled(section, SIGNAL(toggled()));
    EXPECT_DOUBLE_EQ(section->height(), 40.0);
    EXPECT_DOUBLE_EQ(scene.find("header")->y(), 10.0);
    EXPECT_EQ(glyph->property("text").toString(), "▶");
    scene.click(scene.centre_of(scene.find("title")));
    EXPECT_FALSE(section->property("collapsed").toBool());
    EXPECT_EQ(glyph->property("text").toString(), "▼");
    scene.click(scene.centre_of(glyph));
    EXPECT_TRUE(section->property("collapsed").toBool());
    EXPECT_EQ(toggled.count(), 2);
    // The 6 px band above the header takes no click.
    scene.click(scene.scene_point(section, QPointF(150, 3)));
    EXPECT_EQ(toggled.count(), 2);
}

// Row icons draw their picture at their own size, from the marker set or the
// window's icon folder; an unknown name draws nothing.
TEST(RowIcon, DrawsItsIconAtItsSizeAndNothingForAnUnknownName) {
    Scene scene(QStringLiteral(R"(Item {
        RowIcon { objectName: 'disk'; x: 0; width: 11; height: 11; name: 'disk' }
        RowIcon { objectName: 'speaker'; x: 20; width: 11; height: 11; name: 'speaker' }
        RowIcon { objectName: 'unknown'; x: 40; width: 11; height: 11; name: 'no_such_icon' }
    })"));
    const QColor disk("#64b5f6");
    const QColor speaker("#b0bec5");
    const QColor background(0x20, 0x20, 0x20);
    QImage frame = scene.grab();
    EXPECT_TRUE(near_colour(pixel(frame, 1, 5), disk, 8)) << pixel(frame, 1, 5).name().toStdString();
    EXPECT_TRUE(near_colour(pixel(frame, 22, 5), speaker, 8)) << pixel(frame, 22, 5).name().toStdString();
    for (int y = 0; y < 11; ++y)
        for (int x = 40; x < 51; ++x) ASSERT_TRUE(near_colour(pixel(frame, x, y), background)) << x << "," << y;

    // Twice the size: the picture is drawn again, not stretched from the old one.
    QQuickItem* icon = scene.find("disk");
    icon->setSize(QSizeF(22, 22));
    icon->setX(60);
    frame = scene.grab();
    EXPECT_TRUE(near_colour(pixel(frame, 62, 10), disk, 8)) << pixel(frame, 62, 10).name().toStdString();
    EXPECT_TRUE(near_colour(pixel(frame, 65, 4), background, 8)) << pixel(frame, 65, 4).name().toStdString();
    // Another name redraws it.
    icon->setProperty("name", "no_such_icon");
    frame = scene.grab();
    EXPECT_TRUE(near_colour(pixel(frame, 62, 10), background));
}

// A row box: frame, fill, icon and label centred together; a new state
// draws the new look.
TEST(RowBox, DrawsFrameFillIconAndLabelCentredTogether) {
    Scene scene(QStringLiteral(R"(RowBox {
        objectName: 'box'; x: 10; y: 10; width: 44; height: 20
        color: '#c0392b'; label: 'WAV'; labelColor: '#ffffff'; icon: 'disk'; iconSize: 11; lead: 14
    })"));
    QQuickItem* box = scene.find("box");
    const double lead_x = box->property("leadX").toDouble();
    EXPECT_GT(lead_x, 1.0);
    EXPECT_LT(lead_x, 44.0 - 14.0 - 10.0);
    QImage frame = scene.grab();
    const QColor border("#555555");
    EXPECT_TRUE(near_colour(pixel(frame, 10 + 22, 10), border, 8)) << pixel(frame, 32, 10).name().toStdString();
    EXPECT_TRUE(near_colour(pixel(frame, 10 + 22, 29), border, 8));
    EXPECT_TRUE(near_colour(pixel(frame, 10, 10 + 10), border, 8));
    // The fill where neither icon nor label lies.
    EXPECT_TRUE(near_colour(pixel(frame, 10 + 2, 10 + 17), QColor("#c0392b"), 4));
    // The icon at the group's start, the top of the box, and nowhere else.
    auto icon_pixels = [&](int from, int to) {
        int n = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = from; x < to; ++x) n += near_colour(pixel(frame, x, y), QColor("#64b5f6"), 12) ? 1 : 0;
        return n;
    };
    const int icon_x = 10 + static_cast<int>(lead_x);
    EXPECT_GT(icon_pixels(icon_x, icon_x + 12), 5);
    EXPECT_EQ(icon_pixels(10, icon_x) + icon_pixels(icon_x + 12, 54), 0);
    // The label: white pixels right of the icon's place, none left of it.
    auto white_in = [&](const QImage& image, int from, int to) {
        int n = 0;
        for (int y = 12; y < 28; ++y)
            for (int x = from; x < to; ++x) n += near_colour(pixel(image, x, y), QColor("#ffffff"), 60) ? 1 : 0;
        return n;
    };
    const int label_x = 10 + static_cast<int>(lead_x + 14.0);
    EXPECT_GT(white_in(frame, label_x, 10 + 43), 10);
    EXPECT_EQ(white_in(frame, 11, label_x - 14), 0);

    // Another state: the fill and the label change.
    box->setProperty("color", QColor("#333333"));
    box->setProperty("labelColor", QColor("#1a1a1a"));
    frame = scene.grab();
    EXPECT_TRUE(near_colour(pixel(frame, 10 + 2, 10 + 17), QColor("#333333"), 4));
    EXPECT_EQ(white_in(frame, label_x, 10 + 43), 0);
}

TEST(TitleRowMp3Indicator, ShowsExactlyOneOfSpinnerAndSpeaker) {
    Scene scene(QStringLiteral("TitleRowMp3Indicator { objectName: 'indicator' }"));
    QQuickItem* indicator = scene.find("indicator");
    // The indicator draws the speaker itself while no export runs.
    const auto speaker_shown = [&](QQuickItem* it) { return it->property("name").toString() == "speaker"; };
    EXPECT_EQ(scene.find("TitleRowSpinner"), nullptr);  // made only once an export runs
    EXPECT_TRUE(speaker_shown(indicator));
    for (int round = 0; round < 2; ++round) {  // the spinner is made once and kept
        SCOPED_TRACE(round);
        indicator->setProperty("running", true);
        QQuickItem* spinner = scene.find("TitleRowSpinner");
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isVisible());
        EXPECT_TRUE(spinner->property("running").toBool());
        EXPECT_FALSE(speaker_shown(indicator));
        indicator->setProperty("running", false);
        EXPECT_FALSE(spinner->isVisible());
        EXPECT_FALSE(spinner->property("running").toBool());
        EXPECT_TRUE(speaker_shown(indicator));
    }
    // Made running, the spinner shows from the start.
    Scene running(QStringLiteral("TitleRowMp3Indicator { objectName: 'indicator'; running: true }"));
    ASSERT_NE(running.find("TitleRowSpinner"), nullptr);
    EXPECT_TRUE(running.find("TitleRowSpinner")->isVisible());
    EXPECT_FALSE(speaker_shown(running.find("indicator")));
}

}  // namespace
}  // namespace tovu::rec::components::test

int main(int argc, char** argv) {
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
