/*
 * Hands the chosen daytime name to the port; the model's own index and text stay as they are until
 * their setters run.
 */
#include "settings_ui/daytime_model.hpp"

#include <utility>

namespace tovu::rec::settings_ui {

DaytimeModel::DaytimeModel(QObject* parent) : QObject(parent) {}

void DaytimeModel::setDaytimeOverride(const QString& daytimeName) {
    if (port_) port_->set_daytime_override(daytimeName);
}

}  // namespace tovu::rec::settings_ui
