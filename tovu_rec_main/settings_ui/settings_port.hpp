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
    SettingsPort(const SettingsPages& pages, DaytimeModel& daytime, QQuickWindow* window)
        : WindowPort(pages.save), pages_(pages), daytime_(&daytime), window_(window) {}

    // The 21 values of the pages, read and replaced whole.
    const SettingsForm& settings_data() const { return pages_.record->values(); }
    void set_settings_data(const SettingsForm& form) const { pages_.record->set_values(form); }
    SettingsSaveModel& save() const { return *pages_.save; }
    PlaybackSettingsModel& playback() const { return *pages_.playback; }
    PathSettingsModel& paths() const { return *pages_.paths; }
    ExportSettingsModel& exports() const { return *pages_.exports; }
    TitleSchemeSettingsModel& title_scheme() const { return *pages_.title_scheme; }
    DaytimeSettingsModel& daytimes() const { return *pages_.daytimes; }
    DaytimeModel& daytime_model() const { return *daytime_; }
    QQuickWindow* window() const { return window_.data(); }

private:
    SettingsPages pages_;
    DaytimeModel* daytime_ = nullptr;
    QPointer<QQuickWindow> window_;
};

}  // namespace tovu::rec::settings_ui
