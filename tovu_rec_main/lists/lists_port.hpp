// What the list manager reaches of the window: the lists page's view model,
// the title schema page's model (its list choices), the window
// its file choosers open over, and a poster onto the UI thread.
#pragma once

#include "lists/lists_model.hpp"
#include "settings_ui/settings_global.hpp"
#include "view_kit/window_port.hpp"

#include <QPointer>
#include <QQuickWindow>

namespace tovu::rec::lists {

class ListsPort : public view_kit::WindowPort<ListsPort> {
public:
    ListsPort() = default;
    ListsPort(ListsModel& lists, settings_ui::TitleSchemeSettingsModel& title_scheme, QQuickWindow* window)
        : WindowPort(&lists), lists_(&lists), title_scheme_(&title_scheme), window_(window) {}

    ListsModel& lists_model() const { return *lists_; }
    settings_ui::TitleSchemeSettingsModel& title_scheme() const { return *title_scheme_; }
    QQuickWindow* window() const { return window_.data(); }

private:
    ListsModel* lists_ = nullptr;
    settings_ui::TitleSchemeSettingsModel* title_scheme_ = nullptr;
    QPointer<QQuickWindow> window_;
};

}  // namespace tovu::rec::lists
