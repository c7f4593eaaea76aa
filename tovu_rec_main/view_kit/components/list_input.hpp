// Reading the wave items' inputs: the window hands each repeated overlay over
// as a list model (one row per tile, band or marker, one role per column). An
// item watches its models; any change marks the model stale and asks for a
// polish, and the columns are read once, on the UI thread, before the next
// frame. A row past a column's end reads as the column type's default (0,
// transparent black, the empty image), so surplus rows draw nothing.
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <vector>

namespace tovu::rec::components {

// One list model watched by an item.
class ModelSource {
public:
    ModelSource() = default;
    ~ModelSource();
    ModelSource(const ModelSource&) = delete;
    ModelSource& operator=(const ModelSource&) = delete;

    QAbstractItemModel* model() const { return model_.data(); }
    // Watches `model` (nullptr: none); `changed` runs on every change of its rows or data.
    void set(QAbstractItemModel* model, std::function<void()> changed);

    bool stale() const { return stale_; }
    void mark_stale() { stale_ = true; }
    void mark_read() { stale_ = false; }

    int rows() const;
    // True when the model has a role of that name.
    bool has_role(const QByteArray& role) const { return role_id(role) >= 0; }
    std::vector<double> reals(const QByteArray& role) const;
    std::vector<int> ints(const QByteArray& role) const;
    std::vector<QColor> colors(const QByteArray& role) const;
    QList<QImage> images(const QByteArray& role) const;

private:
    int role_id(const QByteArray& name) const;
    template <typename T, typename Convert>
    std::vector<T> column(const QByteArray& role, Convert convert) const;

    QPointer<QAbstractItemModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    bool stale_ = true;
};

template <typename T>
T entry_or_default(const std::vector<T>& list, std::size_t i) {
    return i < list.size() ? list[i] : T{};
}

inline QColor color_at(const std::vector<QColor>& list, std::size_t i) {
    return i < list.size() && list[i].isValid() ? list[i] : QColor(0, 0, 0, 0);
}

}  // namespace tovu::rec::components
