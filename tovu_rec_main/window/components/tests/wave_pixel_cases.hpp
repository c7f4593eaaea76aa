// Wave views as drawn: pixel checks on grabbed frames for tile placement and
// stretch, lane heights, band opacity, marker line widths, flag positions
// per type, the cursor and play lines at the span edges and the title boxes.
// Included by two test programs: one draws with the software renderer
// (offscreen), one with the hardware path (OpenGL on a display of its own),
// where lines, bands and flags are batched.
#pragma once

#include "component_scene.hpp"

#include "tovu/ui/picture_item.hpp"

#include <QPointer>
#include <QSignalSpy>

// The GL program's suites carry the suffix "Gl".
#ifdef WAVE_PIXELS_ON_GL
#define WAVE_SUITE(name) name##Gl
#else
#define WAVE_SUITE(name) name
#endif

namespace tovu::rec::components::test {
namespace {

const QColor window_background(0x20, 0x20, 0x20);

QImage solid(int w, int h, const QColor& colour) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// Expected colour of `colour` at opacity `alpha` (0–255) over `below`.
QColor over(const QColor& colour, int alpha, const QColor& below) {
    const auto mix = [alpha](int c, int b) { return (c * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(mix(colour.red(), below.red()), mix(colour.green(), below.green()), mix(colour.blue(), below.blue()));
}

struct Models {
    std::unique_ptr<QStandardItemModel> tiles = make_model({"image", "tileX", "tileWidth"});
    std::unique_ptr<QStandardItemModel> bands = make_model({"bandX", "bandEndX", "bandColor"});
    std::unique_ptr<QStandardItemModel> marks = make_model({"markerX", "markerType", "markerId", "markerColor"});

    void expose(Scene& scene) {
        scene.engine().rootContext()->setContextProperty("test_tiles", tiles.get());
        scene.engine().rootContext()->setContextProperty("test_bands", bands.get());
        scene.engine().rootContext()->setContextProperty("test_marks", marks.get());
    }
};

// One lane as in the detailed view, at (0, 0), 400 × 100, no frame.
class WAVE_SUITE(WaveLaneTest) : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<Scene>(QString(), QSize(400, 100));
        models.expose(*scene);
        QQmlComponent component(&scene->engine());
        component.setData(R"(
import QtQuick
import TovuRecMain.Controls
WaveLane {
    objectName: 'lane'; width: 400; height: 100
    tiles: test_tiles; bands: test_bands; marks: test_marks
    bandsOverMarks: true; flagsShown: true; positionLinesShown: true
    viewStart: 1000; viewSpan: 4000
})",
                          QUrl("qrc:/test/Lane.qml"));
        lane.reset(qobject_cast<QQuickItem*>(component.create(scene->engine().rootContext())));
        ASSERT_TRUE(lane) << component.errorString().toStdString();
        lane->setParentItem(scene->window().contentItem());
    }
    void TearDown() override { lane.reset(); }

    std::unique_ptr<Scene> scene;
    Models models;
    std::unique_ptr<QQuickItem> lane;
};

TEST_F(WAVE_SUITE(WaveLaneTest), TilesSitAtTheirXAndStretchToWidthAndLaneHeight) {
    QImage halves(2, 1, QImage::Format_RGBA8888);
    halves.setPixelColor(0, 0, QColor(255, 0, 0));
    halves.setPixelColor(1, 0, QColor(0, 0, 255));
    (void)scene->grab();  // the lane is on screen, empty, before its first tiles arrive
    set_rows(*models.tiles, {{solid(10, 3, QColor(0, 200, 0)), 50.0, 200.0}, {halves, 300.0, 80.0}});
    const QImage frame = scene->grab();
    EXPECT_TRUE(near_colour(pixel(frame, 49, 50), window_background));
    EXPECT_TRUE(near_colour(pixel(frame, 50, 0), QColor(0, 200, 0)));
    EXPECT_TRUE(near_colour(pixel(frame, 249, 99), QColor(0, 200, 0)));
    EXPECT_TRUE(near_colour(pixel(frame, 250, 50), window_background));
    // A 2 px picture stretched to 80 px: red at the left end, blue at the right.
    EXPECT_TRUE(near_colour(pixel(frame, 301, 50), QColor(255, 0, 0), 30));
    EXPECT_TRUE(near_colour(pixel(frame, 378, 50), QColor(0, 0, 255), 30));
    EXPECT_TRUE(near_colour(pixel(frame, 380, 50), window_background));

    // A new image replaces the picture; a row without image or width draws nothing.
    set_rows(*models.tiles, {{solid(4, 4, QColor(200, 200, 0)), 0.0, 100.0},
                             {QImage(), 200.0, 50.0},
                             {solid(4, 4, Qt::white), 300.0, 0.0}});
    const QImage next = scene->grab();
    EXPECT_TRUE(near_colour(pixel(next, 50, 50), QColor(200, 200, 0)));
    EXPECT_TRUE(near_colour(pixel(next, 120, 50), window_background));
    EXPECT_TRUE(near_colour(pixel(next, 220, 50), window_background));
    EXPECT_TRUE(near_colour(pixel(next, 300, 50), window_background));
}

// A lane scrolled wholly out of its clipping scroll area draws nothing, also
// not where it would lie outside the area (over the controls below it).
TEST(WAVE_SUITE(WaveLaneClip), ALaneScrolledOutOfItsAreaDrawsNothing) {
    Scene scene(QString(), QSize(400, 300));
    Models models;
    models.expose(scene);
    QQmlComponent component(&scene.engine());
    component.setData(R"(
import QtQuick
import TovuRecMain.Controls
Flickable {
    width: 400; height: 100; clip: true
    contentWidth: 400; contentHeight: 400
    WaveLane {
        objectName: 'lane'; y: 250; width: 400; height: 100
        tiles: test_tiles; bands: test_bands; marks: test_marks
        bandsOverMarks: true; flagsShown: true; positionLinesShown: true
        viewStart: 1000; viewSpan: 4000
    }
})",
                      QUrl("qrc:/test/ClippedLane.qml"));
    std::unique_ptr<QQuickItem> area(qobject_cast<QQuickItem*>(component.create(scene.engine().rootContext())));
    ASSERT_TRUE(area) << component.errorString().toStdString();
    area->setParentItem(scene.window().contentItem());
    set_rows(*models.tiles, {{solid(4, 4, QColor(0, 200, 0)), 0.0, 400.0}});
    set_rows(*models.bands, {{40.0, 120.0, QColor("#ffeb3b")}});
    set_rows(*models.marks, {{300.0, 1, 5, QColor("#f44336")}});
    (void)scene.grab();
    // Partly in view at first: cut at the area's foot.
    area->setProperty("contentY", 200.0);
    QImage frame = scene.grab();
    EXPECT_TRUE(near_colour(pixel(frame, 200, 90), QColor(0, 200, 0))) << pixel(frame, 200, 90).name().toStdString();
    for (int y : {110, 160, 240})
        for (int x : {60, 200, 300}) EXPECT_TRUE(near_colour(pixel(frame, x, y), window_background)) << x << "," << y;
    // Then wholly below it, the area showing the empty top of its content.
    area->setProperty("contentY", 0.0);
    frame = scene.grab();
    for (int y : {50, 110, 160, 240, 290})
        for (int x : {60, 200, 300})
            EXPECT_TRUE(near_colour(pixel(frame, x, y), window_background))
                << x << "," << y << " " << pixel(frame, x, y).name().toStdString();
}

TEST_F(WAVE_SUITE(WaveLaneTest), BandsUseTheirOpacityAndLinesTheirWidth) {
    const QColor yellow("#ffeb3b");
    set_rows(*models.bands, {{40.0, 120.0, yellow}, {200.0, 200.0, yellow}, {-30.0, 10.0, QColor(0, 0, 255, 7)}});
    set_rows(*models.marks, {{300.0, 1, 5, QColor("#4caf50")}});
    const QImage frame = scene->grab();
    const QColor band = over(yellow, 38, window_background);  // 0.15 · 255 = 38
    EXPECT_TRUE(near_colour(pixel(frame, 40, 60), band)) << pixel(frame, 40, 60).name().toStdString();
    EXPECT_TRUE(near_colour(pixel(frame, 119, 60), band));
    EXPECT_TRUE(near_colour(pixel(frame, 120, 60), window_background));
    EXPECT_TRUE(near_colour(pixel(frame, 39, 60), window_background));
    // An empty range is 1 px wide; a band from left of the lane is cut at 0;
    // the list colour's own alpha does not matter.
    EXPECT_TRUE(near_colour(pixel(frame, 200, 60), band));
    EXPECT_TRUE(near_colour(pixel(frame, 201, 60), window_background));
    EXPECT_TRUE(near_colour(pixel(frame, 0, 60), over(QColor(0, 0, 255), 38, window_background)));
    EXPECT_TRUE(near_colour(pixel(frame, 9, 60), over(QColor(0, 0, 255), 38, window_background)));
    // The marker line covers x .. x + 2 over the full height (below the flag).
    for (int y : {30, 99}) {
        EXPECT_TRUE(near_colour(pixel(frame, 300, y), QColor("#4caf50"))) << y;
        EXPECT_TRUE(near_colour(pixel(frame, 301, y), QColor("#4caf50"))) << y;
        EXPECT_TRUE(near_colour(pixel(frame, 299, y), window_background)) << y;
        EXPECT_TRUE(near_colour(pixel(frame, 302, y), window_background)) << y;
    }
    lane->setProperty("markWidth", 1.0);
    lane->setProperty("bandOpacity", 0.12);
    const QImage thin = scene->grab();
    EXPECT_TRUE(near_colour(pixel(thin, 300, 60), QColor("#4caf50")));
    EXPECT_TRUE(near_colour(pixel(thin, 301, 60), window_background));
    EXPECT_TRUE(near_colour(pixel(thin, 60, 60), over(yellow, 31, window_background)));  // 0.12 · 255 = 31
}

TEST_F(WAVE_SUITE(WaveLaneTest), FlagsStandBesideOrOnTheLineByType) {
    struct Case {
        int type;
        int left;  // the 16 px flag box starts here for a marker at x 200
    };
    const Case cases[] = {{3, 202}, {4, 182}, {1, 192}, {2, 192}, {5, 192}, {0, 192}, {6, 192}, {7, 192}};
    (void)scene->grab();  // the lane is on screen without markers before the first ones arrive
    for (const Case& c : cases) {
        set_rows(*models.marks, {{200.0, c.type, 1, QColor("#2196f3")}});
        const QImage frame = scene->grab();
        // Across the middle row of the box everything but the marker line
        // (x 200, 201) that is not background belongs to the flag.
        int first = -1;
        int last = -1;
        for (int x = 150; x < 250; ++x) {
            if (x == 200 || x == 201 || near_colour(pixel(frame, x, 10), window_background)) continue;
            if (first < 0) first = x;
            last = x;
        }
        EXPECT_EQ(first, c.left) << "type " << c.type;
        EXPECT_EQ(last, c.left + 15) << "type " << c.type;
        // The box is black at 45 % opacity; it spans y 2 … 17.
        EXPECT_TRUE(near_colour(pixel(frame, c.left + 8 == 200 ? c.left + 4 : c.left + 8, 17),
                                over(Qt::black, 115, window_background), 6))
            << "type " << c.type;
        EXPECT_TRUE(near_colour(pixel(frame, c.left + 4, 1), window_background)) << "type " << c.type;
        EXPECT_TRUE(near_colour(pixel(frame, c.left + 4, 19), window_background)) << "type " << c.type;
        // The icon is painted in the marker colour.
        int tinted = 0;
        for (int y = 4; y < 16; ++y) {
            for (int x = c.left + 2; x < c.left + 14; ++x) {
                if (x == 200 || x == 201) continue;
                const QColor p = pixel(frame, x, y);
                if (p.blue() > p.red() + 60) ++tinted;
            }
        }
        EXPECT_GT(tinted, 8) << "type " << c.type;
    }
}

TEST_F(WAVE_SUITE(WaveLaneTest), CursorAndPlayLinesAtTheSpanEdges) {
    struct Case {
        double cursor;
        bool shown;
        int x;
    };
    // view 1000 … 5000 over 400 px
    const Case cases[] = {{1000, true, 0}, {3000, true, 200}, {5000, true, 398}, {999, false, 0}, {5001, false, 0}};
    const QColor yellow("#ffeb3b");
    for (const Case& c : cases) {
        lane->setProperty("cursorPosition", c.cursor);
        const QImage frame = scene->grab();
        int drawn = 0;
        for (int x = 0; x < 400; ++x) drawn += near_colour(pixel(frame, x, 50), yellow) ? 1 : 0;
        EXPECT_EQ(drawn, c.shown ? 2 : 0) << c.cursor;
        if (c.shown) {
            EXPECT_TRUE(near_colour(pixel(frame, c.x, 50), yellow)) << c.cursor;
            EXPECT_TRUE(near_colour(pixel(frame, c.x + 1, 50), yellow)) << c.cursor;
        }
    }
    const QColor green("#4caf50");
    lane->setProperty("cursorPosition", -1.0);
    lane->setProperty("playbackPosition", 5000.0);
    EXPECT_FALSE(near_colour(pixel(scene->grab(), 398, 50), green));  // not while stopped
    lane->setProperty("playbackRunning", true);
    const QImage playing = scene->grab();
    EXPECT_TRUE(near_colour(pixel(playing, 398, 50), green));
    EXPECT_TRUE(near_colour(pixel(playing, 399, 50), green));
    lane->setProperty("playbackPosition", 1000.0);
    const QImage left = scene->grab();
    EXPECT_TRUE(near_colour(pixel(left, 0, 50), green));
    EXPECT_TRUE(near_colour(pixel(left, 1, 50), green));
    EXPECT_FALSE(near_colour(pixel(left, 398, 50), green));
}

TEST(WAVE_SUITE(TileImage), SharesTheRenderedPixelsWithoutACopy) {
    dsp::RgbaImage rendered = dsp::filled_image(3, 2, {10, 20, 30, 255});
    rendered.pixels[4 * 4 + 0] = 200;  // pixel (1, 1)
    const std::uint8_t* data = rendered.pixels.data();
    const QImage image = tovu::ui::picture_image(std::move(rendered));
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.constBits(), data);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(200, 20, 30));
    // Opaque pictures come without an alpha channel: they hide what lies beneath.
    EXPECT_FALSE(image.hasAlphaChannel());
    // A pixel that lets some light through keeps its colour and alpha, in
    // the in-place and the copying form; the pictures have one.
    dsp::RgbaImage see_through = dsp::filled_image(3, 2, {10, 20, 30, 255});
    see_through.pixels[4 * 4 + 0] = 200;
    see_through.pixels[2 * 4 + 3] = 128;  // pixel (2, 0)
    for (const QImage& seen : {tovu::ui::picture_image(see_through), tovu::ui::picture_image(std::move(see_through))}) {
        ASSERT_EQ(seen.size(), QSize(3, 2));
        EXPECT_TRUE(seen.hasAlphaChannel());
        EXPECT_EQ(seen.pixelColor(0, 0), QColor(10, 20, 30));
        EXPECT_EQ(seen.pixelColor(1, 1), QColor(200, 20, 30));
        const QColor half = seen.pixelColor(2, 0);
        EXPECT_EQ(half.alpha(), 128);
        EXPECT_NEAR(half.red(), 10, 2);
        EXPECT_NEAR(half.green(), 20, 2);
        EXPECT_NEAR(half.blue(), 30, 2);
    }
    EXPECT_TRUE(tovu::ui::picture_image(dsp::RgbaImage{}).isNull());
    EXPECT_TRUE(tovu::ui::picture_image(dsp::RgbaImage{4, 4, std::vector<std::uint8_t>(8)}).isNull());
}

TEST(WAVE_SUITE(WaveViewB), LaneHeightsFollowTheChannelCount) {
    Models models;
    Scene scene(QString(), QSize(500, 200));
    models.expose(scene);
    Scene* s = &scene;
    QQmlComponent component(&s->engine());
    component.setData(R"(
import QtQuick
import TovuRecMain.LiveView
WaveViewB { objectName: 'overview'; width: 500; lane0Tiles: test_tiles; lane1Tiles: test_tiles; bands: test_bands })",
                      QUrl("qrc:/test/B.qml"));
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.create(s->engine().rootContext())));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    view->setParentItem(s->window().contentItem());
    set_rows(*models.tiles, {{solid(8, 8, QColor(0, 180, 255)), 0.0, 500.0}});
    struct Case {
        int channels;
        bool compact;
        double lane;
        double height;
        bool second;
    };
    // Compact, where the window is short of room: a third of the lane height, and
    // no room below the lanes.
    const Case cases[] = {{0, false, 59, 134, false}, {1, false, 59, 134, false}, {2, false, 29, 74, true},
                          {3, false, 19, 54, true},   {1, true, 19, 35, false},   {2, true, 9, 34, true}};
    for (const Case& c : cases) {
        view->setProperty("channelCount", c.channels);
        view->setProperty("compact", c.compact);
        const QImage frame = s->grab();
        QQuickItem* lane0 = view->findChild<QQuickItem*>("lane0");
        QQuickItem* lane1 = view->findChild<QQuickItem*>("lane1");
        EXPECT_DOUBLE_EQ(lane0->height(), c.lane) << c.channels;
        EXPECT_DOUBLE_EQ(view->height(), c.height) << c.channels;
        EXPECT_EQ(lane1->isVisible(), c.second) << c.channels;
        EXPECT_DOUBLE_EQ(lane1->y(), 16 + c.lane);
        // The tile fills lane 0 inside its 1 px border, from y 17 to 16 + L − 2.
        const QColor tile(0, 180, 255);
        EXPECT_TRUE(near_colour(pixel(frame, 250, 17), tile)) << c.channels;
        EXPECT_TRUE(near_colour(pixel(frame, 250, int(16 + c.lane - 2)), tile)) << c.channels;
        EXPECT_EQ(near_colour(pixel(frame, 250, int(16 + c.lane + 2)), tile), c.second) << c.channels;
    }
}

TEST(WAVE_SUITE(WaveViewB), ClickGivesTheRatioAndTheWheelItsDeltaAlwaysConsumed) {
    Scene scene(QStringLiteral("WaveViewB { objectName: 'overview'; width: 400; channelCount: 2 }"), QSize(400, 100));
    QQuickItem* view = scene.find("overview");
    QSignalSpy clicked(view, SIGNAL(overviewClicked(double)));
    QSignalSpy scrolled(view, SIGNAL(overviewScroll(double)));
    scene.click(QPointF(0, 20));
    scene.click(QPointF(100, 50));  // lane 1
    scene.press(QPointF(300, 20));
    scene.move(QPointF(350, 25), Qt::LeftButton);
    scene.release(QPointF(350, 25));
    ASSERT_EQ(clicked.count(), 3);
    EXPECT_DOUBLE_EQ(clicked.at(0).at(0).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(clicked.at(1).at(0).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(clicked.at(2).at(0).toDouble(), 0.75);
    EXPECT_TRUE(scene.wheel(QPointF(200, 30), QPoint(0, -120)));
    EXPECT_TRUE(scene.wheel(QPointF(200, 60), QPoint(120, 0)));
    ASSERT_EQ(scrolled.count(), 2);
    EXPECT_DOUBLE_EQ(scrolled.at(0).at(0).toDouble(), -120.0);
    EXPECT_DOUBLE_EQ(scrolled.at(1).at(0).toDouble(), 0.0);
    // The ruler takes no input.
    scene.click(QPointF(200, 8));
    EXPECT_EQ(clicked.count(), 3);
}

TEST(WAVE_SUITE(TitleStrip), BoxesCoverTheVisiblePartAndReachTheRightEdgeWithoutAnEnd) {
    auto titles = make_model({"number", "title", "startSample", "endSample"});
    set_rows(*titles, {
                          {"1", "Eingang", 0, 2000},    // starts before the view
                          {"2", "Lied", 4000, -1},      // no end yet: to the right edge
                          {"3", "Kurz", 3000, 3001},    // shorter than a pixel: 2 px
                          {"4", "Fehlt", -1, 2500},     // no range: no box
                          {"5", "Später", 6000, 7000},  // after the view
                      });
    Scene scene(QString(), QSize(400, 40));
    scene.engine().rootContext()->setContextProperty("test_titles", titles.get());
    QQmlComponent component(&scene.engine());
    component.setData(R"(
import QtQuick
import TovuRecMain.Titles
TitleStrip { width: 400; height: 22; titles: test_titles; rangeStart: 1000; rangeEnd: 5000 })",
                      QUrl("qrc:/test/T.qml"));
    std::unique_ptr<QQuickItem> strip(qobject_cast<QQuickItem*>(component.create(scene.engine().rootContext())));
    ASSERT_TRUE(strip) << component.errorString().toStdString();
    strip->setParentItem(scene.window().contentItem());
    const QImage frame = scene.grab();
    struct Case {
        const char* name;
        bool visible;
        double x;
        double width;
    };
    const Case cases[] = {{"title_box_0", true, 0, 100},
                          {"title_box_1", true, 300, 100},
                          {"title_box_2", true, 200, 2},
                          {"title_box_3", false, 0, 0},
                          {"title_box_4", false, 0, 0}};
    for (const Case& c : cases) {
        // Titles without a box in the range get none.
        QQuickItem* box = find_item(strip.get(), QString::fromUtf8(c.name));
        EXPECT_EQ(box != nullptr && box->isVisible(), c.visible) << c.name;
        if (!c.visible || box == nullptr) continue;
        EXPECT_DOUBLE_EQ(box->x(), c.x) << c.name;
        EXPECT_DOUBLE_EQ(box->width(), c.width) << c.name;
        EXPECT_DOUBLE_EQ(box->y(), 2.0);
        EXPECT_DOUBLE_EQ(box->height(), 18.0);
    }
    const QColor border("#2e7d32");
    // The open-ended title's border reaches the strip's last pixel column.
    EXPECT_TRUE(near_colour(pixel(frame, 399, 10), border)) << pixel(frame, 399, 10).name().toStdString();
    EXPECT_TRUE(near_colour(pixel(frame, 300, 10), border));
    // The sub-pixel title is drawn 2 px wide: x 200 and 201, not 199 or 202.
    EXPECT_TRUE(near_colour(pixel(frame, 200, 10), border, 40));
    EXPECT_TRUE(near_colour(pixel(frame, 201, 10), border, 40));
    EXPECT_TRUE(near_colour(pixel(frame, 199, 10), window_background));
    EXPECT_TRUE(near_colour(pixel(frame, 202, 10), window_background));
    // Fill at opacity 0.3 inside a box, away from the text.
    EXPECT_TRUE(near_colour(pixel(frame, 95, 18), over(border, 77, window_background), 3))
        << pixel(frame, 95, 18).name().toStdString();
    EXPECT_EQ(find_item(find_item(strip.get(), "title_box_1"), "title_text")->property("text"), "2 Lied");

    // A box that comes into the range later shows its frame and label there.
    const QPointer<QQuickItem> staying = find_item(strip.get(), "title_box_1");
    strip->setProperty("rangeStart", 5000);
    strip->setProperty("rangeEnd", 9000);
    const QImage later = scene.grab();
    QQuickItem* box = find_item(strip.get(), "title_box_4");
    ASSERT_TRUE(box != nullptr && box->isVisible());
    EXPECT_DOUBLE_EQ(box->x(), 100.0);
    EXPECT_DOUBLE_EQ(box->width(), 100.0);
    EXPECT_TRUE(near_colour(pixel(later, 100, 10), border)) << pixel(later, 100, 10).name().toStdString();
    EXPECT_TRUE(near_colour(pixel(later, 199, 10), border));
    ASSERT_NE(find_item(box, "title_text"), nullptr);
    EXPECT_EQ(find_item(box, "title_text")->property("text"), QString::fromUtf8("5 Später"));
    // The box that left the range is gone; the one that stayed keeps its place.
    QQuickItem* left = find_item(strip.get(), "title_box_0");
    EXPECT_TRUE(left == nullptr || !left->isVisible());
    ASSERT_NE(find_item(strip.get(), "title_box_1"), nullptr);
    EXPECT_DOUBLE_EQ(find_item(strip.get(), "title_box_1")->x(), 0.0);
    EXPECT_DOUBLE_EQ(find_item(strip.get(), "title_box_1")->width(), 400.0);
    EXPECT_EQ(find_item(strip.get(), "title_box_1"), staying.data());

    // A title whose samples change into the range gets its box.
    titles->item(3)->setData(6500, Qt::UserRole + 4);
    titles->item(3)->setData(6000, Qt::UserRole + 3);
    (void)scene.grab();
    QQuickItem* moved = find_item(strip.get(), "title_box_3");
    ASSERT_TRUE(moved != nullptr && moved->isVisible());
    EXPECT_DOUBLE_EQ(moved->x(), 100.0);
    EXPECT_DOUBLE_EQ(moved->width(), 50.0);
    EXPECT_EQ(find_item(moved, "title_text")->property("text"), QString::fromUtf8("4 Fehlt"));
}

}  // namespace
}  // namespace tovu::rec::components::test
