/*
 * Keeps the current picture on the item's side and turns it into a texture when the scene graph
 * asks for a paint node. set_image only marks the picture dirty and requests an update;
 * updatePaintNode does the upload, so several pictures set between two frames cost one texture.
 */
#include "window/view_image.hpp"

#include <QQuickWindow>
#include <QSGImageNode>

namespace tovu::editor {

namespace {

// The picture's node and the texture it shows (the node owns the texture).
class PictureNode : public QSGNode {
public:
    ~PictureNode() override { delete texture; }
    QSGImageNode* image = nullptr;  // child, owned by this node
    QSGTexture* texture = nullptr;
};

}  // namespace

ViewImage::ViewImage(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents, true);
    // The natural height depends on the item's width, so a resize changes it too.
    connect(this, &QQuickItem::widthChanged, this, &ViewImage::natural_size_changed);
}

double ViewImage::natural_width() const {
    return image_.width() > 0 && image_.height() > 0 ? image_.width() : 0.0;
}

double ViewImage::natural_height() const {
    if (image_.width() <= 0 || image_.height() <= 0) return 0.0;
    // A picture of 400 x 100 in an item 200 wide gives 100 * 200 / 400 = 50.
    return double(image_.height()) * width() / double(image_.width());
}

void ViewImage::set_image(const QImage& image) {
    // Copies of one QImage share the cache key, so setting the same picture again costs nothing.
    if (image.cacheKey() == image_.cacheKey()) return;
    const bool same_size = image.size() == image_.size();
    image_ = image;
    image_dirty_ = true;
    update();
    emit image_changed();
    if (!same_size) emit natural_size_changed();
}

QSGNode* ViewImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<PictureNode*>(old);
    const qreal w = width();
    const qreal h = height();
    if (image_.isNull() || w <= 0 || h <= 0) {
        delete node;
        // The texture went with the node, so the next visible frame must upload again.
        image_dirty_ = true;
        return nullptr;
    }
    if (node == nullptr || image_dirty_) {
        QQuickWindow::CreateTextureOptions options;
        if (image_.hasAlphaChannel()) options |= QQuickWindow::TextureHasAlphaChannel;
        QSGTexture* texture = window()->createTextureFromImage(image_, options);
        // The flag stays set, so the next call tries again; until then an old node keeps its
        // picture.
        if (texture == nullptr) return node;
        if (node == nullptr) {
            node = new PictureNode;
            node->image = window()->createImageNode();
            // PictureNode deletes the texture; an owning image node would delete it twice.
            node->image->setOwnsTexture(false);
            node->image->setTexture(texture);
            node->appendChildNode(node->image);
        } else {
            // The new texture goes in before the old one is deleted, so the node never points to a
            // freed one.
            node->image->setTexture(texture);
            delete node->texture;
        }
        node->texture = texture;
        image_dirty_ = false;
    }
    // The whole picture stretched over the item.
    const QRectF rect(0, 0, w, h);
    if (node->image->rect() != rect) node->image->setRect(rect);
    return node;
}

}  // namespace tovu::editor
