#include "live_view/meter_model.hpp"

namespace tovu::rec::window {

MeterModel::MeterModel(QObject* parent) : QObject(parent) {}

}  // namespace tovu::rec::window
