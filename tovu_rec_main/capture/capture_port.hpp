// What the capture side reaches of the window: the capture status, the level
// meters, and what a deleted recording clears (title editor and rows, the
// three wave views, the scans' status lines), with a poster onto the UI
// thread.
#pragma once

#include "live_view/capture_model.hpp"
#include "live_view/meter_model.hpp"
#include "live_view/wave_models.hpp"
#include "markers/marker_view_model.hpp"
#include "titles/title_view_models.hpp"
#include "view_kit/window_port.hpp"

namespace tovu::rec::capture {

class CapturePort : public view_kit::WindowPort<CapturePort> {
public:
    struct Models {
        live_view::CaptureModel* capture = nullptr;
        live_view::MeterModel* meters = nullptr;
        TitleModel* titles = nullptr;
        live_view::WaveAModel* wave_a = nullptr;
        live_view::WaveBModel* wave_b = nullptr;
        live_view::WaveCModel* wave_c = nullptr;
        MarkerModel* markers = nullptr;
    };

    CapturePort() = default;
    // Every model must be given; the poster is anchored to the capture model.
    explicit CapturePort(const Models& m) : WindowPort(m.capture), m_(m) {}

    live_view::CaptureModel& capture_model() const { return *m_.capture; }
    live_view::MeterModel& meter_model() const { return *m_.meters; }
    TitleModel& title_model() const { return *m_.titles; }
    live_view::WaveAModel& wave_a_model() const { return *m_.wave_a; }
    live_view::WaveBModel& wave_b_model() const { return *m_.wave_b; }
    live_view::WaveCModel& wave_c_model() const { return *m_.wave_c; }
    MarkerModel& marker_model() const { return *m_.markers; }

private:
    Models m_;
};

}  // namespace tovu::rec::capture
