// What the live view reaches of the window: the view models it drives
// (capture status, meters, shared view state, the three wave views, playback), the
// marker model's status line, menu and selection, the title list's refresh,
// and a poster onto the UI thread.
#pragma once

#include "live_view/capture_model.hpp"
#include "live_view/meter_model.hpp"
#include "live_view/view_model.hpp"
#include "live_view/wave_models.hpp"
#include "markers/marker_view_model.hpp"
#include "playback/playback_model.hpp"
#include "titles/title_view_models.hpp"
#include "view_kit/window_port.hpp"

namespace tovu::rec::live_view {

class LiveViewPort : public window::WindowPort<LiveViewPort> {
public:
    struct Models {
        window::CaptureModel* capture = nullptr;
        window::ViewModel* view = nullptr;
        window::WaveAModel* wave_a = nullptr;
        window::WaveBModel* wave_b = nullptr;
        window::WaveCModel* wave_c = nullptr;
        window::PlaybackModel* playback = nullptr;
        window::MarkerModel* markers = nullptr;
        window::TitleModel* titles = nullptr;
        window::MeterModel* meters = nullptr;
    };

    LiveViewPort() = default;
    // Every model must be given; the poster is anchored to the view model.
    explicit LiveViewPort(const Models& m) : WindowPort(m.view), m_(m) {}

    window::CaptureModel& capture_model() const { return *m_.capture; }
    window::MeterModel& meter_model() const { return *m_.meters; }
    window::ViewModel& view_model() const { return *m_.view; }
    window::WaveAModel& wave_a_model() const { return *m_.wave_a; }
    window::WaveBModel& wave_b_model() const { return *m_.wave_b; }
    window::WaveCModel& wave_c_model() const { return *m_.wave_c; }
    window::PlaybackModel& playback_model() const { return *m_.playback; }
    window::MarkerModel& marker_model() const { return *m_.markers; }
    window::TitleModel& title_model() const { return *m_.titles; }

private:
    Models m_;
};

}  // namespace tovu::rec::live_view
