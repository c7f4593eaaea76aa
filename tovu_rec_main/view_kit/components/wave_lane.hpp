// One lane of a wave view, drawn in one scene-graph subtree: the peak-picture
// tiles, the silence bands, the marker lines, the marker flags (lane 0 of the
// detailed view) and the cursor and play-position lines.
//
// Inputs are the window's list models: `tiles` (roles image, tileX,
// tileWidth), `bands` (bandX, bandEndX, bandColor) and `marks` (markX,
// markColor, or the detailed view's markerX, markerColor, markerType).
// Tiles become textures straight from their images (one texture per distinct
// image, nothing copied through QML). Bands, lines and flags never get a node
// each: on the hardware path every layer is one geometry node whose vertex
// buffer an update rewrites (flags from one atlas texture), on the software
// renderer one painted node draws them all.
// Everything is clipped to the item less `clip_inset` on every side (the
// inside of a lane frame's border); x values stay measured from the item's
// left edge. The lane height is the item's height.
//
// Drawing order: tiles, bands, marker lines (views A and B), or tiles, marker
// lines, flags, bands (view C, `bands_over_marks`); the position lines last.
#pragma once

#include "view_kit/components/list_input.hpp"

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>

#include <vector>

namespace tovu::rec::components {

class WaveLane : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* tiles READ tiles WRITE set_tiles NOTIFY tilesChanged)
    Q_PROPERTY(QObject* bands READ bands WRITE set_bands NOTIFY bandsChanged)
    Q_PROPERTY(QObject* marks READ marks WRITE set_marks NOTIFY marksChanged)
    // Opacity of the band fill (replaces the colour's alpha): 0.15, view B 0.12.
    Q_PROPERTY(double bandOpacity READ band_opacity WRITE set_band_opacity NOTIFY bandsChanged)
    // Width of a marker line: 2, view B 1.
    Q_PROPERTY(double markWidth READ mark_width WRITE set_mark_width NOTIFY marksChanged)
    // Marker flags: 16 × 16 boxes at y 2 with the type icon in the marker colour.
    Q_PROPERTY(bool flagsShown READ flags_shown WRITE set_flags_shown NOTIFY marksChanged)
    Q_PROPERTY(bool bandsOverMarks READ bands_over_marks WRITE set_bands_over_marks NOTIFY layoutChanged)

    Q_PROPERTY(bool positionLinesShown READ position_lines_shown WRITE set_position_lines_shown NOTIFY positionsChanged)
    Q_PROPERTY(double viewStart READ view_start WRITE set_view_start NOTIFY positionsChanged)
    Q_PROPERTY(double viewSpan READ view_span WRITE set_view_span NOTIFY positionsChanged)
    Q_PROPERTY(double cursorPosition READ cursor_position WRITE set_cursor_position NOTIFY positionsChanged)
    Q_PROPERTY(double playbackPosition READ playback_position WRITE set_playback_position NOTIFY positionsChanged)
    Q_PROPERTY(bool playbackRunning READ playback_running WRITE set_playback_running NOTIFY positionsChanged)

    Q_PROPERTY(double clipInset READ clip_inset WRITE set_clip_inset NOTIFY layoutChanged)

public:
    explicit WaveLane(QQuickItem* parent = nullptr);
    ~WaveLane() override;

    QObject* tiles() const { return tiles_.model(); }
    QObject* bands() const { return bands_.model(); }
    QObject* marks() const { return marks_.model(); }
    void set_tiles(QObject* model);
    void set_bands(QObject* model);
    void set_marks(QObject* model);

    double band_opacity() const { return band_opacity_; }
    double mark_width() const { return mark_width_; }
    bool flags_shown() const { return flags_shown_; }
    bool bands_over_marks() const { return bands_over_marks_; }
    void set_band_opacity(double opacity);
    void set_mark_width(double width);
    void set_flags_shown(bool shown);
    void set_bands_over_marks(bool over);

    bool position_lines_shown() const { return position_lines_shown_; }
    double view_start() const { return view_start_; }
    double view_span() const { return view_span_; }
    double cursor_position() const { return cursor_position_; }
    double playback_position() const { return playback_position_; }
    bool playback_running() const { return playback_running_; }
    void set_position_lines_shown(bool shown);
    void set_view_start(double v);
    void set_view_span(double v);
    void set_cursor_position(double v);
    void set_playback_position(double v);
    void set_playback_running(bool running);

    double clip_inset() const { return clip_inset_; }
    void set_clip_inset(double inset);

signals:
    void tilesChanged();
    void bandsChanged();
    void marksChanged();
    void positionsChanged();
    void layoutChanged();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    enum Dirty : unsigned {
        DirtyTiles = 1,
        DirtyBands = 2,
        DirtyMarks = 4,
        DirtyPositions = 8,
        DirtyLayout = 16,
        DirtyAll = 31,
    };
    void mark_dirty(unsigned what);
    void source_changed(ModelSource& source);

    ModelSource tiles_, bands_, marks_;

    int tile_count_ = 0;
    QList<QImage> tile_images_;
    std::vector<double> tile_x_, tile_width_;

    int band_count_ = 0;
    std::vector<double> band_x_, band_end_x_;
    std::vector<QColor> band_colors_;
    double band_opacity_ = 0.15;

    int mark_count_ = 0;
    std::vector<double> mark_x_;
    std::vector<QColor> mark_colors_;
    std::vector<int> mark_types_;
    double mark_width_ = 2.0;
    bool flags_shown_ = false;
    bool bands_over_marks_ = false;

    bool position_lines_shown_ = false;
    double view_start_ = 0.0;
    double view_span_ = 0.0;
    double cursor_position_ = 0.0;
    double playback_position_ = 0.0;
    bool playback_running_ = false;

    double clip_inset_ = 0.0;

    unsigned dirty_ = DirtyAll;
};

}  // namespace tovu::rec::components
