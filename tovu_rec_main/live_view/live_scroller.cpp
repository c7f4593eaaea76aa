/*
 * Produces the scroller's frames, either from the live chunk buffer or, in a review, from the work
 * peaks. The thread loop paces the calls; each call reads the shared view state, brings its
 * columns up to date, draws up to two lanes and a ruler, and publishes the shown start and span
 * before the frame is sent. Positions use three counts: bytes in the buffer, frames since the
 * buffer's origin, and recording frames, which are buffer frames plus base_.
 */
#include "live_view/live_scroller.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

#include "live_view/lane_peaks.hpp"
#include "live_view/view_math.hpp"
#include "tovu/dsp/time_ruler.hpp"

namespace tovu::rec::live_view {

namespace {

constexpr auto kFrameEvery = std::chrono::milliseconds(33);
constexpr std::uint32_t kRulerHeight = 24;

}  // namespace

void LaneColumns::reset(double fpc, std::uint32_t columns, std::uint32_t channels, std::uint32_t lanes) {
    fpc_ = fpc > 0.0 ? fpc : 1.0;
    columns_ = columns;
    channels_ = std::max<std::uint32_t>(channels, 1);
    // Never more lanes than channels; otherwise the sample index in fold would run into the next
    // frame.
    lanes_ = std::min(lanes, channels_);
    end_ = 0;
    column_ = 0;
    folds_.assign(static_cast<std::size_t>(columns_) * lanes_, ColumnFold{});
}

void LaneColumns::fold(std::span<const float> samples, std::uint64_t first) {
    const std::uint64_t frames = samples.size() / channels_;
    std::uint64_t f = first;
    const std::uint64_t stop = first + frames;
    // The column of f: the last i with floor(i·fpc) ≤ f.
    auto start_of = [&](std::uint32_t i) { return frames_of(std::floor(i * fpc_)); };
    if (f != end_) {
        // Only a gap or a step back needs a search. The division gives a first guess, and the
        // loops below correct it where floating-point rounding puts it a column off.
        column_ = static_cast<std::uint32_t>(std::min<double>(std::floor(static_cast<double>(f) / fpc_), columns_));
        while (column_ > 0 && start_of(column_) > f) --column_;
        while (column_ < columns_ && start_of(column_ + 1) <= f) ++column_;
    }
    while (f < stop && column_ < columns_) {
        // Stops at the column's end or at the end of the audio. With fpc_ = 2.5 the columns start
        // at 0, 2, 5 and 7, so column 1 takes frames 2 to 4.
        const std::uint64_t to = std::min(start_of(column_ + 1), stop);
        for (std::uint32_t lane = 0; lane < lanes_; ++lane) {
            ColumnFold& c = folds_[static_cast<std::size_t>(lane) * columns_ + column_];
            for (std::uint64_t g = f; g < to; ++g) {
                const float x = samples[(g - first) * channels_ + lane];
                c.add({x, x});
            }
        }
        f = to;
        // A column that is only partly filled stays current, so the next call continues in it.
        if (f == start_of(column_ + 1)) ++column_;
    }
    // Counts frames past the last column too, so the next contiguous call isn't mistaken for a
    // gap.
    end_ = stop;
}

std::vector<dsp::PeakPair> LaneColumns::pairs(std::uint32_t lane, std::uint32_t columns) const {
    std::vector<dsp::PeakPair> out(columns);
    if (lane >= lanes_) return out;
    for (std::uint32_t i = 0; i < std::min(columns, columns_); ++i)
        out[i] = folds_[static_cast<std::size_t>(lane) * columns_ + i].column();
    return out;
}

dsp::RgbaImage render_live_lane(std::span<const float> samples, std::uint32_t channels, std::uint32_t channel,
                                double fpc, std::uint32_t columns, std::uint32_t height, bool db_scale) {
    const std::uint32_t ch = std::max<std::uint32_t>(channels, 1);
    LaneColumns lanes;
    // Lanes are folded from channel 0 up, so reaching `channel` takes channel + 1 of them.
    lanes.reset(fpc, columns, ch, std::min(channel + 1, ch));
    lanes.fold(samples, 0);
    return dsp::render_waveform(lanes.pairs(channel, columns), columns, height, lane_style(db_scale));
}

LiveScroller::LiveScroller(LiveScrollerParams params) : p_(std::move(params)) {
    p_.channels = std::max<std::uint32_t>(p_.channels, 1);
    const std::uint64_t u0 = p_.view->total_frames.load();
    buffer_origin_ = p_.chunk_buffer->origin_bytes.load();
    // Samples are 4 bytes each: 768000 bytes of stereo make 96000 frames. With 480000 frames known
    // in total, the buffer's first frame is then recording frame 384000.
    const std::uint64_t chunk_frames = sat_sub(p_.chunk_buffer->written_bytes.load(), buffer_origin_) / 4 / p_.channels;
    base_ = sat_sub(u0, chunk_frames);
    known_ = u0 != 0;
    last_ = u0;
    if (p_.cleanup_epoch) seen_epoch_ = p_.cleanup_epoch->load();
}

run_state::ScrollerFrame LiveScroller::review_frame(const LiveScrollerParams::Review& review) {
    run_state::ViewState& v = *p_.view;
    const std::uint64_t ch = p_.channels;
    const std::uint32_t width = effective_width(v.wave_width.load());
    const double rate = std::max<std::uint32_t>(p_.sample_rate, 1);
    // Whole frames per column here, unlike the live view, because LaneRequest takes an integer. At
    // 48000 Hz and 1000 columns this is 480, a span of 480000 frames.
    const std::uint64_t fpc = std::max<std::uint64_t>(frames_of(10.0 * rate / width), 1);
    const std::uint64_t span = fpc * width;
    const std::uint64_t total = v.view_limit_frames.load();
    // Keeps the view full near the end: with 600000 frames and a span of 480000, the start is at
    // most 120000. A file shorter than the span starts at 0.
    const std::uint64_t start = std::min(v.view_start_frame.load(), sat_sub(total, span));
    const std::uint64_t shown = std::min(span, sat_sub(total, start));
    // Rounded up, so a last, partly covered column is still drawn: 100000 frames at 480 per column
    // give 209.
    const std::uint32_t drawn = static_cast<std::uint32_t>(std::min<std::uint64_t>(width, (shown + fpc - 1) / fpc));

    run_state::ScrollerFrame f;
    f.channels = ch;
    f.width = width;
    f.ruler_height = kRulerHeight;
    f.drawn_width = static_cast<float>(drawn);
    if (drawn != 0) {
        const bool db = v.db_scale.load();
        auto tile = [&](std::uint32_t channel) {
            const auto pairs = collect_lane_columns(v.work_peaks, review.work_peak_path, review.work_samples_per_peak,
                                                    LaneRequest{channel, start, fpc, drawn});
            dsp::RgbaImage img = dsp::render_waveform(pairs, drawn, p_.lane_height, lane_style(db));
            run_state::LaneTile t;
            t.pixels = std::move(img.pixels);
            t.pixel_width = drawn;
            t.pixel_height = p_.lane_height;
            t.width = drawn;
            return t;
        };
        f.lane0.push_back(tile(0));
        if (ch >= 2) f.lane1.push_back(tile(1));
    }
    f.ruler = dsp::render_time_ruler(width, kRulerHeight, static_cast<double>(start) / rate,
                                     static_cast<double>(span) / rate);
    v.live_view_start.store(start);
    v.live_view_span.store(span);
    return f;
}

run_state::ScrollerFrame LiveScroller::frame() {
    if (p_.review) return review_frame(*p_.review);
    run_state::ViewState& v = *p_.view;
    const std::uint64_t ch = p_.channels;
    const std::uint32_t width = effective_width(v.wave_width.load());
    const double rate = std::max<std::uint32_t>(p_.sample_rate, 1);
    const double fpc = 10.0 * rate / width;
    const std::uint64_t span = frames_of(width * fpc);
    // Loaded before the origin. An origin beyond this count is newer than the count, and the check
    // below leaves it to a later frame.
    const std::uint64_t written = p_.chunk_buffer->written_bytes.load();
    // A new recording in the buffer: its first frame is frame 0 of the
    // scroller's buffer frames, and the view starts over.
    if (const std::uint64_t o = p_.chunk_buffer->origin_bytes.load(); o != buffer_origin_ && o <= written) {
        buffer_origin_ = o;
        known_ = false;
        base_ = 0;
        origin_ = 0;
        // origin_ may have been 0 already, so comparing it alone wouldn't notice the change. This
        // value forces the reset below and drops the old recording's columns.
        columns_origin_ = UINT64_MAX;
    }
    // A new capture or a deleted recording: the view starts over at 0 and
    // the length the views knew until now is not taken for the next
    // recording (the UI timer zeroes it on the same signal, maybe later).
    if (const std::uint64_t e = p_.cleanup_epoch ? p_.cleanup_epoch->load() : 0; e != seen_epoch_) {
        seen_epoch_ = e;
        known_ = false;
        base_ = 0;
        origin_ = 0;
        columns_origin_ = UINT64_MAX;
        stale_total_ = v.total_frames.load();
    }
    const std::uint64_t chunk_frames = sat_sub(written, buffer_origin_) / 4 / ch;

    std::uint64_t u = v.total_frames.load();
    // While the total still equals the remembered one it is treated as 0, meaning unknown. The
    // first different value, 0 included, ends this.
    if (stale_total_) {
        if (u == *stale_total_)
            u = 0;
        else
            stale_total_.reset();
    }
    if (u != 0) {
        if (!known_) {
            // base_ is set when a length first becomes known and then stays put while the total
            // grows, so the ruler doesn't shift with every update of the total.
            base_ = sat_sub(u, chunk_frames);
        } else if (u < last_) {  // a new recording began
            base_ = sat_sub(u, chunk_frames);
            origin_ = chunk_frames;
        }
        known_ = true;
        last_ = u;
    }
    std::uint64_t visible = sat_sub(chunk_frames, origin_);
    if (visible >= span) {
        // With a span of 480000, reaching that many visible frames moves the left edge to 240000
        // and leaves half the width filled. The next jump comes at 720000.
        origin_ = sat_sub(chunk_frames, span / 2);
        visible = sat_sub(chunk_frames, origin_);
    }
    const std::uint64_t shown = std::min(span, visible);
    const std::uint32_t px = round_px(static_cast<double>(shown) / fpc);
    const std::uint32_t drawn = std::min(width, px);

    // The columns follow the view's left edge and width; new audio is folded in.
    if (origin_ != columns_origin_ || fpc != columns_fpc_) {
        // Must come before the fold below: it sets end() back to 0, so the whole shown stretch is
        // read again from origin_.
        columns_.reset(fpc, width, p_.channels, 2);
        columns_origin_ = origin_;
        columns_fpc_ = fpc;
    }
    // end() counts from the left edge: with origin_ = 240000 and 1600 frames folded, reading
    // resumes at buffer frame 241600.
    fold_frames(origin_ + columns_.end(), chunk_frames, written);

    run_state::ScrollerFrame f;
    f.channels = ch;
    f.width = width;
    f.ruler_height = kRulerHeight;
    f.drawn_width = static_cast<float>(drawn);
    if (written > 0 && px != 0) {
        const bool db = v.db_scale.load();
        auto tile = [&](std::uint32_t channel) {
            run_state::LaneTile t;
            dsp::RgbaImage img =
                dsp::render_waveform(columns_.pairs(channel, drawn), drawn, p_.lane_height, lane_style(db));
            t.pixels = std::move(img.pixels);
            t.pixel_width = drawn;
            t.pixel_height = p_.lane_height;
            t.width = drawn;
            return t;
        };
        f.lane0.push_back(tile(0));
        if (ch >= 2) f.lane1.push_back(tile(1));
    }
    f.ruler = dsp::render_time_ruler(width, kRulerHeight, static_cast<double>(base_ + origin_) / rate,
                                     static_cast<double>(span) / rate);
    v.live_view_start.store(base_ + origin_);
    v.live_view_span.store(span);
    return f;
}

void LiveScroller::fold_frames(std::uint64_t from, std::uint64_t to, std::uint64_t written) {
    if (to <= from) return;
    const std::uint64_t ch = p_.channels;
    // Frames older than the buffer holds are gone: their columns stay as they are.
    const std::uint64_t held = p_.chunk_buffer->capacity_samples() / ch;
    // First frame still in the buffer. With room for 480000 frames and 500000 written since the
    // origin, it is 20000.
    const std::uint64_t oldest = sat_sub(sat_sub(written, buffer_origin_) / 4 / ch, held);
    from = std::max(from, oldest);
    if (to <= from) return;
    fresh_ = dsp::chunk_buffer_latest(*p_.chunk_buffer, buffer_origin_ + 4 * from * ch, (to - from) * ch);
    // If `from` was raised above, it no longer equals end(), and fold looks up the column anew.
    // Only the samples actually returned move end() on.
    columns_.fold(fresh_, from - origin_);
}

void run_live_scroller(LiveScrollerParams params) {
    // Both pointers are copied before params is moved into the scroller.
    const auto running = params.running;
    const auto view = params.view;
    LiveScroller scroller(std::move(params));
    auto previous = std::chrono::steady_clock::now();
    while (running->load()) {
        const auto next = previous + kFrameEvery;
        const auto now = std::chrono::steady_clock::now();
        if (next > now) {
            std::this_thread::sleep_until(next);
            previous = next;
        } else {
            // A late frame restarts the rhythm. With the previous one at 0 ms, a check at 20
            // sleeps until 33, but a check at 50 draws at once and the next is due at 83.
            previous = now;
        }
        // `running` may have been cleared during the sleep; checking again avoids one more frame.
        if (!running->load()) break;
        view->scroller_frames.send(scroller.frame());
    }
}

}  // namespace tovu::rec::live_view
