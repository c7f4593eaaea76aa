// The editor as the X server shows it: the real program started as a process
// on a display of its own with a window manager, under both Qt Quick
// backends, again and again with a recording; each frame looked at shows the
// waveform in its pictures and no picture over a control, and the window
// lies on the screen's free area. Markers, lines and dialogs are driven with
// real X input.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qt_test_support/contrast.hpp"
#include "qt_test_support/program_screen.hpp"
#include "qt_test_support/screenshots.hpp"
#include "test_support/audio_gen.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/settings/editor.hpp"
#include "views/lane_image.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QRgb rgb(const dsp::Rgba& c) {
    return qRgb(c[0], c[1], c[2]);
}

using EditorScreen = tovu::test::ui::BackendScreenTest;

TEST_P(EditorScreen, WavePicturesStayInTheirPlaceAtEveryStart) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 20 sine 440 gain -3"));
    const auto style = editor_wave_style();
    const tovu::test::ui::PictureColours colours{{rgb(style.background)}, {rgb(style.wave)}};
    constexpr int kStarts = 6;
    for (int run = 0; run < kStarts; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        const fs::path folder = dumps.path() / std::to_string(run);
        const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, folder);
        ASSERT_GT(pid, 0);
        tovu::test::ui::look_until_filled(screen, pid, folder, "Editorfenster", colours, 2000, "screen_editor",
                                          QString("%1_%2").arg(GetParam().name).arg(run));
        if (HasFatalFailure()) return;
        const auto window = screen.wait_window(pid);
        ASSERT_TRUE(window);
        EXPECT_TRUE(screen.work_area().contains(window->frame))
            << "window at " << window->frame.x() << "," << window->frame.y() << " " << window->frame.width() << "x"
            << window->frame.height();
        ASSERT_TRUE(close_and_wait(pid, *window)) << "the editor did not end after its window was closed";
    }
}

// The markers' colour. Under the overview's translucent view box it is a
// little lighter: `marker_ink` takes both.
const QRgb kMarker = qRgb(0xff, 0x98, 0x00);
bool marker_exact(QRgb p) {
    return (p & 0xffffffu) == (kMarker & 0xffffffu);
}
bool marker_ink(QRgb p) {
    return qRed(p) >= 0xe0 && qGreen(p) >= 0x80 && qGreen(p) <= 0xb8 && qBlue(p) <= 0x50;
}

// The columns of `shot` inside `rect`, counted from its left edge, whose
// every pixel in the rows of `rect` is `ink`.
std::vector<int> ink_columns(const QImage& shot, const QRect& rect, bool (*ink)(QRgb)) {
    std::vector<int> out;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        bool all = true;
        for (int y = rect.top(); all && y <= rect.bottom(); ++y) all = ink(shot.pixel(x, y));
        if (all) out.push_back(x - rect.left());
    }
    return out;
}

bool columns_near(const std::vector<int>& found, const std::vector<int>& wanted, int tolerance) {
    if (found.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (std::abs(found[i] - wanted[i]) > tolerance) return false;
    return true;
}

std::string columns_text(const std::vector<int>& columns) {
    std::string text = "{";
    for (const int c : columns) text += (text.size() > 1 ? ", " : "") + std::to_string(c);
    return text + "}";
}

// The text of item `name` in the window's dump once `accept` takes it.
std::optional<QString> wait_text(const fs::path& dump_file, const QString& name,
                                 const std::function<bool(const QString&)>& accept) {
    std::optional<QString> found;
    tovu::test::poll_until(
        [&] {
            const auto dump = tovu::test::ui::read_scene_dump(dump_file);
            const auto* item = dump ? dump->named(name) : nullptr;
            if (item != nullptr && accept(item->text)) found = item->text;
            return found.has_value();
        },
        30s, 50ms);
    return found;
}

// Waits until the program's window is laid out at its size with a 48 kHz file
// open and every item of `names` in its dump; `window` and `dump` hold what
// was seen last. False after a minute.
bool wait_file_shown(tovu::test::ui::XScreen& screen, pid_t pid, const fs::path& dump_file,
                     std::initializer_list<const char*> names, std::optional<tovu::test::ui::ScreenWindow>& window,
                     std::optional<tovu::test::ui::SceneDump>& dump) {
    return tovu::test::poll_until(
        [&] {
            window = screen.wait_window(pid);
            dump = tovu::test::ui::read_scene_dump(dump_file);
            if (!window || !dump || dump->window.size() != window->rect.size()) return false;
            const auto* info = dump->named("FileInfoText");
            if (!info || !info->text.startsWith("48000 Hz")) return false;
            for (const char* name : names)
                if (!dump->named(name)) return false;
            return true;
        },
        60s, 100ms);
}

// The first whole number `pattern` captures in `text` (-1 without one).
long long number_in(const QString& text, const char* pattern) {
    const auto match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Markers set with the keyboard at places clicked in the waveform, moved by
// a drag and deleted with a right click: the server's pixels show each as a
// one-pixel line over the whole waveform area and as a tick in the overview,
// at its place. The lines follow the list and the view; a marker out of
// view draws nothing; a line lies over the selection.
TEST_P(EditorScreen, MarkerLinesAndTicksFollowTheirList) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    constexpr long long kFrames = 20 * 48000;
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 20 sine 440 gain -3"));
    const fs::path dump_file = dumps.path() / "Editorfenster.json";
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const QString tag = QString("markers_%1").arg(GetParam().name);
    // The window laid out at its size with the file open.
    std::optional<tovu::test::ui::ScreenWindow> window;
    std::optional<tovu::test::ui::SceneDump> dump;
    ASSERT_TRUE(wait_file_shown(screen, pid, dump_file, {"WaveformArea", "OverviewStrip"}, window, dump))
        << "the window never showed the file";
    const QRect area = dump->named("WaveformArea")->rect;
    // The strip's top and bottom rows carry the view box's border.
    const QRect strip = dump->named("OverviewStrip")->rect.adjusted(0, 1, 0, -1);
    const int w = area.width();
    auto on_screen = [&](int column) {
        return window->rect.topLeft() + area.topLeft() + QPoint(column, area.height() / 2);
    };
    // Frames per pixel as the toolbar shows them ("404:1 ×1.0").
    auto shown_fpp = [&](long long other_than) {
        const auto text = wait_text(dump_file, "zoom_text", [&](const QString& t) {
            const long long fpp = number_in(t, R"(^(\d+):1)");
            return fpp > 0 && fpp != other_than;
        });
        return text ? number_in(*text, R"(^(\d+):1)") : -1;
    };
    // Clicks column `column` of the waveform; the cursor's frame.
    long long cursor = -1;
    QString cursor_time;  // "0:08.744"
    auto click = [&](int column) {
        screen.click(on_screen(column));
        const long long before = cursor;
        const auto text = wait_text(dump_file, "CursorPositionText",
                                    [&](const QString& t) { return number_in(t, R"(\((\d+) Samples\))") != before; });
        cursor = text ? number_in(*text, R"(\((\d+) Samples\))") : -1;
        cursor_time = text ? text->section(' ', 1, 1) : QString();
        return cursor;
    };
    // The lines' columns and the ticks' of marker frames at a view.
    auto lines_of = [&](const std::vector<long long>& marks, long long view_start, long long fpp) {
        std::vector<int> out;
        for (const long long m : marks)
            if (m >= view_start && (m - view_start) / fpp < w) out.push_back(int((m - view_start) / fpp));
        return out;
    };
    auto ticks_of = [&](const std::vector<long long>& marks) {
        std::vector<int> out;
        for (const long long m : marks) out.push_back(int(std::lround(double(m) * strip.width() / kFrames)));
        return out;
    };

    // Waits until the area shows lines at `want_lines` (each within
    // `tolerance` columns) and the strip ticks at `want_ticks`.
    std::vector<int> lines, ticks;
    QImage shot;
    auto shows = [&](const std::vector<int>& want_lines, const std::vector<int>& want_ticks, int tolerance,
                     const char* step) {
        const bool ok = tovu::test::poll_until(
            [&] {
                shot = screen.grab(window->rect);
                lines = ink_columns(shot, area, marker_exact);
                ticks = ink_columns(shot, strip, marker_ink);
                return columns_near(lines, want_lines, tolerance) && columns_near(ticks, want_ticks, 1);
            },
            30s, 100ms);
        tovu::test::ui::save_screenshot(shot, "screen_editor", tag + "_" + step + (ok ? "" : "_fault"));
        return ok;
    };
    auto told = [&] { return "lines at " + columns_text(lines) + ", ticks at " + columns_text(ticks); };

    const long long fpp = shown_fpp(-1);
    ASSERT_GT(fpp, 0) << "no zoom shown";
    const auto first =
        wait_text(dump_file, "CursorPositionText", [](const QString& t) { return t.contains("Samples"); });
    ASSERT_TRUE(first) << "no cursor position shown";
    cursor = number_in(*first, R"(\((\d+) Samples\))");
    const int a = w / 4, b = w / 2, c = 7 * w / 8;
    std::vector<long long> marks;
    for (const int column : {a, b}) {
        marks.push_back(click(column));
        screen.type("m");
        ASSERT_TRUE(
            wait_text(dump_file, "StatusText", [&](const QString& t) { return t == "Marker bei " + cursor_time; }))
            << "no marker set at " << cursor_time.toStdString();
    }
    const long long view_start = marks[0] - a * fpp;
    click(c);  // the cursor's line elsewhere
    ASSERT_TRUE(shows({a, b}, ticks_of(marks), 0, "set")) << told();
    EXPECT_EQ(lines_of(marks, view_start, fpp), lines);
    // One pixel wide and no further than the area.
    for (const int column : {a, b})
        for (const int y : {area.top() - 1, area.bottom() + 1})
            EXPECT_FALSE(marker_exact(shot.pixel(area.left() + column, y))) << column << " " << y;

    // Zoomed in around the cursor, which keeps its column, the first marker
    // lies left of the view.
    screen.type("+");
    const long long fpp_in = shown_fpp(fpp);
    ASSERT_GT(fpp_in, 0);
    const auto zoomed = lines_of(marks, cursor - c * fpp_in, fpp_in);
    EXPECT_EQ(zoomed.size(), 1u);
    EXPECT_TRUE(shows(zoomed, ticks_of(marks), 0, "zoomed")) << told();
    screen.type("-");
    EXPECT_EQ(shown_fpp(fpp_in), fpp);
    EXPECT_TRUE(shows({a, b}, ticks_of(marks), 0, "unzoomed")) << told();

    // Dragged to another place (the drop may snap to a nearby zero
    // crossing) and the other deleted: one line is left.
    const int d = 5 * w / 8;
    screen.drag(on_screen(a), on_screen(d));
    ASSERT_TRUE(wait_text(dump_file, "StatusText", [&](const QString& t) { return t.startsWith("Marker →"); }));
    screen.click(on_screen(b), 3);
    ASSERT_TRUE(wait_text(dump_file, "StatusText", [&](const QString& t) { return t.endsWith("gelöscht"); }));
    ASSERT_TRUE(shows({d}, ticks_of({view_start + d * fpp}), 1, "changed")) << told();
    const int moved = lines.front();
    const QImage unselected = shot;

    // A selection across the line leaves it on top.
    screen.drag(on_screen(d - 40), on_screen(d + 40));
    const auto selection = tovu::test::ui::wait_scene_item(dump_file, "SelectionBox");
    ASSERT_TRUE(selection);
    EXPECT_TRUE(shows({moved}, ticks_of({view_start + d * fpp}), 0, "selected")) << told();

    // The selection tints what lies beneath it with its blue, a fifth
    // inside and three fifths on its frame, over its whole height; a column
    // beside it keeps its pixels.
    const QRect box = selection->rect.translated(-window->rect.topLeft());
    ASSERT_GT(box.width(), 20);
    auto tinted = [&](int x, int y, double share) {
        const QColor was = unselected.pixelColor(x, y), now = shot.pixelColor(x, y);
        auto near = [&](int before, int blue, int after) {
            return std::abs(int(std::lround(before * (1.0 - share) + blue * share)) - after) <= 4;
        };
        return near(was.red(), 0x21, now.red()) && near(was.green(), 0x96, now.green()) &&
               near(was.blue(), 0xf3, now.blue());
    };
    const int inside = box.left() + 5;
    int wrong = 0;
    for (int y = box.top() + 1; y < box.bottom(); y += 3) {
        if (!tinted(inside, y, 0.22)) ++wrong;
        if (shot.pixel(box.left() - 3, y) != unselected.pixel(box.left() - 3, y)) ++wrong;
    }
    for (const int y : {box.top(), box.bottom()})
        if (!tinted(inside, y, 0.6)) ++wrong;
    EXPECT_EQ(wrong, 0) << "the selection's tint or frame differs from its colours";
}

// A long WAV file while it loads (a disk that holds back all but its first
// part until the test lets it go): the overview shows the part read so far
// at its place on the file's whole length, which the header gives, and
// leaves the rest empty; the lanes' zoom is the whole file's from the start,
// so nothing jumps when the rest arrives and fills the overview.
TEST_P(EditorScreen, ALoadingFileShowsItsReadPartAtItsPlace) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "lang.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 1 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 120 sine 440 gain -6"));
    // The first 2 MiB (about 18 % of the samples) are read; the rest waits.
    const fs::path gate = home.path() / "gate";
    tovu::test::write_file(gate, "");
    const fs::path dump_file = dumps.path() / "Editorfenster.json";
    pid_t pid = -1;
    {
        const char* asan = std::getenv("ASAN_OPTIONS");
        tovu::test::EnvOverride preload{"LD_PRELOAD", std::string(TOVU_SLOW_DISK_PRELOAD)};
        tovu::test::EnvOverride file{"TOVU_SLOW_DISK_FILE", std::string("/lang.wav")};
        tovu::test::EnvOverride from{"TOVU_SLOW_DISK_FROM", std::string("2097152")};
        tovu::test::EnvOverride held{"TOVU_SLOW_DISK_GATE", gate.string()};
        tovu::test::EnvOverride asan_order{
            "ASAN_OPTIONS", (asan != nullptr ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0"};
        pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    }
    ASSERT_GT(pid, 0);
    // The window laid out with the file's tab (the overview lies below it).
    std::optional<tovu::test::ui::ScreenWindow> window;
    std::optional<tovu::test::ui::SceneDump> dump;
    ASSERT_TRUE(wait_file_shown(screen, pid, dump_file, {"DocumentTabStrip", "OverviewStrip"}, window, dump))
        << "the window never showed the file";
    const QRect strip = dump->named("OverviewStrip")->rect;
    // Whether the strip's column at a share of its width shows the
    // waveform's blue, also under the view box's light tint and the load's
    // dark backdrop (never the grey background or centre line).
    auto waveform_at = [&](const QImage& shot, double share) {
        const int x = strip.left() + int(share * strip.width());
        for (int y = strip.top() + 4; y < strip.bottom() - 3; ++y) {
            const QRgb p = shot.pixel(x, y);
            if (qBlue(p) > 80 && qBlue(p) > 2 * qRed(p) + 30) return true;
        }
        return false;
    };
    const double read_part[] = {0.01, 0.05, 0.1, 0.15};
    const double still_empty[] = {0.25, 0.4, 0.6, 0.8, 0.97};
    QImage shot;
    const bool shown = tovu::test::poll_until(
        [&] {
            shot = screen.grab(window->rect);
            for (const double s : read_part)
                if (!waveform_at(shot, s)) return false;
            for (const double s : still_empty)
                if (waveform_at(shot, s)) return false;
            return true;
        },
        30s, 100ms);
    tovu::test::ui::save_screenshot(shot, "screen_editor", QString("loading_%1").arg(GetParam().name));
    ASSERT_TRUE(shown) << "the overview does not show the part read so far at its place";
    const auto zoom_while_loading = wait_text(dump_file, "zoom_text", [](const QString& t) { return !t.isEmpty(); });
    ASSERT_TRUE(zoom_while_loading);

    // The rest arrives: the overview fills, the lanes keep their zoom.
    fs::remove(gate);
    EXPECT_TRUE(tovu::test::poll_until(
        [&] {
            shot = screen.grab(window->rect);
            for (const double s : still_empty)
                if (!waveform_at(shot, s)) return false;
            return true;
        },
        60s, 100ms))
        << "the overview never showed the whole file";
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump_file, "ProgressTitle")) << "the load never ended";
    EXPECT_EQ(wait_text(dump_file, "zoom_text", [](const QString& t) { return !t.isEmpty(); }), zoom_while_loading);
}

// While a resize waits for the program's pictures at the new size, the lane
// shows its old picture at the picture's own pixel size (columns keep their
// places; the new width shows the lane's background), never stretched; the
// picture of the new size then fills the lane. Seen on the server's pixels
// of one row of the lane, read again and again while the program redraws
// after each widening (made while the program is stopped, so that it meets
// the new size at once when it goes on).
TEST_P(EditorScreen, ALanePictureKeepsItsPixelSizeUntilOneOfTheNewSizeArrives) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    // 10 s of mono: its first 300 samples swing between ±0.8 from sample to
    // sample, the rest is silent. At one frame per pixel every column of
    // the swing draws a stroke through the whole upper quarter of the lane.
    constexpr int kSwing = 300;
    const fs::path wav = home.path() / "kante.wav";
    {
        std::vector<float> samples(480000, 0.0f);
        for (int i = 0; i < kSwing; ++i) samples[std::size_t(i)] = i % 2 == 0 ? 0.8f : -0.8f;
        ASSERT_TRUE(tovu::audio::write_wav_pcm16(wav, samples, 1, 48000));
    }
    const fs::path dump_file = dumps.path() / "Editorfenster.json";
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_text(dump_file, "FileInfoText", [](const QString& t) { return t.startsWith("48000 Hz"); }))
        << "the window never showed the file";
    const auto one_to_one = tovu::test::ui::wait_scene_item(dump_file, "button_zoom_one_to_one");
    ASSERT_TRUE(one_to_one) << "no \"1:1\" button";
    std::optional<tovu::test::ui::ScreenWindow> window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    screen.click(one_to_one->centre());
    ASSERT_TRUE(wait_text(dump_file, "zoom_text", [](const QString& t) { return t.startsWith("1:1"); }))
        << "no sample-exact zoom";
    const auto dump = tovu::test::ui::read_scene_dump(dump_file);
    ASSERT_TRUE(dump && dump->named("FirstChannelLane"));
    const QRect lane = dump->named("FirstChannelLane")->rect;
    const int old_width = lane.width(), new_width = old_width + 200;
    const int row = lane.top() + lane.height() / 4;

    // What one row of the lane shows, from the server's pixels.
    enum class Row { Other, Filled, OldPicture, Stretched };
    const QRgb wave = rgb(editor_wave_style().wave), picture = rgb(editor_wave_style().background);
    const QRgb panel = qRgb(0x1a, 0x1a, 0x1a);
    auto all = [](const QImage& line, int from, int to, QRgb colour) {
        for (int x = from; x < to; ++x)
            if ((line.pixel(x, 0) & 0xffffffu) != (colour & 0xffffffu)) return false;
        return true;
    };
    // Columns 0 and 1 carry the cursor; the last ones the lane's border.
    auto look = [&](int lane_width) {
        const QImage line = screen.grab(QRect(window->rect.topLeft() + QPoint(lane.left(), row), QSize(lane_width, 1)));
        if (line.width() != lane_width) return Row::Other;
        for (int x = kSwing + 1; x < lane_width - 4; ++x)
            if ((line.pixel(x, 0) & 0xffffffu) == (wave & 0xffffffu)) return Row::Stretched;
        if (!all(line, 2, kSwing, wave)) return Row::Other;
        if (all(line, kSwing + 2, lane_width - 4, picture)) return Row::Filled;
        if (all(line, kSwing + 2, old_width - 2, picture) && all(line, old_width + 2, lane_width - 4, panel))
            return Row::OldPicture;
        return Row::Other;
    };
    const bool swing_shown = tovu::test::poll_until([&] { return look(old_width) == Row::Filled; }, 30s, 20ms);
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_editor",
                                    QString("pixel_size_%1").arg(GetParam().name));
    ASSERT_TRUE(swing_shown) << "the lane never showed the swing at its columns";

    // Widened while stopped, then narrowed again, a few times: every row
    // read shows the swing at its own columns, and once the new picture
    // came it filled the lane; before it the old one lay at its pixel size.
    bool old_picture_seen = false;
    for (int attempt = 0; attempt < 8 && !old_picture_seen; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        ASSERT_TRUE(tovu::test::run_quietly("xdotool windowsize " + std::to_string(window->id) + " " +
                                            std::to_string(window->rect.width() + 200) + " " +
                                            std::to_string(window->rect.height())));
        const bool resized = tovu::test::poll_until(
            [&] {
                const auto now = screen.wait_window(pid);
                return now && now->rect.width() == window->rect.width() + 200;
            },
            30s, 20ms);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        ASSERT_TRUE(resized) << "the window manager did not resize the window";
        Row seen = Row::Other;
        ASSERT_TRUE(tovu::test::poll_until(
            [&] {
                seen = look(new_width);
                if (seen == Row::OldPicture) old_picture_seen = true;
                return seen == Row::Filled || seen == Row::Stretched;
            },
            30s, std::chrono::milliseconds(0)));
        ASSERT_NE(seen, Row::Stretched) << "the old picture was stretched over the wider lane";
        ASSERT_TRUE(tovu::test::run_quietly("xdotool windowsize " + std::to_string(window->id) + " " +
                                            std::to_string(window->rect.width()) + " " +
                                            std::to_string(window->rect.height())));
        ASSERT_TRUE(tovu::test::poll_until([&] { return look(old_width) == Row::Filled; }, 30s, 20ms))
            << "the narrower lane never showed its new picture";
    }
    EXPECT_TRUE(old_picture_seen) << "no frame showed the old picture while the new one was made";
}

INSTANTIATE_TEST_SUITE_P(Backends, EditorScreen, tovu::test::ui::kBackends, tovu::test::ui::backend_name);

}  // namespace
}  // namespace tovu::editor

namespace tovu::editor {
namespace {

const char* const kDump = "Editorfenster.json";

// The contrast of the text on the screen at `rect` once it reaches 4.5:1
// (the window may still be fading in), or the last one read within 10 s.
double contrast_once_legible(tovu::test::ui::XScreen& screen, QRect rect) {
    double legible = 0;
    tovu::test::poll_until(
        [&] {
            legible = tovu::test::ui::text_contrast(screen.grab(rect));
            return legible >= 4.5;
        },
        10s, 100ms);
    return legible;
}

std::optional<QString> status_line(const fs::path& dumps, const QString& starts_with) {
    std::optional<QString> found;
    tovu::test::poll_until(
        [&] {
            const auto dump = tovu::test::ui::read_scene_dump(dumps / kDump);
            if (!dump) return false;
            for (const auto& item : dump->items)
                if (item.text.startsWith(starts_with)) found = item.text;
            return found.has_value();
        },
        30s, 50ms);
    return found;
}

using EditorSaveChooser = tovu::test::ui::ProgramScreenTest;

// Opens "Speichern unter" (button_save_as, or with button_export "Exportieren") in the
// editor of `dumps`, chooses the filter shown as `filter` unless it is empty
// (the proposed name then reads `renamed`, unless that is empty), types
// `typed` as the file name over the proposed one and presses the chooser's
// "Speichern".
void save_through_chooser(tovu::test::ui::XScreen& screen, const fs::path& dumps, const QString& typed,
                          const QString& unit = "button_save_as", const QString& filter = {},
                          const QString& renamed = {}) {
    const fs::path dump = dumps / kDump;
    ASSERT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "chooser_list") &&
                tovu::test::ui::wait_scene_item_gone(dump, "replace_question"))
        << "a dialog is still open";
    const auto button = tovu::test::ui::wait_scene_item(dump, unit);
    ASSERT_TRUE(button) << "no " << unit.toStdString() << " button";
    const int before = tovu::test::ui::scene_frames(dump);
    screen.click(button->centre());
    const auto field = tovu::test::ui::wait_scene_item(dump, "chooser_name_field", {}, before);
    ASSERT_TRUE(field) << "the chooser did not open in the window";
    const QString title = unit == "button_export" ? QStringLiteral("Exportieren") : QStringLiteral("Speichern unter");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item(dump, "chooser_title", title, before)) << title.toStdString();
    if (!filter.isEmpty()) {
        const auto box = tovu::test::ui::wait_scene_item(dump, "chooser_filter");
        ASSERT_TRUE(box);
        const int closed = tovu::test::ui::scene_frames(dump);
        screen.click(box->centre());
        // The entry of the list the box opens (above the box's own text).
        std::optional<tovu::test::ui::FoundItem> entry;
        tovu::test::poll_until(
            [&] {
                entry = tovu::test::ui::wait_scene_item(dump, {}, filter, closed, 1s);
                return entry && !box->rect.contains(entry->rect);
            },
            30s, 100ms);
        ASSERT_TRUE(entry && !box->rect.contains(entry->rect)) << "no filter " << filter.toStdString();
        screen.click(entry->centre());
        // The box shows the filter, its list is gone.
        const bool shown = tovu::test::poll_until(
            [&] {
                const auto d = tovu::test::ui::read_scene_dump(dump);
                if (!d) return false;
                int seen = 0;
                bool in_box = false;
                for (const auto& item : d->items) {
                    if (item.text != filter) continue;
                    ++seen;
                    in_box = box->rect.contains(item.rect.translated(d->window.topLeft()));
                }
                return seen == 1 && in_box;
            },
            30s, 100ms);
        ASSERT_TRUE(shown) << "the filter " << filter.toStdString() << " was not chosen";
        if (!renamed.isEmpty()) {
            EXPECT_TRUE(tovu::test::ui::wait_scene_item(dump, "chooser_name_field", renamed))
                << "the proposed name does not follow the filter";
        }
    }
    // The proposed name is replaced: selected with the mouse from behind
    // its end to before its start, then typed over.
    screen.drag(QPoint(field->rect.right() - 2, field->rect.center().y()),
                QPoint(field->rect.left() + 1, field->rect.center().y()));
    screen.type(typed);
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(dump, "chooser_name_field", typed)) << "the name was not typed";
    const auto accept = tovu::test::ui::wait_scene_item(dump, "chooser_accept", "Speichern");
    ASSERT_TRUE(accept) << "the chooser has no \"Speichern\" button";
    screen.click(accept->centre());
}

// "Speichern unter" through the kit's chooser in the editor window, as the
// operator uses it: a name typed into the chooser (in its folder, or a whole
// path) is saved there; choosing an existing file asks before replacing it,
// and "Abbrechen" there leaves the file and says so. "Exportieren" takes a
// typed name the same way.
TEST_F(EditorSaveChooser, TypedNamesAreSavedAndAnExistingFileIsReplacedOnlyWhenConfirmed) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 2 sine 440 gain -3"));
    fs::create_directories(home.path() / "unter");
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(screen.wait_window(pid));
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));

    auto save_as = [&](const QString& typed, const QString& unit = "button_save_as") {
        save_through_chooser(screen, dumps.path(), typed, unit);
    };

    const struct {
        QString typed;
        fs::path saved;
    } names[] = {
        {"neu.wav", home.path() / "neu.wav"},
        {QString::fromStdString((home.path() / "unter" / "ganz.wav").string()), home.path() / "unter" / "ganz.wav"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.typed.toStdString());
        save_as(n.typed);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(
            tovu::test::poll_until([&] { return fs::exists(n.saved) && fs::file_size(n.saved) > 1000; }, 30s, 50ms))
            << "nothing saved";
    }

    // An existing file: the question comes; "Abbrechen" keeps the file.
    const fs::path existing = home.path() / "neu.wav";
    tovu::test::write_file(existing, "alt");
    save_as(QString::fromStdString(existing.string()));
    if (HasFatalFailure()) return;
    const auto cancel = tovu::test::ui::wait_scene_item(dumps.path() / kDump, "replace_cancel", {},
                                                        tovu::test::ui::scene_frames(dumps.path() / kDump));
    ASSERT_TRUE(cancel) << "no question before replacing";
    screen.click(cancel->centre());
    EXPECT_TRUE(status_line(dumps.path(), "Speichern abgebrochen"));
    EXPECT_EQ(fs::file_size(existing), 3u);
    // "Ersetzen" replaces it.
    save_as(QString::fromStdString(existing.string()));
    if (HasFatalFailure()) return;
    const auto confirm = tovu::test::ui::wait_scene_item(dumps.path() / kDump, "replace_confirm", {},
                                                         tovu::test::ui::scene_frames(dumps.path() / kDump));
    ASSERT_TRUE(confirm) << "no question before replacing";
    screen.click(confirm->centre());
    EXPECT_TRUE(tovu::test::poll_until([&] { return fs::file_size(existing) > 1000; }, 30s, 50ms))
        << "the file was not replaced";

    // "Exportieren" takes a typed name the same way.
    const fs::path mp3 = home.path() / "ausgabe.mp3";
    save_as("ausgabe.mp3", "button_export");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(tovu::test::poll_until([&] { return fs::exists(mp3) && fs::file_size(mp3) > 1000; }, 60s, 50ms))
        << "nothing exported";
    const auto shot = screen.wait_window(pid);
    ASSERT_TRUE(shot);
    tovu::test::ui::save_screenshot(screen.grab(shot->rect), "screen_editor", "save_as_done");
}

// A name typed without an extension takes the chosen filter's: "neu" with
// "WAV-Dateien" is saved as neu.wav, "ausgabe" with the FLAC filter of
// "Exportieren" is a FLAC file ausgabe.flac (not a lossy MP3), and the
// proposed "neu.mp3" turns "neu.flac" with that filter. Exported again, the
// question before replacing it wears the editor's dark look and can be read.
TEST_F(EditorSaveChooser, ANameWithoutExtensionTakesTheChosenFiltersFormat) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 2 sine 440 gain -3"));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));
    auto starts_with = [](const fs::path& file, std::string_view magic) {
        const std::string bytes = tovu::test::read_file(file);
        return bytes.size() > 1000 && bytes.starts_with(magic);
    };

    save_through_chooser(screen, dumps.path(), "neu");
    if (HasFatalFailure()) return;
    const fs::path saved = home.path() / "neu.wav";
    EXPECT_TRUE(tovu::test::poll_until([&] { return fs::exists(saved) && starts_with(saved, "RIFF"); }, 30s, 50ms))
        << "no neu.wav";
    EXPECT_FALSE(fs::exists(home.path() / "neu")) << "saved without an extension";

    const QString flac = "FLAC (verlustfrei) (*.flac)";
    // The document is neu.wav now: "neu.mp3" is proposed.
    save_through_chooser(screen, dumps.path(), "ausgabe", "button_export", flac, "neu.flac");
    if (HasFatalFailure()) return;
    const fs::path exported = home.path() / "ausgabe.flac";
    EXPECT_TRUE(
        tovu::test::poll_until([&] { return fs::exists(exported) && starts_with(exported, "fLaC"); }, 60s, 50ms))
        << "no FLAC file ausgabe.flac";
    EXPECT_FALSE(fs::exists(home.path() / "ausgabe.mp3")) << "exported as MP3";
    ASSERT_TRUE(status_line(dumps.path(), "Exportiert")) << "the export did not end";

    // Again: the question before replacing it, in the dark.
    save_through_chooser(screen, dumps.path(), "ausgabe", "button_export", flac);
    if (HasFatalFailure()) return;
    const auto question =
        tovu::test::ui::wait_scene_item(dumps.path() / kDump, "replace_question",
                                        QString::fromStdString(exported.string()) + " gibt es schon. Ersetzen?");
    ASSERT_TRUE(question) << "no question before replacing";
    const auto box = tovu::test::ui::wait_scene_item(dumps.path() / kDump, "replace_box");
    ASSERT_TRUE(box);
    QRgb ground = 0;
    double legible = 0;
    tovu::test::poll_until(
        [&] {
            ground = tovu::test::ui::ground_colour(screen.grab(box->rect));
            legible = tovu::test::ui::text_contrast(screen.grab(question->rect));
            return tovu::test::ui::relative_luminance(ground) < 0.05 && legible >= 4.5;
        },
        10s, 100ms);
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_editor", "replace_question");
    EXPECT_LT(tovu::test::ui::relative_luminance(ground), 0.05)
        << "a light box over the dark editor: " << std::hex << ground;
    EXPECT_GE(legible, 4.5) << "the question cannot be read";
    const auto cancel = tovu::test::ui::wait_scene_item(dumps.path() / kDump, "replace_cancel");
    ASSERT_TRUE(cancel);
    screen.click(cancel->centre());
    EXPECT_TRUE(status_line(dumps.path(), "Export abgebrochen"));
}

// The text the chooser's name field shows, once it shows `expected` (the
// last text it showed otherwise).
QString field_text_becomes(const fs::path& dumps, const QString& expected) {
    QString last;
    tovu::test::poll_until(
        [&] {
            const auto dump = tovu::test::ui::read_scene_dump(dumps / kDump);
            if (!dump) return false;
            const auto* field = dump->named("chooser_name_field");
            if (field == nullptr) return false;
            last = field->text;
            return last == expected;
        },
        30s, 50ms);
    return last;
}

// The chooser opens with the keyboard in its name field, and while it
// is open the keys typed there edit the name and do nothing in the editor
// behind it: Space, Home, End, the arrows, Delete, Backspace and Ctrl+A act
// in the field; the name typed so is the
// one saved, the recording is left untouched.
TEST_F(EditorSaveChooser, KeysInTheFileNameFieldEditTheNameAndNotTheRecording) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 2 sine 440 gain -3"));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(screen.wait_window(pid));
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));
    const auto button = tovu::test::ui::wait_scene_item(dumps.path() / kDump, "button_save_as");
    ASSERT_TRUE(button) << "no \"Speichern unter\" button";
    const int before = tovu::test::ui::scene_frames(dumps.path() / kDump);
    screen.click(button->centre());
    const auto field = tovu::test::ui::wait_scene_item(dumps.path() / kDump, "chooser_name_field", {}, before);
    ASSERT_TRUE(field) << "the chooser did not open in the window";

    // A Ctrl+A or Delete reaching the editor would select and cut the
    // recording.
    const struct {
        const char* keysym;
        bool ctrl;
        QString then_typed;
        QString shown;
    } steps[] = {
        {"a", true, "mit te", "mit te"},    {"Home", false, "a", "amit te"},     {"End", false, "z", "amit tez"},
        {"Left", false, "", "amit tez"},    {"Left", false, "", "amit tez"},     {"Delete", false, "", "amit tz"},
        {"BackSpace", false, "", "amit z"}, {"Right", false, "", "amit z"},      {"Home", false, "", "amit z"},
        {"Delete", false, "", "mit z"},     {"End", false, ".wav", "mit z.wav"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.ctrl ? "Ctrl+" : "") + step.keysym);
        screen.key(step.keysym, step.ctrl);
        if (!step.then_typed.isEmpty()) screen.type(step.then_typed);
        ASSERT_EQ(field_text_becomes(dumps.path(), step.shown).toStdString(), step.shown.toStdString());
    }
    const auto dump = tovu::test::ui::read_scene_dump(dumps.path() / kDump);
    ASSERT_TRUE(dump);
    for (const auto& item : dump->items)
        EXPECT_FALSE(item.text.startsWith("Kein Marker")) << "the editor took a key: " << item.text.toStdString();

    // Enter in the field saves, as the chooser's "Speichern" does.
    screen.key("Return");
    const fs::path saved = home.path() / "mit z.wav";
    ASSERT_TRUE(tovu::test::poll_until([&] { return fs::exists(saved) && fs::file_size(saved) > 1000; }, 30s, 50ms))
        << "nothing saved under the typed name";
    // The whole recording was saved: no key cut or changed it.
    EXPECT_TRUE(tovu::test::poll_until([&] { return fs::file_size(saved) == fs::file_size(wav); }, 30s, 50ms))
        << fs::file_size(saved) << " bytes saved of " << fs::file_size(wav);
}

using EditorPresetScreen = tovu::test::ui::ProgramScreenTest;

// The presets dialog as a person works it, in a window small enough that the
// dialog scrolls: ten wheel notches over "Threshold min." scroll the dialog
// and leave the field as it was, in the file too after "Übernehmen"; a long
// name stays inside its row; another preset's name is refused, in the
// dialog itself; "Neu" over edits not taken over asks, above the dialog, and
// "Abbrechen" keeps them; "Löschen" asks, naming the preset, before it
// deletes.
TEST_F(EditorPresetScreen, ThePresetsDialogScrollsAsksAndKeepsNamesApart) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    settings::EditorConfig small = settings::default_editor_config();
    small.window_state = settings::EditorWindowState{0, 0, 1200, 520, false};
    ASSERT_TRUE(settings::save_editor_config(small));
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 2 sine 440 gain -3"));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));
    using tovu::test::ui::scene_frames;
    using tovu::test::ui::wait_scene_item;
    const fs::path dump = dumps.path() / kDump;
    auto stored = [] {
        const auto loaded = settings::load_editor_config();
        EXPECT_TRUE(loaded);
        return loaded ? loaded->loudness_presets : std::vector<settings::LoudnessPreset>{};
    };
    const auto presets = stored();
    ASSERT_EQ(presets.size(), 2u);

    const auto open = wait_scene_item(dump, "button_loudness_settings");
    ASSERT_TRUE(open) << "no \"Lautheits-Einstellungen verwalten\"";
    screen.click(open->centre());
    ASSERT_TRUE(wait_scene_item(dump, "PresetThreshold"));
    const auto scroll = wait_scene_item(dump, "DialogScroll");
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(wait_scene_item(dump, "DialogScrollBar")) << "the dialog does not scroll at this size";
    // Scrolls the dialog with the wheel (`button` 5 down, 4 up) at its left
    // margin, where no field lies, until item `name` lies wholly inside it
    // and the gliding has stopped; where it then is.
    auto into_view = [&](const char* name, int button) {
        std::optional<tovu::test::ui::FoundItem> item;
        for (int turn = 0; turn < 40; ++turn) {
            item = wait_scene_item(dump, name, {}, 0, 2s);
            if (item && scroll->rect.contains(item->rect)) break;
            // The frames counted before the notch: the program may draw
            // the whole glide before this test reads again.
            const int before = scene_frames(dump);
            screen.click(QPoint(scroll->rect.left() + 4, scroll->rect.center().y()), button);
            wait_scene_item(dump, name, {}, before, 2s);
        }
        for (int frame = 0; item && frame < 200; ++frame) {
            const auto again = wait_scene_item(dump, name, {}, scene_frames(dump), 1s);
            if (!again || again->rect == item->rect) break;
            item = again;
        }
        EXPECT_TRUE(item && scroll->rect.contains(item->rect)) << name << " cannot be brought into view";
        return item && scroll->rect.contains(item->rect) ? item : std::nullopt;
    };
    // The text of the number entry inside `field`.
    auto entry_text = [&](const tovu::test::ui::FoundItem& field) {
        const auto d = tovu::test::ui::read_scene_dump(dump);
        if (d)
            for (const auto& item : d->items)
                if (item.name == "entry" && field.rect.contains(item.rect.translated(d->window.topLeft())))
                    return item.text;
        return QString();
    };
    // Types `text` over what the focused field `name` shows, a few letters
    // at a time as a hand does, each shown before the next (keys sent at
    // once after a click can be lost on the test's display: then it starts
    // over).
    auto type_into = [&](const char* name, const QString& text) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            screen.key("a", true);
            bool shown = true;
            for (qsizetype at = 0; shown && at < text.size(); at += 4) {
                screen.type(text.mid(at, 4));
                shown = wait_scene_item(dump, name, text.left(at + 4), 0, 3s).has_value();
            }
            if (shown) return true;
        }
        return false;
    };
    auto click = [&](const char* name, int button_towards) {
        const auto item = into_view(name, button_towards);
        if (item) screen.click(item->centre());
        return item.has_value();
    };

    // Ten notches up over the field: the dialog scrolls, the field keeps -30.
    auto threshold = into_view("PresetThreshold", 5);
    ASSERT_TRUE(threshold);
    const QString before = entry_text(*threshold);
    ASSERT_EQ(before.toStdString(), "-30");
    for (int notch = 0; notch < 10; ++notch) screen.click(threshold->centre(), 4);
    std::optional<tovu::test::ui::FoundItem> moved;
    tovu::test::poll_until(
        [&] {
            moved = wait_scene_item(dump, "PresetThreshold", {}, scene_frames(dump), 1s);
            return !moved || moved->rect.top() > threshold->rect.top() + 40;
        },
        10s, 100ms);
    EXPECT_TRUE(!moved || moved->rect.top() > threshold->rect.top() + 40) << "the dialog did not scroll";
    threshold = into_view("PresetThreshold", 5);
    ASSERT_TRUE(threshold);
    EXPECT_EQ(entry_text(*threshold).toStdString(), before.toStdString()) << "the wheel changed the field";

    // A long name, taken over: in the file, and inside its row on the screen.
    const QString long_name = "Gottesdienst am Sonntagmorgen mit Chor, Orgel und Gemeinde";
    ASSERT_TRUE(click("PresetName", 4));
    ASSERT_TRUE(type_into("PresetName", long_name));
    ASSERT_TRUE(click("PresetSave", 5));
    ASSERT_TRUE(status_line(dumps.path(), "Lautheits-Einstellung gespeichert"));
    auto now = stored();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].name, long_name.toStdString());
    EXPECT_EQ(now[0].comp_threshold_db, presets[0].comp_threshold_db) << "the wheel's change was stored";
    const auto row = into_view("PresetRowName0", 4);
    const auto column = wait_scene_item(dump, "PresetColumn");
    ASSERT_TRUE(row && column);
    EXPECT_TRUE(column->rect.contains(row->rect)) << "the name runs out of its row";
    const QImage beside = screen.grab(QRect(column->rect.right() + 2, row->rect.top(), 12, row->rect.height()));
    EXPECT_LT(tovu::test::ui::text_contrast(beside), 1.2) << "the name is drawn beside its row";
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_editor", "presets_long_name");

    // The second preset may not take the first one's name.
    ASSERT_TRUE(click("PresetRowName1", 4));
    ASSERT_TRUE(wait_scene_item(dump, "PresetName", QString::fromStdString(presets[1].name)));
    ASSERT_TRUE(click("PresetName", 4));
    ASSERT_TRUE(type_into("PresetName", long_name));
    ASSERT_TRUE(click("PresetSave", 5));
    EXPECT_TRUE(status_line(dumps.path(), "Eine Lautheits-Einstellung „" + long_name + "“ gibt es schon"));
    EXPECT_TRUE(wait_scene_item(
        dump, "PresetMessage",
        "Eine Lautheits-Einstellung „" + long_name + "“ gibt es schon – bitte einen anderen Namen wählen"))
        << "the dialog does not say why";
    EXPECT_EQ(stored()[1].name, presets[1].name);

    // "Neu" over these edits asks, above the dialog; "Abbrechen" keeps them.
    ASSERT_TRUE(click("PresetNew", 4));
    const QString asked =
        "Die Änderungen an „" + QString::fromStdString(presets[1].name) + "“ sind noch nicht übernommen.";
    ASSERT_TRUE(wait_scene_item(dump, "MessageText", asked)) << "no question before the edits go";
    const auto keep = wait_scene_item(dump, "MessageButton2", "Abbrechen");
    ASSERT_TRUE(keep);
    screen.click(keep->centre());
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "MessageText")) << "the question is not on top";
    EXPECT_TRUE(wait_scene_item(dump, "PresetName", long_name)) << "the edits went";
    EXPECT_EQ(stored().size(), 2u);

    // "Löschen" asks, naming the preset, and deletes it when told so.
    ASSERT_TRUE(click("PresetDelete", 4));
    const QString named = "Lautheits-Einstellung „" + QString::fromStdString(presets[1].name) + "“ löschen?";
    ASSERT_TRUE(wait_scene_item(dump, "MessageText", named)) << "no question before deleting";
    EXPECT_EQ(stored().size(), 2u) << "deleted before the answer";
    const auto confirm = wait_scene_item(dump, "MessageButton0", "Löschen");
    ASSERT_TRUE(confirm);
    screen.click(confirm->centre());
    EXPECT_TRUE(
        status_line(dumps.path(), "Lautheits-Einstellung „" + QString::fromStdString(presets[1].name) + "“ gelöscht"));
    now = stored();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].name, long_name.toStdString());
}

class EditorKeys : public tovu::test::ui::ProgramScreenTest {
protected:
    // Starts the editor on a 4 s stereo file; its dump file once the file shows.
    std::optional<fs::path> open_stereo() {
        const fs::path wav = home.path() / "ton.wav";
        if (!tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                     " synth 4 sine 440 gain -3"))
            return std::nullopt;
        const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
        if (pid <= 0 || !screen.wait_window(pid) || !status_line(dumps.path(), "48000 Hz")) return std::nullopt;
        return dumps.path() / kDump;
    }

    // Clicks "−16 LUFS" and closes its report.
    void normalise_to_minus_16_lufs(const fs::path& dump) {
        const auto preset = tovu::test::ui::wait_scene_item(dump, "button_lufs_normalize", "−16 LUFS");
        ASSERT_TRUE(preset) << "no \"−16 LUFS\" button";
        screen.click(preset->centre());
        const auto close = tovu::test::ui::wait_scene_item(dump, "MessageButton0", "Schließen");
        ASSERT_TRUE(close) << "no report of the normalisation";
        screen.click(close->centre());
        ASSERT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "MessageText"));
    }
};

// Undo and redo from the keyboard, pressed as xdotool presses them, on the
// US and on the German layout (where Y and Z swap places): after a loudness
// preset from the toolbar and its report closed with the mouse, Ctrl+Z
// undoes and Ctrl+Y redoes, again and again; Ctrl+Shift+Z undoes too.
TEST_F(EditorKeys, CtrlZUndoesAndCtrlYRedoesOnEitherLayout) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 4 sine 440 gain -3"));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));
    const fs::path dump = dumps.path() / kDump;
    ASSERT_NO_FATAL_FAILURE(normalise_to_minus_16_lufs(dump));
    const QString undone = "Rückgängig: Normalisieren (LUFS)", redone = "Wiederholt: Normalisieren (LUFS)";
    auto press = [&](const std::string& keys) { ASSERT_TRUE(tovu::test::run_quietly("xdotool key " + keys)) << keys; };
    auto shows = [&](const QString& text) {
        return wait_text(dump, "StatusText", [&](const QString& t) { return t == text; }).has_value();
    };
    for (const char* layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(tovu::test::run_quietly(std::string("setxkbmap ") + layout));
        for (int round = 0; round < 2; ++round) {
            press("ctrl+z");
            ASSERT_TRUE(shows(undone)) << "Ctrl+Z did not undo";
            press("ctrl+y");
            ASSERT_TRUE(shows(redone)) << "Ctrl+Y did not redo";
        }
        // Z with Shift is still Z: an undo, not a redo.
        press("ctrl+shift+z");
        ASSERT_TRUE(shows(undone)) << "Ctrl+Shift+Z did not undo";
        press("ctrl+y");
        ASSERT_TRUE(shows(redone));
    }
}

// The file changes outside while the status line says what Ctrl+Z undid:
// once "Neu laden" has brought the new content in, the line no longer names
// that step (Ctrl+Z would not undo it now).
TEST_F(EditorKeys, NeuLadenClearsTheUndoTextOfTheStepsBefore) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    const auto tone = [&](int seconds) {
        return tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) + " synth " +
                                       std::to_string(seconds) + " sine 440 gain -3");
    };
    ASSERT_TRUE(tone(4));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    const auto info = status_line(dumps.path(), "48000 Hz");
    ASSERT_TRUE(info);
    const fs::path dump = dumps.path() / kDump;
    ASSERT_NO_FATAL_FAILURE(normalise_to_minus_16_lufs(dump));
    screen.key("z", true);
    const QString undone = "Rückgängig: Normalisieren (LUFS)";
    ASSERT_TRUE(wait_text(dump, "StatusText", [&](const QString& t) { return t == undone; })) << "Ctrl+Z did not undo";

    ASSERT_TRUE(tone(6));
    const auto reload = tovu::test::ui::wait_scene_item(dump, "MessageButton0", "Neu laden");
    ASSERT_TRUE(reload) << "no question after the file changed";
    screen.click(reload->centre());
    // The longer file's info line tells that the new content came in.
    std::optional<tovu::test::ui::SceneDump> seen;
    const auto reloaded = [&] {
        for (const auto& item : seen->items)
            if (item.text.startsWith("48000 Hz") && item.text != *info) return true;
        return false;
    };
    ASSERT_TRUE(tovu::test::poll_until(
        [&] {
            seen = tovu::test::ui::read_scene_dump(dump);
            return seen && reloaded();
        },
        30s, 50ms))
        << "the new content did not come in";
    std::this_thread::sleep_for(500ms);
    seen = tovu::test::ui::read_scene_dump(dump);
    ASSERT_TRUE(seen);
    const auto* status = seen->named("StatusText");
    EXPECT_TRUE(status == nullptr || status->text != undone)
        << "the status line still says \"" << undone.toStdString() << "\"";
}

// Presses Tab; the item that has the keys in the next frame drawn after it
// (empty when none is drawn within 5 s).
QString focus_after_tab(tovu::test::ui::XScreen& screen, const fs::path& dump) {
    const int before = tovu::test::ui::scene_frames(dump);
    screen.key("Tab");
    if (!tovu::test::poll_until([&] { return tovu::test::ui::scene_frames(dump) > before; }, 5s, 20ms)) return {};
    const auto seen = tovu::test::ui::read_scene_dump(dump);
    return seen ? seen->focus : QString();
}

// By keyboard alone: the editor starts with the keys on the waveform (its
// frame shown); Tab walks every toolbar control in reading order, a
// loudness preset shows its focus frame and Space presses it (it does not
// play); Tab goes on round to the waveform, where Ctrl+Z undoes.
TEST_F(EditorKeys, TabWalksTheToolbarAndComesBackToTheWaveform) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const auto dump = open_stereo();
    ASSERT_TRUE(dump);
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(*dump, "WaveformFocusFrame")) << "no focus shown on the waveform";
    EXPECT_EQ(tovu::test::ui::read_scene_dump(*dump)->focus, "WaveformArea");
    // Tab until the first loudness preset; every stop on the way is new.
    std::vector<QString> stops;
    QString at = "WaveformArea";
    while (at != "button_lufs_normalize" && stops.size() < 80) {
        at = focus_after_tab(screen, *dump);
        ASSERT_FALSE(at.isEmpty()) << "Tab stays on " << (stops.empty() ? "WaveformArea" : stops.back()).toStdString();
        stops.push_back(at);
    }
    ASSERT_EQ(at, "button_lufs_normalize");
    const auto order = [&](const char* name) {
        return std::find(stops.begin(), stops.end(), QString(name)) - stops.begin();
    };
    EXPECT_EQ(stops.front(), "button_open");
    for (const char* name :
         {"button_save_as", "button_zoom_fit", "monitor_volume", "output_device", "follow_cursor",
          "button_cursor_to_end", "save_format", "dither", "fade_preview", "entry", "channel_target"})
        EXPECT_LT(order(name), static_cast<long>(stops.size())) << name << " is no Tab stop";
    EXPECT_LT(order("button_zoom_fit"), order("output_device"));
    EXPECT_LT(order("dither"), order("fade_preview"));
    // The preset's frame is on the screen.
    const auto scene = tovu::test::ui::read_scene_dump(*dump);
    ASSERT_TRUE(scene);
    const auto* first_preset = scene->named("button_lufs_normalize");
    ASSERT_NE(first_preset, nullptr);
    const QImage shot = screen.grab(first_preset->rect.translated(scene->window.topLeft()));
    int framed = 0;
    for (int x = 0; x < shot.width(); ++x) framed += (shot.pixel(x, 1) & 0xffffff) == 0x5fa8e8 ? 1 : 0;
    EXPECT_GT(framed, shot.width() / 2) << "no focus frame on the focused button";
    screen.key("space");
    const auto close = tovu::test::ui::wait_scene_item(*dump, "MessageButton0", "Schließen");
    ASSERT_TRUE(close) << "Space did not press the focused button";
    screen.key("Escape");
    ASSERT_TRUE(tovu::test::ui::wait_scene_item_gone(*dump, "MessageText"));
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(*dump, "WaveformFocusFrame"));
    // Round the whole toolbar once more, back to the waveform.
    at = "WaveformArea";
    int presses = 0;
    do {
        const QString before = at;
        at = focus_after_tab(screen, *dump);
        ASSERT_FALSE(at.isEmpty()) << "Tab stays on " << before.toStdString();
    } while (at != "WaveformArea" && ++presses < 100);
    ASSERT_EQ(at, "WaveformArea") << "Tab never comes back to the waveform";
    screen.key("z", true);
    EXPECT_TRUE(wait_text(*dump, "StatusText", [](const QString& t) {
        return t == "Rückgängig: Normalisieren (LUFS)";
    })) << "Ctrl+Z did not undo after the round";
}

// The editor's dialogs hold the keyboard and the pointer: "Statistik"
// takes the focus on its button, Tab keeps it there and Escape closes it;
// over the open loudness dialog Ctrl and the wheel zoom nothing, Escape
// closes the dialog, and the same turn of the wheel then zooms the waveform.
TEST_F(EditorKeys, DialogsHoldTheKeysAndTheWheelAndCloseOnEscape) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 4 sine 440 gain -3"));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));
    const fs::path dump = dumps.path() / kDump;
    using tovu::test::ui::wait_scene_item;
    // The item that has the keys once the window has drawn what `act` did.
    auto focus_after = [&](auto act) {
        const int before = tovu::test::ui::scene_frames(dump);
        act();
        tovu::test::poll_until([&] { return tovu::test::ui::scene_frames(dump) > before; }, 3s, 20ms);
        std::this_thread::sleep_for(300ms);
        const auto d = tovu::test::ui::read_scene_dump(dump);
        return d ? d->focus.toStdString() : std::string("-");
    };

    const auto statistics = wait_scene_item(dump, "button_statistics");
    ASSERT_TRUE(statistics) << "no \"Statistik anzeigen\"";
    EXPECT_EQ(focus_after([&] { screen.click(statistics->centre()); }), "MessageButton0");
    ASSERT_TRUE(wait_scene_item(dump, "MessageText"));
    EXPECT_EQ(focus_after([&] { screen.key("Tab"); }), "MessageButton0") << "Tab left the dialog";
    EXPECT_EQ(focus_after([&] { screen.key("Tab", false, true); }), "MessageButton0") << "Shift+Tab left the dialog";
    screen.key("Escape");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "MessageText")) << "Escape left \"Statistik\" open";

    const auto zoom = wait_scene_item(dump, "zoom_text");
    const auto lanes = wait_scene_item(dump, "WaveformArea");
    ASSERT_TRUE(zoom && lanes);
    // Three notches up with Ctrl held at the waveform's left edge (beside
    // the dialog's panel when one is open).
    const QPoint beside(lanes->rect.left() + 10, lanes->rect.center().y());
    auto ctrl_wheel = [&] {
        ASSERT_TRUE(tovu::test::run_quietly("xdotool mousemove " + std::to_string(beside.x()) + " " +
                                            std::to_string(beside.y()) +
                                            " keydown ctrl click 4 click 4 click 4 keyup ctrl"));
    };
    const auto manage = wait_scene_item(dump, "button_loudness_settings");
    ASSERT_TRUE(manage);
    screen.click(manage->centre());
    ASSERT_TRUE(wait_scene_item(dump, "PresetThreshold"));
    ctrl_wheel();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(wait_scene_item(dump, "zoom_text").value_or(*zoom).text, zoom->text)
        << "the wheel over the dialog zoomed the waveform";
    screen.key("Escape");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "PresetThreshold")) << "Escape left the dialog open";
    ctrl_wheel();
    EXPECT_TRUE(tovu::test::poll_until(
        [&] { return wait_scene_item(dump, "zoom_text", {}, 0, 1s).value_or(*zoom).text != zoom->text; }, 10s, 100ms))
        << "the wheel does not zoom the waveform here: the test shows nothing";
}

// A selection left over from a fade goes with a click into either lane
// (the upper one too, the first click after the drag) and with Escape, so a
// later whole-file action does not meet it unnoticed.
TEST_F(EditorKeys, AClickIntoEitherLaneOrEscapeClearsALeftoverSelection) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 4 sine 440 gain -3"));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));
    const fs::path dump = dumps.path() / kDump;
    const auto upper = tovu::test::ui::wait_scene_item(dump, "FirstChannelLane");
    const auto lower = tovu::test::ui::wait_scene_item(dump, "SecondChannelLane");
    const auto fade = tovu::test::ui::wait_scene_item(dump, "button_fade_in_linear");
    ASSERT_TRUE(upper && lower && fade);
    auto at = [](const QRect& lane, int eighth) {
        return QPoint(lane.left() + eighth * lane.width() / 8, lane.center().y());
    };
    // A drag across the upper lane that takes over a second, as a hand's
    // does, and is let go just above the lane, and a fade over it.
    auto select_and_fade = [&] {
        const QPoint from = at(upper->rect, 2), to(at(upper->rect, 4).x(), upper->rect.top() - 8);
        auto to_point = [](QPoint p) { return " mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()); };
        ASSERT_TRUE(tovu::test::run_quietly("xdotool" + to_point(from) + " mousedown 1" +
                                            to_point(from + QPoint(10, 0)) + " sleep 0.6" + to_point((from + to) / 2) +
                                            " sleep 0.6" + to_point(to) + " mouseup 1"));
        ASSERT_TRUE(tovu::test::ui::wait_scene_item(dump, "SelectionBox")) << "no selection";
        screen.click(fade->centre());
        ASSERT_TRUE(wait_text(dump, "StatusText", [](const QString& t) { return t.contains("Fade-in"); }));
        ASSERT_TRUE(tovu::test::ui::wait_scene_item(dump, "SelectionBox"));
    };
    for (const auto* lane : {&*upper, &*lower}) {
        SCOPED_TRACE(lane == &*upper ? "upper lane" : "lower lane");
        select_and_fade();
        screen.click(at(lane->rect, 6));
        EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "SelectionBox", 5s)) << "the click kept the selection";
    }
    select_and_fade();
    screen.key("Escape");
    EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "SelectionBox", 5s)) << "Escape kept the selection";
}

using EditorNotes = tovu::test::ui::ProgramScreenTest;

// A WAV whose data chunk claims more bytes than the file holds (4 s claimed,
// 1 s there) opens with what it holds, and the status row says that the
// file is shorter than its header says and how much is missing, beside the
// length read. The note stays in sight, legible, after a later message took
// the status line: here a second file handed over that cannot be opened,
// whose reason the running editor shows in full over its window.
TEST_F(EditorNotes, AFileShorterThanItsHeaderSaysKeepsItsNoteInSight) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const fs::path wav = home.path() / "kaputt.wav";
    ASSERT_TRUE(tovu::audio::write_wav_pcm16(wav, std::vector<float>(4 * 48000 * 2, 0.25f), 2, 48000));
    const std::string bytes = tovu::test::read_file(wav);
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    fs::resize_file(wav, data + 8 + 48000 * 2 * 2);
    const fs::path other = home.path() / "notiz.wav";
    tovu::test::write_file(other, "Einkaufsliste\n");

    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    const QString note = "Datei kürzer als angegeben: 0:00:03.000 fehlen – nur der lesbare Teil geladen";
    ASSERT_TRUE(status_line(dumps.path(), note)) << "no note when the file is loaded";
    const auto info = status_line(dumps.path(), "48000 Hz");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->endsWith("0:01.000")) << info->toStdString();

    ASSERT_GT(start(TOVU_EDITOR_PROGRAM, {other.string()}, dumps.path()), 0);
    ASSERT_TRUE(status_line(dumps.path(), "Öffnen fehlgeschlagen")) << "the second file was not tried";
    const fs::path dump = dumps.path() / kDump;
    const auto reason =
        tovu::test::ui::wait_scene_item(dump, "MessageText",
                                        "Datei nicht geöffnet:\n„notiz.wav“: WAV lesen (" +
                                            QString::fromStdString(other.string()) + "): keine WAV-Datei");
    ASSERT_TRUE(reason) << "the running editor does not say why the file was not opened";
    const double reason_legible = contrast_once_legible(screen, reason->rect);
    EXPECT_GE(reason_legible, 4.5) << "the reason cannot be read";
    const auto ok = tovu::test::ui::wait_scene_item(dump, "MessageButton0", "OK");
    ASSERT_TRUE(ok);
    screen.click(ok->centre());
    ASSERT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "MessageText"));
    const auto kept = tovu::test::ui::wait_scene_item(dump, "NoticeText", note);
    ASSERT_TRUE(kept) << "the note went with the next message";
    const double legible = contrast_once_legible(screen, kept->rect);
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_editor", "short_file_note");
    EXPECT_GE(legible, 4.5) << "the note cannot be read";
}

struct Scheme {
    const char* name;
    bool dark;
};
class EditorLoudnessScreen : public tovu::test::ui::ProgramScreenTest, public ::testing::WithParamInterface<Scheme> {};

// The loudness dialog opened with a click, on a desktop that prefers the
// dark or the light scheme, at the window's start size and at 1366 × 768:
// the help text under the presets and the graph's corner labels reach
// 4.5:1 against their ground on the server's pixels, and its text fields are
// dark boxes as the number fields are; so does the help text of the editor
// settings.
TEST_P(EditorLoudnessScreen, TheHelpTextAndTheGraphLabelsAreLegible) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const tovu::test::ui::SchemeDesktop desktop(TOVU_DESKTOP_PORTAL, home.path(), GetParam().dark);
    ASSERT_TRUE(desktop.ok()) << "the desktop's portal did not start";
    const fs::path wav = home.path() / "ton.wav";
    ASSERT_TRUE(tovu::test::run_quietly("sox -n -r 48000 -c 2 -b 16 " + tovu::test::shell_quoted(wav) +
                                        " synth 4 sine 440 gain -3"));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));
    const fs::path dump = dumps.path() / kDump;
    const auto open = tovu::test::ui::wait_scene_item(dump, "button_loudness_settings");
    ASSERT_TRUE(open) << "no \"Lautheits-Einstellungen verwalten\"";
    screen.click(open->centre());
    ASSERT_TRUE(tovu::test::ui::wait_scene_item(dump, "PresetHelp")) << "the dialog did not open";

    const QSize start_size = window->rect.size();
    for (const QSize size : {start_size, QSize(1366, 768)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        if (size != start_size) {
            screen.resize(*window, size);
            ASSERT_TRUE(tovu::test::poll_until(
                [&] {
                    window = screen.wait_window(pid);
                    const auto d = tovu::test::ui::read_scene_dump(dump);
                    return window && window->rect.size() == size && d && d->window.size() == size;
                },
                30s, 50ms))
                << "the window manager did not give the window its size";
        }
        const struct {
            const char* name;
            QString text;
        } texts[] = {{"PresetHelp", {}}, {nullptr, "Aus 0 dB"}, {nullptr, "−60"}, {nullptr, "Ein 0 dB"}};
        for (const auto& t : texts) {
            const auto found = tovu::test::ui::wait_scene_item(dump, t.name ? QString(t.name) : QString(), t.text);
            ASSERT_TRUE(found && !found->rect.isEmpty()) << (t.name ? t.name : t.text.toStdString());
            const double legible = contrast_once_legible(screen, found->rect);
            EXPECT_GE(legible, 4.5) << (t.name ? t.name : t.text.toStdString()) << " cannot be read";
        }
        // The text fields among the number fields are dark boxes as they are.
        for (const char* name : {"PresetName", "PresetRatio"}) {
            const auto field = tovu::test::ui::wait_scene_item(dump, name);
            ASSERT_TRUE(field) << name;
            const QImage box = screen.grab(field->rect.adjusted(4, 4, -4, -4));
            std::map<QRgb, int> counts;
            for (int y = 0; y < box.height(); ++y)
                for (int x = 0; x < box.width(); ++x) ++counts[box.pixel(x, y) | 0xff000000u];
            ASSERT_FALSE(counts.empty()) << name;
            const QRgb ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                    return a.second < b.second;
                                })->first;
            EXPECT_LT(qGray(ground), 80) << name << " is a light box in the dark dialog";
        }
        tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_editor",
                                        QString("loudness_%1_%2").arg(GetParam().name).arg(size.width()));
    }

    // The editor settings' help text, small as it is.
    const auto close = tovu::test::ui::wait_scene_item(dump, "LoudnessClose");
    ASSERT_TRUE(close);
    screen.click(close->centre());
    ASSERT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "PresetHelp")) << "the dialog stayed open";
    const auto settings = tovu::test::ui::wait_scene_item(dump, "button_editor_settings");
    ASSERT_TRUE(settings) << "no \"Editor-Einstellungen\"";
    screen.click(settings->centre());
    const auto help = tovu::test::ui::wait_scene_item(dump, "SettingsHelp");
    ASSERT_TRUE(help && !help->rect.isEmpty()) << "the settings did not open";
    EXPECT_GE(contrast_once_legible(screen, help->rect), 4.5) << "the settings' help text cannot be read";
}

using EditorChoiceScreen = EditorLoudnessScreen;

// The current texts of the toolbar's four choice lists, in either scheme,
// reach 4.5:1 against their field on the server's pixels; also the channel
// list, which a mono file switches off.
TEST_P(EditorChoiceScreen, TheChoiceListsAreLegibleAlsoWhenOff) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    const tovu::test::ui::SchemeDesktop desktop(TOVU_DESKTOP_PORTAL, home.path(), GetParam().dark);
    ASSERT_TRUE(desktop.ok()) << "the desktop's portal did not start";
    const fs::path wav = home.path() / "mono.wav";
    ASSERT_TRUE(tovu::audio::write_wav_pcm16(wav, std::vector<float>(48000, 0.25f), 1, 48000));
    const pid_t pid = start(TOVU_EDITOR_PROGRAM, {wav.string()}, dumps.path());
    ASSERT_GT(pid, 0);
    const auto window = screen.wait_window(pid);
    ASSERT_TRUE(window);
    ASSERT_TRUE(status_line(dumps.path(), "48000 Hz"));
    const fs::path dump = dumps.path() / kDump;
    for (const char* text : {"Standard", "Wie Eingangsformat", "Original", "Beide"}) {
        const auto found = tovu::test::ui::wait_scene_item(dump, QString(), QString::fromUtf8(text));
        ASSERT_TRUE(found && !found->rect.isEmpty()) << text;
        // The text's own box reaches the field's frame and the window
        // beside it: only the inside is measured.
        const QRect inside = found->rect.adjusted(3, 5, -3, -5);
        const double legible = contrast_once_legible(screen, inside);
        EXPECT_GE(legible, 4.5) << "\"" << text << "\" cannot be read";
    }
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_editor",
                                    QString("choices_%1").arg(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Schemes, EditorChoiceScreen, ::testing::Values(Scheme{"dark", true}, Scheme{"light", false}),
                         [](const ::testing::TestParamInfo<Scheme>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Schemes, EditorLoudnessScreen, ::testing::Values(Scheme{"dark", true}, Scheme{"light", false}),
                         [](const ::testing::TestParamInfo<Scheme>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovu::editor
