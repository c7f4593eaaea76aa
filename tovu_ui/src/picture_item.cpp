#include "tovu/ui/picture_item.hpp"

#include <utility>
#include <vector>

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTransformNode>

namespace tovu::ui {

QImage picture_image(waveform::RgbaImage&& image) {
    const std::size_t bytes = static_cast<std::size_t>(image.width) * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.pixels.size() < bytes) return {};
    auto* owner = new std::vector<std::uint8_t>(std::move(image.pixels));
    return QImage(
        owner->data(), static_cast<int>(image.width), static_cast<int>(image.height),
        static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888,
        [](void* info) { delete static_cast<std::vector<std::uint8_t>*>(info); }, owner);
}

QImage picture_image(const waveform::RgbaImage& image) {
    return picture_image(waveform::RgbaImage(image));
}


namespace {

// The picture's node and the texture it shows (this node owns the texture).
// An (identity) transform node, not a plain one: the software renderer keeps
// the placement of transform, clip and opacity nodes only, and puts a child
// that joins a plain node later at the window's origin.
class PictureNode : public QSGTransformNode {
public:
    ~PictureNode() override { delete texture; }
    QSGImageNode* image = nullptr;  // child, owned by this node
    QSGTexture* texture = nullptr;
};

}  // namespace

PictureItem::PictureItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    connect(this, &QQuickItem::widthChanged, this, &PictureItem::natural_size_changed);
}

double PictureItem::natural_width() const {
    return image_.width() > 0 && image_.height() > 0 ? image_.width() : 0.0;
}

double PictureItem::natural_height() const {
    if (image_.width() <= 0 || image_.height() <= 0) return 0.0;
    return double(image_.height()) * width() / double(image_.width());
}

void PictureItem::set_image_variant(const QVariant& value) {
    set_image(value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage());
}

void PictureItem::set_image(const QImage& image) {
    if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull()) return;
    const bool same_size = image.size() == image_.size();
    image_ = image;
    image_dirty_ = true;
    update();
    emit image_changed();
    if (!same_size) emit natural_size_changed();
}

void PictureItem::set_stretch(bool stretch) {
    if (stretch == stretch_) return;
    stretch_ = stretch;
    update();
    emit stretch_changed();
}

QSGNode* PictureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<PictureNode*>(old);
    const QRectF rect(0, 0, width(), height());
    // The part of the picture drawn, and where (unscaled: the same rectangle).
    QRectF source(0, 0, image_.width(), image_.height());
    QRectF target = rect;
    if (!stretch_) source = target = rect.intersected(source);
    if (image_.isNull() || target.isEmpty()) {
        delete node;
        image_dirty_ = true;
        return nullptr;
    }
    if (node == nullptr || image_dirty_) {
        QQuickWindow::CreateTextureOptions options;
        if (image_.hasAlphaChannel()) options |= QQuickWindow::TextureHasAlphaChannel;
        QSGTexture* texture = window()->createTextureFromImage(image_, options);
        if (texture == nullptr) {
            delete node;
            image_dirty_ = true;
            return nullptr;
        }
        texture->setFiltering(QSGTexture::Linear);
        if (node == nullptr) {
            // Complete before it joins the tree: the software renderer reads
            // a node as soon as it is added.
            node = new PictureNode;
            node->image = window()->createImageNode();
            node->image->setOwnsTexture(false);
            node->image->setFiltering(QSGTexture::Linear);
            node->image->setTexture(texture);
            node->image->setRect(target);
            node->image->setSourceRect(source);
            node->appendChildNode(node->image);
        } else {
            node->image->setTexture(texture);
            delete node->texture;
        }
        node->texture = texture;
        image_dirty_ = false;
    }
    if (node->image->rect() != target) node->image->setRect(target);
    if (node->image->sourceRect() != source) node->image->setSourceRect(source);
    return node;
}

}  // namespace tovu::ui
