// What the "Aktualisierung" page reaches of the window: its view model and a
// poster onto the UI thread.
#pragma once

#include "settings_ui/about_model.hpp"
#include "view_kit/window_port.hpp"

namespace tovu::rec::settings_ui {

class AboutPort : public view_kit::WindowPort<AboutPort> {
public:
    AboutPort() = default;
    explicit AboutPort(AboutModel& about) : WindowPort(&about), about_(&about) {}

    AboutModel& about() const { return *about_; }

private:
    AboutModel* about_ = nullptr;
};

}  // namespace tovu::rec::settings_ui
