// What the "Aktualisierung" page reaches of the window: its view model and a
// poster onto the UI thread.
#pragma once

#include "settings_ui/about_model.hpp"
#include "view_kit/window_port.hpp"

namespace tovu::rec::settings_ui {

class AboutPort : public window::WindowPort<AboutPort> {
public:
    AboutPort() = default;
    explicit AboutPort(window::AboutModel& about) : WindowPort(&about), about_(&about) {}

    window::AboutModel& about() const { return *about_; }

private:
    window::AboutModel* about_ = nullptr;
};

}  // namespace tovu::rec::settings_ui
