// Scene-graph building blocks shared by the wave items: node kinds that both
// the hardware renderer and the software renderer draw (rectangle nodes,
// image nodes, rectangular clip nodes) and the textures they show. Everything
// here runs on the render thread inside updatePaintNode (the UI thread is
// blocked).
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickWindow>
#include <QRectF>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tovu::rec::components {

// Textures alive in all wave items together (a leak shows as growth).
int live_wave_textures();

// Creates a texture from `image` and counts it; release with drop_texture.
QSGTexture* make_texture(QQuickWindow* window, const QImage& image);
void drop_texture(QSGTexture* texture);

// The image node of an item that shows one picture over `rect`. With a
// `picture`, the node shows it (made on first use, owning its texture); a
// null picture removes the node (the result is nullptr). Without one, the
// node `old` keeps its texture and only follows `rect`.
QSGNode* picture_node(QQuickWindow* window, QSGNode* old, const QImage* picture, const QRectF& rect);

// The picture stored under `key` for all items of the process, made by
// `make` the first time it is asked for (a picture shared by rows made by
// the dozen). Safe from any thread; `make` runs without the store's lock,
// so it may ask for other shared pictures.
QImage shared_picture(const QString& key, const std::function<QImage()>& make);

// Keeps exactly `count` children of kind Node under `parent`: deletes
// surplus ones from the end, calls `configure(node, i)` on every node, and
// creates missing ones with `make`. A new node is configured completely (an
// image node has its texture) before it joins the tree, because the software
// renderer reads a node as soon as it is added.
template <typename Node, typename Make, typename Configure>
void sync_nodes(QSGNode* parent, std::vector<Node*>& nodes, std::size_t count, Make make, Configure configure) {
    while (nodes.size() > count) {
        Node* node = nodes.back();
        nodes.pop_back();
        parent->removeChildNode(node);
        delete node;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i < nodes.size()) {
            configure(nodes[i], i);
            continue;
        }
        Node* node = make();
        configure(node, i);
        parent->appendChildNode(node);
        nodes.push_back(node);
    }
}

// Sets a rectangle node's geometry and colour, touching it only when they change.
inline void place_rect(QSGRectangleNode* node, const QRectF& rect, const QColor& color) {
    if (node->rect() != rect) node->setRect(rect);
    if (node->color() != color) node->setColor(color);
}

// An image node that does not own its texture, smoothly scaled.
QSGImageNode* new_image_node(QQuickWindow* window);

// Sets an image node's texture and rectangle, touching it only when they change.
inline void place_image(QSGImageNode* node, QSGTexture* texture, const QRectF& rect) {
    if (node->texture() != texture) node->setTexture(texture);
    if (node->rect() != rect) node->setRect(rect);
}

// Keeps `count` rectangle nodes under `parent`; `at(i, rect, colour)` gives
// node i's values.
std::size_t place_rects(QQuickWindow* window, QSGNode* parent, std::vector<QSGRectangleNode*>& nodes, std::size_t count,
                        const std::function<void(std::size_t, QRectF&, QColor&)>& at);

// Key of a small picture (a flag, a ruler box): its kind, colour and scale.
inline std::uint64_t small_key(std::uint32_t kind, QRgb rgba, qreal dpr) {
    const auto scale = static_cast<std::uint64_t>(dpr * 4.0 + 0.5) & 0xff;
    return (static_cast<std::uint64_t>(kind & 0xffffff) << 40) | (scale << 32) | rgba;
}

}  // namespace tovu::rec::components
