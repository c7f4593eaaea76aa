// A translucent box with a one-pixel frame (the selection over the lanes):
// the frame in `borderColor`, the inside in `color`, neither drawn over the
// other. Under the software renderer the box is painted in bands of at most
// 64 rows: Qt's raster painter hands every taller translucent fill to its
// thread pool in slices, and waking those threads costs more than blending
// the box on the painting thread.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickItem>

namespace tovu::editor {

class ShadeBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
    Q_PROPERTY(QColor borderColor READ border_color WRITE set_border_color NOTIFY borderColorChanged)

public:
    explicit ShadeBox(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void set_color(const QColor& color);
    QColor border_color() const { return border_color_; }
    void set_border_color(const QColor& color);

signals:
    void colorChanged();
    void borderColorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    QColor color_{Qt::transparent};
    QColor border_color_{Qt::transparent};
};

}  // namespace tovu::editor
