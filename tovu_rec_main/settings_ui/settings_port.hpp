// What the settings pages, the "Aktualisierung" page and the daytime choice
// reach of the window: their two view models, the window their choosers
// open over, and a poster onto the UI thread.
#pragma once

#include "settings_ui/daytime_model.hpp"
#include "settings_ui/settings_global.hpp"
#include "window/window_port.hpp"

#include <QPointer>
#include <QQuickWindow>

namespace tovu::rec::settings_ui {

class SettingsPort : public window::WindowPort<SettingsPort> {
public:
    SettingsPort() = default;
    SettingsPort(window::SettingsGlobal& settings, window::DaytimeModel& daytime, QQuickWindow* window)
        : WindowPort(&settings), settings_(&settings), daytime_(&daytime), window_(window) {}

    window::SettingsGlobal& settings() const { return *settings_; }
    window::DaytimeModel& daytime_model() const { return *daytime_; }
    // The 21 values of the pages, read and replaced whole.
    const window::SettingsForm& settings_data() const { return settings_->settings_data(); }
    void set_settings_data(const window::SettingsForm& form) const { settings_->set_settings_data(form); }
    QQuickWindow* window() const { return window_.data(); }

private:
    window::SettingsGlobal* settings_ = nullptr;
    window::DaytimeModel* daytime_ = nullptr;
    QPointer<QQuickWindow> window_;
};

}  // namespace tovu::rec::settings_ui
