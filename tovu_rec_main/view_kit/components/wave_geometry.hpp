// Geometry rules of the wave views' overlays, shared by the scene-graph items
// and the QML of the title strip.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantMap>

namespace tovu::rec::components {

// A cursor or play-position line of a lane `width` px wide showing `view_span`
// samples from `view_start`: shown while the position lies inside the span
// (both ends included); x = (position − start)·width / max(span, 1), not below
// 0, and not beyond width − 2 so that a line at the right end stays visible.
struct PositionLine {
    bool shown = false;
    double x = 0.0;
};
PositionLine position_line(double position, double view_start, double view_span, double width);

// Left edge of a 16 px marker flag: right of the line for a pause start (3),
// left of it for a pause end (4), centred otherwise.
double flag_x(double marker_x, int type);

// Width of a silence band: end − x (as a float), at least 1.
double band_width(double x, double end_x);

// `color` with its alpha replaced by opacity (clamped to 0 … 1) · 255, rounded.
QColor with_opacity(const QColor& color, double opacity);

// A title's box in the title strip: from its start (or the left edge) to its
// end (or the right edge when it has none, end < 0), at least 2 px wide;
// absent when start < 0 or the title lies outside [range_start, range_end].
struct TitleBox {
    bool visible = false;
    double x = 0.0;
    double width = 0.0;
};
TitleBox title_box(double start, double end, double range_start, double range_end, double width);
// Whether a title has a box in the strip (title_box(...).visible).
bool title_box_shown(double start, double end, double range_start, double range_end);

class WaveGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // {visible, x, width} of a title box.
    Q_INVOKABLE QVariantMap titleBox(double start, double end, double range_start, double range_end,
                                     double width) const;
    // Whether a title has a box: cheaper than the box, for the many titles
    // out of the range.
    Q_INVOKABLE bool titleBoxShown(double start, double end, double range_start, double range_end) const;
};

}  // namespace tovu::rec::components
