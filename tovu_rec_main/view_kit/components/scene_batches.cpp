/*
 * Packs many rectangles or many small pictures into a single geometry node each, so that a whole
 * set is one node with one material. RectBatch writes coloured triangles straight from a callback.
 * PictureBatch first maps each picture's key to a cell of an atlas image, drawing the cell when
 * the key is new, then uploads the atlas if it changed and writes textured triangles that point
 * into it.
 */
#include "view_kit/components/scene_batches.hpp"

#include "view_kit/components/scene_nodes.hpp"

#include <QPainter>
#include <QSGRendererInterface>

namespace tovu::rec::components {

namespace {

constexpr int max_cells = 16 * 16;
constexpr int padding = 2;  // empty pixels around each cell (no bleeding when filtered)

// For a red of 200 at alpha 128 the stored value is 200 * 128 / 255 = 100.
void put(QSGGeometry::ColoredPoint2D* v, float x, float y, const QColor& c) {
    // The vertex colour material takes premultiplied colours.
    const int a = c.alpha();
    v->set(x, y, static_cast<uchar>(c.red() * a / 255), static_cast<uchar>(c.green() * a / 255),
           static_cast<uchar>(c.blue() * a / 255), static_cast<uchar>(a));
}

}  // namespace

// Without a window the answer is false, the same as for the software renderer.
bool draws_geometry(QQuickWindow* window) {
    return window != nullptr && window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
}

// Geometry and material are members handed over by pointer, without giving the node ownership; the
// vertex count starts at 0 and set() sizes it.
RectBatch::RectBatch() : geometry_(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0) {
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    geometry_.setVertexDataPattern(QSGGeometry::DynamicPattern);
    material_.setFlag(QSGMaterial::Blending);
    setGeometry(&geometry_);
    setMaterial(&material_);
}

// Replaces the whole content. The callback fills the same rect and colour variables on each call,
// so it must set both, or the previous entry's values remain.
void RectBatch::set(std::size_t count, const std::function<void(std::size_t, QRectF&, QColor&)>& at) {
    QRectF rect;
    QColor colour;
    std::size_t drawn = 0;
    // Count first so the vertex buffer is allocated once.
    std::vector<std::pair<QRectF, QColor>> rects;
    rects.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        at(i, rect, colour);
        // Invisible entries take no vertices, so the vertex count follows what is drawn, not
        // `count`.
        if (rect.isEmpty() || colour.alpha() == 0) continue;
        rects.emplace_back(rect, colour);
        ++drawn;
    }
    const int vertices = static_cast<int>(drawn * 6);
    // The buffer is kept while the number of rectangles stays the same; the vertices are rewritten
    // in either case.
    if (geometry_.vertexCount() != vertices) geometry_.allocate(vertices);
    auto* v = geometry_.vertexDataAsColoredPoint2D();
    for (const auto& [r, c] : rects) {
        const auto l = static_cast<float>(r.left());
        const auto t = static_cast<float>(r.top());
        const auto rr = static_cast<float>(r.right());
        const auto b = static_cast<float>(r.bottom());
        // Two triangles per rectangle, sharing the diagonal from top right to bottom left.
        put(v++, l, t, c);
        put(v++, rr, t, c);
        put(v++, l, b, c);
        put(v++, rr, t, c);
        put(v++, rr, b, c);
        put(v++, l, b, c);
    }
    markDirty(QSGNode::DirtyGeometry);
}

PictureBatch::PictureBatch(QSize cell) : cell_(cell), geometry_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0) {
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    geometry_.setVertexDataPattern(QSGGeometry::DynamicPattern);
    material_.setFiltering(QSGTexture::Linear);
    material_.setFlag(QSGMaterial::Blending);
    setGeometry(&geometry_);
    setMaterial(&material_);
}

PictureBatch::~PictureBatch() {
    drop_texture(texture_);
}

void PictureBatch::ensure_atlas() {
    if (!atlas_.isNull()) return;
    atlas_ = QImage(columns_ * (cell_.width() + 2 * padding), (max_cells / columns_) * (cell_.height() + 2 * padding),
                    QImage::Format_ARGB32_Premultiplied);
    atlas_.fill(Qt::transparent);
}

// The cell's picture area without its padding. With cells 10 px wide the pitch is 14, so column 2
// starts at 2 * 14 + 2 = 30.
QRectF PictureBatch::cell_rect(int index) const {
    const int column = index % columns_;
    const int row = index / columns_;
    return QRectF(column * (cell_.width() + 2 * padding) + padding, row * (cell_.height() + 2 * padding) + padding,
                  cell_.width(), cell_.height());
}

int PictureBatch::cell_index(std::uint64_t key, const std::function<QImage(std::uint64_t)>& draw) {
    if (auto it = cells_.find(key); it != cells_.end()) return it->second;
    ensure_atlas();
    if (static_cast<int>(cells_.size()) >= max_cells) {
        cells_.clear();  // an unusual number of colours: start the atlas again
        atlas_.fill(Qt::transparent);
    }
    // Cells are handed out in order and never released one by one, so the number of known keys is
    // the next free index.
    const int index = static_cast<int>(cells_.size());
    cells_.emplace(key, index);
    QPainter painter(&atlas_);
    // Source mode overwrites the cell's pixels, transparency included, instead of blending onto
    // them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(cell_rect(index).topLeft(), draw(key));
    atlas_dirty_ = true;
    return index;
}

void PictureBatch::set(QQuickWindow* window, std::size_t count,
                       const std::function<std::uint64_t(std::size_t, QRectF&)>& at,
                       const std::function<QImage(std::uint64_t)>& draw) {
    std::vector<std::pair<QRectF, int>> pictures;
    pictures.reserve(count);
    QRectF rect;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t key = at(i, rect);
        // The cells are settled before the upload below, because a new key draws into the atlas
        // and marks it dirty.
        pictures.emplace_back(rect, cell_index(key, draw));
    }
    if (atlas_dirty_ || texture_ == nullptr) {
        // With no pictures to place, nothing above has created the atlas yet, but the texture
        // still needs an image.
        ensure_atlas();
        QSGTexture* texture = make_texture(window, atlas_);
        texture->setFiltering(QSGTexture::Linear);
        // The material switches to the new texture before the old one is dropped, so it does not
        // keep pointing at a texture that is gone.
        material_.setTexture(texture);
        drop_texture(texture_);
        texture_ = texture;
        atlas_dirty_ = false;
        markDirty(QSGNode::DirtyMaterial);
    }
    const int vertices = static_cast<int>(pictures.size() * 6);
    if (geometry_.vertexCount() != vertices) geometry_.allocate(vertices);
    auto* v = geometry_.vertexDataAsTexturedPoint2D();
    const double aw = atlas_.width();
    const double ah = atlas_.height();
    for (const auto& [r, index] : pictures) {
        const QRectF c = cell_rect(index);
        // Texture coordinates are fractions of the atlas: a cell starting at pixel 30 of an atlas
        // 240 wide gets u0 = 0.125.
        const auto u0 = static_cast<float>(c.left() / aw);
        const auto v0 = static_cast<float>(c.top() / ah);
        const auto u1 = static_cast<float>(c.right() / aw);
        const auto v1 = static_cast<float>(c.bottom() / ah);
        const auto l = static_cast<float>(r.left());
        const auto t = static_cast<float>(r.top());
        const auto rr = static_cast<float>(r.right());
        const auto b = static_cast<float>(r.bottom());
        (v++)->set(l, t, u0, v0);
        (v++)->set(rr, t, u1, v0);
        (v++)->set(l, b, u0, v1);
        (v++)->set(rr, t, u1, v0);
        (v++)->set(rr, b, u1, v1);
        (v++)->set(l, b, u0, v1);
    }
    markDirty(QSGNode::DirtyGeometry);
}

}  // namespace tovu::rec::components
