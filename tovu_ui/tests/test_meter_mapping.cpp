// Meter mappings: bar fractions, marker positions, fill colour and readout.
#include "tovu/ui/meter_mapping.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::ui {
namespace {

// The percentage is an amplitude, turned into decibels by 20 * log10(percent / 100) and laid over
// a 60 dB bar. 10 % is -20 dB, so (60 - 20) / 60 = 2/3; 1 % is -40 dB and gives 1/3; 0.1 % is -60
// dB and ends at 0. Zero, negative values and NaN give an empty bar, more than 100 % a full one.
TEST(MeterMapping, PercentSpansSixtyDecibels) {
    struct Case {
        double percent;
        double fraction;
    };
    const Case cases[] = {
        {100.0, 1.0}, {150.0, 1.0}, {10.0, 2.0 / 3.0}, {1.0, 1.0 / 3.0},    {0.1, 0.0},
        {0.01, 0.0},  {0.0, 0.0},   {-5.0, 0.0},       {std::nan(""), 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(percent_fraction(c.percent), c.fraction, 1e-6) << c.percent;
}

TEST(MeterMapping, DecibelsSpanMinusSixtyToZero) {
    struct Case {
        double db;
        double fraction;
    };
    const Case cases[] = {{0.0, 1.0}, {3.0, 1.0}, {-30.0, 0.5}, {-60.0, 0.0}, {-70.0, 0.0}, {std::nan(""), 0.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(db_fraction(c.db), c.fraction) << c.db;
}

// The position is the fraction times the width less 2, which keeps the marker's right side in the
// bar: 0.5 * (200 - 2) = 99. For bars narrower than that the result is held at 0 and does not go
// negative.
TEST(MeterMapping, MarkerStaysInsideTheBar) {
    EXPECT_DOUBLE_EQ(meter_marker_x(0.0, 200.0), 0.0);
    EXPECT_DOUBLE_EQ(meter_marker_x(0.5, 200.0), 99.0);
    EXPECT_DOUBLE_EQ(meter_marker_x(1.0, 200.0), 198.0);
    EXPECT_DOUBLE_EQ(meter_marker_x(1.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(meter_marker_x(1.0, 0.0), 0.0);
}

TEST(MeterMapping, PeakFillTurnsRedStrictlyAboveEighty) {
    const QColor blue(0x21, 0x96, 0xf3);
    const QColor red(0xf4, 0x43, 0x36);
    EXPECT_EQ(peak_fill_color(0.0), blue);
    EXPECT_EQ(peak_fill_color(80.0), blue);
    EXPECT_EQ(peak_fill_color(80.01), red);
    EXPECT_EQ(peak_fill_color(100.0), red);
    EXPECT_EQ(peak_fill_color(-1.0), blue);
}

// The lower limit is tested before rounding: -60.01 would round to -60 but gives no text, while
// -59.5 is in range and reads "-60 LUFS". A small negative value such as -0.4 must not show as
// "-0".
TEST(MeterMapping, ReadoutRoundsHalvesAwayFromZeroAndEndsAtMinusSixty) {
    struct Case {
        double db;
        const char* text;
    };
    const Case cases[] = {
        {-23.4, "-23 LUFS"}, {-23.5, "-24 LUFS"}, {-59.5, "-60 LUFS"}, {-60.0, "-60 LUFS"}, {-60.01, ""},
        {-70.0, ""},         {0.0, "0 LUFS"},     {2.5, "3 LUFS"},     {-0.4, "0 LUFS"},    {std::nan(""), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(loudness_readout(c.db), QString::fromUtf8(c.text)) << c.db;
}

TEST(MeterMapping, ScaleMarksRunFromZeroToMinusSixty) {
    EXPECT_EQ(meter_scale_marks(), (QList<double>{0, -10, -20, -30, -40, -50, -60}));
    const MeterMapping mapping;
    EXPECT_EQ(mapping.tickText(-60.0), "-60");
    EXPECT_EQ(mapping.tickText(0.0), "0");
}

}  // namespace
}  // namespace tovu::ui
