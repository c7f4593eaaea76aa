/*
 * Records filled rectangles and pictures between begin and end, then replays them in render with
 * the painter the software renderer itself draws with. The list survives the frame, so a repaint
 * without a new begin paints the same content again.
 */
#include "view_kit/components/scene_painter.hpp"

#include <QPainter>
#include <QSGRendererInterface>

namespace tovu::rec::components {

void PaintedLayer::begin(const QRectF& bounds) {
    ops_.clear();
    bounds_ = bounds;
}

void PaintedLayer::add_rect(const QRectF& rect, const QColor& colour) {
    if (rect.isEmpty() || colour.alpha() == 0) return;
    // The null picture marks a rectangle: render tells the two kinds apart by it, which is why
    // add_picture turns null pictures away.
    ops_.push_back({rect, colour, QImage()});
}

void PaintedLayer::add_picture(const QRectF& rect, const QImage& picture) {
    if (rect.isEmpty() || picture.isNull()) return;
    ops_.push_back({rect, QColor(), picture});
}

void PaintedLayer::end() {
    markDirty(QSGNode::DirtyMaterial);
}

void PaintedLayer::render(const RenderState* state) {
    QSGRendererInterface* renderer = window_->rendererInterface();
    auto* painter = static_cast<QPainter*>(renderer->getResource(window_, QSGRendererInterface::PainterResource));
    if (painter == nullptr) return;
    // An empty clip is a layer scrolled wholly out of its area: nothing of
    // it shows (painting it unclipped would put it over whatever lies there).
    const QRegion* clip = state->clipRegion();
    if (clip != nullptr && clip->isEmpty()) return;
    // The painter belongs to the renderer, which goes on drawing with it afterwards.
    painter->save();
    // Qt reads a clip region in the transform in force when it is set, so this comes before the
    // layer's own matrix.
    if (clip != nullptr) painter->setClipRegion(*clip, Qt::ReplaceClip);
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Op& op : ops_) {
        if (op.picture.isNull()) {
            painter->fillRect(op.rect, op.colour);
        } else {
            painter->drawImage(op.rect, op.picture);
        }
    }
    painter->restore();
}

}  // namespace tovu::rec::components
