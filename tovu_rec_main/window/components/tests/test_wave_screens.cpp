// Screenshots of the filled wave area of the real main window under a display
// of its own (Xvfb, hardware scene-graph path through the X server's GL):
// a stereo recording with markers of every type, silence bands, titles (one
// still open, one shorter than a pixel), cursor and play lines. Written to
// <build>/screenshots/components/ for a look by eye; the test also checks
// that the drawn frame carries the marker colours where the markers are.
#include "component_scene.hpp"
#include "qt_test_support/xvfb_display.hpp"

#include "tovu/dsp/time_ruler.hpp"
#include "tovu/ui/picture_item.hpp"
#include "window/main_window.hpp"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace tovu::rec::components::test {
namespace {

using view_kit::TitleRowData;
using window::MainWindow;

// Frames per second. Positions below are written in seconds and multiplied by this where a model
// takes frames.
constexpr int rate = 48000;

// Colours of the marker types (Undetermined … Block).
const QColor type_colours[] = {QColor("#888888"), QColor("#4caf50"), QColor("#f44336"), QColor("#ff9800"),
                               QColor("#2196f3"), QColor("#9c27b0"), QColor("#ffeb3b"), QColor("#00bcd4")};

// Climbs from the test binary's folder to the first parent that holds a CMakeCache.txt. At the
// file system root cdUp() fails, and the binary's own folder is used instead.
QString build_dir() {
    QDir dir(QCoreApplication::applicationDirPath());
    while (!QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt")))) {
        if (!dir.cdUp()) return QCoreApplication::applicationDirPath();
    }
    return dir.absolutePath();
}

// mkpath() creates missing parents and accepts a folder that already exists. Its result is not
// checked here; a folder that can't be written shows up when shoot() saves.
QString screenshot_dir() {
    const QString path = build_dir() + QStringLiteral("/screenshots/components");
    QDir().mkpath(path);
    return path;
}

// Peaks of a service recording: speech and music in bursts, quiet in the
// silence ranges (fractions of the shown span).
std::vector<dsp::PeakPair> peaks(int columns, int channel, const std::vector<std::pair<double, double>>& quiet) {
    // At least one entry even for zero columns, which the loop then leaves at its default value.
    std::vector<dsp::PeakPair> out(static_cast<std::size_t>(std::max(columns, 1)));
    for (int x = 0; x < columns; ++x) {
        const double f = static_cast<double>(x) / columns;
        // The slow sine shapes the bursts and the fast one roughens them: the last factor runs
        // from 0.2 to 1, so the level stays between 0.25 and 0.70. The channel shifts the phase,
        // so the lanes look different.
        double level = 0.25 + 0.45 * std::abs(std::sin(f * 23.0 + channel)) * (0.6 + 0.4 * std::sin(f * 211.0));
        // Ranges are half open: a column exactly at the end of a quiet range is loud again.
        for (const auto& [a, b] : quiet) {
            if (f >= a && f < b) level = 0.01;
        }
        // Scales only the lower peak, by 0.70 to 1.00, so the wave isn't a mirror image of itself
        // around the centre line.
        const double wobble = 0.85 + 0.15 * std::sin(x * 1.7 + channel * 3);
        out[static_cast<std::size_t>(x)] = {static_cast<float>(-level * wobble), static_cast<float>(level)};
    }
    return out;
}

// Renders one lane picture. The background has alpha 0, so whatever the view draws behind the tile
// stays visible. Width and height must be positive, since both are cast to unsigned.
QImage tile(int width, int height, int channel, const std::vector<std::pair<double, double>>& quiet) {
    dsp::WaveformStyle style;
    style.centre_line = true;
    style.background = {0, 0, 0, 0};
    style.wave = {0x4f, 0xa8, 0xe8, 0xff};
    style.centre = {0x55, 0x55, 0x55, 0xff};
    const auto p = peaks(width, channel, quiet);
    return tovu::ui::picture_image(
        dsp::render_waveform(p, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), style));
}

// Start and span are in seconds. The width is raised to at least 1 before the unsigned cast, so a
// view that has no width yet still gives a valid request.
QImage ruler(int width, int height, double start_s, double span_s) {
    return tovu::ui::picture_image(dsp::render_time_ruler(static_cast<std::uint32_t>(std::max(width, 1)),
                                                          static_cast<std::uint32_t>(height), start_s, span_s));
}

// Runs each test on a new main window. The tests write straight into the window's models, without
// audio or a file behind them, then let the window lay itself out and inspect its items or the
// grabbed frame.
class WaveScreens : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = MainWindow::create();
        // A failed assertion here ends SetUp() and the test body is skipped, so the tests can use
        // w without a check.
        ASSERT_TRUE(created.has_value()) << created.error().to_string();
        w = std::move(*created);
        w->window()->resize(1500, 1000);
        w->show();
        // Lays the window out once at its final size, so that item sizes can be read from the
        // start.
        settle();
    }
    void TearDown() override { w.reset(); }

    // Each grab forces a full frame, and its layout can post events that need another round; hence
    // three rounds and a last pass over the queue. Call it after a model change and before reading
    // sizes or pixels that depend on it.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            (void)w->window()->grabWindow();
        }
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const char* name) const { return find_item(w->window()->contentItem(), QString::fromUtf8(name)); }

    // A 30-minute stereo recording; view C shows 5 minutes from 12:00.
    void fill(int channels) {
        const double length = 30 * 60.0;
        const double c_start = 12 * 60.0;
        const double c_span = 5 * 60.0;
        w->capture_model().set_recording(true);
        w->capture_model().set_recording_length_frames(static_cast<std::int64_t>(length * rate));
        w->view_model().set_wave_channel_count(channels);
        // View C is set in frames: it starts at 720 s × 48000 = 34,560,000 and spans 300 s × 48000
        // = 14,400,000.
        w->view_model().set_view_start(c_start * rate);
        w->view_model().set_total_samples(c_span * rate);
        w->view_model().set_cursor_position((c_start + 52) * rate);
        w->playback_model().set_playback_running(true);
        w->playback_model().set_playback_position((c_start + 190) * rate);
        w->capture_model().set_health_text(QStringLiteral("Aussetzer am Eingang: 2 — Schreibfehler: 0"));
        // Channel count and health text can change the layout, so the lane width is read only
        // after this.
        settle();

        // Markers of every type in view C (x in px of the lane); a silence
        // marker with an end gives a band too.
        const double lane_w = w->wave_c_model().lane_width();
        struct M {
            double seconds;  // from the start of view C
            int type;
        };
        const M shown[] = {{15, 1},  {40, 5},  {70, 6},  {95, 3},  {130, 4}, {150, 2},
                           {170, 1}, {205, 0}, {230, 7}, {262, 6}, {285, 2}};
        // Parallel lists: entry i of each describes the same marker, so they must grow together.
        QList<double> mx;
        QList<int> types, ids;
        QList<QColor> colours;
        int id = 100;
        for (const M& m : shown) {
            // Seconds to lane pixels: in a lane 1200 px wide, the marker at 70 s of 300 s lands at
            // 280 px.
            mx.append(m.seconds / c_span * lane_w);
            types.append(m.type);
            ids.append(id++);
            colours.append(type_colours[m.type]);
        }
        w->wave_c_model().markers_model()->replace(static_cast<int>(mx.size()), mx, types, ids, colours);
        // The same two ranges, as fractions for the wave pictures and as pixels for the bands.
        // They start at the type 6 markers at 70 s and 262 s, so the quiet wave, the band and the
        // marker line up.
        const std::vector<std::pair<double, double>> quiet{{70 / c_span, 88 / c_span}, {262 / c_span, 276 / c_span}};
        w->wave_c_model().bands_model()->set_x({70 / c_span * lane_w, 262 / c_span * lane_w});
        w->wave_c_model().bands_model()->set_end_x({88 / c_span * lane_w, 276 / c_span * lane_w});
        w->wave_c_model().bands_model()->set_colors({type_colours[6], type_colours[6]});
        // The count follows the lists, so it covers entries that are already there.
        w->wave_c_model().bands_model()->set_count(2);
        settle();
        // Read after settle(), because the tiles are rendered at exactly this size.
        const double lane_h = w->wave_c_model().wave_c_lane_height();
        w->wave_c_model().lane0_tiles_model()->set_images({tile(int(lane_w), int(lane_h), 0, quiet)});
        w->wave_c_model().lane0_tiles_model()->set_x({0.0});
        w->wave_c_model().lane0_tiles_model()->set_width({lane_w});
        w->wave_c_model().lane0_tiles_model()->set_count(1);
        // Lane 1 is filled for a mono recording too; there the lane is hidden and the tile isn't
        // seen.
        w->wave_c_model().lane1_tiles_model()->set_images({tile(int(lane_w), int(lane_h), 1, quiet)});
        w->wave_c_model().lane1_tiles_model()->set_x({0.0});
        w->wave_c_model().lane1_tiles_model()->set_width({lane_w});
        w->wave_c_model().lane1_tiles_model()->set_count(1);
        w->wave_c_model().set_wave_c_extra(ruler(int(lane_w), 24, c_start, c_span));
        w->wave_c_model().set_wave_c_range_start(static_cast<std::int64_t>(c_start * rate));
        w->wave_c_model().set_wave_c_range_end(static_cast<std::int64_t>((c_start + c_span) * rate));

        // Titles: one ends in view, one starts before it, one is still open,
        // one is shorter than a pixel.
        QList<TitleRowData> rows;
        // A negative end means the title is still open and is stored as -1, not as a number of
        // frames.
        const auto title = [&](const char* number, const char* name, double start_s, double end_s) {
            TitleRowData row;
            row.number = QString::fromUtf8(number);
            row.title = QString::fromUtf8(name);
            row.start_sample = static_cast<std::int64_t>(start_s * rate);
            row.end_sample = end_s < 0 ? -1 : static_cast<std::int64_t>(end_s * rate);
            rows.append(row);
        };
        title("3", "Eingangslied – Großer Gott, wir loben dich", c_start - 60, c_start + 150);
        // Lasts 0.05 s of a 300 s view: even over the full 1500 px of the window that is only 0.25
        // px.
        title("4", "Lesung", c_start + 170, c_start + 170.05);
        title("5", "Predigt über Psalm 23 (noch offen)", c_start + 205, -1);
        w->title_model().set_title_rows(rows);

        // View A: the live minute with marker lines and a silence band.
        const double a_w = w->view_model().wave_a_width();
        // The lanes share 100 px and each gives up one: 99 for mono, 49 for stereo.
        // LaneHeightsForOneTwoAndThreeChannels checks the same formula on the item.
        const double a_h = 100.0 / std::max(channels, 1) - 1;
        const std::vector<std::pair<double, double>> quiet_a{{0.55, 0.63}};
        w->wave_a_model().lane0_tiles_model()->set_images({tile(int(a_w), int(a_h), 2, quiet_a)});
        w->wave_a_model().lane0_tiles_model()->set_x({0.0});
        w->wave_a_model().lane0_tiles_model()->set_width({a_w});
        w->wave_a_model().lane0_tiles_model()->set_count(1);
        w->wave_a_model().lane1_tiles_model()->set_images({tile(int(a_w), int(a_h), 3, quiet_a)});
        w->wave_a_model().lane1_tiles_model()->set_x({0.0});
        w->wave_a_model().lane1_tiles_model()->set_width({a_w});
        w->wave_a_model().lane1_tiles_model()->set_count(1);
        // The middle mark sits at 0.55, where the quiet range and the band below begin.
        w->wave_a_model().marks_model()->set_x({0.2 * a_w, 0.55 * a_w, 0.8 * a_w});
        w->wave_a_model().marks_model()->set_colors({type_colours[1], type_colours[6], type_colours[0]});
        w->wave_a_model().marks_model()->set_count(3);
        w->wave_a_model().bands_model()->set_x({0.55 * a_w});
        w->wave_a_model().bands_model()->set_end_x({0.63 * a_w});
        w->wave_a_model().bands_model()->set_colors({type_colours[6]});
        w->wave_a_model().bands_model()->set_count(1);
        w->wave_a_model().set_wave_a_content_width(0.92 * a_w);
        // The ruler covers the last minute of the recording, 1740 s to 1800 s.
        w->wave_a_model().set_wave_a_extra(ruler(int(a_w), 24, length - 60, 60));

        // View B: the whole recording with the box of view C.
        const double b_w = w->view_model().wave_b_width();
        // Same split as in view A, but of 60 px: 59 for mono, 29 for stereo.
        const double b_h = 60.0 / std::max(channels, 1) - 1;
        const std::vector<std::pair<double, double>> quiet_b{{0.27, 0.28}, {0.66, 0.70}};
        w->wave_b_model().lane0_tiles_model()->set_images({tile(int(b_w), int(b_h), 4, quiet_b)});
        w->wave_b_model().lane0_tiles_model()->set_x({0.0});
        w->wave_b_model().lane0_tiles_model()->set_width({b_w});
        w->wave_b_model().lane0_tiles_model()->set_count(1);
        w->wave_b_model().lane1_tiles_model()->set_images({tile(int(b_w), int(b_h), 5, quiet_b)});
        w->wave_b_model().lane1_tiles_model()->set_x({0.0});
        w->wave_b_model().lane1_tiles_model()->set_width({b_w});
        w->wave_b_model().lane1_tiles_model()->set_count(1);
        w->wave_b_model().marks_model()->set_x({0.05 * b_w, 0.4 * b_w, 0.45 * b_w, 0.9 * b_w});
        w->wave_b_model().marks_model()->set_colors(
            {type_colours[1], type_colours[2], type_colours[1], type_colours[3]});
        w->wave_b_model().marks_model()->set_count(4);
        w->wave_b_model().bands_model()->set_x({0.27 * b_w, 0.66 * b_w});
        w->wave_b_model().bands_model()->set_end_x({0.28 * b_w, 0.70 * b_w});
        w->wave_b_model().bands_model()->set_colors({type_colours[6], type_colours[6]});
        w->wave_b_model().bands_model()->set_count(2);
        // Fractions of the whole recording: 720 / 1800 puts the box at 0.4 of the width, and 300 /
        // 1800 makes it a sixth wide. The mark at 0.4 therefore lies on its left edge and the one
        // at 0.45 inside it.
        w->wave_b_model().set_wave_b_window_x(c_start / length * b_w);
        w->wave_b_model().set_wave_b_window_width(c_span / length * b_w);
        w->wave_b_model().set_wave_b_extra(ruler(int(b_w), 16, 0, length));

        w->marker_model().set_marker_panel_shown(true);
        // Ids count up from 100, so 107 is the eighth marker of view C, the only one of type 0. It
        // lies 205 s after 12:00, which gives the 15:25 in the text below; change the three
        // together.
        w->marker_model().set_undetermined_marker_id(107);
        w->marker_model().set_undetermined_marker_time_text(QStringLiteral("15:25.000"));
        settle();
    }

    // Saves the whole window and a crop of each wave part, then returns the frame for pixel
    // checks. Failures are only expectations, so a picture that can't be saved fails the test but
    // doesn't stop it.
    QImage shoot(const QString& name) {
        settle();
        const QImage frame = w->window()->grabWindow();
        EXPECT_FALSE(frame.isNull());
        EXPECT_TRUE(frame.save(screenshot_dir() + "/" + name + ".png"));
        for (const char* part : {"wave_area", "wave_view_b", "marker_wave_view"}) {
            QQuickItem* it = item(part);
            // A part that isn't in the scene is skipped without failing the test.
            if (it == nullptr) continue;
            // The item's rectangle is in logical units and grows outward to whole ones; the frame
            // is in device pixels, so position and size are scaled by the ratio before the cut.
            const QRect r = it->mapRectToScene(QRectF(0, 0, it->width(), it->height())).toAlignedRect();
            const qreal dpr = frame.devicePixelRatio();
            const QImage crop = frame.copy(QRect(r.topLeft() * dpr, r.size() * dpr));
            EXPECT_TRUE(crop.save(screenshot_dir() + "/" + name + "_" + QString::fromUtf8(part) + ".png"));
        }
        return frame.convertToFormat(QImage::Format_ARGB32);
    }

    // Created in SetUp() and released in TearDown(), so no window outlives its test.
    std::unique_ptr<MainWindow> w;
};

TEST_F(WaveScreens, StereoRecordingWithMarkersTitlesAndSilence) {
    fill(2);
    const QImage frame = shoot(QStringLiteral("stereo"));
    // Every marker of view C shows its colour on its ruler box and on its line
    // in lane 1 (no flag there; the silence bands lie over the lines of their
    // start markers and tint them).
    QQuickItem* lane1 = item("wave_lane_c1");
    QQuickItem* strip = item("wave_c_overview");
    ASSERT_TRUE(lane1 && strip);
    const QList<double> xs = w->wave_c_model().markers_model()->x();
    const QList<QColor> colours = w->wave_c_model().markers_model()->colors();
    for (qsizetype i = 0; i < xs.size(); ++i) {
        // One pixel right of the marker's x, to land on the line itself, and at half the lane's
        // height.
        const QPointF on_line = lane1->mapToScene(QPointF(xs[i] + 1, lane1->height() / 2));
        const QPointF on_box = strip->mapToScene(QPointF(xs[i], 4));
        // Type 6 is the silence marker, whose line lies under its band; the wider tolerance allows
        // for that tint. The box on the ruler strip isn't covered, so it keeps 12 for all types.
        const int tolerance = w->wave_c_model().markers_model()->types()[i] == 6 ? 40 : 12;
        EXPECT_TRUE(near_colour(pixel(frame, int(on_line.x()), int(on_line.y())), colours[i], tolerance)) << i;
        EXPECT_TRUE(near_colour(pixel(frame, int(on_box.x()), int(on_box.y())), colours[i], 12)) << i;
    }
}

TEST_F(WaveScreens, LaneHeightsForOneTwoAndThreeChannels) {
    struct Case {
        int channels;
        double a_lane;
        bool second;
    };
    // Expected heights follow 100 / channels − 1. Three channels still show a second lane; only
    // mono hides it.
    const Case cases[] = {{1, 99.0, false}, {2, 49.0, true}, {3, 100.0 / 3.0 - 1.0, true}};
    // All cases run on the same window, so this also checks that lane 1 comes back after mono.
    for (const Case& c : cases) {
        w->view_model().set_wave_channel_count(c.channels);
        settle();
        EXPECT_NEAR(item("wave_a_lane0")->height(), c.a_lane, 1e-9) << c.channels;
        EXPECT_EQ(item("wave_lane_c1")->isVisible(), c.second) << c.channels;
        const double lane0 = item("wave_c_lane0")->height();
        if (c.second) {
            // Equal shares; the layout rounds to whole pixels.
            EXPECT_NEAR(item("wave_lane_c1")->height(), lane0, 1.0) << c.channels;
        } else {
            // Without lane 1, lane 0 takes all the height between the two strips.
            EXPECT_DOUBLE_EQ(lane0, item("marker_wave_view")->height() - 24 - 22);
        }
        // The model must report the height the item really has, since fill() renders its tiles
        // from the model's value.
        EXPECT_DOUBLE_EQ(w->wave_c_model().wave_c_lane_height(), lane0) << c.channels;
    }
}

// Runs the same fill with one channel: the tile given to lane 1 must not make that lane appear.
TEST_F(WaveScreens, MonoRecording) {
    fill(1);
    shoot(QStringLiteral("mono"));
    EXPECT_FALSE(item("wave_lane_c1")->isVisible());
}

}  // namespace
}  // namespace tovu::rec::components::test

// The display is a local of main, so it is set up before the tests start and stays until the run
// has returned its result.
int main(int argc, char** argv) {
    // An X server of our own, so the window draws through the hardware scene graph path.
    const tovu::test::ui::XvfbDisplay display(argc, argv);
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
