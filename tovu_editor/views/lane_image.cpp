/*
 * Turns interleaved samples and their min/max pyramid into columns of pixels, keeping no state
 * between calls. A lane first fixes its frames per column, and that number selects the source:
 * single samples joined by lines, a scan of the column's samples, or bins of the pyramid. The
 * latter two end in one (min, max) pair per column, which is scaled, handed to the waveform
 * renderer and then painted over where it clips. The overview picks its pyramid level by the same
 * rule but returns bare pairs merged over the channels.
 */
#include "views/lane_image.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tovu::editor {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// A level without bins (the finer levels of a pyramid shown while loading).
bool level_is_empty(const std::vector<std::vector<PeakPair>>& level) {
    // One channel is enough to look at, as the channels of a level hold equally many bins.
    return level.empty() || level[0].empty();
}
constexpr dsp::Rgba kClipColour{244, 67, 54, 255};

// Coordinates are signed and clipped here, so callers may step past an edge, as the dot drawn
// around a sample in row 0 does.
void put(dsp::RgbaImage& img, std::int64_t x, std::int64_t y, const dsp::Rgba& c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    const std::size_t i = (static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4;
    std::copy(c.begin(), c.end(), img.pixels.begin() + static_cast<std::ptrdiff_t>(i));
}

dsp::RgbaImage sample_mode(const LaneSource& lane, Frame frames, Frame fpp, std::uint32_t width, std::uint32_t height,
                           const dsp::WaveformStyle& style, std::size_t channel) {
    const std::size_t ch = lane.channels == 0 ? 1 : lane.channels;
    dsp::RgbaImage img = dsp::filled_image(width, height, style.background);
    if (height > 0 && style.centre_line)
        for (std::uint32_t x = 0; x < width; ++x) put(img, x, height / 2, style.centre);
    std::int64_t prev = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        const Frame f = lane.view_start + x * fpp;
        if (f >= frames) break;
        // One sample stands for the column; at 2 or 3 frames per pixel those in between are not
        // drawn.
        float v = lane.samples.at(f * ch + channel) * lane.vertical_zoom;
        v = std::clamp(v, -1.0f, 1.0f);  // NaN stays NaN and draws nothing sensible: treat as 0
        if (std::isnan(v)) v = 0.0f;
        // Full scale maps to the outermost rows: with height 101, +1 gives row 0, 0.5 gives row 25
        // and −1 gives row 100.
        const auto y = static_cast<std::int64_t>(std::round((1.0f - v) * 0.5f * static_cast<float>(height - 1)));
        // The joining line lies wholly in the current column: from row 10 to row 14 it fills rows
        // 10 to 14 here. The first column has nothing to join to.
        const std::int64_t from = x == 0 ? y : prev;
        for (std::int64_t r = std::min(from, y); r <= std::max(from, y); ++r) put(img, x, r, style.wave);
        // At one frame per pixel each sample is thickened to three rows.
        if (fpp == 1)
            for (std::int64_t r = y - 1; r <= y + 1; ++r) put(img, x, r, style.wave);
        prev = y;
    }
    return img;
}

}  // namespace

Frame frames_per_pixel(Frame frames, std::uint32_t width, std::int32_t zoom) {
    const Frame w = std::max<std::uint32_t>(width, 1);
    // Rounding up makes the whole file fit: 10000 frames over 800 columns give 13, and zoom 2
    // turns that into 3.
    const Frame whole = std::max<Frame>((frames + w - 1) / w, 1);
    // A shift by 64 or more would be undefined for a 64-bit value.
    const int shift = std::clamp(zoom, 0, 63);
    return std::max<Frame>(whole >> shift, 1);
}

dsp::WaveformStyle editor_wave_style() {
    dsp::WaveformStyle s;
    s.centre_line = true;
    // The clip marks of render_lane_image are placed linearly by amplitude, and a dB scale would
    // not move them.
    s.db_scale = false;
    s.background = {30, 30, 30, 255};
    s.wave = {33, 150, 243, 255};
    s.centre = {60, 60, 60, 255};
    return s;
}

dsp::RgbaImage render_lane_image(const LaneSource& lane, std::uint32_t width, std::uint32_t height,
                                 const dsp::WaveformStyle& style, std::size_t channel) {
    const std::size_t ch = lane.channels == 0 ? 1 : lane.channels;
    const Frame frames = lane.samples.size() / ch;
    // The longer length sets the scale, so it holds still during loading: with 1000 of 8000 frames
    // present and 800 columns, each column takes 10 frames and the first 100 columns have data.
    const Frame fpp = frames_per_pixel(std::max(frames, lane.frames), width, lane.zoom);
    if (channel >= ch) channel = 0;
    if (fpp <= 3) return sample_mode(lane, frames, fpp, width, height, style, channel);

    std::vector<PeakPair> pairs(width);
    std::vector<bool> clipped(width, false);
    std::vector<float> column;
    for (std::uint32_t x = 0; x < width; ++x) {
        const Frame z = lane.view_start + x * fpp;
        if (z >= frames) continue;  // beyond the end: a flat (0, 0)
        const Frame end = std::min(frames, z + fpp);
        float lo = kInf, hi = -kInf;
        if (fpp < kPeakBinFrames) {
            column.resize(static_cast<std::size_t>((end - z) * ch));
            lane.samples.read(z * ch, column);
            for (std::size_t i = channel; i < column.size(); i += ch) {
                const float v = column[i];
                // Comparisons with NaN are false, so NaN samples are passed over; a column of
                // nothing else leaves lo at kInf.
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
        } else if (!lane.peaks.levels.empty()) {
            const Frame span = end - z;
            std::size_t j = 0;
            // Stops at the first filled level with fewer than 4 bins per column, or at the
            // coarsest. With 1024-frame bins a span of 10000 passes 4096 and 8192 and ends at
            // level 2, about 2.4 bins of 4096 frames.
            while (j + 1 < lane.peaks.levels.size() &&
                   (span >= (4 * kPeakBinFrames << j) || level_is_empty(lane.peaks.levels[j])))
                ++j;
            const auto& level = lane.peaks.levels[j];
            if (channel < level.size()) {
                const auto& bins = level[channel];
                const int shift = static_cast<int>(j + kPeakBinShift);
                const Frame first = z >> shift;
                // The start rounds down and the end up, so a bin across a column border counts in
                // both columns. The cap covers a pyramid that ends before the samples do.
                const Frame last = std::min<Frame>((end + (Frame{1} << shift) - 1) >> shift, bins.size());
                for (Frame b = first; b < last; ++b) {
                    if (bins[b].min < lo) lo = bins[b].min;
                    if (bins[b].max > hi) hi = bins[b].max;
                }
            }
        }
        if (lo == kInf) continue;
        // Judged before the vertical zoom is applied, so magnifying a quiet signal marks nothing.
        clipped[x] = hi >= 0.999f || lo <= -0.999f;
        pairs[x] = {lo, hi};
    }
    if (std::fabs(lane.vertical_zoom - 1.0f) > 1.1920929e-7f)
        for (PeakPair& p : pairs) {
            p.min = std::clamp(p.min * lane.vertical_zoom, -1.0f, 1.0f);
            p.max = std::clamp(p.max * lane.vertical_zoom, -1.0f, 1.0f);
        }
    dsp::RgbaImage img = dsp::render_waveform(pairs, width, height, style);
    // Without rows clamp_row would have an upper bound of −1 below its lower bound 0, which
    // std::clamp does not allow.
    if (height == 0) return img;
    const float c = static_cast<float>(height) * 0.5f;
    for (std::uint32_t x = 0; x < width; ++x) {
        if (!clipped[x]) continue;
        // Samples beyond ±1 are still unclamped here when the vertical zoom is 1. For height 100
        // the pair (−1, 0.5) gives 100 and 25, hence rows 25 to 99.
        const float a = c - std::clamp(pairs[x].min, -1.0f, 1.0f) * c;
        const float b = c - std::clamp(pairs[x].max, -1.0f, 1.0f) * c;
        const auto clamp_row = [&](float y) {
            return std::clamp<std::int64_t>(static_cast<std::int64_t>(y), 0, static_cast<std::int64_t>(height) - 1);
        };
        const std::int64_t y0 = clamp_row(std::min(a, b)), y1 = clamp_row(std::max(a, b));
        for (std::int64_t y = y0; y <= y1; ++y) put(img, x, y, kClipColour);
    }
    return img;
}

std::vector<dsp::PeakPair> overview_pairs(const PeakPyramid& peaks, Frame frames, std::uint32_t width) {
    std::vector<dsp::PeakPair> out(width);
    if (width == 0 || frames == 0 || peaks.levels.empty()) return out;
    const Frame per_column = std::max<Frame>((frames + width - 1) / width, 1);
    for (std::uint32_t x = 0; x < width; ++x) {
        const Frame start = Frame{x} * per_column;
        const Frame end = std::min(start + per_column, frames);
        // Rounding up per_column can use up the frames early: 1000 frames over 300 columns take 4
        // each, so columns 250 to 299 stay (0, 0). It also keeps end - start from wrapping.
        if (start >= end) continue;
        const Frame length = end - start;
        std::size_t level = 0;
        while (level + 1 < peaks.levels.size() &&
               ((4 * kPeakBinFrames << level) <= length || level_is_empty(peaks.levels[level])))
            ++level;
        const unsigned shift = static_cast<unsigned>(level) + kPeakBinShift;
        const Frame first = start >> shift;
        const Frame last = (end + (Frame{1} << shift) - 1) >> shift;
        float lo = std::numeric_limits<float>::infinity();
        float hi = -std::numeric_limits<float>::infinity();
        for (const auto& channel : peaks.levels[level]) {
            const Frame stop = std::min<Frame>(last, channel.size());
            for (Frame b = first; b < stop; ++b) {
                if (!std::isnan(channel[b].min)) lo = std::min(lo, channel[b].min);
                if (!std::isnan(channel[b].max)) hi = std::max(hi, channel[b].max);
            }
        }
        // False only if no bin contributed, with lo and hi still at their opposite infinities.
        if (lo <= hi) out[x] = {lo, hi};
    }
    return out;
}

}  // namespace tovu::editor
