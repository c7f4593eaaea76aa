/*
 * Checks the rendered time ruler by reading its pixels back into text and column numbers, then
 * comparing these with worked-out tick positions. A small copy of the label font turns 5 × 7 cells
 * into characters, cells into labels, and labels into one string per image that lists the major
 * ticks. Minor ticks are told from major ones by sampling two rows of each column. Since colours
 * are compared exactly, a changed shade, glyph or label offset breaks the reading as surely as a
 * misplaced tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tovu/dsp/time_ruler.hpp"

using namespace tovu::dsp;

namespace {

constexpr Rgba kDarkGrey{0x22, 0x22, 0x22, 0xFF};
constexpr Rgba kMidGrey{0x55, 0x55, 0x55, 0xFF};
constexpr Rgba kWhite{0xFF, 0xFF, 0xFF, 0xFF};

// The label font: 5 × 7, bit 4 leftmost, drawn from row 2, 6 pixels apart.
struct Glyph {
    char c;
    std::uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x0E, 0x11, 0x01, 0x06, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x04, 0x04, 0x00, 0x04, 0x04, 0x00}},
};

// Coordinates are signed because the label reader probes cells left of column 0. The range check
// must come before the casts, which would turn −6 into a huge column; anything outside the image
// counts as not white.
bool white(const RgbaImage& img, int x, int y) {
    return x >= 0 && y >= 0 && x < static_cast<int>(img.width) && y < static_cast<int>(img.height) &&
           img.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) == kWhite;
}

// The character whose glyph exactly matches the 5 × 7 cell at column x, or 0.
char read_cell(const RgbaImage& img, int x) {
    for (const Glyph& g : kFont) {
        bool match = true;
        for (int r = 0; r < 7 && match; ++r) {
            // The mask 0x10 >> c tests bit 4 at column 0 down to bit 0 at column 4. Clear bits
            // must be non-white too, so a glyph with extra pixels is no match, while a grey tick
            // behind the text does no harm.
            for (int c = 0; c < 5 && match; ++c) match = white(img, x + c, 2 + r) == ((g.rows[r] & (0x10 >> c)) != 0);
        }
        if (match) return g.c;
    }
    return 0;
}

// Six columns are tested, not five, so the gap between characters must be empty as well.
bool blank_cell(const RgbaImage& img, int x) {
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 6; ++c) {
            if (white(img, x + c, 2 + r)) return false;
        }
    }
    return true;
}

// The label centred on the tick at column x, "" when there is none.
std::string read_label(const RgbaImage& img, int x) {
    // Lengths are tried from short to long, so a part of a longer label must not pass. For a
    // four-character label, length 2 starts at x − 6 and reads the middle two, but the blank test
    // on the cell before finds the first character.
    for (int len = 1; len <= 8; ++len) {
        // A label is 6 · len pixels wide, hence the shift by 3 · len: "0:05" at column 83 starts
        // at 71. At column 0 the start is held at the image's left edge.
        const int first = std::max(x - 3 * len, 0);
        std::string text;
        for (int i = 0; i < len; ++i) {
            const char c = read_cell(img, first + 6 * i);
            if (c == 0) break;
            text += c;
        }
        // The size differs from len when the inner loop stopped at an unreadable cell.
        if (static_cast<int>(text.size()) == len && blank_cell(img, first - 6) && blank_cell(img, first + 6 * len)) {
            return text;
        }
    }
    return "";
}

// Every major tick (the only marks reaching row 0) as "x label", joined by "|".
std::string major_ticks(const RgbaImage& img) {
    std::string out;
    for (std::uint32_t x = 0; x < img.width; ++x) {
        // Labels start at row 2, so their pixels cannot be mistaken for a tick here.
        if (img.pixel(x, 0) != kMidGrey) continue;
        if (!out.empty()) out += "|";
        out += std::to_string(x);
        const std::string label = read_label(img, static_cast<int>(x));
        if (!label.empty()) out += " " + label;
    }
    return out;
}

// Columns whose lower half is a tick but whose upper half is not.
std::vector<std::uint32_t> minor_ticks(const RgbaImage& img) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t x = 0; x < img.width; ++x) {
        // At height 24 this samples row 12, below the label rows 2 to 8 and above the base line in
        // row 23.
        if (img.pixel(x, img.height / 2) == kMidGrey && img.pixel(x, 0) == kDarkGrey) out.push_back(x);
    }
    return out;
}

}  // namespace

TEST(TimeRuler, MajorTicksAndLabelsAtSeveralZooms) {
    struct Case {
        const char* what;
        std::uint32_t width;
        double start;
        double span;
        // Columns are rounded down: 10 s of 60 s across 1000 px is 166.67, expected at 166. A tick
        // at the very end of the span would fall on column `width`, outside the image, so it is
        // not listed. A number without text is an unlabelled tick.
        const char* majors;
    };
    const Case cases[] = {
        {"one minute: 5 s steps, every 83 px", 1000, 0, 60,
         "0 0:00|83 0:05|166 0:10|250 0:15|333 0:20|416 0:25|500 0:30|583 0:35|666 0:40|750 0:45|833 0:50|916 0:55"},
        {"three hours: 10 min steps, every 55 px", 1000, 0, 3 * 3600,
         "0 0:00|55 0:10|111 0:20|166 0:30|222 0:40|277 0:50|333 1:00|388 1:10|444 1:20|500 1:30|555 1:40|611 "
         "1:50|666 2:00|722 2:10|777 2:20|833 2:30|888 2:40|944 2:50"},
        {"past the hour in the minutes form", 800, 3725, 60,
         "0 62:05|66 62:10|133 62:15|200 62:20|266 62:25|333 62:30|400 62:35|466 62:40|533 62:45|600 62:50|666 "
         "62:55|733 63:00"},
        {"start between ticks: the first tick in view is labelled", 1000, 2.5, 60,
         "41 0:05|125 0:10|208 0:15|291 0:20|375 0:25|458 0:30|541 0:35|625 0:40|708 0:45|791 0:50|875 0:55|958 1:00"},
        {"whole seconds", 220, 0, 4, "0 0:00|55 0:01|110 0:02|165 0:03"},
        {"beyond a day per 55 px: day steps closer than a label, every other one labelled", 1024, 0, 2211840,
         "0 0:00|40|80 48:00|120|160 96:00|200|240 144:00|280|320 192:00|360|400 240:00|440|480 288:00|520|560 "
         "336:00|600|640 384:00|680|720 432:00|760|800 480:00|840|880 528:00|920|960 576:00|1000"},
    };
    for (const auto& c : cases) {
        const RgbaImage img = render_time_ruler(c.width, 24, c.start, c.span);
        ASSERT_EQ(img.width, c.width);
        ASSERT_EQ(img.height, 24u);
        EXPECT_EQ(major_ticks(img), c.majors) << c.what;
    }
}

TEST(TimeRuler, MinorTicksFillTheLowerHalfAndTheBaseLineTheLastRow) {
    // 10 s in 100 px: 10 s major step, 5 s minor step.
    const RgbaImage img = render_time_ruler(100, 24, 0, 10);
    // The tick at 10 s would be column 100, just outside, so 5 s at column 50 is the sole minor
    // tick.
    EXPECT_EQ(minor_ticks(img), std::vector<std::uint32_t>{50});
    for (std::uint32_t y = 0; y < 24; ++y) EXPECT_EQ(img.pixel(50, y), y < 12 ? kDarkGrey : kMidGrey) << y;
    // Column 30 is 3 s, where no tick falls, and lies right of the "0:00" label, which ends before
    // column 24.
    for (std::uint32_t y = 0; y < 23; ++y) EXPECT_EQ(img.pixel(30, y), kDarkGrey) << y;
    for (std::uint32_t x = 0; x < 100; ++x) EXPECT_EQ(img.pixel(x, 23), kMidGrey) << x;

    // One minute in 1000 px: a minor tick every second between the majors.
    const auto minors = minor_ticks(render_time_ruler(1000, 24, 0, 60));
    // Sixty seconds less the 12 majors at 0, 5, … 55 s leave 48. Stopping here on a mismatch also
    // protects the indexing below.
    ASSERT_EQ(minors.size(), 48u);
    EXPECT_EQ(minors.front(), 16u);  // 1 s
    EXPECT_EQ(minors[3], 66u);       // 4 s
    EXPECT_EQ(minors[4], 100u);      // 6 s
    EXPECT_EQ(minors.back(), 983u);  // 59 s
}

TEST(TimeRuler, NothingToShowGivesThePlainGround) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::uint32_t width;
        double start;
        double span;
    };
    // Zero, negative, NaN and infinite spans, then infinite and NaN starts: each must give a
    // full-size image without even the base line.
    const Case cases[] = {{200, 0, 0}, {200, 10, -5}, {200, 0, nan}, {200, 0, inf}, {200, inf, 10}, {200, nan, 10}};
    for (const auto& c : cases) {
        const RgbaImage img = render_time_ruler(c.width, 24, c.start, c.span);
        ASSERT_EQ(img.pixels.size(), 200u * 24u * 4u);
        for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
            ASSERT_EQ((Rgba{img.pixels[i], img.pixels[i + 1], img.pixels[i + 2], img.pixels[i + 3]}), kDarkGrey)
                << c.start << " +" << c.span << " at byte " << i;
        }
    }
    const RgbaImage empty = render_time_ruler(0, 24, 0, 60);
    EXPECT_EQ(empty.width, 0u);
    EXPECT_TRUE(empty.pixels.empty());

    // Tiny heights keep every drawing inside the image.
    const RgbaImage flat = render_time_ruler(300, 1, 0, 60);
    // With a single row, the base line is row 0 and covers ticks and labels alike.
    for (std::uint32_t x = 0; x < 300; ++x) EXPECT_EQ(flat.pixel(x, 0), kMidGrey) << x;
}
