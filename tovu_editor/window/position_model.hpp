// A list of x positions (marker lines, overview ticks) as a list model that
// is brought up to date in place: rows that stay keep their delegates, only
// changed values are reported, and rows are added or removed at the end.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <vector>

namespace tovu::editor {

class PositionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor window")

public:
    enum Role { PositionRole = Qt::UserRole + 1 };
    explicit PositionModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void update(const std::vector<float>& positions);
    const std::vector<float>& positions() const { return positions_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<float> positions_;
};

}  // namespace tovu::editor
