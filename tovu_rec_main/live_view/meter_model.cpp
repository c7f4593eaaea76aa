/*
 * Passes the parent to QObject; a non-null parent deletes the model.
 */
#include "live_view/meter_model.hpp"

namespace tovu::rec::live_view {

MeterModel::MeterModel(QObject* parent) : QObject(parent) {}

}  // namespace tovu::rec::live_view
