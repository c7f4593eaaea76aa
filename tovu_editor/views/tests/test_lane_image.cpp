#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "views/lane_image.hpp"

using namespace tovu::editor;
using tovu::dsp::Rgba;
using tovu::dsp::RgbaImage;

namespace {

const Rgba kBackground{30, 30, 30, 255};
const Rgba kWave{33, 150, 243, 255};
const Rgba kCentre{60, 60, 60, 255};
const Rgba kClip{244, 67, 54, 255};

struct Lane {
    SampleStore samples;
    std::size_t channels;
    PeakPyramid peaks;
    Lane(std::vector<float> s, std::size_t ch) : samples(std::move(s)), channels(ch) {
        build_peak_pyramid(peaks, samples, ch, 1);
    }
    RgbaImage draw(std::uint32_t w, std::uint32_t h, Frame view_start = 0, std::int32_t zoom = 0, float vzoom = 1.0f,
                   Frame length = 0) const {
        return render_lane_image({samples, channels, peaks, view_start, zoom, vzoom, length}, w, h, editor_wave_style(),
                                 0);
    }
};

bool column_has(const RgbaImage& img, std::uint32_t x, const Rgba& c) {
    for (std::uint32_t y = 0; y < img.height; ++y)
        if (img.pixel(x, y) == c) return true;
    return false;
}

}  // namespace

TEST(LaneImage, FramesPerPixel) {
    EXPECT_EQ(frames_per_pixel(48000, 100, 0), 480u);
    EXPECT_EQ(frames_per_pixel(48001, 100, 0), 481u);
    EXPECT_EQ(frames_per_pixel(48000, 100, 2), 120u);
    EXPECT_EQ(frames_per_pixel(48000, 100, -3), 480u);
    EXPECT_EQ(frames_per_pixel(48000, 0, 0), 48000u);
    EXPECT_EQ(frames_per_pixel(0, 100, 0), 1u);
    EXPECT_EQ(frames_per_pixel(48000, 100, 40), 1u);
}

TEST(LaneImage, EmptyDocumentShowsBackgroundAndCentreLine) {
    const Lane lane({}, 2);
    const RgbaImage img = lane.draw(20, 11);
    for (std::uint32_t y = 0; y < 11; ++y)
        for (std::uint32_t x = 0; x < 20; ++x) EXPECT_EQ(img.pixel(x, y), y == 5 ? kCentre : kBackground);
}

// At 4 frames per pixel with the view past the middle, the columns beyond
// the end are flat (0, 0) pairs, not the last sample held.
TEST(LaneImage, ColumnsBeyondTheEndAreFlat) {
    const Lane lane(std::vector<float>(400, 0.8f), 1);  // 100 columns at fpp 4
    const RgbaImage img = lane.draw(100, 41, 200);
    // The same picture as a lane whose second half is silent.
    std::vector<float> half(400, 0.8f);
    std::fill(half.begin() + 200, half.end(), 0.0f);
    const RgbaImage silent = Lane(half, 1).draw(100, 41);
    for (std::uint32_t x : {10u, 60u, 99u})
        for (std::uint32_t y = 0; y < 41; ++y) ASSERT_EQ(img.pixel(x, y), silent.pixel(x, y)) << x << "," << y;
    EXPECT_TRUE(column_has(img, 10, kWave));
}

// The start of a longer file (still loading): the zoom spreads the whole
// length over the width, in each drawing mode; the samples there lie at
// their columns, the columns past them stay empty.
TEST(LaneImage, TheStartOfALongerFileLiesAtItsPlace) {
    const struct {
        std::size_t samples;
        Frame length;
        std::int32_t zoom;
    } cases[] = {
        {200, 400, 0},                // 4 frames per pixel: samples scanned
        {100 * 1024, 200 * 1024, 0},  // 2,048: the pyramid
        {50, 400, 2},                 // zoomed in to one frame per pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        std::vector<float> samples(c.samples);
        for (std::size_t i = 0; i < c.samples; ++i) samples[i] = i % 2 == 0 ? 0.8f : -0.8f;
        const Lane lane(samples, 1);
        const RgbaImage img = lane.draw(100, 41, 0, c.zoom, 1.0f, c.length);
        // The same samples in a lane as long.
        samples.resize(static_cast<std::size_t>(c.length), 0.0f);
        const RgbaImage same = Lane(samples, 1).draw(100, 41, 0, c.zoom);
        const Frame end = c.samples / frames_per_pixel(c.length, 100, c.zoom);
        ASSERT_EQ(end, 50u);
        for (std::uint32_t x = 0; x < 100; ++x) {
            if (x < end) {
                for (std::uint32_t y = 0; y < 41; ++y) ASSERT_EQ(img.pixel(x, y), same.pixel(x, y)) << x << "," << y;
            } else {
                ASSERT_FALSE(column_has(img, x, kWave)) << x;
            }
        }
        // A length shorter than the samples changes nothing.
        EXPECT_EQ(lane.draw(100, 41, 0, c.zoom, 1.0f, 1).pixels, lane.draw(100, 41, 0, c.zoom).pixels);
    }
}

TEST(LaneImage, ClippingMarksAndVerticalZoom) {
    // 0.999 exactly marks its column, through the direct scan (fpp 10) and
    // through the pyramid (fpp 100).
    std::vector<float> s(1000, 0.1f);
    s[505] = 0.999f;
    const Lane direct(s, 1);
    const RgbaImage a = direct.draw(100, 40);
    EXPECT_TRUE(column_has(a, 50, kClip));
    EXPECT_FALSE(column_has(a, 49, kClip));
    std::vector<float> long_s(100000, 0.1f);
    long_s[50005] = -0.999f;
    const Lane coarse(long_s, 1);
    const RgbaImage b = coarse.draw(1000, 40);
    EXPECT_TRUE(column_has(b, 500, kClip));
    EXPECT_FALSE(column_has(b, 400, kClip));

    // A vertical zoom of 4 puts 0.3 at the top edge without marking it.
    const Lane quiet(std::vector<float>(1000, 0.3f), 1);
    const RgbaImage c = quiet.draw(100, 40, 0, 0, 4.0f);
    EXPECT_EQ(c.pixel(50, 0), kWave);
    EXPECT_FALSE(column_has(c, 50, kClip));
}

// Sample mode: one sample per column, joined to the previous column, with
// the neighbouring rows painted at one frame per pixel.
TEST(LaneImage, SampleModeDrawsAndJoinsSamples) {
    const Lane lane({1.0f, -1.0f, 0.0f, 0.0f}, 1);
    const RgbaImage img = lane.draw(4, 11);  // fpp 1
    EXPECT_EQ(img.pixel(0, 0), kWave);
    EXPECT_EQ(img.pixel(0, 1), kWave);
    for (std::uint32_t y = 0; y < 11; ++y) EXPECT_EQ(img.pixel(1, y), kWave) << y;  // joined top to bottom
    EXPECT_EQ(img.pixel(2, 5), kWave);
    EXPECT_EQ(img.pixel(3, 0), kBackground);
}

TEST(Overview, ColumnsReadTheCoarsePyramidLevels) {
    // 10 minutes at 48 kHz, quiet except one spike and a run of NaN.
    const Frame frames = 48000 * 600;
    std::vector<float> v(frames, 0.01f);
    v[20'000'000] = 0.9f;
    for (Frame i = 1'000'000; i < 1'000'100; ++i) v[i] = NAN;
    const SampleStore samples(std::move(v));
    PeakPyramid pyramid;
    build_peak_pyramid(pyramid, samples, 1);
    const auto pairs = overview_pairs(pyramid, frames, 1000);
    ASSERT_EQ(pairs.size(), 1000u);
    const std::size_t spike = 20'000'000 / 28'800;  // 28,800 frames a column
    for (std::size_t x = 0; x < 1000; ++x) {
        const float expect = x == spike ? 0.9f : 0.01f;
        ASSERT_EQ(pairs[x].max, expect) << x;
        ASSERT_EQ(pairs[x].min, 0.01f) << x;
    }
    // More columns than frames: the columns past the end are (0, 0).
    PeakPyramid small;
    build_peak_pyramid(small, SampleStore(std::vector<float>(5, 0.5f)), 1);
    const auto few = overview_pairs(small, 5, 10);
    EXPECT_EQ(few[4], (PeakPair{0.5f, 0.5f}));
    EXPECT_EQ(few[5], (PeakPair{0.0f, 0.0f}));
    EXPECT_EQ(overview_pairs(small, 5, 0).size(), 0u);
}

// A pyramid shown while a file loads may have its finest levels empty: the
// lane and the overview then read the next level that has bins, and where
// its bins fit the columns the picture is the same as with every level.
TEST(LaneImage, APyramidWithoutItsFinestLevelsDrawsFromTheNextOne) {
    std::vector<float> samples(200 * 1024);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 == 0 ? 0.8f * (i % 7 == 0 ? 1.0f : 0.5f) : -0.3f;
    const Lane lane(samples, 1);
    ASSERT_GE(lane.peaks.levels.size(), 3u);
    PeakPyramid coarse = lane.peaks;
    coarse.levels[0][0].clear();
    const RgbaImage full = lane.draw(100, 41);  // 2,048 frames a column: level 0 when it is there
    const RgbaImage img = render_lane_image({lane.samples, 1, coarse, 0, 0, 1.0f, 0}, 100, 41, editor_wave_style(), 0);
    EXPECT_EQ(img.pixels, full.pixels);
    EXPECT_TRUE(column_has(img, 50, kWave));
    EXPECT_EQ(overview_pairs(coarse, 200 * 1024, 100), overview_pairs(lane.peaks, 200 * 1024, 100));
}
