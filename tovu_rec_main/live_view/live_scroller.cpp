#include "live_view/live_scroller.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

#include "live_view/view_math.hpp"
#include "tovu/dsp/time_ruler.hpp"

namespace tovu::rec::live_view {

namespace {

constexpr auto kFrameEvery = std::chrono::milliseconds(33);
constexpr std::uint32_t kRulerHeight = 24;

}  // namespace

waveform::RgbaImage render_live_lane(std::span<const float> samples, std::uint32_t channels, std::uint32_t channel,
                                     double fpc, std::uint32_t columns, std::uint32_t height, bool db_scale) {
    const std::uint64_t ch = std::max<std::uint32_t>(channels, 1);
    const std::uint64_t frames = samples.size() / ch;
    std::vector<waveform::PeakPair> pairs(columns);
    for (std::uint32_t i = 0; i < columns; ++i) {
        const std::uint64_t from = frames_of(std::floor(i * fpc));
        const std::uint64_t to = std::min(frames_of(std::floor((i + 1) * fpc)), frames);
        ColumnFold fold;
        for (std::uint64_t f = from; f < to; ++f) {
            const float x = samples[f * ch + channel];
            fold.add({x, x});
        }
        pairs[i] = fold.column();
    }
    return waveform::render_waveform(pairs, columns, height, lane_style(db_scale));
}

LiveScroller::LiveScroller(LiveScrollerParams params) : p_(std::move(params)) {
    p_.channels = std::max<std::uint32_t>(p_.channels, 1);
    const std::uint64_t u0 = p_.view->total_frames.load();
    const std::uint64_t chunk_frames = p_.chunk_buffer->written_bytes.load() / 4 / p_.channels;
    base_ = sat_sub(u0, chunk_frames);
    known_ = u0 != 0;
    last_ = u0;
}

ScrollerFrame LiveScroller::frame() {
    ViewState& v = *p_.view;
    const std::uint64_t ch = p_.channels;
    const std::uint32_t width = effective_width(v.wave_width.load());
    const double rate = std::max<std::uint32_t>(p_.sample_rate, 1);
    const double fpc = 10.0 * rate / width;
    const std::uint64_t span = frames_of(width * fpc);
    const std::uint64_t written = p_.chunk_buffer->written_bytes.load();
    const std::uint64_t chunk_frames = written / 4 / ch;

    const std::uint64_t u = v.total_frames.load();
    if (u != 0) {
        if (!known_) {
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
        origin_ = sat_sub(chunk_frames, span / 2);
        visible = sat_sub(chunk_frames, origin_);
    }
    const std::uint64_t shown = std::min(span, visible);
    const std::uint32_t px = round_px(static_cast<double>(shown) / fpc);
    const std::uint32_t drawn = std::min(width, px);

    ScrollerFrame f;
    f.channels = ch;
    f.width = width;
    f.ruler_height = kRulerHeight;
    f.drawn_width = static_cast<float>(drawn);
    if (written > 0 && px != 0) {
        const std::uint64_t n = std::min({shown * ch, p_.chunk_buffer->capacity_samples(), written / 4});
        const std::vector<float> samples = waveform::chunk_buffer_latest(*p_.chunk_buffer, sat_sub(written, 4 * n), n);
        const bool db = v.db_scale.load();
        auto tile = [&](std::uint32_t channel) {
            LaneTile t;
            waveform::RgbaImage img = render_live_lane(samples, p_.channels, channel, fpc, drawn, p_.lane_height, db);
            t.pixels = std::move(img.pixels);
            t.pixel_width = drawn;
            t.pixel_height = p_.lane_height;
            t.width = drawn;
            return t;
        };
        f.lane0.push_back(tile(0));
        if (ch >= 2) f.lane1.push_back(tile(1));
    }
    f.ruler = waveform::render_time_ruler(width, kRulerHeight, static_cast<double>(base_ + origin_) / rate,
                                          static_cast<double>(span) / rate);
    v.live_view_start.store(base_ + origin_);
    v.live_view_span.store(span);
    return f;
}

void run_live_scroller(LiveScrollerParams params) {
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
            previous = now;
        }
        if (!running->load()) break;
        view->scroller_frames.send(scroller.frame());
    }
}

}  // namespace tovu::rec::live_view
