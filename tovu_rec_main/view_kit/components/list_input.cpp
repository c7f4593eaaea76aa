/*
 * Reads columns out of a watched list model by role name. Each read first tries the known view_kit
 * models, whose columns can be taken whole, and otherwise asks the model row by row through
 * QVariant. ModelSource holds the model weakly together with its signal connections, and a stale
 * flag that set raises and the owner clears with mark_read after reading. Without a model the
 * reads give empty columns.
 */
#include "view_kit/components/list_input.hpp"

#include "view_kit/list_models.hpp"

#include <QHash>

#include <optional>

namespace tovu::rec::components {

namespace {

// The window's own list models keep their columns as lists: read them
// directly instead of one QVariant per row.
template <typename T>
std::vector<T> to_vector(const QList<T>& list) {
    return std::vector<T>(list.begin(), list.end());
}

// The role picks the column, the dynamic type picks the model. No value means no shortcut, which
// covers a null model, a foreign model and a role not listed here; the caller then takes the
// general path. An empty column is still a value.
std::optional<std::vector<double>> window_reals(QAbstractItemModel* model, const QByteArray& role) {
    if (auto* m = dynamic_cast<view_kit::TileListModel*>(model)) {
        if (role == "tileX") return to_vector(m->x());
        if (role == "tileWidth") return to_vector(m->width());
    } else if (auto* m = dynamic_cast<view_kit::BandListModel*>(model)) {
        if (role == "bandX") return to_vector(m->x());
        if (role == "bandEndX") return to_vector(m->end_x());
    } else if (auto* m = dynamic_cast<view_kit::MarkLineListModel*>(model)) {
        if (role == "markX") return to_vector(m->x());
    } else if (auto* m = dynamic_cast<view_kit::WaveMarkerListModel*>(model)) {
        if (role == "markerX") return to_vector(m->x());
    }
    return std::nullopt;
}

std::optional<std::vector<int>> window_ints(QAbstractItemModel* model, const QByteArray& role) {
    if (auto* m = dynamic_cast<view_kit::WaveMarkerListModel*>(model)) {
        if (role == "markerType") return to_vector(m->types());
        if (role == "markerId") return to_vector(m->ids());
    }
    return std::nullopt;
}

std::optional<std::vector<QColor>> window_colors(QAbstractItemModel* model, const QByteArray& role) {
    if (auto* m = dynamic_cast<view_kit::BandListModel*>(model)) {
        if (role == "bandColor") return to_vector(m->colors());
    } else if (auto* m = dynamic_cast<view_kit::MarkLineListModel*>(model)) {
        if (role == "markColor") return to_vector(m->colors());
    } else if (auto* m = dynamic_cast<view_kit::WaveMarkerListModel*>(model)) {
        if (role == "markerColor") return to_vector(m->colors());
    }
    return std::nullopt;
}

// A column holds at most one entry per row.
template <typename T>
std::vector<T> limited(std::vector<T> column, int rows) {
    // Longer columns are cut to the row count, shorter ones stay short: 5 entries for 3 rows give
    // 3, while 2 entries stay 2 and the missing row is left to entry_or_default or color_at.
    if (column.size() > static_cast<std::size_t>(rows)) column.resize(static_cast<std::size_t>(rows));
    return column;
}

}  // namespace

ModelSource::~ModelSource() {
    // The connections have no receiver object that would end them, so a model outliving this
    // source would otherwise still call the callback, which may refer to a destroyed owner.
    for (const auto& connection : connections_) QObject::disconnect(connection);
}

void ModelSource::set(QAbstractItemModel* model, std::function<void()> changed) {
    // The old model must fall silent first, or its changes would keep marking the new one stale.
    for (const auto& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    model_ = model;
    // Setting a model does not run the callback; the raised flag alone makes the next check read
    // again, also when the model is now null.
    stale_ = true;
    if (model == nullptr) return;
    // Drops the signals' arguments: whichever rows changed, the owner learns only that something
    // did.
    auto notify = [changed] { changed(); };
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::modelReset, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::dataChanged, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::rowsInserted, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::rowsRemoved, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::rowsMoved, notify));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::layoutChanged, notify));
    // model_ is a QPointer and turns null when the model dies, so the read this triggers finds no
    // rows.
    connections_.push_back(QObject::connect(model, &QObject::destroyed, notify));
}

int ModelSource::rows() const {
    return model_ ? std::max(model_->rowCount(), 0) : 0;
}

int ModelSource::role_id(const QByteArray& name) const {
    // -1 stands for both no model and no such role, and has_role tests for it.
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
    // An unknown role gives an empty column rather than one of default values.
    if (id < 0) return out;
    const int n = rows();
    out.reserve(static_cast<std::size_t>(n));
    // Only column 0 is read, since a list model keeps its fields in roles.
    for (int row = 0; row < n; ++row) out.push_back(convert(model_->data(model_->index(row, 0), id)));
    return out;
}

std::vector<double> ModelSource::reals(const QByteArray& role) const {
    // fast holds a copy of the model's column, so it can be moved out without touching the model.
    if (auto fast = window_reals(model_.data(), role)) return limited(std::move(*fast), rows());
    return column<double>(role, [](const QVariant& v) { return v.toDouble(); });
}

std::vector<int> ModelSource::ints(const QByteArray& role) const {
    if (auto fast = window_ints(model_.data(), role)) return limited(std::move(*fast), rows());
    return column<int>(role, [](const QVariant& v) { return v.toInt(); });
}

std::vector<QColor> ModelSource::colors(const QByteArray& role) const {
    if (auto fast = window_colors(model_.data(), role)) return limited(std::move(*fast), rows());
    return column<QColor>(role, [](const QVariant& v) {
        // Text is parsed as a colour name or #-form; text that does not parse gives an invalid
        // colour, which color_at turns into transparent.
        if (v.metaType() == QMetaType::fromType<QString>()) return QColor(v.toString());
        return v.value<QColor>();
    });
}

QList<QImage> ModelSource::images(const QByteArray& role) const {
    if (auto* m = dynamic_cast<tovu::rec::view_kit::TileListModel*>(model_.data()); m != nullptr && role == "image") {
        // mid stops at the end of the list, so a column shorter than the row count comes back as
        // it is.
        return m->images().mid(0, rows());
    }
    const std::vector<QImage> list = column<QImage>(role, [](const QVariant& v) { return v.value<QImage>(); });
    return QList<QImage>(list.begin(), list.end());
}

}  // namespace tovu::rec::components
