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

class SettingsPort : public view_kit::WindowPort<SettingsPort> {
public:
    SettingsPort() = default;
    SettingsPort(const settings_ui::SettingsPages& pages, settings_ui::DaytimeModel& daytime, QQuickWindow* window)
        : WindowPort(pages.save), pages_(pages), daytime_(&daytime), window_(window) {}

    // The 21 values of the pages, read and replaced whole.
    const settings_ui::SettingsForm& settings_data() const { return pages_.record->values(); }
    void set_settings_data(const settings_ui::SettingsForm& form) const { pages_.record->set_values(form); }
    settings_ui::SettingsSaveModel& save() const { return *pages_.save; }
    settings_ui::PlaybackSettingsModel& playback() const { return *pages_.playback; }
    settings_ui::PathSettingsModel& paths() const { return *pages_.paths; }
    settings_ui::ExportSettingsModel& exports() const { return *pages_.exports; }
    settings_ui::TitleSchemeSettingsModel& title_scheme() const { return *pages_.title_scheme; }
    settings_ui::DaytimeSettingsModel& daytimes() const { return *pages_.daytimes; }
    settings_ui::DaytimeModel& daytime_model() const { return *daytime_; }
    QQuickWindow* window() const { return window_.data(); }

private:
    settings_ui::SettingsPages pages_;
    settings_ui::DaytimeModel* daytime_ = nullptr;
    QPointer<QQuickWindow> window_;
};

}  // namespace tovu::rec::settings_ui
