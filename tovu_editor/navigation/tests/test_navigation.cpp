#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "navigation/navigation.hpp"

using namespace tovu::editor;

namespace {

Document doc_of(std::vector<float> v, std::size_t channels, std::uint32_t rate) {
    return make_document(SampleStore(std::move(v)), channels, rate,
                         {rate, static_cast<std::uint16_t>(channels), 32, true});
}

}  // namespace

TEST(Navigation, JumpTable) {
    Document d = doc_of(std::vector<float>(96000, 0.0f), 1, 48000);
    d.markers = {0, 24000, 72000};
    struct Row {
        Frame cursor;
        bool next;
        const char* status;
        Frame after;
    };
    const Row rows[] = {
        {0, true, "Marker 0:00.500", 24000},
        {24000, true, "Marker 0:01.500", 72000},
        {72000, true, "Titelende", 96000},
        {96000, true, "Kein Marker nach dem Cursor", 96000},
        {96000, false, "Marker 0:01.500", 72000},
        {24000, false, "Titelanfang", 0},
        {10, false, "Titelanfang", 0},
        {0, false, "Kein Marker vor dem Cursor", 0},
    };
    for (const Row& r : rows) {
        d.cursor = r.cursor;
        EXPECT_EQ(jump_to_marker(d, 1000.0f, r.next), r.status) << r.cursor;
        EXPECT_EQ(d.cursor, r.after);
    }
    Document no_marker = doc_of(std::vector<float>(100, 0.0f), 1, 1000);
    no_marker.cursor = 50;
    EXPECT_EQ(jump_to_marker(no_marker, 100.0f, false), "Titelanfang");
}

TEST(Navigation, ToggleMarkerWithinThreePixels) {
    // 1000 frames at 1000 px: one frame per pixel, tolerance 4 frames.
    Document d = doc_of(std::vector<float>(1000, 0.0f), 1, 1000);
    d.cursor = 500;
    EXPECT_EQ(toggle_marker_at_cursor(d, 1000.0f), "Marker bei 0:00.500");
    EXPECT_EQ(d.markers, (std::vector<Frame>{500}));
    d.cursor = 504;
    EXPECT_EQ(toggle_marker_at_cursor(d, 1000.0f), "Marker entfernt");
    EXPECT_TRUE(d.markers.empty());
    d.markers = {100, 500};
    d.cursor = 505;
    EXPECT_EQ(toggle_marker_at_cursor(d, 1000.0f), "Marker bei 0:00.505");
    EXPECT_EQ(d.markers, (std::vector<Frame>{100, 500, 505}));
    // At 100 px each pixel is 10 frames: 31 away is still close.
    d.cursor = 131;
    EXPECT_EQ(toggle_marker_at_cursor(d, 100.0f), "Marker entfernt");
    EXPECT_EQ(d.markers, (std::vector<Frame>{500, 505}));
}

TEST(Navigation, CursorToSignal) {
    // 1 s at 1 kHz (blocks of 5 frames), stereo: silence, a quiet stretch
    // and a loud stretch in the right channel only.
    std::vector<float> v(2000, 0.0f);
    for (Frame f = 300; f < 700; ++f) v[2 * f + 1] = 0.5f;
    v[2 * 298 + 1] = 0.01f;  // a frame above the threshold before the loud block
    Document d = doc_of(v, 2, 1000);
    struct Row {
        bool first;
        float threshold_db;
        const char* status;
        Frame cursor;
    };
    const Row rows[] = {
        {true, -20.0f, "Cursor auf erstes Signal (0:00.300)", 300},
        {false, -20.0f, "Cursor auf Ende letztes Signal (0:00.700)", 700},
        {true, -60.0f, "Cursor auf erstes Signal (0:00.298)", 298},
    };
    for (const Row& r : rows) {
        d.cursor = 900;
        EXPECT_EQ(cursor_to_signal(d, 1000.0f, r.threshold_db, r.first), r.status);
        EXPECT_EQ(d.cursor, r.cursor);
    }
    v[1999] = 1.0f;  // the very last frame
    Document end = doc_of(v, 2, 1000);
    (void)cursor_to_signal(end, 1000.0f, -20.0f, false);
    EXPECT_EQ(end.cursor, 1000u);

    Document silent = doc_of(std::vector<float>(500, 0.0f), 1, 48000);
    silent.cursor = 7;
    EXPECT_EQ(cursor_to_signal(silent, 100.0f, -60.0f, true), "Kein Signal über der Schwelle gefunden");
    EXPECT_EQ(silent.cursor, 7u);
}

TEST(Navigation, ZoomKeepsTheAnchorColumn) {
    // N = 1e6 frames, W = 1000 px: h = 1000, ten levels to one frame a pixel.
    Document d = doc_of(std::vector<float>(1000000, 0.0f), 1, 48000);
    d.cursor = 500000;
    struct Row {
        int direction;
        std::int32_t zoom;
        Frame view_start;
    };
    const Row rows[] = {
        {+1, 1, 250000}, {+1, 2, 375000}, {+1, 3, 437500}, {-1, 2, 375000}, {-1, 1, 250000}, {-1, 0, 0}, {-1, 0, 0},
    };
    for (const Row& r : rows) {
        zoom_step(d, 1000.0f, r.direction);
        EXPECT_EQ(d.zoom, r.zoom);
        EXPECT_EQ(d.view_start, r.view_start);
        const ViewMetrics m = view_metrics(d, 1000.0f);
        EXPECT_EQ((d.cursor - d.view_start) / m.fpp, 500u);
    }
    for (int i = 0; i < 12; ++i) zoom_step(d, 1000.0f, +1);
    EXPECT_EQ(d.zoom, 10);
    EXPECT_EQ(view_metrics(d, 1000.0f).fpp, 1u);
    EXPECT_EQ(d.view_start, 499500u);

    // Near the end the view stops at the last full width.
    d.zoom = 1;
    d.cursor = 999999;
    d.view_start = 500000;
    zoom_step(d, 1000.0f, +1);
    EXPECT_EQ(d.view_start, 1000000u - 250000u);

    // The cursor outside the view: the view follows it a quarter in.
    d.zoom = 3;
    d.view_start = 0;
    d.cursor = 600000;
    ensure_cursor_visible(d, 1000.0f);
    EXPECT_EQ(d.view_start, 600000u - 125000u / 4);
}

TEST(Navigation, LoudnessBlocks) {
    Document short_doc = doc_of(std::vector<float>(16800, 0.1f), 1, 48000);  // 0.35 s
    EXPECT_EQ(detect_loudness_blocks(short_doc, {}), "Titel zu kurz für die Blockerstellung (< 0,4 s)");

    // 12 s loud noise, 4 s silence, 12 s a quieter tone: two blocks, one
    // boundary in the pause; a second run adds nothing.
    const std::uint32_t rate = 8000;
    std::vector<float> v;
    std::uint32_t seed = 5;
    for (int i = 0; i < 12 * 8000; ++i)
        v.push_back(0.5f * (static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f));
    v.resize(v.size() + 4 * 8000, 0.0f);
    for (int i = 0; i < 12 * 8000; ++i) v.push_back(0.05f * std::sin(static_cast<float>(i) * 0.3f));
    Document d = doc_of(v, 1, rate);
    const BlockDetectParams p{-50.0f, 2.0f, 4.0f, 3.0f};
    const std::string first = detect_loudness_blocks(d, p);
    EXPECT_EQ(first, "2 Blöcke erkannt, 1 Marker gesetzt") << first;
    ASSERT_EQ(d.markers.size(), 1u);
    EXPECT_GE(d.markers[0], Frame{12 * 8000});
    EXPECT_LE(d.markers[0], Frame{16 * 8000});
    EXPECT_EQ(detect_loudness_blocks(d, p), "2 Blöcke – keine neuen Marker");
    EXPECT_EQ(d.markers.size(), 1u);
}
