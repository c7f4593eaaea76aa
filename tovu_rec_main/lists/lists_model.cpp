#include "lists/lists_model.hpp"

#include <QStringView>

#include <utility>

namespace tovu::rec::lists {

namespace {

// From this many lines or UTF-16 units on, the text editor's layout of every
// line would cost many times the text (about 600 bytes a line), so the
// entries show as rows instead.
constexpr qsizetype kLargeLines = 10000;
constexpr qsizetype kLargeText = qsizetype{1} << 20;

bool too_large_to_edit(const QString& text) {
    return text.size() >= kLargeText || QStringView(text).count(u'\n') >= kLargeLines;
}

}  // namespace

void EntryLinesModel::set_text(QString text) {
    if (text.isEmpty() && starts_.empty()) return;
    beginResetModel();
    text_ = std::move(text);
    // A new vector: clearing would keep the old one's memory.
    starts_ = {};
    // The start of every line that holds something or has a line after it.
    for (qsizetype at = 0; at < text_.size();) {
        starts_.push_back(at);
        const qsizetype end = text_.indexOf(u'\n', at);
        at = end < 0 ? text_.size() : end + 1;
    }
    starts_.shrink_to_fit();
    endResetModel();
    emit rowsChanged();
}

int EntryLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(starts_.size());
}

QVariant EntryLinesModel::data(const QModelIndex& index, int role) const {
    const auto row = static_cast<std::size_t>(index.row());
    if (role != Qt::UserRole || !index.isValid() || row >= starts_.size()) return {};
    const qsizetype start = starts_[row];
    qsizetype end = row + 1 < starts_.size() ? starts_[row + 1] : text_.size();
    if (end > start && text_[end - 1] == u'\n') --end;
    return text_.mid(start, end - start);
}

QHash<int, QByteArray> EntryLinesModel::roleNames() const {
    return {{Qt::UserRole, QByteArrayLiteral("entry")}};
}

ListsModel::ListsModel(QObject* parent)
    : QObject(parent), names_(new view_kit::StringListModel(this)), entry_lines_(new EntryLinesModel(this)) {}

void ListsModel::set_list_editor_text(QString value) {
    if (!view_kit::assign(list_editor_text_, std::move(value))) return;
    entry_lines_->set_text(too_large_to_edit(list_editor_text_) ? list_editor_text_ : QString());
    emit listEditorTextChanged();
}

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

}  // namespace tovu::rec::lists
