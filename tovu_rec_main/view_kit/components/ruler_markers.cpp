/*
 * Draws a row of small coloured boxes from a model, in two stages. A model change marks the source
 * stale and schedules a polish; updatePolish copies positions and colours into plain vectors, and
 * updatePaintNode builds the scene from those copies without touching the model. Depending on the
 * renderer, the boxes become plain rectangles in one batch or small pictures on a painted layer,
 * both clipped to the item.
 */
#include "view_kit/components/ruler_markers.hpp"

#include "view_kit/components/scene_batches.hpp"
#include "view_kit/components/scene_nodes.hpp"
#include "view_kit/components/scene_painter.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QSGClipNode>

#include <unordered_map>

#include <algorithm>
#include <cmath>

namespace tovu::rec::components {

namespace {

constexpr double box_width = 6.0;
constexpr double box_height = 8.0;

// Root node of the item, clipping to its rectangle. Exactly one of the two child pointers is set,
// when the node is created, and it tells later frames which path to take.
class MarkersNode : public QSGClipNode {
public:
    MarkersNode() { setIsRectangular(true); }
    RectBatch* batch = nullptr;       // hardware path: every box as three plain rectangles
    PaintedLayer* painted = nullptr;  // software renderer: every box as a small rounded picture
    // One drawn box per colour, kept across frames for the software path.
    std::unordered_map<QRgb, QImage> pictures;
};

// The image has whole device pixels, rounded up: at a ratio of 1.25 the 6 × 8 box gets 8 × 10
// pixels.
QImage draw_box(const QColor& color, qreal dpr) {
    QImage image(static_cast<int>(std::ceil(box_width * dpr)), static_cast<int>(std::ceil(box_height * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, box_width, box_height), 1, 1);
    painter.fillPath(path, color);
    return image;
}

}  // namespace

RulerMarkers::RulerMarkers(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void RulerMarkers::set_markers(QObject* object) {
    // An object that is not an item model casts to null and so counts as no model.
    auto* model = qobject_cast<QAbstractItemModel*>(object);
    if (model == source_.model()) return;
    source_.set(model, [this] {
        source_.mark_stale();
        polish();
        // Dirty before the frame: updatePolish's update() asks for no second frame.
        update();
    });
    polish();
    emit markersChanged();
}

void RulerMarkers::updatePolish() {
    // A polish can also come without new model data; the copies are then still current.
    if (!source_.stale()) return;
    count_ = source_.rows();
    x_ = source_.reals("markerX");
    colors_ = source_.colors("markerColor");
    source_.mark_read();
    update();
}

QSGNode* RulerMarkers::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    auto* node = static_cast<MarkersNode*>(old);
    if (node == nullptr) {
        node = new MarkersNode;
        if (draws_geometry(win)) {
            node->batch = new RectBatch;
            node->appendChildNode(node->batch);
        } else {
            node->painted = new PaintedLayer(win);
            node->appendChildNode(node->painted);
        }
    }
    // A changed clip rectangle is marked, or the software renderer keeps the old one.
    if (const QRectF clip(0, 0, width(), height()); node->clipRect() != clip) {
        node->setClipRect(clip);
        node->markDirty(QSGNode::DirtyGeometry);
    }
    // A negative count must become 0 before the cast, or it would turn into a huge unsigned
    // number.
    const std::size_t count = static_cast<std::size_t>(std::max(count_, 0));
    if (node->batch != nullptr) {
        // A 6 × 8 box with corner radius 1 at one device pixel per point: the
        // corner pixels stay empty. Three rectangles that do not overlap.
        node->batch->set(count * 3, [&](std::size_t k, QRectF& rect, QColor& color) {
            // Three consecutive entries make one marker: k = 7 is marker 2, part 1, its left edge
            // strip. With x = 100 the box spans 97 to 103: the middle covers 98 to 102 at full
            // height, the strips 97 to 98 and 102 to 103 from y = 1 to 7.
            const std::size_t i = k / 3;
            const double left = entry_or_default(x_, i) - 3.0;
            color = color_at(colors_, i);
            switch (k % 3) {
                case 0:
                    rect = QRectF(left + 1.0, 0.0, box_width - 2.0, box_height);
                    break;
                case 1:
                    rect = QRectF(left, 1.0, 1.0, box_height - 2.0);
                    break;
                default:
                    rect = QRectF(left + box_width - 1.0, 1.0, 1.0, box_height - 2.0);
                    break;
            }
        });
        return node;
    }
    const qreal dpr = win->effectiveDevicePixelRatio();
    // Bounds the cache when a model goes through many colours; the ones in use are drawn again
    // below.
    if (node->pictures.size() > 256) node->pictures.clear();
    node->painted->begin(QRectF(0, 0, width(), height()));
    for (std::size_t i = 0; i < count; ++i) {
        const QColor color = color_at(colors_, i);
        auto it = node->pictures.find(color.rgba());
        if (it == node->pictures.end()) it = node->pictures.emplace(color.rgba(), draw_box(color, dpr)).first;
        node->painted->add_picture(QRectF(entry_or_default(x_, i) - 3.0, 0.0, box_width, box_height), it->second);
    }
    node->painted->end();
    return node;
}

}  // namespace tovu::rec::components
