/*
 * Reads an item model's roles by name into plain typed lists and reports the model's changes
 * through one callback. set() picks the model and wires its signals; the typed readers then go
 * through column(), which finds the role id and converts the value of every row in column 0. Each
 * read walks the whole model anew.
 */
#include "window/components/list_input.hpp"

#include <QHash>

namespace tovu::rec::components {

ModelSource::~ModelSource() {
    // The connections have no receiver object, so Qt would not end them with this source; the
    // model would go on calling `changed`.
    for (const auto& connection : connections_) QObject::disconnect(connection);
}

void ModelSource::set(QAbstractItemModel* model, std::function<void()> changed) {
    for (const auto& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    model_ = model;
    // set() does not call `changed` itself, it only raises this flag; the callback runs on later
    // model signals.
    stale_ = true;
    if (model == nullptr) return;
    auto notify = [changed] { changed(); };
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::modelReset, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::dataChanged, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::rowsInserted, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::rowsRemoved, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::rowsMoved, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::layoutChanged, notify));
    connections_.push_back(QObject::connect(model, &QObject::destroyed, notify));
}

int ModelSource::rows() const { return model_ ? std::max(model_->rowCount(), 0) : 0; }

int ModelSource::role_id(const QByteArray& name) const {
    if (!model_) return -1;
    const QHash<int, QByteArray> names = model_->roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == name) return it.key();
    }
    return -1;
}

template <typename T, typename Convert>
std::vector<T> ModelSource::column(const QByteArray& role, Convert convert) const {
    std::vector<T> out;
    const int id = role_id(role);
    // An unknown role or no model gives an empty list, not one default per row.
    if (id < 0) return out;
    const int n = rows();
    out.reserve(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row) out.push_back(convert(model_->data(model_->index(row, 0), id)));
    return out;
}

std::vector<double> ModelSource::reals(const QByteArray& role) const {
    return column<double>(role, [](const QVariant& v) { return v.toDouble(); });
}

std::vector<int> ModelSource::ints(const QByteArray& role) const {
    return column<int>(role, [](const QVariant& v) { return v.toInt(); });
}

std::vector<QColor> ModelSource::colors(const QByteArray& role) const {
    return column<QColor>(role, [](const QVariant& v) {
        // A role may hold colour text: "red" gives red, unparsable text an invalid colour.
        if (v.metaType() == QMetaType::fromType<QString>()) return QColor(v.toString());
        return v.value<QColor>();
    });
}

QList<QImage> ModelSource::images(const QByteArray& role) const {
    const std::vector<QImage> list = column<QImage>(role, [](const QVariant& v) { return v.value<QImage>(); });
    return QList<QImage>(list.begin(), list.end());
}

}  // namespace tovu::rec::components
