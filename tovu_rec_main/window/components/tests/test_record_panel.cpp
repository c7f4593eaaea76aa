// Record panel: its two looks, the 200 ms cross-fade of body and dot (caption
// and weight switch at once), one `clicked` per click while idle and none
// while recording.
#include "component_scene.hpp"

#include <QSignalSpy>

namespace tovu::rec::components::test {
namespace {

// The fade's end points: tests compare against them exactly once a fade is over, and against a mix
// of each pair while it runs.
const QColor idle_body("#2e7d32");
const QColor busy_body("#c0392b");
const QColor idle_dot("#111111");
const QColor busy_dot("#f44336");

// Blends each channel linearly, so t = 0 gives a and t = 1 gives b. Halfway from idle_body to
// busy_body, red goes from 46 to 192 and reads 119, green from 125 to 57 and reads 91.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Each test gets a new panel that starts idle. The scene must stay the first member: the item
// pointers below are initialised from it in declaration order.
class RecordPanelTest : public ::testing::Test {
protected:
    Scene scene{QStringLiteral("RecordPanel { objectName: 'panel'; width: 240; height: 40 }")};
    QQuickItem* panel = scene.find("panel");
    QQuickItem* body = scene.find("body");
    QQuickItem* dot = scene.find("dot");
    QQuickItem* caption = scene.find("caption");

    // Reads the live property on each call, so during a fade it returns the colour in between.
    QColor body_colour() const { return body->property("color").value<QColor>(); }
    QColor dot_colour() const { return dot->property("color").value<QColor>(); }
};

TEST_F(RecordPanelTest, ShowsEachStateAndCentresTheButton) {
    ASSERT_TRUE(panel && body && dot && caption);
    EXPECT_DOUBLE_EQ(body->height(), 32.0);
    EXPECT_DOUBLE_EQ(body->y(), 4.0);  // (40 − 32) / 2
    EXPECT_DOUBLE_EQ(dot->x(), 6.0);
    EXPECT_DOUBLE_EQ(caption->x(), 22.0);
    EXPECT_EQ(body_colour(), idle_body);
    EXPECT_EQ(dot_colour(), idle_dot);
    EXPECT_EQ(caption->property("text").toString(), "Aufnahme starten (R)");
    EXPECT_EQ(caption->property("font").value<QFont>().weight(), QFont::DemiBold);

    const QImage idle = scene.grab();
    // x = 3 lies left of the dot, which starts at x = 6, so this point shows the bare body; the
    // next point lies on the dot.
    EXPECT_TRUE(near_colour(pixel(idle, 3, 20), idle_body));
    EXPECT_TRUE(near_colour(pixel(idle, 11, 15), idle_dot));

    panel->setProperty("recording", true);
    scene.settle();
    QTest::qWait(300);  // the fade runs on the real clock here
    const QImage busy = scene.grab();
    EXPECT_TRUE(near_colour(pixel(busy, 3, 20), busy_body));
    EXPECT_TRUE(near_colour(pixel(busy, 11, 15), busy_dot));
    EXPECT_EQ(caption->property("text").toString(), "Aufnahme läuft");
    EXPECT_EQ(caption->property("font").value<QFont>().weight(), QFont::Bold);
}

// A recording that reaches no file never says "Aufnahme läuft", and says why.
TEST_F(RecordPanelTest, ARecordingThatStandsSaysWhy) {
    // The three flags are set independently, so the table also fixes which one wins: a write
    // failure beats the missing input, and without a recording neither flag matters.
    struct Case {
        bool recording, stalled, write_failing;
        const char* caption;
    };
    const Case cases[] = {
        {true, true, false, "Aufnahme steht – kein Eingang"},
        {true, true, true, "Aufnahme steht – Schreibfehler"},
        {true, false, false, "Aufnahme läuft"},
        {false, true, true, "Aufnahme starten (R)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The panel is reused for all rows, so each row sets all three flags and nothing carries
        // over from the row before.
        panel->setProperty("recording", c.recording);
        panel->setProperty("stalled", c.stalled);
        panel->setProperty("writeFailing", c.write_failing);
        QCoreApplication::processEvents();
        EXPECT_EQ(caption->property("text").toString(), QString::fromUtf8(c.caption));
    }
}

TEST_F(RecordPanelTest, FadesBodyAndDotOver200MillisecondsWhileTheCaptionSwitchesAtOnce) {
    // The manual clock has to exist before `recording` changes, so that the fade runs by its steps
    // and not by real time.
    ManualAnimationClock clock;
    panel->setProperty("recording", true);
    QCoreApplication::processEvents();
    // Caption and weight follow at once, before any time has passed.
    EXPECT_EQ(caption->property("text").toString(), "Aufnahme läuft");
    EXPECT_EQ(caption->property("font").value<QFont>().weight(), QFont::Bold);

    // The two steps add up to 100 ms, half of the 200 ms fade, hence the 0.5 in the mix. Red moves
    // by about 0.7 per millisecond, so the tolerance of 4 absorbs a few milliseconds of offset.
    clock.step(1);
    clock.step(99);
    EXPECT_TRUE(near_colour(body_colour(), mix(idle_body, busy_body, 0.5), 4)) << body_colour().name().toStdString();
    EXPECT_TRUE(near_colour(dot_colour(), mix(idle_dot, busy_dot, 0.5), 4)) << dot_colour().name().toStdString();
    // This brings the total to 220 ms, past the end of the fade, so the colours must now match
    // exactly.
    clock.step(120);
    EXPECT_EQ(body_colour(), busy_body);
    EXPECT_EQ(dot_colour(), busy_dot);

    // Back to idle: the same fade the other way.
    panel->setProperty("recording", false);
    QCoreApplication::processEvents();
    EXPECT_EQ(caption->property("text").toString(), "Aufnahme starten (R)");
    clock.step(1);
    clock.step(99);
    EXPECT_TRUE(near_colour(body_colour(), mix(busy_body, idle_body, 0.5), 4)) << body_colour().name().toStdString();
    clock.step(120);
    EXPECT_EQ(body_colour(), idle_body);
}

TEST_F(RecordPanelTest, RaisesOneClickPerClickOnlyWhileIdle) {
    QSignalSpy clicked(panel, SIGNAL(clicked()));
    const QPointF centre = scene.centre_of(body);
    scene.click(centre);
    EXPECT_EQ(clicked.count(), 1);
    // Repeated clicks before `recording` turns true raise one each (the start
    // handler ignores a start while one is pending).
    scene.click(centre);
    scene.click(centre);
    EXPECT_EQ(clicked.count(), 3);

    // The clicks alone leave the panel idle, as the three counted signals show; the state only
    // changes when the property is set from outside.
    panel->setProperty("recording", true);
    scene.settle();
    scene.click(centre);
    // A second spot near the body's corner: the whole area must be dead while recording, not just
    // the centre.
    scene.click(scene.scene_point(body, QPointF(2, 2)));
    EXPECT_EQ(clicked.count(), 3);
}

}  // namespace
}  // namespace tovu::rec::components::test

int main(int argc, char** argv) {
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
