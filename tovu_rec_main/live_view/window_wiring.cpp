/*
 * Carries results from the UI timer, the scans and playback into the window's models, and gives
 * those models the ports behind their actions. A sink call wraps its data in a closure and posts
 * it through a LiveViewPort; once it runs on the UI thread, the closure writes the models itself
 * or through one of the show functions. ViewState is the state shared with the other side: view
 * sizes, overview width and the followed view start are stored there, and the marker menu reads
 * the view start back. Actions run the opposite way, from a model through its port, with
 * playback's slow work handed to a worker.
 */
#include "live_view/window_wiring.hpp"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <utility>

#include "live_view/view_math.hpp"
#include "live_view/view_navigation.hpp"
#include "markers/marker_store.hpp"
#include "tovu/ui/picture_item.hpp"

namespace tovu::rec::live_view {

namespace {

// Components 0 to 3 go in as red, green, blue and alpha, the order QColor's constructor takes.
QColor to_qcolor(const dsp::Rgba& c) {
    return QColor(c[0], c[1], c[2], c[3]);
}

QList<QColor> colours(const std::vector<dsp::Rgba>& v) {
    QList<QColor> out;
    out.reserve(static_cast<qsizetype>(v.size()));
    for (const auto& c : v) out.push_back(to_qcolor(c));
    return out;
}

QList<double> doubles(const std::vector<float>& v) {
    return QList<double>(v.begin(), v.end());
}

// Saturates instead of wrapping: a plain cast of 2^63 would come out negative, here it becomes
// 9223372036854775807. Smaller values pass unchanged.
std::int64_t to_i64(std::uint64_t v) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

// Consumes d: the three pictures are moved out one by one, while the numbers and the position text
// are read in place, so they stay valid after the moves.
void show_detail_view(const LiveViewPort& w, DetailViewData&& d) {
    QList<int> types(d.marker_types.begin(), d.marker_types.end());
    QList<int> ids(d.marker_ids.begin(), d.marker_ids.end());
    WaveCModel& c = w.wave_c_model();
    // The row count comes from marker_x, so the types, ids and colours have to be parallel to it,
    // one entry per marker.
    c.markers_model()->replace(static_cast<int>(d.marker_x.size()), doubles(d.marker_x), types, ids,
                               colours(d.marker_colours));
    c.set_wave_c_range_start(to_i64(d.view_start));
    c.set_wave_c_range_end(to_i64(d.view_end));
    c.set_bands(doubles(d.band_x), doubles(d.band_end_x), colours(d.band_colours));
    // A zero width or lane height means there is nothing to draw. Both lanes then get a null image
    // but still the width: 800 wide with lane height 0 gives two null images at 800.
    const bool sized = d.width != 0 && d.lane_height != 0;
    const QImage lane0 = tovu::ui::picture_image(std::move(d.lane0));
    const QImage lane1 = tovu::ui::picture_image(std::move(d.lane1));
    c.show_picture(0, sized ? lane0 : QImage(), static_cast<double>(d.width));
    c.show_picture(1, sized ? lane1 : QImage(), static_cast<double>(d.width));
    // A null ruler means no new one came, so the ruler on show stays. Clearing it is left to
    // show_view_reset.
    if (const QImage ruler = tovu::ui::picture_image(std::move(d.ruler)); !ruler.isNull()) c.set_wave_c_extra(ruler);
    ViewModel& view = w.view_model();
    // Capped at 2^30 before narrowing, so the value fits an int and cannot turn negative; 2
    // channels stay 2.
    view.set_wave_channel_count(static_cast<int>(std::min<std::uint64_t>(d.channels, 1u << 30)));
    w.capture_model().set_recording_length_frames(to_i64(d.total_frames));
    w.capture_model().set_position_text(QString::fromStdString(d.position_text));
    view.set_view_start(static_cast<double>(d.view_start));
    // total_samples takes the span of the visible section, not the recording's length, which went
    // to the capture model above. View C's sampleAt scales by it: with start 1000, span 4000 and a
    // pointer at half the lane width, the sample is 3000.
    view.set_total_samples(static_cast<double>(d.span));
    c.set_wave_c_update_value(static_cast<double>(d.scroll_ratio));
}

void show_overview_view(const LiveViewPort& w, run_state::ViewState& view, OverviewData&& d) {
    // Placement reads d as a whole, so it comes before the pictures are moved out.
    const OverviewPlacement p = place_overview(d, w.view_model().wave_b_width());
    // Published in ViewState so that code without access to the window can read the overview's
    // width.
    view.overview_width.store(p.width);
    const double owf = p.width;
    // Without columns both lanes are blanked with null images, yet they keep the placed width.
    const bool has_columns = d.columns != 0;
    WaveBModel& b = w.wave_b_model();
    const QImage lane0 = tovu::ui::picture_image(std::move(d.lane0));
    const QImage lane1 = tovu::ui::picture_image(std::move(d.lane1));
    b.show_picture(0, has_columns ? lane0 : QImage(), owf);
    b.show_picture(1, has_columns ? lane1 : QImage(), owf);
    b.set_wave_b_window_x(p.viewport_x);
    b.set_wave_b_window_width(p.viewport_width);
    // Positions come from the placement and colours from d, matched by index only. The placement
    // has to keep the marks and bands in d's order, or lines get a neighbour's colour.
    std::vector<dsp::Rgba> mark_colours, band_colours;
    for (const auto& m : d.marks) mark_colours.push_back(m.colour);
    for (const auto& band : d.bands) band_colours.push_back(band.colour);
    b.set_marks(doubles(p.mark_x), colours(mark_colours));
    b.set_bands(doubles(p.band_x), doubles(p.band_end_x), colours(band_colours));
    if (const QImage ruler = tovu::ui::picture_image(std::move(d.ruler)); !ruler.isNull()) b.set_wave_b_extra(ruler);
    b.set_wave_b_pixel_width(owf);
    w.view_model().set_wave_channel_count(static_cast<int>(std::min<std::uint64_t>(d.channels, 1u << 30)));
}

// 0 or 1 channels select the mono meter, 2 or more the stereo one.
void show_review_channels(const LiveViewPort& w, std::uint32_t channels) {
    w.meter_model().set_meter_stereo(channels >= 2);
}

void show_view_reset(const LiveViewPort& w) {
    WaveCModel& c = w.wave_c_model();
    WaveBModel& b = w.wave_b_model();
    c.clear_lanes();
    b.clear_lanes();
    // The rulers need clearing by hand here: the show functions skip a null ruler, so an old one
    // would otherwise stay on screen.
    c.set_wave_c_extra(QImage());
    b.set_wave_b_extra(QImage());
    c.markers_model()->replace(0, {}, {}, {}, {});
    c.set_bands({}, {}, {});
    b.set_marks({}, {});
    b.set_bands({}, {}, {});
    w.capture_model().set_recording_length_frames(0);
    w.capture_model().set_position_text(QStringLiteral("0:00"));
    w.view_model().set_view_start(0.0);
    w.view_model().set_total_samples(0.0);
    w.wave_c_model().set_wave_c_update_value(0.0);
    w.wave_b_model().set_wave_b_window_x(0.0);
    w.wave_b_model().set_wave_b_window_width(0.0);
}

// Every tick sets the running flag again, and show_playback_end relies on it. The view moves only
// when follow_playback returns a new start; an empty result leaves the scroll position alone.
void show_playback_tick(const LiveViewPort& w, run_state::ViewState& view, std::uint64_t position) {
    w.playback_model().set_playback_position(static_cast<double>(position));
    w.playback_model().set_playback_running(true);
    w.playback_model().set_playback_status_text(QStringLiteral("▶ Wiedergabe läuft"));
    const std::uint64_t start = frames_of(w.view_model().view_start());
    const std::uint64_t span = frames_of(w.view_model().total_samples());
    if (const auto fresh = follow_playback(start, span, position, view.view_limit_frames.load())) {
        // The new start goes to both ViewState and the view model. With only one of them written,
        // the shared start and the one on screen would differ.
        view.view_start_frame.store(*fresh);
        w.view_model().set_view_start(static_cast<double>(*fresh));
    }
}

void show_playback_end(const LiveViewPort& w) {
    // After a stop or a failure the flag is already false, so a late end returns here and a
    // failure text is not overwritten by the stopped text.
    if (!w.playback_model().playback_running()) return;
    w.playback_model().set_playback_running(false);
    w.playback_model().set_playback_status_text(QStringLiteral("Gestoppt"));
}

WindowLiveViewSink::WindowLiveViewSink(LiveViewPort poster, std::shared_ptr<run_state::ViewState> view)
    : poster_(std::move(poster)), view_(std::move(view)) {}

// Returns nothing: the sizes arrive in ViewState once the closure has run on the UI thread, and
// until then a reader sees the earlier values.
void WindowLiveViewSink::request_view_size() {
    poster_.post([view = view_](const LiveViewPort& w) {
        const auto [width, lane] =
            view_size_from_window(w.view_model().wave_a_width(), w.wave_c_model().wave_c_lane_height());
        view->wave_width.store(width);
        view->detail_lane_height.store(lane);
    });
}

void WindowLiveViewSink::apply_health_text(std::string text) {
    poster_.post([t = QString::fromStdString(text)](const LiveViewPort& w) { w.capture_model().set_health_text(t); });
}

void WindowLiveViewSink::apply_view_reset() {
    poster_.post([](const LiveViewPort& w) { show_view_reset(w); });
}

void WindowLiveViewSink::apply_playback_tick(std::uint64_t position) {
    // The closure holds its own shared pointer to the ViewState, so the state lives until the
    // closure has run, even if the sink is gone by then.
    poster_.post([view = view_, position](const LiveViewPort& w) { show_playback_tick(w, *view, position); });
}

void WindowLiveViewSink::apply_playback_end() {
    poster_.post([](const LiveViewPort& w) { show_playback_end(w); });
}

void WindowLiveViewSink::apply_playback_failure(std::string text) {
    poster_.post([t = QString::fromStdString(text)](const LiveViewPort& w) {
        w.playback_model().set_playback_running(false);
        w.playback_model().set_playback_status_text(t);
    });
}

void WindowLiveViewSink::apply_detail_view(DetailViewData data) {
    // The shared pointer keeps the closure cheap to copy and lets a const lambda move from the
    // data, as d is const but *d is not. The closure is good for one run; a second would find the
    // pictures moved out.
    poster_.post([d = std::make_shared<DetailViewData>(std::move(data))](const LiveViewPort& w) {
        show_detail_view(w, std::move(*d));
    });
}

void WindowLiveViewSink::apply_overview_view(OverviewData data) {
    poster_.post([view = view_, d = std::make_shared<OverviewData>(std::move(data))](const LiveViewPort& w) {
        show_overview_view(w, *view, std::move(*d));
    });
}

void WindowScanStatus::silence_scan_busy() {
    poster_.post([](const LiveViewPort& w) {
        w.capture_model().set_silence_scan_busy(true);
        w.capture_model().set_silence_scan_status_text(QStringLiteral("Suche..."));
    });
}

void WindowScanStatus::silence_scan_result(std::string text) {
    poster_.post([t = QString::fromStdString(text)](const LiveViewPort& w) {
        w.capture_model().set_silence_scan_busy(false);
        w.capture_model().set_silence_scan_status_text(t);
    });
}

// The busy flag sits in the capture model but the text in the marker model, unlike the silence
// scan, which keeps both in the capture model.
void WindowScanStatus::block_scan_busy() {
    poster_.post([](const LiveViewPort& w) {
        w.capture_model().set_block_scan_busy(true);
        w.marker_model().set_marker_status_text(QStringLiteral("Analysiere..."));
    });
}

void WindowScanStatus::block_scan_result(std::string text) {
    poster_.post([t = QString::fromStdString(text)](const LiveViewPort& w) {
        w.capture_model().set_block_scan_busy(false);
        w.marker_model().set_marker_status_text(t);
    });
}

// Shares the block scan's busy flag, so the last write of either decides what the window shows.
// The status text is untouched.
void WindowScanStatus::conversion_busy(bool busy) {
    poster_.post([busy](const LiveViewPort& w) { w.capture_model().set_block_scan_busy(busy); });
}

void WindowScanStatus::marker_status(std::string text) {
    poster_.post(
        [t = QString::fromStdString(text)](const LiveViewPort& w) { w.marker_model().set_marker_status_text(t); });
}

void WindowScanStatus::deselect_marker() {
    // -1 stands for no selected marker.
    poster_.post([](const LiveViewPort& w) { w.marker_model().set_selected_marker_id(-1); });
}

void WindowScanStatus::refresh_titles() {
    poster_.post([](const LiveViewPort& w) { w.title_model().refreshTitles(); });
}

// Asks by posting an empty task and returning whether the port took it. The answer holds for that
// moment only.
bool WindowScanStatus::accepts_tasks() const {
    return poster_.post([](LiveViewPort&) {});
}

void wire_view_callbacks(const LiveViewPort& w, std::shared_ptr<run_state::ViewState> view, std::uint32_t sample_rate,
                         std::uint64_t work_spp) {
    w.view_model().set_port(std::make_shared<ViewNavigation>(std::move(view), sample_rate, work_spp));
}

void wire_marker_menu_callbacks(const LiveViewPort& w, std::shared_ptr<run_state::ViewState> view,
                                std::shared_ptr<MarkerStore> store) {
    // The menu's actions hold the port (its models live as long as the window).
    class MenuActions final : public MarkerMenuPort {
    public:
        MenuActions(const LiveViewPort& w, std::shared_ptr<run_state::ViewState> view,
                    std::shared_ptr<MarkerStore> store)
            : win_(w), view_(std::move(view)), store_(std::move(store)) {}
        void marker_menu_probe(double width_fraction) override {
            // Runs directly on the caller's thread, so the result is in the marker model when the
            // call returns. The temporary snapshot lives until the end of this statement, which
            // keeps its marker list valid during the probe.
            const MenuProbe p = probe_marker_menu(store_->snapshot().markers(), view_->view_start_frame.load(),
                                                  win_.view_model().total_samples(), width_fraction);
            win_.marker_model().set_context_marker_found(p.found);
            win_.marker_model().set_context_marker_id(p.marker_id);
        }
        void add_typed_marker(double sample_position, int marker_type) override {
            // The qualifier is needed: inside the class the plain name finds this method, not the
            // free function.
            live_view::add_typed_marker(*store_, sample_position, marker_type);
        }

    private:
        LiveViewPort win_;
        std::shared_ptr<run_state::ViewState> view_;
        std::shared_ptr<MarkerStore> store_;
    };
    w.marker_model().set_port(std::make_shared<MenuActions>(w, std::move(view), std::move(store)));
}

void wire_playback_callbacks(const LiveViewPort& w, std::shared_ptr<playback::Playback> playback,
                             std::shared_ptr<tovu::ui::SerialStrand> worker) {
    // Has to stay ahead of the last statement, which moves playback into the port.
    w.playback_model().set_playback_volume(playback->load_volume());
    // The bar's actions hold the port (its models live as long as the window).
    class PlaybackActions final : public playback::PlaybackPort {
    public:
        PlaybackActions(const LiveViewPort& w, std::shared_ptr<playback::Playback> playback,
                        std::shared_ptr<tovu::ui::SerialStrand> worker)
            : win_(w), poster_(w.poster()), playback_(std::move(playback)), worker_(std::move(worker)) {}
        void play_from_cursor() override {
            // Read before posting, so the worker never touches the view model and a cursor moved
            // later does not change where this playback starts.
            const SamplePosition cursor = SamplePosition::from_window(win_.view_model().cursor_position());
            worker_->post([playback = playback_, poster = poster_, cursor] {
                // A returned text is a status to show and is posted back to the window. Without
                // one nothing is written here; the first playback tick sets the running flag and
                // the text.
                if (auto status = playback->play_from_cursor(cursor)) {
                    poster.post([t = QString::fromStdString(*status)](LiveViewPort& m) {
                        m.playback_model().set_playback_status_text(t);
                    });
                }
            });
        }
        // The window shows the stopped state at once, without waiting for the worker to carry out
        // the stop.
        void stop_playback() override {
            worker_->post([playback = playback_] { playback->stop(); });
            win_.playback_model().set_playback_running(false);
            win_.playback_model().set_playback_status_text(QStringLiteral("Gestoppt"));
        }
        // Called directly rather than through the worker, so a gain change does not wait behind
        // queued work such as opening the device.
        void apply_playback_gain(double gain) override { playback_->volume_changed(gain); }
        void save_playback_volume(double volume_db) override {
            worker_->post([playback = playback_, volume_db] { playback->save_volume(volume_db); });
        }

    private:
        LiveViewPort win_;
        // Copied into the worker's closures for posting back, whereas win_ is used directly and
        // only on the thread that calls the port.
        LiveViewPort poster_;
        std::shared_ptr<playback::Playback> playback_;
        std::shared_ptr<tovu::ui::SerialStrand> worker_;
    };
    w.playback_model().set_port(std::make_shared<PlaybackActions>(w, std::move(playback), std::move(worker)));
}

}  // namespace tovu::rec::live_view
