// What the start-up reaches of the window: the capture region's view model
// (status line and notices), the window itself (to follow its closing) and a
// poster onto the UI thread.
#pragma once

#include "live_view/capture_model.hpp"
#include "view_kit/window_port.hpp"

class QQuickWindow;

namespace tovu::rec::startup {

class StartPort : public view_kit::WindowPort<StartPort> {
public:
    StartPort() = default;
    StartPort(live_view::CaptureModel& capture, QQuickWindow* window)
        : WindowPort(&capture), capture_(&capture), window_(window) {}

    live_view::CaptureModel& capture_model() const { return *capture_; }
    QQuickWindow* window() const { return window_; }

private:
    live_view::CaptureModel* capture_ = nullptr;
    QQuickWindow* window_ = nullptr;
};

}  // namespace tovu::rec::startup
