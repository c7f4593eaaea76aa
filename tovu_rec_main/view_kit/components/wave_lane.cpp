/*
 * Draws one wave lane: image tiles, coloured bands, marker lines with flags, and the cursor and
 * play lines. Model signals and setters only note what changed; updatePolish copies stale models
 * into plain vectors, and updatePaintNode rebuilds the parts whose dirty bits are set, then clears
 * them. Bands, marks and flags go through batches on the hardware path and through one painted
 * overlay on the software renderer, fed by the same lambdas so that both show the same geometry.
 * Tiles and position lines use ordinary nodes on both paths.
 */
#include "view_kit/components/wave_lane.hpp"

#include "view_kit/components/marker_icons.hpp"
#include "view_kit/components/scene_batches.hpp"
#include "view_kit/components/scene_nodes.hpp"
#include "view_kit/components/scene_painter.hpp"
#include "view_kit/components/wave_geometry.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QSGClipNode>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tovu::rec::components {

namespace {

// The lane's subtree: a clip node holding one group per layer. The groups
// are (identity) transform nodes, not plain nodes: the software renderer
// keeps the placement and clip of transform, clip and opacity nodes only, and
// places a child added later under a plain node (a tile that arrives after
// the first frame) at the window's origin, outside the clip.
class LaneNode : public QSGClipNode {
public:
    LaneNode() {
        setIsRectangular(true);
        // The layers are members, not heap objects: with the default OwnedByParent flag the scene
        // graph would call delete on addresses inside this node.
        for (QSGNode* layer : {&tiles, &bands, &marks, &flags, &lines}) layer->setFlag(QSGNode::OwnedByParent, false);
    }
    ~LaneNode() override {
        // The layers are members: take them out before the base class deletes children.
        for (QSGNode* layer : {&tiles, &bands, &marks, &flags, &lines}) {
            if (layer->parent() == this) removeChildNode(layer);
        }
        // The tile nodes do not own their textures, so the lane releases them here, once per entry
        // of the list.
        for (QSGTexture* texture : tile_textures) drop_texture(texture);
    }

    // Puts the layers in drawing order; later siblings lie on top, so tiles are at the bottom and
    // position lines above all else. It can be called again at any time because it detaches the
    // layers first: a node that still has a parent must not be appended.
    void order_layers(bool bands_over_marks) {
        for (QSGNode* layer : {&tiles, &bands, &marks, &flags, &lines}) {
            if (layer->parent() == this) removeChildNode(layer);
        }
        appendChildNode(&tiles);
        if (bands_over_marks) {
            appendChildNode(&marks);
            appendChildNode(&flags);
            appendChildNode(&bands);
        } else {
            appendChildNode(&bands);
            appendChildNode(&marks);
            appendChildNode(&flags);
        }
        appendChildNode(&lines);
    }

    // The overlays (bands, lines, flags) are drawn by one node per layer on the
    // hardware path (batches of custom geometry) and by one painted node on
    // the software renderer, never by one node per element.
    void make_batches(qreal dpr) {
        batched = true;
        // Has to match the picture size draw_flag produces, since the atlas takes cell-sized
        // pictures. Both round up: at a ratio of 1.1, 17.6 becomes 18 pixels.
        const int cell = static_cast<int>(std::ceil(16 * dpr));
        band_batch = new RectBatch;
        mark_batch = new RectBatch;
        flag_batch = new PictureBatch(QSize(cell, cell));
        bands.appendChildNode(band_batch);
        marks.appendChildNode(mark_batch);
        flags.appendChildNode(flag_batch);
    }

    void make_painter(QQuickWindow* window) {
        overlay = new PaintedLayer(window);
        // The overlay paints bands and flags too, but it hangs in the marks layer alone. The other
        // two layers stay empty, so it lies above the tiles and below the position lines whichever
        // order order_layers picks.
        marks.appendChildNode(overlay);
    }

    QSGTransformNode tiles, bands, marks, flags, lines;
    bool batched = false;
    RectBatch* band_batch = nullptr;  // children of the layers, owned by them
    RectBatch* mark_batch = nullptr;
    PictureBatch* flag_batch = nullptr;
    PaintedLayer* overlay = nullptr;  // software renderer: bands, lines and flags in drawing order
    // Used on the software path; the flag batch keeps its pictures in its own atlas.
    std::unordered_map<std::uint64_t, QImage> flag_pictures;
    std::vector<QSGImageNode*> tile_nodes;
    std::vector<QSGTexture*> tile_textures;  // one per distinct image shown ...
    std::vector<qint64> tile_keys;           // ... and that image's cache key
    std::vector<QSGRectangleNode*> line_nodes;
};

constexpr int flag_size = 16;

// A flag: a black box at 45 % opacity (corner radius 3) with the type icon
// (the pause glyph for pause markers) painted in the marker colour.
QImage draw_flag(int type, const QColor& color, qreal dpr) {
    const int pixels = static_cast<int>(std::ceil(flag_size * dpr));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are in units of the 16 px flag, whatever the pixel ratio.
    painter.scale(dpr, dpr);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, flag_size, flag_size), 3, 3);
    painter.fillPath(box, with_opacity(QColor(0, 0, 0), 0.45));
    const QString name = (type == 3 || type == 4) ? QStringLiteral("pause_glyph") : marker_icon_name(type);
    // Rendered at device resolution, so the icon stays sharp: at a ratio of 1.5, 13 units need
    // 19.5 and get 20 pixels.
    const int icon_pixels = static_cast<int>(std::ceil(13 * dpr));
    const QColor tint = color.isValid() ? color : QColor(0, 0, 0, 0);
    // A fully transparent colour leaves nothing of the icon.
    QImage icon = tint.alpha() > 0 ? render_icon(name, QSize(icon_pixels, icon_pixels), tint) : QImage();
    // The 13 unit icon is centred in the 16 unit box: (16 − 13) / 2 = 1.5.
    if (!icon.isNull()) painter.drawImage(QRectF(1.5, 1.5, 13, 13), icon);
    return image;
}

}  // namespace

WaveLane::WaveLane(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick never calls updatePaintNode for the item.
    setFlag(ItemHasContents, true);
}

WaveLane::~WaveLane() = default;

// Bits add up until the next updatePaintNode clears them, so several setters called between two
// frames lead to one redraw that covers them all.
void WaveLane::mark_dirty(unsigned what) {
    dirty_ |= what;
    update();
}

// Does not read the model itself. polish() puts that off to updatePolish, so a burst of model
// signals within one frame costs a single read.
void WaveLane::source_changed(ModelSource& source) {
    source.mark_stale();
    polish();
    // Marked for drawing now, before the frame: the update() of updatePolish
    // then finds the item dirty already and asks for no second frame.
    update();
}

void WaveLane::set_tiles(QObject* object) {
    // An object that is no item model casts to null and is treated like having no model. set_bands
    // and set_marks do the same.
    auto* model = qobject_cast<QAbstractItemModel*>(object);
    if (model == tiles_.model()) return;
    tiles_.set(model, [this] { source_changed(tiles_); });
    polish();
    emit tilesChanged();
}

void WaveLane::set_bands(QObject* object) {
    auto* model = qobject_cast<QAbstractItemModel*>(object);
    if (model == bands_.model()) return;
    bands_.set(model, [this] { source_changed(bands_); });
    polish();
    emit bandsChanged();
}

void WaveLane::set_marks(QObject* object) {
    auto* model = qobject_cast<QAbstractItemModel*>(object);
    if (model == marks_.model()) return;
    marks_.set(model, [this] { source_changed(marks_); });
    polish();
    emit marksChanged();
}

// Runs on the UI thread before the frame is synchronised. The models are read here and nowhere
// later, so updatePaintNode, on the render thread, works from copied vectors alone. A source that
// is not stale keeps its vectors and causes no redraw.
void WaveLane::updatePolish() {
    if (tiles_.stale()) {
        tile_count_ = tiles_.rows();
        tile_images_ = tiles_.images("image");
        tile_x_ = tiles_.reals("tileX");
        tile_width_ = tiles_.reals("tileWidth");
        tiles_.mark_read();
        mark_dirty(DirtyTiles);
    }
    if (bands_.stale()) {
        band_count_ = bands_.rows();
        band_x_ = bands_.reals("bandX");
        band_end_x_ = bands_.reals("bandEndX");
        band_colors_ = bands_.colors("bandColor");
        bands_.mark_read();
        mark_dirty(DirtyBands);
    }
    if (marks_.stale()) {
        mark_count_ = marks_.rows();
        // Two kinds of list are accepted, told apart by the role markX. A list without it is read
        // through markerX, markerColor and markerType; one with it has no types, so the type
        // vector is emptied to keep nothing from an earlier list.
        const bool view_c = !marks_.has_role("markX");
        mark_x_ = marks_.reals(view_c ? "markerX" : "markX");
        mark_colors_ = marks_.colors(view_c ? "markerColor" : "markColor");
        mark_types_ = view_c ? marks_.ints("markerType") : std::vector<int>();
        marks_.mark_read();
        mark_dirty(DirtyMarks);
    }
}

void WaveLane::set_band_opacity(double opacity) {
    if (opacity == band_opacity_) return;
    // Opacity is applied while drawing, so a change needs a redraw of the bands but no new read of
    // the model.
    band_opacity_ = opacity;
    mark_dirty(DirtyBands);
    emit bandsChanged();
}

void WaveLane::set_mark_width(double width) {
    if (width == mark_width_) return;
    mark_width_ = width;
    mark_dirty(DirtyMarks);
    emit marksChanged();
}
void WaveLane::set_flags_shown(bool shown) {
    if (shown == flags_shown_) return;
    flags_shown_ = shown;
    // Flags have no bit of their own: they are rebuilt together with the marker lines.
    mark_dirty(DirtyMarks);
    emit marksChanged();
}
void WaveLane::set_bands_over_marks(bool over) {
    if (over == bands_over_marks_) return;
    bands_over_marks_ = over;
    // Layout is enough on both paths: the hardware path reorders its layers, and the software path
    // repaints its overlay on this bit too.
    mark_dirty(DirtyLayout);
    emit layoutChanged();
}

void WaveLane::set_position_lines_shown(bool shown) {
    if (shown == position_lines_shown_) return;
    position_lines_shown_ = shown;
    mark_dirty(DirtyPositions);
    emit positionsChanged();
}
void WaveLane::set_view_start(double v) {
    if (v == view_start_) return;
    view_start_ = v;
    mark_dirty(DirtyPositions);
    emit positionsChanged();
}
void WaveLane::set_view_span(double v) {
    if (v == view_span_) return;
    view_span_ = v;
    mark_dirty(DirtyPositions);
    emit positionsChanged();
}
void WaveLane::set_cursor_position(double v) {
    if (v == cursor_position_) return;
    cursor_position_ = v;
    mark_dirty(DirtyPositions);
    emit positionsChanged();
}
void WaveLane::set_playback_position(double v) {
    if (v == playback_position_) return;
    playback_position_ = v;
    // Position changes touch two rectangles and nothing else, so a running playback rebuilds
    // neither tiles nor overlays.
    mark_dirty(DirtyPositions);
    emit positionsChanged();
}
void WaveLane::set_playback_running(bool running) {
    if (running == playback_running_) return;
    playback_running_ = running;
    mark_dirty(DirtyPositions);
    emit positionsChanged();
}

void WaveLane::set_clip_inset(double inset) {
    if (inset == clip_inset_) return;
    clip_inset_ = inset;
    mark_dirty(DirtyLayout);
    emit layoutChanged();
}

void WaveLane::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // Node coordinates are relative to the item, so a mere move needs nothing here. A new size
    // changes the clip, the height of tiles, bands and lines, and the x of the position lines.
    if (new_geometry.size() != old_geometry.size()) mark_dirty(DirtyAll);
}

// Called on the render thread while the UI thread waits, which is why it may read the item's
// members without a lock. `old` is the node returned last time, or null on the first frame and
// after the scene graph was released; the scene graph owns the returned node.
QSGNode* WaveLane::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    auto* node = static_cast<LaneNode*>(old);
    if (node == nullptr) {
        node = new LaneNode;
        // The drawing path is chosen once per node, and `batched` remembers it for later frames.
        if (draws_geometry(win)) {
            node->make_batches(win->effectiveDevicePixelRatio());
        } else {
            node->make_painter(win);
        }
        node->order_layers(bands_over_marks_);
        // A new subtree is empty. With the pending bits alone, parts that did not change since the
        // last frame would stay blank.
        dirty_ = DirtyAll;
    }
    const double w = width();
    const double h = height();

    if (dirty_ & DirtyLayout) {
        node->order_layers(bands_over_marks_);
        // A negative inset counts as 0, and an inset too large for the lane gives an empty clip
        // instead of a negative one: width 10 with inset 6 would be −2 and becomes 0.
        const double inset = std::max(clip_inset_, 0.0);
        node->setClipRect(QRectF(inset, inset, std::max(w - 2 * inset, 0.0), std::max(h - 2 * inset, 0.0)));
        // A new clip rectangle is news only when marked: the software
        // renderer keeps the old one otherwise (a lane first laid out with no
        // height would stay clipped away).
        node->markDirty(QSGNode::DirtyGeometry);
    }

    if (dirty_ & DirtyTiles) {
        // Reuse the texture of every image that is still shown; make one for each new image.
        std::unordered_map<qint64, QSGTexture*> previous;
        // The two vectors run in parallel and hold each key once, as the end of this block sees
        // to, so no texture is lost in the map.
        for (std::size_t i = 0; i < node->tile_keys.size(); ++i)
            previous.emplace(node->tile_keys[i], node->tile_textures[i]);
        std::vector<QSGTexture*> textures;
        std::vector<qint64> keys;
        std::vector<QRectF> rects;
        const std::size_t count = static_cast<std::size_t>(std::max(tile_count_, 0));
        for (std::size_t i = 0; i < count; ++i) {
            const QImage image =
                i < static_cast<std::size_t>(tile_images_.size()) ? tile_images_[static_cast<qsizetype>(i)] : QImage();
            const double tx = entry_or_default(tile_x_, i);
            const double tw = entry_or_default(tile_width_, i);
            // Written as !(x > 0.0) so that NaN is skipped as well as zero and negative sizes.
            if (image.isNull() || !(tw > 0.0) || !(h > 0.0)) continue;
            // Copies of a QImage share this key and a changed image gets a new one, so a tile that
            // merely moved needs no new upload.
            const qint64 key = image.cacheKey();
            QSGTexture* texture = nullptr;
            // The first tile with a known key takes its texture out of `previous`; a further tile
            // with that key finds it in `keys`. What is left in `previous` after the loop is no
            // longer shown.
            if (auto it = previous.find(key); it != previous.end()) {
                texture = it->second;
                previous.erase(it);
            } else if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                texture = textures[static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin())];
            } else {
                texture = make_texture(win, image);
            }
            // A tile whose texture could not be made is left out of all three vectors, so index i
            // means the same tile in each.
            if (texture == nullptr) continue;
            texture->setFiltering(QSGTexture::Linear);
            textures.push_back(texture);
            keys.push_back(key);
            rects.emplace_back(tx, 0.0, tw, h);
        }
        sync_nodes(
            &node->tiles, node->tile_nodes, textures.size(), [win] { return new_image_node(win); },
            [&](QSGImageNode* image_node, std::size_t i) { place_image(image_node, textures[i], rects[i]); });
        // Textures no longer shown go after the nodes stopped using them. A key
        // used twice shares one texture; drop it once.
        for (auto& [key, texture] : previous) {
            if (std::find(textures.begin(), textures.end(), texture) == textures.end()) drop_texture(texture);
        }
        // Stores each texture once even when several tiles share it: keys A, B, A become A, B.
        // This list decides what gets released, here in a later frame or in the destructor, and a
        // repeated entry would be deleted twice.
        std::vector<qint64> unique_keys;
        std::vector<QSGTexture*> unique_textures;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (std::find(unique_keys.begin(), unique_keys.end(), keys[i]) != unique_keys.end()) continue;
            unique_keys.push_back(keys[i]);
            unique_textures.push_back(textures[i]);
        }
        node->tile_keys = std::move(unique_keys);
        node->tile_textures = std::move(unique_textures);
    }

    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    const std::size_t bands = static_cast<std::size_t>(std::max(band_count_, 0));
    const auto band = [&](std::size_t i, QRectF& rect, QColor& color) {
        const double x = entry_or_default(band_x_, i);
        rect = QRectF(x, 0.0, band_width(x, entry_or_default(band_end_x_, i)), h);
        // The opacity replaces the band colour's own alpha; the two are not multiplied.
        color = with_opacity(color_at(band_colors_, i), band_opacity_);
    };
    const std::size_t marks = static_cast<std::size_t>(std::max(mark_count_, 0));
    const auto line = [&](std::size_t i, QRectF& rect, QColor& color) {
        rect = QRectF(entry_or_default(mark_x_, i), 0.0, mark_width_, h);
        color = color_at(mark_colors_, i);
    };
    // With flags switched off the count is 0, which empties the batch instead of leaving the old
    // flags on screen.
    const std::size_t flags = flags_shown_ ? marks : 0;
    const qreal dpr = win->effectiveDevicePixelRatio();
    // A flag's picture depends on its type (clamped; unknown types draw as
    // undetermined) and its colour.
    const auto flag_key = [&](std::size_t i) {
        const int type = entry_or_default(mark_types_, i);
        // The clamp gives −1 to 8 and the + 1 makes it 0 to 9, because small_key keeps the kind in
        // unsigned bits.
        const auto kind = static_cast<std::uint32_t>(std::clamp(type, -1, 8) + 1);
        return small_key(kind, color_at(mark_colors_, i).rgba(), dpr);
    };
    // Reverses flag_key: type 3 is stored as kind 4, the bits from 40 up give 4 again, and − 1
    // leads back to 3. The low 32 bits are the colour. Flags equal in type and colour thus share
    // one picture.
    const auto draw_key = [dpr](std::uint64_t key) {
        const int type = static_cast<int>((key >> 40) & 0xffffff) - 1;
        return draw_flag(type, QColor::fromRgba(static_cast<QRgb>(key & 0xffffffffu)), dpr);
    };
    const auto flag_rect = [&](std::size_t i) {
        return QRectF(flag_x(entry_or_default(mark_x_, i), entry_or_default(mark_types_, i)), 2.0, flag_size,
                      flag_size);
    };

    if (node->batched) {
        // Bands and marks are separate batches here, so a change to one leaves the other's
        // geometry alone.
        if (dirty_ & DirtyBands) node->band_batch->set(bands, band);
        if (dirty_ & DirtyMarks) {
            node->mark_batch->set(marks, line);
            node->flag_batch->set(
                win, flags,
                [&](std::size_t i, QRectF& rect) {
                    rect = flag_rect(i);
                    return flag_key(i);
                },
                draw_key);
        }
    } else if (dirty_ & (DirtyBands | DirtyMarks | DirtyLayout)) {
        PaintedLayer* overlay = node->overlay;
        overlay->begin(QRectF(0, 0, w, h));
        QRectF rect;
        QColor colour;
        const auto paint_bands = [&] {
            for (std::size_t i = 0; i < bands; ++i) {
                band(i, rect, colour);
                overlay->add_rect(rect, colour);
            }
        };
        // Bands are recorded either before the marks or after the flags, the same order
        // order_layers gives the hardware layers.
        if (!bands_over_marks_) paint_bands();
        for (std::size_t i = 0; i < marks; ++i) {
            line(i, rect, colour);
            overlay->add_rect(rect, colour);
        }
        // Keeps the store from growing without end when colours keep changing. Clearing takes
        // nothing from the overlay: begin has emptied its list, and its entries hold QImage copies
        // of their own. Flags still shown are drawn again in the loop below.
        if (node->flag_pictures.size() > 256) node->flag_pictures.clear();
        for (std::size_t i = 0; i < flags; ++i) {
            const std::uint64_t key = flag_key(i);
            auto it = node->flag_pictures.find(key);
            if (it == node->flag_pictures.end()) it = node->flag_pictures.emplace(key, draw_key(key)).first;
            overlay->add_picture(flag_rect(i), it->second);
        }
        if (bands_over_marks_) paint_bands();
        overlay->end();
    }

    if (dirty_ & DirtyPositions) {
        const PositionLine cursor = position_line(cursor_position_, view_start_, view_span_, w);
        const PositionLine play = position_line(playback_position_, view_start_, view_span_, w);
        const bool cursor_shown = position_lines_shown_ && cursor.shown;
        // The play line needs a running playback as well as a position inside the view; the cursor
        // does not.
        const bool play_shown = position_lines_shown_ && playback_running_ && play.shown;
        // There are always two nodes, cursor first and play line second, so the play line covers
        // the cursor where they meet. A hidden line keeps its node with an empty rectangle, which
        // avoids adding and removing nodes as playback starts and stops.
        place_rects(win, &node->lines, node->line_nodes, 2, [&](std::size_t i, QRectF& rect, QColor& color) {
            if (i == 0) {
                rect = cursor_shown ? QRectF(cursor.x, 0.0, 2.0, h) : QRectF();
                color = QColor(0xff, 0xeb, 0x3b);
            } else {
                rect = play_shown ? QRectF(play.x, 0.0, 2.0, h) : QRectF();
                color = QColor(0x4c, 0xaf, 0x50);
            }
        });
    }

    // Cleared last, once all parts have looked at their bits; the next frame then redraws just
    // what is marked from here on.
    dirty_ = 0;
    return node;
}

}  // namespace tovu::rec::components
