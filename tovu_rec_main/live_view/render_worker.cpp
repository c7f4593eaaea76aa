/*
 * Turns each drawn scroller frame and the current markers into one ViewAUpdate for the window.
 * run_render_worker waits for a frame, reads the view's start and span, takes a marker snapshot
 * and calls build_view_a_update, which touches no window state. The finished update goes to the
 * show callback; apply_view_a_update is the other half and writes such an update into the models.
 * Marker positions count samples of the recording and become pixels only through that start and
 * span.
 */
#include "live_view/render_worker.hpp"

#include "live_view/live_view_port.hpp"
#include "live_view/view_math.hpp"
#include "tovu/ui/picture_item.hpp"

namespace tovu::rec::live_view {

namespace {

QColor colour_of(settings::MarkerType t) {
    const dsp::Rgba c = live_view::marker_colour(t);
    return QColor(c[0], c[1], c[2], c[3]);
}

// The tiles' pixels move into the images (nothing is copied); a tile
// without a whole image of pixels is left out.
void add_tiles(std::vector<run_state::LaneTile>& tiles, QList<QImage>& images, QList<double>& x, QList<double>& width) {
    for (auto& t : tiles) {
        QImage img = tovu::ui::picture_image(dsp::RgbaImage{t.pixel_width, t.pixel_height, std::move(t.pixels)});
        if (img.isNull()) continue;
        images.push_back(std::move(img));
        x.push_back(float(t.x));
        width.push_back(float(t.width));
    }
}

}  // namespace

ViewAUpdate build_view_a_update(run_state::ScrollerFrame frame, const std::vector<settings::Marker>& markers,
                                std::uint64_t start, std::uint64_t span) {
    ViewAUpdate u;
    const double w = live_view::effective_width(frame.width);
    const std::uint64_t s = span == 0 ? 1 : span;
    // Maps a position to a pixel: with start 48000, span 480000 and w 800, position 288000 lands
    // at 400. The subtraction is done in double, so a position before the start gives a negative x
    // instead of wrapping around.
    const auto x_of = [&](std::uint64_t p) {
        return static_cast<double>(static_cast<float>((double(p) - double(start)) / double(s) * w));
    };
    for (const settings::Marker& m : markers) {
        const std::uint64_t p = m.position_samples;
        if (p >= start && p - start < s) {
            u.mark_x.push_back(x_of(p));
            u.mark_colors.push_back(colour_of(m.marker_type));
        }
        // A band is kept when it overlaps the visible stretch at all, so a silence that began
        // before the start gets a negative x; nothing is clipped here. A silence without an end
        // gets no band, at most its mark line.
        if (m.marker_type == settings::MarkerType::Silence && m.end_position_samples &&
            p<start + s&& * m.end_position_samples> start) {
            u.band_x.push_back(x_of(p));
            u.band_end_x.push_back(x_of(*m.end_position_samples));
            u.band_colors.push_back(colour_of(settings::MarkerType::Silence));
        }
    }
    add_tiles(frame.lane0, u.lane0_images, u.lane0_x, u.lane0_width);
    add_tiles(frame.lane1, u.lane1_images, u.lane1_x, u.lane1_width);
    if (frame.width != 0 && frame.ruler_height != 0) {
        if (QImage ruler = tovu::ui::picture_image(std::move(frame.ruler)); !ruler.isNull()) u.ruler = std::move(ruler);
    }
    u.content_width = frame.drawn_width;
    u.channel_count = static_cast<int>(std::max<std::uint64_t>(frame.channels, 1));
    return u;
}

void apply_view_a_update(const LiveViewPort& w, const ViewAUpdate& u) {
    WaveAModel& a = w.wave_a_model();
    a.set_marks(u.mark_x, u.mark_colors);
    a.set_bands(u.band_x, u.band_end_x, u.band_colors);
    a.set_tiles(0, u.lane0_images, u.lane0_x, u.lane0_width);
    a.set_tiles(1, u.lane1_images, u.lane1_x, u.lane1_width);
    if (u.ruler) a.set_wave_a_extra(*u.ruler);
    a.set_wave_a_content_width(u.content_width);
    w.view_model().set_wave_channel_count(u.channel_count);
}

void run_render_worker(const RenderWorker& w) {
    while (w.running->load()) {
        // The timeout brings the loop back to the running flag when no frame comes.
        auto frame = w.frames->receive_for(std::chrono::milliseconds(100));
        if (!frame) continue;
        const std::uint64_t start = w.live_view_start->load();
        const std::uint64_t span = w.live_view_span->load();
        // Holding the shared pointer keeps this snapshot alive until the update is built; a null
        // one counts as no markers.
        const auto markers = w.markers ? w.markers() : nullptr;
        static const std::vector<settings::Marker> none;
        ViewAUpdate u = build_view_a_update(std::move(*frame), markers ? *markers : none, start, span);
        if (w.show) w.show(std::move(u));
    }
}

}  // namespace tovu::rec::live_view
