/*
 * Turns rendered scroller frames into what wave view A shows. run_render_worker() loops until its
 * running flag is cleared; for each frame it reads the current view range and markers, lets
 * build_view_a_update() compute positions and copy the images, and hands the result to the show
 * callback. apply_view_a_update() then sets such a result on the window.
 */
#include "session/render_worker.hpp"

#include "session/marker_colours.hpp"
#include "window/main_window.hpp"

namespace tovu::rec::session {

namespace {

QColor colour_of(MarkerType t) {
    return QColor::fromRgb(marker_colour(t));
}

void add_tiles(const std::vector<live_view::LaneTile>& tiles, QList<QImage>& images, QList<double>& x,
               QList<double>& width) {
    for (const auto& t : tiles) {
        if (t.pixel_width == 0 || t.pixel_height == 0 || t.pixels.empty()) continue;
        // Skips a tile whose buffer is shorter than its size claims, as QImage would read past the
        // end: 256 x 100 pixels need 102400 bytes. The product is taken in size_t so that it does
        // not overflow in 32 bits.
        if (t.pixels.size() < std::size_t{t.pixel_width} * t.pixel_height * 4) continue;
        QImage img(t.pixels.data(), int(t.pixel_width), int(t.pixel_height), int(t.pixel_width) * 4,
                   QImage::Format_RGBA8888);
        images.push_back(img.copy());  // owns its pixels
        x.push_back(float(t.x));
        width.push_back(float(t.width));
    }
}

}  // namespace

ViewAUpdate build_view_a_update(const live_view::ScrollerFrame& frame, const std::vector<Marker>& markers,
                                std::uint64_t start, std::uint64_t span) {
    ViewAUpdate u;
    const double w = frame.width <= 200 ? 200.0 : double(frame.width);
    const std::uint64_t s = span == 0 ? 1 : span;
    const auto x_of = [&](std::uint64_t p) {
        // Subtracts as doubles because a band may begin left of the view, where unsigned
        // subtraction would wrap. With start 48000, span 96000 and width 960, position 72000 gives
        // 240.
        return static_cast<double>(static_cast<float>((double(p) - double(start)) / double(s) * w));
    };
    for (const Marker& m : markers) {
        const std::uint64_t p = m.position_samples;
        // The first test keeps p - start from wrapping; the end of the range is exclusive.
        if (p >= start && p - start < s) {
            u.mark_x.push_back(x_of(p));
            u.mark_colors.push_back(colour_of(m.marker_type));
        }
        // A silence counts if it overlaps the view at all, so its band may begin below 0 or end
        // beyond the width. Its start marker is added separately above.
        if (m.marker_type == MarkerType::Silence && m.end_position_samples && p < start + s &&
            *m.end_position_samples > start) {
            u.band_x.push_back(x_of(p));
            u.band_end_x.push_back(x_of(*m.end_position_samples));
            u.band_colors.push_back(colour_of(MarkerType::Silence));
        }
    }
    add_tiles(frame.lane0, u.lane0_images, u.lane0_x, u.lane0_width);
    add_tiles(frame.lane1, u.lane1_images, u.lane1_x, u.lane1_width);
    if (!frame.ruler.pixels.empty() && frame.width != 0 && frame.ruler_height != 0 && frame.ruler.width != 0 &&
        frame.ruler.height != 0 &&
        frame.ruler.pixels.size() >= std::size_t{frame.ruler.width} * frame.ruler.height * 4) {
        QImage img(frame.ruler.pixels.data(), int(frame.ruler.width), int(frame.ruler.height),
                   int(frame.ruler.width) * 4, QImage::Format_RGBA8888);
        u.ruler = img.copy();
    }
    u.content_width = frame.drawn_width;
    u.channel_count = static_cast<int>(std::max<std::uint64_t>(frame.channels, 1));
    return u;
}

// The lists of one group are filled in step, so index i means the same item in each and one size
// serves as the count.
void apply_view_a_update(window::MainWindow& w, const ViewAUpdate& u) {
    w.set_wave_a_mark_x(u.mark_x);
    w.set_wave_a_mark_colors(u.mark_colors);
    w.set_wave_a_mark_count(int(u.mark_x.size()));
    w.set_wave_a_band_x(u.band_x);
    w.set_wave_a_band_end_x(u.band_end_x);
    w.set_wave_a_band_colors(u.band_colors);
    w.set_wave_a_band_count(int(u.band_x.size()));
    w.set_wave_a_lane0_tile_images(u.lane0_images);
    w.set_wave_a_lane0_tile_x(u.lane0_x);
    w.set_wave_a_lane0_tile_width(u.lane0_width);
    w.set_wave_a_lane0_tile_count(int(u.lane0_images.size()));
    w.set_wave_a_lane1_tile_images(u.lane1_images);
    w.set_wave_a_lane1_tile_x(u.lane1_x);
    w.set_wave_a_lane1_tile_width(u.lane1_width);
    w.set_wave_a_lane1_tile_count(int(u.lane1_images.size()));
    // Without a usable ruler image the window keeps the one it has.
    if (u.ruler) w.set_wave_a_extra(*u.ruler);
    w.set_wave_a_content_width(u.content_width);
    w.set_wave_channel_count(u.channel_count);
}

void run_render_worker(const RenderWorker& w) {
    while (w.running->load()) {
        // The timeout bounds how long a cleared running flag goes unnoticed when no frames arrive.
        auto frame = w.frames->receive_for(std::chrono::milliseconds(100));
        if (!frame) continue;
        const std::uint64_t start = w.live_view_start->load();
        const std::uint64_t span = w.live_view_span->load();
        const auto markers = w.markers ? w.markers() : nullptr;
        static const std::vector<Marker> none;
        ViewAUpdate u = build_view_a_update(*frame, markers ? *markers : none, start, span);
        if (w.show) w.show(std::move(u));
    }
}

}  // namespace tovu::rec::session
