// The lists page's view model: the managed lists' names, the list chosen
// and its entries, and the page's callbacks.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "window/list_models.hpp"
#include "window/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tovu::rec::window {

class ListsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int selected_list_index READ selected_list_index WRITE set_selected_list_index NOTIFY
                   selected_list_index_changed FINAL)
    Q_PROPERTY(
        QString list_editor_name READ list_editor_name WRITE set_list_editor_name NOTIFY list_editor_name_changed FINAL)
    Q_PROPERTY(
        QString list_editor_text READ list_editor_text WRITE set_list_editor_text NOTIFY list_editor_text_changed FINAL)
    Q_PROPERTY(
        QString list_status_text READ list_status_text WRITE set_list_status_text NOTIFY list_status_text_changed FINAL)
    Q_PROPERTY(tovu::rec::window::RowListBase* names READ names_model CONSTANT FINAL)
    // A list is selected (the actions on it are enabled).
    Q_PROPERTY(bool list_selected READ list_selected NOTIFY selected_list_index_changed)

public:
    explicit ListsModel(QObject* parent = nullptr);
    StringListModel* names_model() const { return names_; }
    bool list_selected() const { return selected_list_index() >= 0; }

    // A click on a row: selects it, then raises on_select_list.
    Q_INVOKABLE void select_row(int row);

    int selected_list_index() const { return selected_list_index_; }
    void set_selected_list_index(int value) {
        if (assign(selected_list_index_, value)) emit selected_list_index_changed();
    }
    const QString& list_editor_name() const { return list_editor_name_; }
    void set_list_editor_name(QString value) {
        if (assign(list_editor_name_, std::move(value))) emit list_editor_name_changed();
    }
    const QString& list_editor_text() const { return list_editor_text_; }
    void set_list_editor_text(QString value) {
        if (assign(list_editor_text_, std::move(value))) emit list_editor_text_changed();
    }
    const QString& list_status_text() const { return list_status_text_; }
    void set_list_status_text(QString value) {
        if (assign(list_status_text_, std::move(value))) emit list_status_text_changed();
    }
    QStringList managed_lists_model() const { return names_->strings(); }
    void set_managed_lists_model(QStringList value) { names_->set_strings(std::move(value)); }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_select_list(std::function<void(int a0)> handler) { on_select_list_.install(std::move(handler)); }
    void invoke_on_select_list(int a0) { emit selectList(a0); }
    void on_create_list(std::function<void(const QString& a0)> handler) { on_create_list_.install(std::move(handler)); }
    void invoke_on_create_list(const QString& a0) { emit createList(a0); }
    void on_rename_list(std::function<void(int a0, const QString& a1)> handler) {
        on_rename_list_.install(std::move(handler));
    }
    void invoke_on_rename_list(int a0, const QString& a1) { emit renameList(a0, a1); }
    void on_delete_list(std::function<void(int a0)> handler) { on_delete_list_.install(std::move(handler)); }
    void invoke_on_delete_list(int a0) { emit deleteList(a0); }
    void on_save_list(std::function<void(int a0, const QString& a1)> handler) {
        on_save_list_.install(std::move(handler));
    }
    void invoke_on_save_list(int a0, const QString& a1) { emit saveList(a0, a1); }
    void on_sort_list(std::function<void(int a0)> handler) { on_sort_list_.install(std::move(handler)); }
    void invoke_on_sort_list(int a0) { emit sortList(a0); }
    void on_import_list(std::function<void()> handler) { on_import_list_.install(std::move(handler)); }
    void invoke_on_import_list() { emit importList(); }
    void on_export_list(std::function<void(int a0)> handler) { on_export_list_.install(std::move(handler)); }
    void invoke_on_export_list(int a0) { emit exportList(a0); }
    void on_backup_lists(std::function<void()> handler) { on_backup_lists_.install(std::move(handler)); }
    void invoke_on_backup_lists() { emit backupLists(); }

signals:
    void selected_list_index_changed();
    void list_editor_name_changed();
    void list_editor_text_changed();
    void list_status_text_changed();
    void selectList(int a0);
    void createList(const QString& a0);
    void renameList(int a0, const QString& a1);
    void deleteList(int a0);
    void saveList(int a0, const QString& a1);
    void sortList(int a0);
    void importList();
    void exportList(int a0);
    void backupLists();

private:
    StringListModel* names_;
    int selected_list_index_ = -1;
    QString list_editor_name_ = QString();
    QString list_editor_text_ = QString();
    QString list_status_text_ = QString();
    HandlerSlot<void(int a0)> on_select_list_;
    HandlerSlot<void(const QString& a0)> on_create_list_;
    HandlerSlot<void(int a0, const QString& a1)> on_rename_list_;
    HandlerSlot<void(int a0)> on_delete_list_;
    HandlerSlot<void(int a0, const QString& a1)> on_save_list_;
    HandlerSlot<void(int a0)> on_sort_list_;
    HandlerSlot<void()> on_import_list_;
    HandlerSlot<void(int a0)> on_export_list_;
    HandlerSlot<void()> on_backup_lists_;
};

}  // namespace tovu::rec::window
