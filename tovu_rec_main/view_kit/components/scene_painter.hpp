// Overlays for the software renderer: one render node that paints a list of
// filled rectangles and pictures with QPainter, in list order. The software
// renderer tracks damage per node, so thousands of moving lines as nodes of
// their own cost it far more than one node that repaints its rectangle.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickWindow>
#include <QRectF>
#include <QSGRenderNode>

#include <vector>

namespace tovu::rec::components {

class PaintedLayer : public QSGRenderNode {
public:
    explicit PaintedLayer(QQuickWindow* window) : window_(window) {}

    // Starts a new list; `bounds` is the area the layer may paint in.
    void begin(const QRectF& bounds);
    void add_rect(const QRectF& rect, const QColor& colour);
    void add_picture(const QRectF& rect, const QImage& picture);  // shared, not copied
    // Ends the list and asks for a repaint.
    void end();

    void render(const RenderState* state) override;
    void releaseResources() override {}
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return bounds_; }

private:
    struct Op {
        QRectF rect;
        QColor colour;
        QImage picture;
    };
    QQuickWindow* window_;
    std::vector<Op> ops_;
    QRectF bounds_;
};

}  // namespace tovu::rec::components
