#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tovu/dsp/peak_store.hpp"
#include "tovu/dsp/renderer.hpp"

using namespace tovu::dsp;

namespace {

constexpr Rgba kBg{0x1E, 0x1E, 0x1E, 0xFF};
constexpr Rgba kWave{0x21, 0x96, 0xF3, 0xFF};
constexpr Rgba kCentre{0x3C, 0x3C, 0x3C, 0xFF};

WaveformStyle style(bool centre_line, bool db) {
    return {centre_line, db, kBg, kWave, kCentre};
}

// The rows of column x that have the given colour, as "first-last" runs.
std::string rows_with(const RgbaImage& img, std::uint32_t x, const Rgba& colour) {
    std::string out;
    for (std::uint32_t y = 0; y < img.height;) {
        if (img.pixel(x, y) != colour) {
            ++y;
            continue;
        }
        std::uint32_t end = y;
        while (end + 1 < img.height && img.pixel(x, end + 1) == colour) ++end;
        if (!out.empty()) out += ",";
        out += std::to_string(y) + "-" + std::to_string(end);
        y = end + 1;
    }
    return out;
}

// Peaks of a signal as the views compute them: one pair per column.
std::vector<PeakPair> column_peaks(const std::vector<float>& mono, std::uint64_t frames_per_column) {
    return compute_peaks(mono, 1, 0, frames_per_column);
}

}  // namespace

TEST(RenderWaveform, FullScaleSquareWaveFillsTheLaneAndSilenceDrawsTheZeroLine) {
    // 100 columns of a full-scale square wave (period 8 samples, 10 samples
    // per column), then 100 columns of silence, in a 300 × 100 lane.
    std::vector<float> signal;
    for (int i = 0; i < 1000; ++i) signal.push_back((i / 4) % 2 == 0 ? 1.0f : -1.0f);
    signal.resize(2000, 0.0f);
    const auto peaks = column_peaks(signal, 10);
    ASSERT_EQ(peaks.size(), 200u);

    for (bool db : {false, true}) {
        const RgbaImage img = render_waveform(peaks, 300, 100, style(false, db));
        ASSERT_EQ(img.width, 300u);
        ASSERT_EQ(img.height, 100u);
        ASSERT_EQ(img.pixels.size(), 300u * 100u * 4u);
        for (std::uint32_t x : {0u, 1u, 2u, 57u, 99u}) EXPECT_EQ(rows_with(img, x, kWave), "0-99") << x << " db " << db;
        for (std::uint32_t x : {100u, 150u, 199u}) {
            EXPECT_EQ(rows_with(img, x, kWave), "50-50") << x << " db " << db;
            EXPECT_EQ(rows_with(img, x, kBg), "0-49,51-99") << x;
        }
        // Columns without a pair keep the background.
        for (std::uint32_t x : {200u, 299u}) EXPECT_EQ(rows_with(img, x, kBg), "0-99") << x;
    }
}

TEST(RenderWaveform, ColumnExtentPerPair) {
    struct Case {
        PeakPair pair;
        bool db;
        std::uint32_t height;
        const char* rows;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{-1, 1}, false, 100, "0-99"},
        {{-5, 5}, false, 100, "0-99"},          // clamped
        {{0.5f, -0.5f}, false, 100, "25-75"},   // order of min and max does not matter
        {{0.25f, 0.75f}, false, 100, "12-37"},  // wholly above the middle
        {{-0.75f, -0.25f}, false, 100, "62-87"},
        {{0, 0}, false, 101, "50-50"},       // odd height: mid 50.5 truncates to 50
        {{nan, 0.5f}, false, 100, "25-25"},  // a missing bound takes the other
        {{-1, 1}, true, 100, "0-99"},
        {{-0.1f, 0.1f}, true, 100, "16-83"},        // -20 dB is two thirds of the scale
        {{-0.0011f, 0.0011f}, true, 100, "49-51"},  // just above -60 dB: one pixel each side
        {{-0.0005f, 0.0005f}, true, 100, "50-50"},  // below -60 dB: nothing
        {{0.0f, 0.0011f}, true, 100, "49-50"},
        {{-0.0011f, 0.0f}, true, 100, "50-51"},
        {{-1, 1}, false, 1, "0-0"},
    };
    for (const auto& c : cases) {
        const std::vector<PeakPair> peaks{c.pair};
        const RgbaImage img = render_waveform(peaks, 1, c.height, style(false, c.db));
        EXPECT_EQ(rows_with(img, 0, kWave), c.rows)
            << "(" << c.pair.min << ", " << c.pair.max << ") db " << c.db << " h " << c.height;
    }
}

TEST(RenderWaveform, CentreLineIsDrawnOverTheWaveInEveryColumn) {
    const std::vector<PeakPair> peaks(3, PeakPair{-1, 1});
    const RgbaImage img = render_waveform(peaks, 8, 100, style(true, false));
    for (std::uint32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(img.pixel(x, 50), kCentre) << x;
        EXPECT_EQ(rows_with(img, x, kCentre), "50-50") << x;
    }
    EXPECT_EQ(rows_with(img, 2, kWave), "0-49,51-99");
    EXPECT_EQ(rows_with(img, 3, kBg), "0-49,51-99");
}

TEST(RenderWaveform, EmptyOrZeroSizedImages) {
    const std::vector<PeakPair> peaks(4, PeakPair{-1, 1});
    EXPECT_TRUE(render_waveform(peaks, 0, 100, style(true, false)).pixels.empty());
    EXPECT_TRUE(render_waveform(peaks, 100, 0, style(true, true)).pixels.empty());
    const RgbaImage blank = render_waveform({}, 5, 4, style(false, false));
    for (std::size_t i = 0; i < blank.pixels.size(); i += 4) {
        ASSERT_EQ((Rgba{blank.pixels[i], blank.pixels[i + 1], blank.pixels[i + 2], blank.pixels[i + 3]}), kBg);
    }
}
