// Batched drawing for the hardware scene graph: many rectangles of any
// colours in one geometry node (one draw call, one buffer update per
// change), and many small pictures from one atlas texture in another. The
// software renderer draws no custom geometry, so the wave items use these only
// when the window renders through the hardware path and paint through one
// PaintedLayer (scene_painter.hpp) otherwise.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickWindow>
#include <QRectF>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGVertexColorMaterial>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace tovu::rec::components {

// True when the window's scene graph draws custom geometry (not the software renderer).
bool draws_geometry(QQuickWindow* window);

// Rectangles in their own colours (alpha respected) as one triangle list.
class RectBatch : public QSGGeometryNode {
public:
    RectBatch();
    // Rebuilds the batch with `count` rectangles; `at(i, rect, colour)` gives
    // rectangle i. Empty rectangles are left out.
    void set(std::size_t count, const std::function<void(std::size_t, QRectF&, QColor&)>& at);

private:
    QSGGeometry geometry_;
    QSGVertexColorMaterial material_;
};

// Small pictures from one atlas texture, each drawn into a rectangle. Pictures
// are drawn into the atlas once per key; the atlas texture is made again only
// when a new key arrives.
class PictureBatch : public QSGGeometryNode {
public:
    // `cell` is the size of one picture in device pixels.
    explicit PictureBatch(QSize cell);
    ~PictureBatch() override;

    // Rebuilds the batch with `count` pictures: `at(i, rect)` gives picture
    // i's rectangle and returns its key; `draw(key)` paints a new key's
    // picture (cell-sized, premultiplied ARGB).
    void set(QQuickWindow* window, std::size_t count, const std::function<std::uint64_t(std::size_t, QRectF&)>& at,
             const std::function<QImage(std::uint64_t)>& draw);

private:
    int cell_index(std::uint64_t key, const std::function<QImage(std::uint64_t)>& draw);
    void ensure_atlas();
    QRectF cell_rect(int index) const;

    QSize cell_;
    int columns_ = 16;
    QImage atlas_;
    bool atlas_dirty_ = false;
    std::unordered_map<std::uint64_t, int> cells_;
    QSGTexture* texture_ = nullptr;
    QSGGeometry geometry_;
    QSGTextureMaterial material_;
};

}  // namespace tovu::rec::components
