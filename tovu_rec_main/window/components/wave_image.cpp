/*
 * Holds the current image and turns it into a texture when the scene graph next asks for the
 * item's node. Setting an image marks it dirty and requests an update; updatePaintNode then builds
 * a new texture, or just fits the existing one when only the size changed.
 */
#include "window/components/wave_image.hpp"

#include "window/components/scene_nodes.hpp"

namespace tovu::rec::components {

namespace {

class ImageNode : public QSGNode {
public:
    ~ImageNode() override { drop_texture(texture); }
    QSGImageNode* image = nullptr;  // child, owned by this node
    QSGTexture* texture = nullptr;
    qint64 key = 0;
};

}  // namespace

WaveImage::WaveImage(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void WaveImage::set_image(const QVariant& value) {
    // A variant of another type counts as no image; nothing is converted.
    const QImage image = value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage();
    if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull()) return;
    image_ = image;
    image_dirty_ = true;
    update();
    emit image_changed();
}

QSGNode* WaveImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ImageNode*>(old);
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        // The texture went with the node, so the image must be uploaded again once the item has a
        // size.
        image_dirty_ = true;
        return nullptr;
    }
    const QRectF rect(0, 0, width(), height());
    if (node == nullptr || image_dirty_ || node->key != image_.cacheKey()) {
        QSGTexture* texture = make_texture(window(), image_);
        if (texture == nullptr) {
            delete node;
            return nullptr;
        }
        texture->setFiltering(QSGTexture::Linear);
        if (node == nullptr) {
            node = new ImageNode;
            node->image = new_image_node(window());
            place_image(node->image, texture, rect);
            node->appendChildNode(node->image);
        } else {
            // The node switches to the new texture before the old one is dropped, so it isn't left
            // pointing at a dropped texture.
            place_image(node->image, texture, rect);
            drop_texture(node->texture);
        }
        node->texture = texture;
        node->key = image_.cacheKey();
        image_dirty_ = false;
    }
    place_image(node->image, node->texture, rect);
    return node;
}

}  // namespace tovu::rec::components
