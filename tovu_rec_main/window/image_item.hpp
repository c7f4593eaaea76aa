// An image handed over as a QImage (the time-ruler strips), stretched to the item.
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tovu::rec::window {

class ImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A variant holding a QImage (an empty variant shows nothing).
    Q_PROPERTY(QVariant image READ image_variant WRITE set_image_variant NOTIFY image_changed)

public:
    explicit ImageItem(QQuickItem* parent = nullptr);
    const QImage& image() const { return image_; }
    void set_image(const QImage& image);
    QVariant image_variant() const { return QVariant::fromValue(image_); }
    void set_image_variant(const QVariant& image) { set_image(image.value<QImage>()); }
    void paint(QPainter* painter) override;

signals:
    void image_changed();

private:
    QImage image_;
};

}  // namespace tovu::rec::window
