/*
 * Checks the spectrogram and the spectrum panel, from the functions that map frequencies, levels
 * and block counts up to finished pictures. Helpers turn synthetic samples into in-memory
 * documents, and lane_source hands these to the image renderer, whose pixels are compared by exact
 * colour or by brightness. Several expectations come from a second route to the same result, such
 * as a zero-padded copy or a one-column picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/document.hpp"
#include "spectral/spectral.hpp"

using namespace tovu::editor;
using tovu::dsp::FftPlan;
using tovu::dsp::Rgba;

namespace {

// Takes interleaved samples: for two channels, v holds left and right in turn.
Document doc_of(std::vector<float> v, std::size_t channels, std::uint32_t rate) {
    return make_document(SampleStore(std::move(v)), channels, rate,
                         {rate, static_cast<std::uint16_t>(channels), 32, true});
}

std::vector<float> sine(std::size_t frames, float hz, std::uint32_t rate) {
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return v;
}

bool same(const Rgba& a, const Rgba& b) {
    return a == b;
}
// Alpha is left out, so the dark ground (26, 26, 26) scores 78 and white 765.
int sum(const Rgba& a) {
    return a[0] + a[1] + a[2];
}

}  // namespace

TEST(Spectrogram, RowsRunFromNyquistAtTheTopTo20HzAtTheBottom) {
    EXPECT_FLOAT_EQ(spectrogram_row_frequency(48000, 200, 0), 24000.0f);
    EXPECT_NEAR(spectrogram_row_frequency(48000, 200, 199), 20.0f, 1e-3f);
    const auto rows = spectrogram_row_bins(48000, 200);
    ASSERT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows.front().second, 512u);  // 24 kHz
    EXPECT_EQ(rows.back().first, 1u);      // 20 Hz is bin 0.43, bin 0 is never shown
    for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_LE(rows[r].first, rows[r - 1].first);

    // With one row, top and bottom coincide, so it must span the shown bins from 1 to 512.
    const auto one = spectrogram_row_bins(44100, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (std::pair<std::uint32_t, std::uint32_t>{1, 512}));
}

TEST(Spectrogram, ColourMap) {
    EXPECT_TRUE(same(spectrogram_colour(-90.0f), {26, 26, 26, 255}));
    EXPECT_TRUE(same(spectrogram_colour(-200.0f), {26, 26, 26, 255}));
    EXPECT_TRUE(same(spectrogram_colour(-58.5f), {23, 58, 106, 255}));
    EXPECT_TRUE(same(spectrogram_colour(-31.5f), {33, 150, 243, 255}));
    EXPECT_TRUE(same(spectrogram_colour(0.0f), {255, 255, 255, 255}));
    EXPECT_TRUE(same(spectrogram_colour(-4.5f), {203, 243, 247, 255}));  // two thirds from 0.85 to 1
}

TEST(Spectrogram, ASineLightsItsRowAndColumnsPastTheEndStayDark) {
    // 1 kHz at 48 kHz: bin 21.3 of 1024 points.
    const Document d = doc_of(sine(4800, 1000.0f, 48000), 1, 48000);
    const auto img = render_spectrogram_image(lane_source(d), 48000, 100, 200, 0);
    ASSERT_EQ(img.width, 100u);
    ASSERT_EQ(img.height, 200u);
    const auto rows = spectrogram_row_bins(48000, 200);
    // Counts down to the first row whose bins include 21; the search relies on some row covering
    // it.
    std::uint32_t lit = 0;
    while (!(rows[lit].first <= 21 && 21 <= rows[lit].second)) ++lit;
    const Rgba on = img.pixel(10, lit);
    const Rgba top = img.pixel(10, 0);
    EXPECT_GT(sum(on), 600);  // about −6 dB: near white
    EXPECT_LT(sum(top), sum(on) - 300);

    // 100 frames at one frame per column: columns 100 … 149 lie past the end.
    const Document short_doc = doc_of(sine(100, 1000.0f, 48000), 1, 48000);
    const auto tail = render_spectrogram_image(lane_source(short_doc), 48000, 150, 20, 0);
    for (std::uint32_t x = 100; x < 150; ++x)
        for (std::uint32_t y = 0; y < 20; ++y) ASSERT_TRUE(same(tail.pixel(x, y), {26, 26, 26, 255}));
    // Shows that the dark tail is not merely a picture left undrawn.
    EXPECT_FALSE(same(tail.pixel(0, 10), {26, 26, 26, 255}));

    // The second channel of a stereo lane is analysed on its own; silence is −90 dB.
    std::vector<float> stereo;
    for (float x : sine(2048, 1000.0f, 48000)) {
        stereo.push_back(0.0f);
        stereo.push_back(x);
    }
    const Document st = doc_of(stereo, 2, 48000);
    const auto left = render_spectrogram_image(lane_source(st), 48000, 20, 200, 0);
    const auto right = render_spectrogram_image(lane_source(st), 48000, 20, 200, 1);
    EXPECT_TRUE(same(left.pixel(3, lit), {26, 26, 26, 255}));
    // Column 3 here starts at another frame than column 10 of the mono picture, yet a steady tone
    // must give the same colour.
    EXPECT_TRUE(same(right.pixel(3, lit), on));
    EXPECT_TRUE(render_spectrogram_image(lane_source(st), 48000, 0, 200, 0).pixels.empty());
}

TEST(Spectrogram, WideImagesSplitAmongThreadsDrawEveryColumnAlike) {
    std::vector<float> v(2 * 4000);
    std::uint32_t seed = 7;
    // Repeatable noise: the unsigned product wraps modulo 2^32, the shift keeps the upper 24 bits,
    // which a float holds exactly, and dividing by 2^24 and subtracting 0.5 gives values from −0.5
    // to just under 0.5.
    for (float& x : v) x = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    const Document d = doc_of(v, 2, 44100);
    LaneSource wide = lane_source(d);
    wide.zoom = 2;  // ⌈4000 / 1920⌉ = 3 frames per column >> 2 = 1
    const auto img = render_spectrogram_image(wide, 44100, 1920, 50, 1);
    for (const std::uint32_t x : {0u, 1u, 300u, 961u, 1500u, 1919u}) {
        // At one frame per column, column x of the wide picture begins at frame x, so a one-column
        // picture starting there must match it. Zoom 30 brings the step of that single column down
        // to the least there is.
        LaneSource one = lane_source(d);
        one.view_start = x;
        one.zoom = 30;
        const auto col = render_spectrogram_image(one, 44100, 1, 50, 1);
        for (std::uint32_t y = 0; y < 50; ++y) ASSERT_TRUE(same(img.pixel(x, y), col.pixel(0, y))) << x << " " << y;
    }
}

TEST(Spectrum, ZeroPaddingBlocksAndAverage) {
    const std::vector<float> window = hann_window(kSpectrumFft);
    EXPECT_FLOAT_EQ(window[0], 0.0f);
    EXPECT_FLOAT_EQ(window[4095], 0.0f);
    FftPlan plan(kSpectrumFft);

    // Stereo (x, −x + 0.5): the channel mean is a constant 0.25, so only
    // the window's low bins light up. Near the end the missing frames are
    // zero: the same as a padded copy.
    std::vector<float> v;
    std::vector<float> padded_mono(4096, 0.0f);
    for (std::size_t i = 0; i < 5000; ++i) {
        const float x = std::sin(static_cast<float>(i));
        v.push_back(x);
        v.push_back(0.5f - x);
    }
    // From frame 4000 of 5000 only 1000 frames are left; the other 3096 of the block keep the
    // zeros they were filled with.
    for (std::size_t i = 0; i < 1000; ++i) padded_mono[i] = (v[2 * (4000 + i)] + v[2 * (4000 + i) + 1]) / 2.0f;
    const SampleStore stereo(v);
    const auto near_end = compute_spectrum(plan, stereo, 2, window, 4000);
    const auto reference = compute_spectrum(plan, SampleStore(padded_mono), 1, window, 0);
    ASSERT_EQ(near_end.size(), 2049u);
    EXPECT_EQ(near_end, reference);
    const auto past = compute_spectrum(plan, stereo, 2, window, 9999);
    for (float m : past) EXPECT_EQ(m, 0.0f);

    // The count is frames / 2048 rounded up, at most 128: 260096 / 2048 is exactly 127, and one
    // frame more makes 128.
    EXPECT_EQ(spectrum_block_count(1), 1u);
    EXPECT_EQ(spectrum_block_count(2048), 1u);
    EXPECT_EQ(spectrum_block_count(2049), 2u);
    EXPECT_EQ(spectrum_block_count(260096), 127u);
    EXPECT_EQ(spectrum_block_count(260097), 128u);
    EXPECT_EQ(spectrum_block_count(100000000), 128u);

    // Two blocks: the root mean square of their magnitudes.
    const SampleStore noise([] {
        std::vector<float> n(8000);
        std::uint32_t s = 1;
        for (float& x : n) x = static_cast<float>((s = s * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
        return n;
    }());
    const auto a = compute_spectrum(plan, noise, 1, window, 100);
    const auto b = compute_spectrum(plan, noise, 1, window, 2148);
    // 2100 selected frames need two blocks, at 100 and 100 + 2048 = 2148. The second runs on past
    // the selection's end at 2200 with real samples, as b does.
    const auto avg = view_spectrum(plan, noise, 1, window, std::pair<Frame, Frame>{100, 2200}, 0);
    for (std::size_t k = 0; k < avg.size(); ++k) EXPECT_FLOAT_EQ(avg[k], std::sqrt((a[k] * a[k] + b[k] * b[k]) / 2.0f));
    // Without a range, the last argument is the start of a single block.
    EXPECT_EQ(view_spectrum(plan, noise, 1, window, std::nullopt, 2148), b);
}

TEST(Spectrum, PanelPictureOnALogarithmicAxis) {
    const Rgba ground{26, 26, 26, 255}, grid{51, 51, 51, 255}, bar{76, 175, 80, 255};
    // Silence: only the bottom row carries the bars; grid rows and the
    // 100 Hz, 1 kHz and 10 kHz columns on the ground.
    std::vector<float> m(2049, 0.0f);
    auto img = render_spectrum_image(m, 48000, 480);
    ASSERT_EQ(img.width, 480u);
    ASSERT_EQ(img.height, 140u);
    // 20 Hz falls on column 0 and 24 kHz on 479; 1 kHz gives 0.552 · 479 = 264.3, cut to 264.
    const auto column = [](double f) { return std::uint32_t(std::log(f / 20.0) / std::log(24000.0 / 20.0) * 479.0); };
    EXPECT_EQ(img.pixel(3, 0), ground);
    // The grid rows lie 20 dB apart on a height of 90 dB: 20 / 90 of 139 is 30.9, cut to 30, then
    // 61, 92 and 123.
    for (std::uint32_t y : {30u, 61u, 92u, 123u}) EXPECT_EQ(img.pixel(3, y), grid) << y;
    for (double f : {100.0, 1000.0, 10000.0}) EXPECT_EQ(img.pixel(column(f), 10), grid) << f;
    for (std::uint32_t x = 0; x < 480; ++x) ASSERT_EQ(img.pixel(x, 139), bar) << x;
    EXPECT_EQ(img.pixel(3, 138), ground);

    // A full-scale bin near 1 kHz fills the columns of its frequency only;
    // −45 dB reaches half-way up.
    m[85] = 1.0f;                            // 996 Hz
    m[1707] = std::pow(10.0f, -45.0f / 20);  // 20 kHz
    img = render_spectrum_image(m, 48000, 480);
    std::vector<std::uint32_t> full;
    for (std::uint32_t x = 0; x < 480; ++x)
        if (img.pixel(x, 0) == bar) full.push_back(x);
    ASSERT_FALSE(full.empty());
    EXPECT_LE(full.back() - full.front(), 2u);
    EXPECT_NEAR(double(full.front()), std::log(996.0 / 20.0) / std::log(1200.0) * 479.0, 2.0);
    std::vector<std::uint32_t> half;  // rows 69 … 139: 45 / 90 of 139
    // Around 20 kHz some 25 bins share a column, so the lone bin must show at its own level and
    // not be averaged with silent neighbours. The test of row 68 leaves out the full-height bar.
    for (std::uint32_t x = 0; x < 480; ++x)
        if (img.pixel(x, 69) == bar && img.pixel(x, 68) != bar) half.push_back(x);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(double(half[0]), double(column(20000.0)), 2.0);

    // Without two bins there is only the ground.
    img = render_spectrum_image(std::vector<float>(1, 1.0f), 48000, 10);
    EXPECT_EQ(img.pixel(9, 139), ground);
}
