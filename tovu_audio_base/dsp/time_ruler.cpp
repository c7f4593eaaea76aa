/*
 * Draws a time scale for a stretch of seconds into a new RGBA image. The pixel density picks a row
 * of the step table, which fixes the tick spacing and the label form. One loop then walks the
 * ticks from left to right, drawing short columns for minor ticks and full columns with an
 * optional label for major ones. All drawing after the background fill goes through a small
 * clipping canvas, so callers may pass positions partly outside the image.
 */
#include "tovu/dsp/time_ruler.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace tovu::dsp {

namespace {

constexpr Rgba kDarkGrey{0x22, 0x22, 0x22, 0xFF};
constexpr Rgba kMidGrey{0x55, 0x55, 0x55, 0xFF};
constexpr Rgba kWhite{0xFF, 0xFF, 0xFF, 0xFF};

struct Step {
    double major;
    int subdivisions;
    bool hours_form;  // "h:mm" labels, else "m:ss"
};

// Must stay sorted by ascending major, because choose_step takes the first row that is large
// enough.
constexpr Step kSteps[] = {
    {1, 1, false},   {2, 2, false},   {5, 5, false},    {10, 2, false},   {15, 3, false},   {30, 2, false},
    {60, 4, false},  {120, 2, false}, {300, 5, true},   {600, 2, true},   {900, 3, true},   {1800, 2, true},
    {3600, 6, true}, {7200, 2, true}, {14400, 4, true}, {21600, 3, true}, {43200, 2, true}, {86400, 4, true},
};

// 5 × 7 glyphs, rows top to bottom; bit 4 is the leftmost pixel.
constexpr std::uint8_t kDigitGlyphs[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x0E, 0x11, 0x01, 0x06, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
constexpr std::uint8_t kColonGlyph[7] = {0x00, 0x04, 0x04, 0x00, 0x04, 0x04, 0x00};
constexpr std::int64_t kGlyphTop = 2;
constexpr std::int64_t kGlyphAdvance = 6;

const std::uint8_t* glyph(char c) {
    if (c >= '0' && c <= '9') return kDigitGlyphs[c - '0'];
    if (c == ':') return kColonGlyph;
    return nullptr;
}

// Returns the smallest step whose major ticks lie at least 55 pixels apart. Beyond the last row it
// falls back to one day, where ticks can be closer and only the label spacing check keeps text
// apart.
const Step& choose_step(double seconds_per_55px) {
    for (const Step& s : kSteps) {
        if (s.major >= seconds_per_55px) return s;
    }
    return kSteps[std::size(kSteps) - 1];
}

// Truncation into the 32-bit range, saturating; not a number gives 0.
std::int64_t to_column(double v) {
    // std::clamp would pass a NaN through, and casting that to an integer is undefined.
    if (std::isnan(v)) return 0;
    v = std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int64_t>(v);
}

// Holds a reference only, so the image must outlive the canvas.
class Canvas {
public:
    explicit Canvas(RgbaImage& image) : image_(image) {}

    void set(std::int64_t x, std::int64_t y, const Rgba& colour) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        std::memcpy(&image_.pixels[(static_cast<std::size_t>(y) * image_.width + static_cast<std::size_t>(x)) * 4],
                    colour.data(), 4);
    }

    void column(std::int64_t x, std::int64_t from_row, const Rgba& colour) {
        for (std::int64_t y = from_row; y < image_.height; ++y) set(x, y, colour);
    }

    void text(std::int64_t x, std::string_view s) {
        for (char c : s) {
            if (const std::uint8_t* rows = glyph(c)) {
                for (std::int64_t r = 0; r < 7; ++r) {
                    for (std::int64_t col = 0; col < 5; ++col) {
                        if (rows[r] & (0x10 >> col)) set(x + col, kGlyphTop + r, kWhite);
                    }
                }
            }
            // Characters without a glyph still take up a cell.
            x += kGlyphAdvance;
        }
    }

private:
    RgbaImage& image_;
};

}  // namespace

RgbaImage render_time_ruler(std::uint32_t width, std::uint32_t height, double start_seconds, double duration_seconds) {
    RgbaImage image = filled_image(width, height, kDarkGrey);
    // The negated comparison also rejects a NaN duration. These cases return the bare background,
    // without the bottom line.
    if (width == 0 || !(duration_seconds > 0) || !std::isfinite(duration_seconds) || !std::isfinite(start_seconds)) {
        return image;
    }

    const double t0 = start_seconds;
    const double span = duration_seconds;
    // Example: 1100 pixels for 60 s gives 55 / 18.33 = 3 s, so the 5 s step is chosen, with minor
    // ticks every 1 s.
    const Step& step = choose_step(55.0 / (width / span));
    const double minor = step.major / step.subdivisions;
    const std::int64_t label_spacing = step.hours_form ? 48 : 42;
    // Starts one spacing left of the image so that a tick at column 0 can get a label.
    std::int64_t last_label = -label_spacing;
    Canvas canvas(image);

    // Tick times as multiples of the minor step (exact for whole seconds;
    // also ends the loop where adding a step no longer changes a huge time).
    const double first = std::ceil(t0 / minor);
    for (double i = 0;; ++i) {
        const double t = (first + i) * minor;
        if (!(t <= t0 + span)) break;
        const std::int64_t x = to_column((t - t0) / span * width);
        // A tick exactly at the end of the span maps to x == width and is skipped here.
        if (x < 0 || x >= width) continue;

        const double q = t / step.major;
        const double f = std::fabs(q - std::trunc(q));
        // Rounding can leave a whole quotient slightly below its integer, giving a fraction near
        // 1, so both ends count as major. With a 30 s step, t = 45 gives 0.5 and is minor.
        if (f >= 1e-9 && f <= 0.999999) {
            canvas.column(x, height / 2, kMidGrey);
            continue;
        }
        canvas.column(x, 0, kMidGrey);
        if (std::abs(x - last_label) < label_spacing) continue;

        const double whole = std::trunc(t);
        // Times before zero are labelled as zero, and huge ones saturate because the cast would be
        // undefined beyond the 64-bit range.
        const std::uint64_t secs = whole <= 0        ? 0
                                   : whole >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max()
                                                     : static_cast<std::uint64_t>(whole);
        char buf[48];
        const auto out = step.hours_form ? fmt::format_to_n(buf, sizeof buf, "{}:{:02}", secs / 3600, secs % 3600 / 60)
                                         : fmt::format_to_n(buf, sizeof buf, "{}:{:02}", secs / 60, secs % 60);
        const std::string_view label(buf, out.size);
        // Three pixels per character is half the advance, which centres the text on its tick; near
        // the left edge it is shifted to start at column 0.
        canvas.text(std::max<std::int64_t>(x - 3 * static_cast<std::int64_t>(label.size()), 0), label);
        last_label = x;
    }

    // With unsigned height, height - 1 would wrap around at zero.
    if (height > 0) {
        for (std::int64_t x = 0; x < width; ++x) canvas.set(x, height - 1, kMidGrey);
    }
    return image;
}

}  // namespace tovu::dsp
