// One picture the program rendered, put on screen as a texture stretched
// over the item. The item's size never follows the picture (the program
// renders at the sizes the window reports).
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tovu::editor {

class ViewImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; a null or missing picture draws nothing.
    Q_PROPERTY(QVariant image READ image_variant WRITE set_image_variant NOTIFY image_changed)
    // The picture's natural size at the item's width: its pixel width, and
    // the height that keeps its aspect ratio; both 0 without a picture.
    // Reported only; no layout takes the lane heights from it.
    Q_PROPERTY(double natural_width READ natural_width NOTIFY natural_size_changed)
    Q_PROPERTY(double natural_height READ natural_height NOTIFY natural_size_changed)

public:
    explicit ViewImage(QQuickItem* parent = nullptr);

    const QImage& image() const { return image_; }
    void set_image(const QImage& image);
    double natural_width() const;
    double natural_height() const;
    QVariant image_variant() const { return QVariant::fromValue(image_); }
    void set_image_variant(const QVariant& value) {
        set_image(value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage());
    }

signals:
    void image_changed();
    void natural_size_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QImage image_;
    bool image_dirty_ = true;
};

}  // namespace tovu::editor
