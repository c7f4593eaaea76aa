#include "lists/lists_model.hpp"

#include <utility>

namespace tovu::rec::window {

ListsModel::ListsModel(QObject* parent) : QObject(parent), names_(new StringListModel(this)) {}

void ListsModel::selectList(int row) {
    if (port_) port_->select_list(row);
}
void ListsModel::createList(const QString& listName) {
    if (port_) port_->create_list(listName);
}
void ListsModel::renameList(int row, const QString& newName) {
    if (port_) port_->rename_list(row, newName);
}
void ListsModel::deleteList(int row) {
    if (port_) port_->delete_list(row);
}
void ListsModel::saveList(int row, const QString& entriesText) {
    if (port_) port_->save_list(row, entriesText);
}
void ListsModel::sortList(int row) {
    if (port_) port_->sort_list(row);
}
void ListsModel::importList() {
    if (port_) port_->import_list();
}
void ListsModel::exportList(int row) {
    if (port_) port_->export_list(row);
}
void ListsModel::backupLists() {
    if (port_) port_->backup_lists();
}

void ListsModel::selectRow(int row) {
    set_selected_list_index(row);
    selectList(row);
}

}  // namespace tovu::rec::window
