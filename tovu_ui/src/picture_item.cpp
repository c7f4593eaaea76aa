#include "tovu/ui/picture_item.hpp"

#include <bit>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTransformNode>

namespace tovu::ui {

namespace {

// Writes RGBA bytes from `from` to `to` (the same buffer or another of the
// same size) in the painter's own 32-bit order: B, G, R, A in memory, alpha
// premultiplied. Returns whether every pixel is opaque. The raster painter
// copies such a picture line by line, where RGBA bytes it would convert at
// every frame; and a picture with an alpha channel hides nothing beneath it.
bool to_native_order(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
    static_assert(std::endian::native == std::endian::little, "32-bit pixels are stored as B, G, R, A bytes");
    // Four pixels at a time, each read as the little-endian word 0xAABBGGRR:
    // red and blue swapped by shifts and masks, the alphas gathered.
    using Words = std::uint32_t __attribute__((vector_size(16)));
    Words alphas = {~0u, ~0u, ~0u, ~0u};
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        Words v;
        std::memcpy(&v, from + 4 * i, 16);
        alphas &= v;
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(to + 4 * i, &v, 16);
    }
    std::uint8_t opaque = 255;
    for (int k = 0; k < 4; ++k) opaque &= std::uint8_t(alphas[k] >> 24);
    for (; i < pixels; ++i) {
        const std::uint8_t r = from[4 * i], g = from[4 * i + 1], b = from[4 * i + 2], a = from[4 * i + 3];
        to[4 * i] = b;
        to[4 * i + 1] = g;
        to[4 * i + 2] = r;
        to[4 * i + 3] = a;
        opaque &= a;
    }
    if (opaque == 255) return true;
    // Some pixels see through: every colour is weighted by its alpha.
    for (i = 0; i < pixels; ++i) {
        std::uint8_t* p = to + 4 * i;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((p[c] * a + 127) / 255);
    }
    return false;
}

QImage wrap(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, bool opaque, QImageCleanupFunction cleanup,
            void* owner) {
    return QImage(pixels, static_cast<int>(width), static_cast<int>(height), static_cast<qsizetype>(width) * 4,
                  opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied, cleanup, owner);
}

}  // namespace

QImage picture_image(dsp::RgbaImage&& image) {
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || image.pixels.size() < pixels * 4) return {};
    // The vector is taken over and freed with the last QImage copy.
    auto* owner = new std::vector<std::uint8_t>(std::move(image.pixels));
    const bool opaque = to_native_order(owner->data(), owner->data(), pixels);
    return wrap(
        owner->data(), image.width, image.height, opaque,
        [](void* info) { delete static_cast<std::vector<std::uint8_t>*>(info); }, owner);
}

QImage picture_image(const dsp::RgbaImage& image) {
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || image.pixels.size() < pixels * 4) return {};
    // Converted while copied: the pixels are read once.
    std::uint8_t* copy = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * 4).release();
    const bool opaque = to_native_order(image.pixels.data(), copy, pixels);
    return wrap(
        copy, image.width, image.height, opaque, [](void* info) { delete[] static_cast<std::uint8_t*>(info); }, copy);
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
    connect(this, &QQuickItem::widthChanged, this, &PictureItem::naturalSizeChanged);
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
    emit imageChanged();
    if (!same_size) emit naturalSizeChanged();
}

void PictureItem::set_stretch(bool stretch) {
    if (stretch == stretch_) return;
    stretch_ = stretch;
    update();
    emit stretchChanged();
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
