// A scene node the software renderer lets an item paint itself, with the
// item's placement, clip and opacity set on the painter. Each item's node
// says what it paints (`paint`) and over which rectangle (`bounds`).
#pragma once

#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>

namespace tovu::editor {

class PaintedNode : public QSGRenderNode {
public:
    explicit PaintedNode(QQuickWindow* window) : window_(window) {}

    QRectF bounds;

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return bounds; }

    void render(const RenderState* state) override {
        auto* painter = static_cast<QPainter*>(
            window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
        const QRegion* clip = state->clipRegion();
        if (painter == nullptr || clip == nullptr || clip->isEmpty()) return;
        // The clip is in window coordinates; what is painted in the item's.
        painter->resetTransform();
        painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setRenderHint(QPainter::Antialiasing, false);
        paint(*painter);
    }

protected:
    virtual void paint(QPainter& painter) = 0;

private:
    QQuickWindow* window_;
};

}  // namespace tovu::editor
