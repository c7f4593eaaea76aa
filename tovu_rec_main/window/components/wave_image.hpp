// One published image (a time ruler) stretched over the item, put on screen
// as a texture straight from the QImage; a new image replaces the texture.
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tovu::rec::components {

class WaveImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage (a null or missing image draws nothing).
    Q_PROPERTY(QVariant image READ image WRITE set_image NOTIFY image_changed)
    // Natural width of the image (0 while there is none).
    Q_PROPERTY(int image_width READ image_width NOTIFY image_changed)

public:
    explicit WaveImage(QQuickItem* parent = nullptr);

    QVariant image() const { return QVariant::fromValue(image_); }
    void set_image(const QVariant& image);
    int image_width() const { return image_.isNull() ? 0 : image_.width(); }

signals:
    void image_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QImage image_;
    bool image_dirty_ = true;
};

}  // namespace tovu::rec::components
