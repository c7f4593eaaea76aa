// The lists page's view model: the managed lists' names, the list chosen
// and its entries, and the page's actions with their port.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/list_models.hpp"
#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>
#include <vector>

namespace tovu::rec::lists {

// What the lists feature does for the list manager; `row` is a row of the list names as shown.
class ListManagementPort {
public:
    virtual ~ListManagementPort() = default;
    virtual void select_list(int row) = 0;
    virtual void create_list(const QString& list_name) = 0;
    virtual void rename_list(int row, const QString& new_name) = 0;
    virtual void delete_list(int row) = 0;
    virtual void save_list(int row, const QString& entries_text) = 0;
    virtual void sort_list(int row) = 0;
    virtual void import_list() = 0;
    virtual void export_list(int row) = 0;
    virtual void backup_lists() = 0;
};

// The entries of a large list, one row a line (role `entry`), for a view
// that lays out only the rows it shows. It shares the editor's text and
// keeps where each line begins; a final line break opens no row.
class EntryLinesModel : public view_kit::RowListBase {
public:
    using view_kit::RowListBase::RowListBase;
    // An empty text leaves no rows.
    void set_text(QString text);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QString text_;
    std::vector<qsizetype> starts_;
};

class ListsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int selectedListIndex READ selected_list_index WRITE set_selected_list_index NOTIFY
                   selectedListIndexChanged FINAL)
    Q_PROPERTY(
        QString listEditorName READ list_editor_name WRITE set_list_editor_name NOTIFY listEditorNameChanged FINAL)
    Q_PROPERTY(
        QString listEditorText READ list_editor_text WRITE set_list_editor_text NOTIFY listEditorTextChanged FINAL)
    Q_PROPERTY(
        QString listStatusText READ list_status_text WRITE set_list_status_text NOTIFY listStatusTextChanged FINAL)
    Q_PROPERTY(tovu::rec::view_kit::RowListBase* names READ names_model CONSTANT FINAL)
    // The editor's text is too large to lay out whole: its entries show
    // read-only, one a row of `entryLines`, and the editor holds nothing.
    Q_PROPERTY(bool listEditorLarge READ list_editor_large NOTIFY listEditorTextChanged FINAL)
    Q_PROPERTY(tovu::rec::view_kit::RowListBase* entryLines READ entry_lines CONSTANT FINAL)
    // A list is selected (the actions on it are enabled).
    Q_PROPERTY(bool listSelected READ list_selected NOTIFY selectedListIndexChanged)

public:
    explicit ListsModel(QObject* parent = nullptr);
    view_kit::StringListModel* names_model() const { return names_; }
    EntryLinesModel* entry_lines() const { return entry_lines_; }
    // Only a large list has rows (any text that large holds a line).
    bool list_editor_large() const { return entry_lines_->rowCount() > 0; }
    bool list_selected() const { return selected_list_index() >= 0; }

    // A click on a row: selects it, then raises on_select_list.
    Q_INVOKABLE void selectRow(int row);

    int selected_list_index() const { return selected_list_index_; }
    void set_selected_list_index(int value) {
        if (view_kit::assign(selected_list_index_, value)) emit selectedListIndexChanged();
    }
    const QString& list_editor_name() const { return list_editor_name_; }
    void set_list_editor_name(QString value) {
        if (view_kit::assign(list_editor_name_, std::move(value))) emit listEditorNameChanged();
    }
    const QString& list_editor_text() const { return list_editor_text_; }
    void set_list_editor_text(QString value);
    const QString& list_status_text() const { return list_status_text_; }
    void set_list_status_text(QString value) {
        if (view_kit::assign(list_status_text_, std::move(value))) emit listStatusTextChanged();
    }
    QStringList managed_lists_model() const { return names_->strings(); }
    void set_managed_lists_model(QStringList value) { names_->set_strings(std::move(value)); }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<ListManagementPort> port) { port_ = std::move(port); }

    Q_INVOKABLE void selectList(int row);
    Q_INVOKABLE void createList(const QString& listName);
    Q_INVOKABLE void renameList(int row, const QString& newName);
    Q_INVOKABLE void deleteList(int row);
    // The editor's entries, one a line.
    Q_INVOKABLE void saveList(int row, const QString& entriesText);
    Q_INVOKABLE void sortList(int row);
    Q_INVOKABLE void importList();
    Q_INVOKABLE void exportList(int row);
    Q_INVOKABLE void backupLists();

signals:
    void selectedListIndexChanged();
    void listEditorNameChanged();
    void listEditorTextChanged();
    void listStatusTextChanged();

private:
    view_kit::StringListModel* names_;
    EntryLinesModel* entry_lines_;
    int selected_list_index_ = -1;
    QString list_editor_name_ = QString();
    QString list_editor_text_ = QString();
    QString list_status_text_ = QString();
    std::shared_ptr<ListManagementPort> port_;
};

}  // namespace tovu::rec::lists
