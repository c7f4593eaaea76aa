// Full-height vertical lines, one pixel wide, at the x positions of a
// PositionModel (marker lines over the lanes, marker ticks on the overview),
// all drawn by one item as one picture: a row of pixels, one per column from
// the first line to the last, stretched over the item's height. Entries
// below 0 or not a number draw nothing; an entry falls on the column it
// rounds to.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>
#include <QQuickItem>

#include <vector>

#include "window/position_model.hpp"

namespace tovu::editor {

class PositionLines : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tovu::editor::PositionModel* model READ model WRITE set_model NOTIFY modelChanged)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)

public:
    explicit PositionLines(QQuickItem* parent = nullptr);

    PositionModel* model() const { return model_; }
    void set_model(PositionModel* model);
    QColor color() const { return color_; }
    void set_color(const QColor& color);

signals:
    void modelChanged();
    void colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    void positions_changed();

    QPointer<PositionModel> model_;
    QColor color_{Qt::black};
    // The column of every line drawn, taken from the model on each change.
    std::vector<int> columns_;
    // The row of pixels no longer matches the columns or colour.
    bool row_dirty_ = true;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace tovu::editor
