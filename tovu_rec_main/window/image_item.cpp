/*
 * Paints the last image it was given over the whole item with smooth scaling, and asks for a
 * repaint when an image with another cache key arrives.
 */
#include "window/image_item.hpp"

#include <QPainter>

namespace tovu::rec::window {

ImageItem::ImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ImageItem::set_image(const QImage& image) {
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
    emit image_changed();
    update();
}

void ImageItem::paint(QPainter* painter) {
    if (image_.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), image_);
}

}  // namespace tovu::rec::window
