#include "lists/lists_model.hpp"

#include <functional>
#include <utility>

namespace tovu::rec::window {

ListsModel::ListsModel(QObject* parent) : QObject(parent), names_(new StringListModel(this)) {
    connect(this, &ListsModel::selectList, this, [this](int a0) { on_select_list_.raise(a0); });
    connect(this, &ListsModel::createList, this, [this](const QString& a0) { on_create_list_.raise(a0); });
    connect(this, &ListsModel::renameList, this, [this](int a0, const QString& a1) { on_rename_list_.raise(a0, a1); });
    connect(this, &ListsModel::deleteList, this, [this](int a0) { on_delete_list_.raise(a0); });
    connect(this, &ListsModel::saveList, this, [this](int a0, const QString& a1) { on_save_list_.raise(a0, a1); });
    connect(this, &ListsModel::sortList, this, [this](int a0) { on_sort_list_.raise(a0); });
    connect(this, &ListsModel::importList, this, [this] { on_import_list_.raise(); });
    connect(this, &ListsModel::exportList, this, [this](int a0) { on_export_list_.raise(a0); });
    connect(this, &ListsModel::backupLists, this, [this] { on_backup_lists_.raise(); });
}

void ListsModel::select_row(int row) {
    set_selected_list_index(row);
    invoke_on_select_list(row);
}

}  // namespace tovu::rec::window
