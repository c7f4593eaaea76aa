/*
 * Makes the textures and nodes the wave items put into the scene graph, and keeps pictures shared
 * across the process. A texture from make_texture is counted and stays with the caller until
 * drop_texture, while picture_node hands its texture to the node. place_rects takes rectangles
 * from a callback and passes them through sync_nodes and place_rect, so an unchanged rectangle is
 * left alone.
 */
#include "view_kit/components/scene_nodes.hpp"

#include <QHash>
#include <QMutex>

namespace tovu::rec::components {

namespace {
// Atomic, because windows can render on threads of their own.
std::atomic<int> g_live_textures{0};
}  // namespace

int live_wave_textures() {
    return g_live_textures.load();
}

QSGTexture* make_texture(QQuickWindow* window, const QImage& image) {
    QQuickWindow::CreateTextureOptions options;
    if (image.hasAlphaChannel()) options |= QQuickWindow::TextureHasAlphaChannel;
    QSGTexture* texture = window->createTextureFromImage(image, options);
    // Counts only a texture that was really made; drop_texture skips null, so the two stay in
    // balance.
    if (texture != nullptr) ++g_live_textures;
    return texture;
}

void drop_texture(QSGTexture* texture) {
    if (texture == nullptr) return;
    --g_live_textures;
    delete texture;
}

QSGImageNode* new_image_node(QQuickWindow* window) {
    QSGImageNode* node = window->createImageNode();
    // The caller keeps the texture, so several nodes may show the same one.
    node->setOwnsTexture(false);
    node->setFiltering(QSGTexture::Linear);
    return node;
}

QSGNode* picture_node(QQuickWindow* window, QSGNode* old, const QImage* picture, const QRectF& rect) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (picture != nullptr) {
        if (picture->isNull()) {
            // Deleting the node also takes it out of its parent and frees the texture it owns.
            delete node;
            return nullptr;
        }
        if (node == nullptr) {
            node = window->createImageNode();
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
        }
        node->setTexture(window->createTextureFromImage(*picture, QQuickWindow::TextureHasAlphaChannel));
    }
    if (node != nullptr) node->setRect(rect);
    return node;
}

QImage shared_picture(const QString& key, const std::function<QImage()>& make) {
    static QMutex mutex;
    static QHash<QString, QImage> made;
    {
        QMutexLocker lock(&mutex);
        const auto it = made.constFind(key);
        if (it != made.constEnd()) return *it;
    }
    QImage image = make();
    QMutexLocker lock(&mutex);
    // Another thread may have made it meanwhile: the first one stays.
    const auto it = made.constFind(key);
    // The result is copied while the lock is still held. Entries are never removed, and a null
    // picture is stored like any other.
    return it != made.constEnd() ? *it : *made.insert(key, image);
}

std::size_t place_rects(QQuickWindow* window, QSGNode* parent, std::vector<QSGRectangleNode*>& nodes, std::size_t count,
                        const std::function<void(std::size_t, QRectF&, QColor&)>& at) {
    // Both are reused from one call to the next, so `at` has to set both each time.
    QRectF rect;
    QColor color;
    sync_nodes(
        parent, nodes, count, [window] { return window->createRectangleNode(); },
        [&](QSGRectangleNode* node, std::size_t i) {
            at(i, rect, color);
            place_rect(node, rect, color);
        });
    return count;
}

}  // namespace tovu::rec::components
