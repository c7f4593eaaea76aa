/*
 * Filters a title list down to the titles that touch a sample range and adds a role holding the
 * row in the full list. find_roles looks up the role numbers by name when the list is set or
 * reset; filterAcceptsRow reads both ends of a title through them and leaves the decision to
 * title_box_shown. A changed range bound runs the filter again.
 */
#include "view_kit/components/title_strip_rows.hpp"

#include "view_kit/components/wave_geometry.hpp"

#include <algorithm>

namespace tovu::rec::components {

TitleStripRows::TitleStripRows(QObject* parent) : QSortFilterProxyModel(parent) {
    // Connected before any view: a reset list's roles are known before a view
    // asks for rows.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { find_roles(sourceModel()); });
}

void TitleStripRows::set_titles(QAbstractItemModel* titles) {
    if (titles == sourceModel()) return;
    // Roles come first: once the model is set the filter can run, and it reads them.
    find_roles(titles);
    setSourceModel(titles);
    emit titlesChanged();
}

void TitleStripRows::find_roles(const QAbstractItemModel* titles) {
    start_role_ = end_role_ = -1;
    row_role_ = Qt::UserRole + 1;
    if (titles == nullptr) return;
    const QHash<int, QByteArray> names = titles->roleNames();
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (it.value() == "startSample") start_role_ = it.key();
        if (it.value() == "endSample") end_role_ = it.key();
        // Ends one past the highest role, so it hides none of the list's own: with roles 257 to
        // 260 the row gets 261.
        row_role_ = std::max(row_role_, it.key() + 1);
    }
}

void TitleStripRows::set_range_start(double value) {
    if (value == range_start_) return;
    range_start_ = value;
    // Filters again without a model reset, so views keep the delegates of titles that stay in
    // range.
    invalidateRowsFilter();
    emit rangeStartChanged();
}

void TitleStripRows::set_range_end(double value) {
    if (value == range_end_) return;
    range_end_ = value;
    invalidateRowsFilter();
    emit rangeEndChanged();
}

bool TitleStripRows::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    if (start_role_ < 0 || end_role_ < 0) return false;
    const QModelIndex at = sourceModel()->index(source_row, 0, source_parent);
    return title_box_shown(at.data(start_role_).toDouble(), at.data(end_role_).toDouble(), range_start_, range_end_);
}

QVariant TitleStripRows::data(const QModelIndex& index, int role) const {
    // Row 0 of the proxy may be row 40 of the title list; the role then gives 40.
    if (index.isValid() && role == row_role_) return mapToSource(index).row();
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> TitleStripRows::roleNames() const {
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(row_role_, QByteArrayLiteral("titleRow"));
    return names;
}

}  // namespace tovu::rec::components
