#include "window/shade_box.hpp"

#include <algorithm>
#include <array>

#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGRendererInterface>

#include "window/painted_node.hpp"

namespace tovu::editor {

namespace {

// Rows per fill: Qt 6.4's raster painter blends a fill of fewer than 96 rows
// on the calling thread.
constexpr int kBandRows = 64;

// The box's parts in item coordinates: the frame's four sides, then the inside.
std::array<QRectF, 5> parts(double w, double h) {
    const double side = std::max(h - 2.0, 0.0);
    return {QRectF(0, 0, w, std::min(h, 1.0)), QRectF(0, h - 1.0, w, h > 1.0 ? 1.0 : 0.0),
            QRectF(0, 1, std::min(w, 1.0), side), QRectF(w - 1.0, 1, w > 1.0 ? 1.0 : 0.0, side),
            QRectF(1, 1, std::max(w - 2.0, 0.0), side)};
}

class PaintedShadeNode : public PaintedNode {
public:
    using PaintedNode::PaintedNode;

    QColor fill;
    QColor frame;

protected:
    void paint(QPainter& painter) override {
        const auto all = parts(bounds.width(), bounds.height());
        for (std::size_t i = 0; i < all.size(); ++i) {
            const QRectF& r = all[i];
            const QColor& colour = i < 4 ? frame : fill;
            if (r.isEmpty() || colour.alpha() == 0) continue;
            for (double y = r.top(); y < r.bottom(); y += kBandRows)
                painter.fillRect(QRectF(r.left(), y, r.width(), std::min<double>(kBandRows, r.bottom() - y)), colour);
        }
    }
};

// The hardware renderers: one rectangle node per part.
class ShadeNode : public QSGNode {
public:
    std::array<QSGRectangleNode*, 5> rects{};  // children, owned by this node
};

}  // namespace

ShadeBox::ShadeBox(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void ShadeBox::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void ShadeBox::set_border_color(const QColor& color) {
    if (color == border_color_) return;
    border_color_ = color;
    update();
    emit borderColorChanged();
}

void ShadeBox::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) update();
}

QSGNode* ShadeBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (width() <= 0.0 || height() <= 0.0) {
        delete old;
        return nullptr;
    }
    // The window's renderer stays for the item's life, so `old` is always
    // the node this renderer's branch below made.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* painted = static_cast<PaintedShadeNode*>(old);
        if (painted == nullptr) painted = new PaintedShadeNode(window());
        painted->fill = color_;
        painted->frame = border_color_;
        painted->bounds = QRectF(0, 0, width(), height());
        painted->markDirty(QSGNode::DirtyMaterial);
        return painted;
    }
    auto* node = static_cast<ShadeNode*>(old);
    if (node == nullptr) {
        node = new ShadeNode;
        for (auto*& r : node->rects) {
            r = window()->createRectangleNode();
            node->appendChildNode(r);
        }
    }
    const auto all = parts(width(), height());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (node->rects[i]->rect() != all[i]) node->rects[i]->setRect(all[i]);
        const QColor& colour = i < 4 ? border_color_ : color_;
        if (node->rects[i]->color() != colour) node->rects[i]->setColor(colour);
    }
    return node;
}

}  // namespace tovu::editor
