/*
 * Moves the cursor, the view and the markers of a Document and mostly answers with a status text.
 * The view geometry comes from view_metrics, which derives it from frame count, zoom and width at
 * every call, so nothing here has to be refreshed after a change. Actions that move the cursor set
 * it first and then call ensure_cursor_visible, which scrolls only when the cursor has left the
 * view. The marker lookups are binary searches, so doc.markers must stay ascending: a toggle
 * inserts in order and block detection sorts again at its end.
 */
#include "navigation/navigation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "processing/processing.hpp"
#include "tovu/dsp/boundary.hpp"
#include "tovu/dsp/envelope.hpp"
#include "tovu/dsp/loudness.hpp"
#include "tovu/dsp/segment.hpp"

namespace tovu::editor {

namespace {

// Frame is unsigned: a plain a - b would wrap to a huge position when b is larger. With the cursor
// at 100 and a quarter view of 250 the view start becomes 0.
Frame sat_sub(Frame a, Frame b) {
    return a > b ? a - b : 0;
}

// Largest |x| of one frame.
float frame_level(const float* p, std::size_t ch) {
    float m = 0.0f;
    // The running maximum stands first, so a NaN sample fails the comparison and leaves m as it
    // was.
    for (std::size_t c = 0; c < ch; ++c) m = std::max(m, std::fabs(p[c]));
    return m;
}

// Reads frames [a, b) of the document in chunks and calls f(frame, pointer
// to its samples) for each, forwards or backwards, until f returns true.
// Returns the frame it stopped at.
template <class F>
std::optional<Frame> scan_frames(const Document& doc, Frame a, Frame b, bool forwards, F&& f) {
    constexpr Frame kChunk = 4096;
    const std::size_t ch = doc.ch();
    std::vector<float> buf;
    if (forwards) {
        for (Frame s = a; s < b; s += kChunk) {
            const Frame n = std::min(kChunk, b - s);
            buf.resize(n * ch);
            doc.samples.read(s * ch, buf);
            for (Frame i = 0; i < n; ++i)
                if (f(buf.data() + i * ch)) return s + i;
        }
    } else {
        for (Frame e = b; e > a;) {
            // Chunks are counted back from the end, so the short one lies at a. Frames 0 to 10000
            // are read as [5904, 10000), [1808, 5904) and [0, 1808).
            const Frame s = e - std::min(kChunk, e - a);
            buf.resize((e - s) * ch);
            doc.samples.read(s * ch, buf);
            // The test comes before the decrement, which lets the unsigned i reach 0 without
            // wrapping.
            for (Frame i = e - s; i-- > 0;)
                if (f(buf.data() + i * ch)) return s + i;
            e = s;
        }
    }
    return std::nullopt;
}

}  // namespace

ViewMetrics view_metrics(const Document& doc, float waveform_width) {
    ViewMetrics m;
    m.frames = doc.view_frames();
    const float w = std::max(waveform_width, 1.0f);  // NaN gives 1
    // The cap comes before the cast because converting a float beyond the integer's range is
    // undefined.
    m.width = w >= 4294967295.0f ? Frame{4294967295u} : std::max<Frame>(static_cast<Frame>(w), 1);
    // Rounds up so that level 0 shows the whole title: 1001 frames at 1000 pixels give 2 frames
    // per pixel. The visible span of 2000 then exceeds the title, which is why callers subtract it
    // with saturation.
    m.h = (m.frames + m.width - 1) / m.width;
    m.fpp = std::max<Frame>(m.h, 1);
    // Each level halves the frames per pixel, so h = 1000 at zoom 3 gives 125. A shift by 64 or
    // more is undefined for a 64-bit value, hence the explicit 0, which the next line raises to 1.
    if (doc.zoom >= 1) m.fpp = doc.zoom >= 64 ? 0 : m.fpp >> doc.zoom;
    m.fpp = std::max<Frame>(m.fpp, 1);
    m.visible = m.width * m.fpp;
    return m;
}

std::string position_text(Frame frame, std::uint32_t sample_rate) {
    return statistics_duration_text(frame, sample_rate);
}

void ensure_cursor_visible(Document& doc, float waveform_width) {
    const ViewMetrics m = view_metrics(doc, waveform_width);
    if (doc.view_start <= doc.cursor && doc.cursor < doc.view_start + m.visible) return;
    // The smaller value wins, so the view never starts later than the last full width. With
    // 1000000 frames, 125000 visible and the cursor at 600000, it is min(875000, 568750).
    doc.view_start = std::min(sat_sub(m.frames, m.visible), sat_sub(doc.cursor, m.visible / 4));
}

std::string jump_to_marker(Document& doc, float waveform_width, bool next) {
    const Frame c = doc.cursor;
    const Frame frames = doc.frames();
    std::optional<Frame> target;
    if (next) {
        // Finds the first marker strictly after the cursor; one exactly at the cursor would
        // otherwise hold repeated jumps in place. Past the last marker the title end serves as the
        // target.
        const auto it = std::upper_bound(doc.markers.begin(), doc.markers.end(), c);
        if (it != doc.markers.end())
            target = *it;
        else if (c < frames)
            target = frames;
        else
            return "Kein Marker nach dem Cursor";
    } else {
        // The first marker at or after the cursor is found, so its predecessor lies strictly
        // before the cursor.
        const auto it = std::lower_bound(doc.markers.begin(), doc.markers.end(), c);
        if (it != doc.markers.begin())
            target = *std::prev(it);
        else if (c > 0)
            target = 0;
        else
            return "Kein Marker vor dem Cursor";
    }
    doc.cursor = *target;
    ensure_cursor_visible(doc, waveform_width);
    // The text follows the position reached, so a marker at frame 0 is also reported as the title
    // start.
    if (*target == 0) return "Titelanfang";
    if (*target == frames) return "Titelende";
    return fmt::format("Marker {}", position_text(*target, doc.sample_rate));
}

std::string toggle_marker_at_cursor(Document& doc, float waveform_width) {
    const Frame tolerance = 3 * view_metrics(doc, waveform_width).fpp + 1;
    const Frame c = doc.cursor;
    // Takes the earliest marker within the tolerance. The larger position always stands first in
    // the subtraction because the difference is unsigned.
    const auto it = std::find_if(doc.markers.begin(), doc.markers.end(),
                                 [&](Frame m) { return (m > c ? m - c : c - m) <= tolerance; });
    if (it != doc.markers.end()) {
        doc.markers.erase(it);
        return "Marker entfernt";
    }
    doc.markers.insert(std::upper_bound(doc.markers.begin(), doc.markers.end(), c), c);
    return fmt::format("Marker bei {}", position_text(c, doc.sample_rate));
}

// Works in two stages: the RMS of short blocks decides where signal exists, then scan_frames finds
// the exact frame by peak level. A lone click that is too weak for its block's RMS is therefore
// passed over.
std::string cursor_to_signal(Document& doc, float waveform_width, float silence_threshold_db, bool first) {
    const float threshold = std::pow(10.0f, silence_threshold_db / 20.0f);
    const Frame rate_block = doc.sample_rate / 200;
    // Blocks last 5 ms, 240 frames at 48 kHz. The minimum of 1 keeps both loops advancing at very
    // low rates.
    const Frame b = rate_block < 2 ? 1 : rate_block;
    const Frame frames = doc.frames();
    const std::size_t ch = doc.ch();
    std::vector<float> block;
    auto loud = [&](Frame s, Frame e) {
        block.resize((e - s) * ch);
        doc.samples.read(s * ch, block);
        float sum = 0.0f;
        for (const float x : block) sum += x * x;
        return std::sqrt(sum / static_cast<float>(block.size())) > threshold;
    };
    auto at_least = [&](const float* p) { return frame_level(p, ch) >= threshold; };
    std::optional<Frame> cursor;
    if (first) {
        for (Frame s = 0; s < frames && !cursor; s += b) {
            if (!loud(s, std::min(frames, s + b))) continue;
            // A block whose RMS exceeds the threshold holds a sample at least that large, so the
            // scan normally ends within this block; its start is the fallback.
            cursor = scan_frames(doc, s, frames, true, at_least).value_or(s);
        }
    } else {
        for (Frame e = frames; e > 0 && !cursor;) {
            const Frame s = sat_sub(e, b);
            if (loud(s, e)) {
                const auto f = scan_frames(doc, 0, e, false, at_least);
                // The cursor goes just behind the last loud frame: if that is 699, it becomes 700.
                // It may thus equal the frame count.
                cursor = f ? *f + 1 : e;
            }
            e = s;
        }
    }
    if (!cursor) return "Kein Signal über der Schwelle gefunden";
    doc.cursor = *cursor;
    ensure_cursor_visible(doc, waveform_width);
    return fmt::format("Cursor auf {} Signal ({})", first ? "erstes" : "Ende letztes",
                       position_text(*cursor, doc.sample_rate));
}

void zoom_step(Document& doc, float waveform_width, int direction) {
    const ViewMetrics m = view_metrics(doc, waveform_width);
    // The highest level is the first at which h shifts down to 0 and is raised to one frame per
    // pixel: h = 1000 gives 10.
    const auto max_level = static_cast<std::int64_t>(std::bit_width(std::max<Frame>(m.h, 1)));
    const Frame anchor = (doc.view_start <= doc.cursor && doc.cursor < doc.view_start + m.visible)
                             ? doc.cursor
                             : doc.view_start + m.visible / 2;
    // The anchor's pixel column must be taken at the old scale, before the zoom changes.
    const Frame column = (anchor - std::min(anchor, doc.view_start)) / m.fpp;
    const std::int64_t level = std::clamp<std::int64_t>(std::int64_t{doc.zoom} + direction, 0, max_level);
    doc.zoom = static_cast<std::int32_t>(level);
    const Frame fpp = std::max<Frame>(m.h >> level, 1);
    // Puts the anchor back into its column: anchor 500000 in column 500 at 500 frames per pixel
    // starts the view at 250000. At the title's edges the limits take precedence over the column.
    doc.view_start = std::min(sat_sub(m.frames, m.width * fpp), sat_sub(anchor, column * fpp));
}

std::string detect_loudness_blocks(Document& doc, const BlockDetectParams& params) {
    namespace an = tovu::dsp;
    const std::size_t ch = doc.ch();
    const Frame frames = doc.frames();
    const std::uint32_t rate = doc.sample_rate;
    dsp::KWeightedMeter meter(rate);
    an::MeanSquareBlocks windows(std::max<std::uint32_t>(rate, 1));
    {
        constexpr Frame kChunk = 16384;
        std::vector<float> buf;
        std::vector<float> mono;
        const float n = static_cast<float>(ch);
        for (Frame s = 0; s < frames; s += kChunk) {
            const Frame len = std::min(kChunk, frames - s);
            buf.resize(len * ch);
            mono.resize(len);
            doc.samples.read(s * ch, buf);
            for (Frame i = 0; i < len; ++i) {
                float sum = 0.0f;
                for (std::size_t c = 0; c < ch; ++c) sum += buf[i * ch + c];
                mono[i] = sum / n;
            }
            meter.push(mono);
            windows.push(mono);
        }
    }
    const auto blocks = meter.block_mean_squares();
    // One momentary value spans four blocks of 0.1 s. With fewer, size() - 4 below would wrap.
    if (blocks.size() <= 3) return "Titel zu kurz für die Blockerstellung (< 0,4 s)";
    const std::vector<float> series = dsp::momentary_loudness_series(blocks, 0, blocks.size() - 4);
    const auto ms = windows.mean_squares();
    const std::vector<float> envelope = ms.size() > 1 ? an::envelope_db(ms, 0, ms.size() - 2) : std::vector<float>{};
    const auto steps = [](float seconds) {
        // Converts seconds to 0.1 s steps, at least one: 10 s becomes 100.
        return static_cast<std::uint64_t>(std::max<long long>(std::llround(seconds / 0.1f), 1));
    };
    const auto segments =
        an::detect_segments(series, steps(params.block_seconds), {}, params.merge_lu, params.quiet_threshold_db);
    const auto block_count = std::count_if(segments.begin(), segments.end(), [](const auto& s) { return !s.quiet; });
    const auto entries = an::segments_to_title_ranges(series, segments, steps(params.boundary_search_s));

    // A copy, so that markers set in this run do not suppress each other; only earlier ones count
    // for the distance.
    const std::vector<Frame> before = doc.markers;  // ascending
    const Frame min_distance = rate < 2 ? 1 : rate / 2;
    auto near_existing = [&](Frame f) {
        // In an ascending list only the two neighbours of f can be the closest markers.
        const auto it = std::lower_bound(before.begin(), before.end(), f);
        if (it != before.end() && *it - f < min_distance) return true;
        return it != before.begin() && f - *std::prev(it) < min_distance;
    };
    std::size_t added = 0;
    for (const an::TitleBoundary& b : entries) {
        // The offset of 0.2 s points to the middle of the 0.4 s window: cut 50 gives 5.2 s. This
        // coarse time stays when the refinement finds no candidate.
        float t = static_cast<float>(b.cut) * 0.1f + 0.2f;
        if (b.has_window) {
            const auto c = an::refine_block_boundary(envelope, segments[b.left_index].start,
                                                     segments[b.right_index].end, b.window_start, b.window_end, 1);
            if (!c.empty()) t = c.front().time_s;
        }
        const double x = static_cast<double>(rate) * std::max(static_cast<double>(t), 0.0);
        const Frame frame = x >= 18446744073709551615.0 ? std::numeric_limits<Frame>::max() : static_cast<Frame>(x);
        // The title's start and end are no block boundaries, and jump_to_marker reaches them
        // without a marker.
        if (frame > 0 && frame < frames && !near_existing(frame)) {
            doc.markers.push_back(frame);
            ++added;
        }
    }
    // Sorting must come first, since unique removes only adjacent duplicates.
    std::sort(doc.markers.begin(), doc.markers.end());
    doc.markers.erase(std::unique(doc.markers.begin(), doc.markers.end()), doc.markers.end());
    if (added > 0) return fmt::format("{} Blöcke erkannt, {} Marker gesetzt", block_count, added);
    return fmt::format("{} Blöcke – keine neuen Marker", block_count);
}

}  // namespace tovu::editor
