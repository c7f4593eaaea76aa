/*
 * Turns sample positions into pixels for lines, flags, silence bands and title boxes, in functions
 * that keep no state. title_box takes its visibility from title_box_shown, the same test the title
 * strip's filter uses, so filter and box agree. WaveGeometry passes both on to QML, the box as a
 * map.
 */
#include "view_kit/components/wave_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace tovu::rec::components {

PositionLine position_line(double position, double view_start, double view_span, double width) {
    PositionLine line;
    line.shown = view_start <= position && position <= view_start + view_span;
    double x = (position - view_start) * width / std::max(view_span, 1.0);
    if (std::isnan(x)) x = 0.0;
    // The upper limit comes first and zero last, because a lane narrower than 2 px would otherwise
    // end with a negative x. At width 500, a position at the end of the span gives 500, then 498.
    x = std::min(x, width - 2.0);
    line.x = std::max(x, 0.0);
    return line;
}

// For a marker at 100 the flag covers 102 to 118 (type 3), 82 to 98 (type 4) or 92 to 108.
double flag_x(double marker_x, int type) {
    if (type == 3) return marker_x + 2.0;
    if (type == 4) return marker_x - 18.0;
    return marker_x - 8.0;
}

double band_width(double x, double end_x) {
    return std::max(static_cast<double>(static_cast<float>(end_x - x)), 1.0);
}

QColor with_opacity(const QColor& color, double opacity) {
    QColor c = color.isValid() ? color : QColor(0, 0, 0, 0);
    // std::clamp lets NaN through, and rounding NaN to an integer gives no defined value.
    const double a = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    c.setAlpha(static_cast<int>(std::lround(a * 255.0)));
    return c;
}

bool title_box_shown(double start, double end, double range_start, double range_end) {
    const double end0 = end >= 0.0 ? end : range_end;
    return start >= 0.0 && end0 >= range_start && range_end >= start;
}

TitleBox title_box(double start, double end, double range_start, double range_end, double width) {
    TitleBox box;
    const double span = std::max(range_end - range_start, 1.0);
    const double end0 = end >= 0.0 ? end : range_end;
    const double first = std::max(start, range_start);
    const double last = std::min(end0, range_end);
    box.visible = title_box_shown(start, end, range_start, range_end);
    box.x = (first - range_start) * width / span;
    // Start 50, end 150, range 100 to 300, width 400: the span is 200, x is 0 and the width 50 ·
    // 400 / 200 = 100. For a title outside the range last − first can be negative; the width is
    // then 2 and `visible` false.
    box.width = std::max((last - first) * width / span, 2.0);
    return box;
}

QVariantMap WaveGeometry::titleBox(double start, double end, double range_start, double range_end, double width) const {
    const TitleBox box = components::title_box(start, end, range_start, range_end, width);
    return {
        {QStringLiteral("visible"), box.visible}, {QStringLiteral("x"), box.x}, {QStringLiteral("width"), box.width}};
}

bool WaveGeometry::titleBoxShown(double start, double end, double range_start, double range_end) const {
    return components::title_box_shown(start, end, range_start, range_end);
}

}  // namespace tovu::rec::components
