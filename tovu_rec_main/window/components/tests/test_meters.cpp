// Channel meter and meter scale as drawn: bar geometry and colours follow the
// mappings for the bar width the layout leaves, the readout follows the
// level, and the scale ticks stand where the bar ends would.
#include "component_scene.hpp"

#include "tovu/ui/meter_mapping.hpp"

#include <QSignalSpy>

namespace tovu::rec::components::test {
namespace {

using tovu::ui::percent_fraction;

constexpr int meter_width = 408;  // bar width 408 − 48 − 60 − 12 = 288
// Has to change together with meter_width, since the expected positions in all tests below are
// fractions of it.
constexpr double bar_width = 288.0;

// Both bars have children called fill and marker, so a search over the whole scene would be
// ambiguous. Only direct children are looked at; the result is null when none has the name.
QQuickItem* child_named(QQuickItem* parent, const char* name) {
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == QLatin1String(name)) return child;
    }
    return nullptr;
}

TEST(ChannelMeter, BarsFollowTheLevelsAcrossTheBarWidth) {
    Scene scene(QStringLiteral("ChannelMeter { objectName: 'meter'; width: %1; label: 'Links' }").arg(meter_width));
    QQuickItem* meter = scene.find("meter");
    QQuickItem* peak = scene.find("peak_bar");
    QQuickItem* loud = scene.find("loudness_bar");
    ASSERT_TRUE(meter && peak && loud);
    EXPECT_DOUBLE_EQ(meter->height(), 20.0);
    EXPECT_DOUBLE_EQ(peak->width(), bar_width);
    EXPECT_DOUBLE_EQ(loud->y(), 11.0);

    // The first four values are set on the meter, the next four are the expected pixels. A marker
    // is 2 px wide and centred on its value, but kept inside the bar: 10 percent gives 192 − 1 =
    // 191, 100 percent stops at 288 − 2 = 286, and 0 stays at 0.
    struct Case {
        double peak_percent, marker_percent, loudness, loudness_marker;
        double peak_fill, peak_marker, loud_fill, loud_marker;
        const char* colour;
        const char* readout;
    };
    // Markers at 1, 10 and 100 percent stand at one third, two thirds and the end of the bar.
    // Loudness is linear from -60 to 0: -45 fills a quarter, and -59.5 puts the marker at 2.4 − 1
    // = 1.4. Values beyond either end are held there. The readout still appears at exactly -60 and
    // is empty at -60.01.
    const Case cases[] = {
        // A fresh window: empty bars, markers at the left end, no readout.
        {0, 0, -70, -70, 0, 0, 0, 0, "#2196f3", ""},
        {80, 100, -30, 0, percent_fraction(80) * bar_width, bar_width - 2, bar_width / 2, bar_width - 2, "#2196f3",
         "-30 LUFS"},
        {80.01, 10, -60, -60, percent_fraction(80.01) * bar_width, 2 * bar_width / 3 - 1, 0, 0, "#f44336", "-60 LUFS"},
        {150, 1, 3, -45, bar_width, bar_width / 3 - 1, bar_width, bar_width / 4 - 1, "#f44336", "3 LUFS"},
        {-4, -1, -60.01, -59.5, 0, 0, 0, bar_width * 0.5 / 60 - 1 < 0 ? 0 : bar_width * 0.5 / 60 - 1, "#2196f3", ""},
    };
    // One meter runs through all cases, so the last one also checks that bars, colour and readout
    // come back down after the full bars before it.
    for (const Case& c : cases) {
        meter->setProperty("peakPercent", c.peak_percent);
        meter->setProperty("peakMarkerPercent", c.marker_percent);
        meter->setProperty("loudnessDb", c.loudness);
        meter->setProperty("loudnessMarkerDb", c.loudness_marker);
        scene.settle();
        const QString at = QStringLiteral("peak %1, loudness %2").arg(c.peak_percent).arg(c.loudness);
        EXPECT_NEAR(child_named(peak, "fill")->width(), c.peak_fill, 1e-3) << at.toStdString();
        EXPECT_NEAR(child_named(peak, "marker")->x(), c.peak_marker, 1e-3) << at.toStdString();
        EXPECT_NEAR(child_named(loud, "fill")->width(), c.loud_fill, 1e-3) << at.toStdString();
        EXPECT_NEAR(child_named(loud, "marker")->x(), c.loud_marker, 1e-3) << at.toStdString();
        EXPECT_EQ(child_named(peak, "fill")->property("color").value<QColor>(), QColor(c.colour)) << at.toStdString();
        EXPECT_EQ(scene.find("readout")->property("text").toString(), QString::fromUtf8(c.readout)) << at.toStdString();
    }
}

TEST(ChannelMeter, DrawsTheRedEdgeAboveEightyPercent) {
    Scene scene(QStringLiteral("ChannelMeter { objectName: 'meter'; width: %1; peakPercent: 80 }").arg(meter_width));
    QQuickItem* peak = scene.find("peak_bar");
    ASSERT_NE(peak, nullptr);
    // The same point, 20 px into the upper bar, is sampled before and after. The fill covers it
    // both times, so only its colour can make the difference.
    const QPointF inside = scene.scene_point(peak, QPointF(20, 4));
    EXPECT_TRUE(near_colour(pixel(scene.grab(), int(inside.x()), int(inside.y())), QColor("#2196f3")));
    scene.find("meter")->setProperty("peakPercent", 80.01);
    EXPECT_TRUE(near_colour(pixel(scene.grab(), int(inside.x()), int(inside.y())), QColor("#f44336")));
}

TEST(MeterScale, TicksStandWhereTheBarEndsWouldAndCentreTheirLabels) {
    Scene scene(QStringLiteral("Column { ChannelMeter { objectName: 'meter'; width: %1 }"
                               " MeterScale { objectName: 'scale'; width: %1 } }")
                    .arg(meter_width));
    QQuickItem* scale = scene.find("scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_DOUBLE_EQ(scale->height(), 13.0);
    // Meter and scale are separate items that share only their width, so positions are compared in
    // scene coordinates, starting from the left end of the real bar.
    const double bars_left = scene.scene_point(scene.find("peak_bar"), QPointF(0, 0)).x();
    const QStringList labels{"0", "-10", "-20", "-30", "-40", "-50", "-60"};
    for (int i = 0; i < labels.size(); ++i) {
        QQuickItem* tick = scene.find(QStringLiteral("tick_") + labels[i]);
        ASSERT_NE(tick, nullptr) << labels[i].toStdString();
        // Ticks are 288 / 6 = 48 px apart, counted from the right: "0" stands at 288, "-30" at 144
        // and "-60" at 0. A loudness of -30 fills the bar to the same 144 px.
        const double expected = bars_left + bar_width * (6 - i) / 6.0;
        EXPECT_NEAR(scene.scene_point(tick, QPointF(0, 0)).x(), expected, 1e-6) << labels[i].toStdString();
        // The label is taken by position, so it has to remain the second child of its tick.
        QQuickItem* label = tick->childItems().at(1);
        // A label's x is relative to its tick, so half its width to the left centres it there: a
        // 20 px label would sit at -10.
        EXPECT_NEAR(label->x(), -label->width() / 2, 1e-6);
        EXPECT_EQ(label->property("text").toString(), labels[i]);
    }
}

}  // namespace
}  // namespace tovu::rec::components::test

int main(int argc, char** argv) {
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
