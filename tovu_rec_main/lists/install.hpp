// The list manager's wiring into the main window: its files on their own
// strand, a rename carried into the title schema through the owner of the
// settings, and the question before typed entries are dropped. UI thread.
#pragma once

#include <memory>

#include "lists/lists_port.hpp"

namespace tovu::ui {
class SerialStrand;
}
namespace tovu::rec {
class SessionModel;
}
namespace tovu::rec::close {
class ConfirmDialog;
}

namespace tovu::rec::lists {

// `confirm` lives while the window does.
void install(const ListsPort& window, std::shared_ptr<tovu::ui::SerialStrand> strand,
             std::shared_ptr<SessionModel> model, close::ConfirmDialog& confirm);

}  // namespace tovu::rec::lists
