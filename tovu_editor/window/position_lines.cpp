#include "window/position_lines.hpp"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTransformNode>

#include "window/painted_node.hpp"

namespace tovu::editor {

namespace {

// Columns past this are never on screen; they draw nothing (and do not
// make the row of pixels wider).
constexpr int kMaxColumns = 16384;

// The lines' node and the texture it shows (this node owns the texture).
// An (identity) transform node, not a plain one: the software renderer keeps
// the placement of transform, clip and opacity nodes only.
class LinesNode : public QSGTransformNode {
public:
    ~LinesNode() override { delete texture; }
    QSGImageNode* image = nullptr;  // child, owned by this node
    QSGTexture* texture = nullptr;
};

// The software renderer draws the lines itself: one solid fill per run of
// neighbouring columns, as tall as the item. The stretched row of pixels
// would cost a scaled blend of every pixel between the first line and the
// last, in every frame that repaints them.
class PaintedLinesNode : public PaintedNode {
public:
    using PaintedNode::PaintedNode;

    // Runs of columns as (first column, width), and the colour.
    std::vector<std::pair<int, int>> runs;
    QColor colour;

protected:
    void paint(QPainter& painter) override {
        for (const auto& [first, width] : runs) painter.fillRect(QRectF(first, 0, width, bounds.height()), colour);
    }
};

}  // namespace

PositionLines::PositionLines(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void PositionLines::set_model(PositionModel* model) {
    if (model == model_) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    model_ = model;
    if (model != nullptr) {
        const auto changed = [this] { positions_changed(); };
        connections_.push_back(connect(model, &QAbstractItemModel::dataChanged, this, changed));
        connections_.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, changed));
        connections_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, changed));
        connections_.push_back(connect(model, &QAbstractItemModel::modelReset, this, changed));
        connections_.push_back(connect(model, &QObject::destroyed, this, changed));
    }
    positions_changed();
    emit modelChanged();
}

void PositionLines::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    row_dirty_ = true;
    update();
    emit colorChanged();
}

void PositionLines::positions_changed() {
    columns_.clear();
    if (model_ != nullptr) {
        const std::vector<float>& all = model_->positions();
        columns_.reserve(all.size());
        for (const float x : all) {
            if (!(x >= 0.0f) || !std::isfinite(x)) continue;
            // A one-pixel line at x covers the column x rounds to.
            const double column = std::floor(double(x) + 0.5);
            if (column < kMaxColumns) columns_.push_back(static_cast<int>(column));
        }
    }
    row_dirty_ = true;
    update();
}

void PositionLines::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // The row of pixels does not depend on the size: only stretched anew.
    if (new_geometry.size() != old_geometry.size()) update();
}

QSGNode* PositionLines::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (columns_.empty() || height() <= 0.0) {
        delete old;
        return nullptr;
    }
    // The window's renderer stays for the item's life, so `old` is always
    // the node this renderer's branch below made.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* painted = static_cast<PaintedLinesNode*>(old);
        if (painted == nullptr) painted = new PaintedLinesNode(window());
        if (row_dirty_) {
            std::vector<int> sorted = columns_;
            std::sort(sorted.begin(), sorted.end());
            painted->runs.clear();
            for (const int c : sorted) {
                if (!painted->runs.empty() && c <= painted->runs.back().first + painted->runs.back().second) {
                    auto& [first, width] = painted->runs.back();
                    width = std::max(width, c - first + 1);
                } else {
                    painted->runs.emplace_back(c, 1);
                }
            }
            painted->colour = color_;
            row_dirty_ = false;
        }
        const auto& runs = painted->runs;
        painted->bounds =
            QRectF(runs.front().first, 0, runs.back().first + runs.back().second - runs.front().first, height());
        painted->markDirty(QSGNode::DirtyMaterial);
        return painted;
    }
    auto* node = static_cast<LinesNode*>(old);
    // The row spans the first to the last line only: a frame blends no more
    // columns than lie between them (one line: one column).
    const auto [lowest, highest] = std::minmax_element(columns_.begin(), columns_.end());
    const int first = *lowest;
    const int row_width = *highest - first + 1;
    if (node == nullptr || row_dirty_) {
        QImage row(row_width, 1, QImage::Format_ARGB32_Premultiplied);
        row.fill(Qt::transparent);
        auto* pixels = reinterpret_cast<QRgb*>(row.scanLine(0));
        const QRgb ink = qPremultiply(color_.rgba());
        for (const int c : columns_) pixels[c - first] = ink;
        QSGTexture* texture = window()->createTextureFromImage(row, QQuickWindow::TextureHasAlphaChannel);
        if (texture == nullptr) {
            delete node;
            return nullptr;
        }
        texture->setFiltering(QSGTexture::Nearest);
        if (node == nullptr) {
            // Complete before it joins the tree: the software renderer reads
            // a node as soon as it is added.
            node = new LinesNode;
            node->image = window()->createImageNode();
            node->image->setOwnsTexture(false);
            node->image->setFiltering(QSGTexture::Nearest);
            node->image->setTexture(texture);
            node->image->setRect(QRectF(first, 0, row_width, height()));
            node->appendChildNode(node->image);
        } else {
            node->image->setTexture(texture);
            delete node->texture;
        }
        node->texture = texture;
        row_dirty_ = false;
    }
    const QRectF rect(first, 0, row_width, height());
    if (node->image->rect() != rect) node->image->setRect(rect);
    return node;
}

}  // namespace tovu::editor
