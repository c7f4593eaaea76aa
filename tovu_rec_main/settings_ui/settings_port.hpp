// What the settings pages and the daytime choice reach of the window: the
// page models they fill, edit and save (with the record of the value pages
// and the status line under "Speichern"), the daytime choice's model, the
// window their choosers open over, and a poster onto the UI thread.
#pragma once

#include "settings_ui/daytime_model.hpp"
#include "settings_ui/settings_global.hpp"
#include "view_kit/window_port.hpp"

#include <QPointer>
#include <QQuickWindow>

namespace tovu::rec::settings_ui {

class SettingsPort : public window::WindowPort<SettingsPort> {
public:
    SettingsPort() = default;
    SettingsPort(const window::SettingsPages& pages, window::DaytimeModel& daytime, QQuickWindow* window)
        : WindowPort(pages.save), pages_(pages), daytime_(&daytime), window_(window) {}

    // The 21 values of the pages, read and replaced whole.
    const window::SettingsForm& settings_data() const { return pages_.record->values(); }
    void set_settings_data(const window::SettingsForm& form) const { pages_.record->set_values(form); }
    window::SettingsSaveModel& save() const { return *pages_.save; }
    window::PlaybackSettingsModel& playback() const { return *pages_.playback; }
    window::PathSettingsModel& paths() const { return *pages_.paths; }
    window::ExportSettingsModel& exports() const { return *pages_.exports; }
    window::TitleSchemeSettingsModel& title_scheme() const { return *pages_.title_scheme; }
    window::DaytimeSettingsModel& daytimes() const { return *pages_.daytimes; }
    window::DaytimeModel& daytime_model() const { return *daytime_; }
    QQuickWindow* window() const { return window_.data(); }

private:
    window::SettingsPages pages_;
    window::DaytimeModel* daytime_ = nullptr;
    QPointer<QQuickWindow> window_;
};

}  // namespace tovu::rec::settings_ui
