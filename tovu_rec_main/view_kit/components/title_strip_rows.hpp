// The titles the title strip shows: those of the title list that have a box
// in the strip's sample range (title_box_shown), in list order, with the
// title list's roles and `title_row`, the title's row in the list. The strip
// makes boxes only for these, so a long list costs nothing for the titles
// out of sight, and a moving range adds and drops only the boxes entering
// and leaving it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QSortFilterProxyModel>

namespace tovu::rec::components {

class TitleStripRows : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    // The title list (roles startSample and endSample among others).
    Q_PROPERTY(QAbstractItemModel* titles READ sourceModel WRITE set_titles NOTIFY titlesChanged FINAL)
    Q_PROPERTY(double rangeStart READ range_start WRITE set_range_start NOTIFY rangeStartChanged FINAL)
    Q_PROPERTY(double rangeEnd READ range_end WRITE set_range_end NOTIFY rangeEndChanged FINAL)

public:
    explicit TitleStripRows(QObject* parent = nullptr);

    void set_titles(QAbstractItemModel* titles);
    double range_start() const { return range_start_; }
    void set_range_start(double value);
    double range_end() const { return range_end_; }
    void set_range_end(double value);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void titlesChanged();
    void rangeStartChanged();
    void rangeEndChanged();

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    void find_roles(const QAbstractItemModel* titles);

    double range_start_ = 0.0;
    double range_end_ = 0.0;
    int start_role_ = -1;
    int end_role_ = -1;
    // The role after the title list's roles: the row in the title list.
    int row_role_ = Qt::UserRole + 1;
};

}  // namespace tovu::rec::components
