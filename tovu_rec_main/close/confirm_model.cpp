#include "close/confirm_model.hpp"

#include <functional>
#include <utility>

namespace tovu::rec::window {

ConfirmModel::ConfirmModel(QObject* parent) : QObject(parent) {
    connect(this, &ConfirmModel::confirmAccept, this, [this] { on_confirm_accept_.raise(); });
    connect(this, &ConfirmModel::confirmCancel, this, [this] { on_confirm_cancel_.raise(); });
}

}  // namespace tovu::rec::window
