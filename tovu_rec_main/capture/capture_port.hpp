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

class CapturePort : public window::WindowPort<CapturePort> {
public:
    struct Models {
        window::CaptureModel* capture = nullptr;
        window::MeterModel* meters = nullptr;
        window::TitleModel* titles = nullptr;
        window::WaveAModel* wave_a = nullptr;
        window::WaveBModel* wave_b = nullptr;
        window::WaveCModel* wave_c = nullptr;
        window::MarkerModel* markers = nullptr;
    };

    CapturePort() = default;
    // Every model must be given; the poster is anchored to the capture model.
    explicit CapturePort(const Models& m) : WindowPort(m.capture), m_(m) {}

    window::CaptureModel& capture_model() const { return *m_.capture; }
    window::MeterModel& meter_model() const { return *m_.meters; }
    window::TitleModel& title_model() const { return *m_.titles; }
    window::WaveAModel& wave_a_model() const { return *m_.wave_a; }
    window::WaveBModel& wave_b_model() const { return *m_.wave_b; }
    window::WaveCModel& wave_c_model() const { return *m_.wave_c; }
    window::MarkerModel& marker_model() const { return *m_.markers; }

private:
    Models m_;
};

}  // namespace tovu::rec::capture
