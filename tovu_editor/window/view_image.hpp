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

public:
    explicit ViewImage(QQuickItem* parent = nullptr);

    const QImage& image() const { return image_; }
    void set_image(const QImage& image);
    QVariant image_variant() const { return QVariant::fromValue(image_); }
    void set_image_variant(const QVariant& value) {
        set_image(value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage());
    }

signals:
    void image_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QImage image_;
    bool image_dirty_ = true;
};

}  // namespace tovu::editor
