/*
 * Passes each answer on to the port, which also has to hide the question, as nothing here does.
 */
#include "close/confirm_model.hpp"

#include <utility>

namespace tovu::rec::close {

ConfirmModel::ConfirmModel(QObject* parent) : QObject(parent) {}

void ConfirmModel::confirmAccept() {
    if (port_) port_->confirm_accept();
}
void ConfirmModel::confirmCancel() {
    if (port_) port_->confirm_cancel();
}

}  // namespace tovu::rec::close
