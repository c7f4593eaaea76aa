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

class LiveViewPort : public view_kit::WindowPort<LiveViewPort> {
public:
    struct Models {
        CaptureModel* capture = nullptr;
        ViewModel* view = nullptr;
        WaveAModel* wave_a = nullptr;
        WaveBModel* wave_b = nullptr;
        WaveCModel* wave_c = nullptr;
        playback::PlaybackModel* playback = nullptr;
        MarkerModel* markers = nullptr;
        TitleModel* titles = nullptr;
        MeterModel* meters = nullptr;
    };

    LiveViewPort() = default;
    // Every model must be given; the poster is anchored to the view model.
    explicit LiveViewPort(const Models& m) : WindowPort(m.view), m_(m) {}

    CaptureModel& capture_model() const { return *m_.capture; }
    MeterModel& meter_model() const { return *m_.meters; }
    ViewModel& view_model() const { return *m_.view; }
    WaveAModel& wave_a_model() const { return *m_.wave_a; }
    WaveBModel& wave_b_model() const { return *m_.wave_b; }
    WaveCModel& wave_c_model() const { return *m_.wave_c; }
    playback::PlaybackModel& playback_model() const { return *m_.playback; }
    MarkerModel& marker_model() const { return *m_.markers; }
    TitleModel& title_model() const { return *m_.titles; }

private:
    Models m_;
};

}  // namespace tovu::rec::live_view
