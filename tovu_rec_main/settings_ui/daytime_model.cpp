#include "settings_ui/daytime_model.hpp"

#include <functional>
#include <utility>

namespace tovu::rec::window {

DaytimeModel::DaytimeModel(QObject* parent) : QObject(parent) {
    connect(this, &DaytimeModel::setDaytimeOverride, this,
            [this](const QString& a0) { on_set_daytime_override_.raise(a0); });
}

}  // namespace tovu::rec::window
