/*
 * Turns levels into bar fractions, pixel positions, colours and texts for a meter whose scale runs
 * from -60 to 0 dB. The free functions hold most of the arithmetic, and the MeterMapping methods
 * largely pass through to them.
 */
#include "tovu/ui/meter_mapping.hpp"

#include <algorithm>
#include <cmath>

namespace tovu::ui {

namespace {

// Limits to at most 1, then to at least 0; NaN reads as an empty bar.
double limit_fraction(double f) {
    // std::min and std::max would let NaN through in this argument order.
    if (std::isnan(f)) return 0.0;
    return std::max(std::min(f, 1.0), 0.0);
}

}  // namespace

// 100 gives 0 dB and a full bar; 10 gives -20 dB, so 40/60 or about 0.67. Zero, negative and NaN
// input skip the logarithm and give 0.
double percent_fraction(double percent) {
    double t = 0.0;
    if (percent > 0.0) {
        const float d = static_cast<float>(20.0 * std::log10(percent / 100.0));
        t = static_cast<double>(d) + 60.0;
    }
    return limit_fraction(t / 60.0);
}

double db_fraction(double db) {
    return limit_fraction((db + 60.0) / 60.0);
}

double meter_marker_x(double fraction, double width) {
    const double w = std::max(width, 0.0);
    // At width 100, fraction 0.5 gives 49, 1.0 gives 98 and 0 gives 0; widths below 2 also give 0.
    return std::max(std::min(fraction * w - 1.0, w - 2.0), 0.0);
}

QColor peak_fill_color(double percent) {
    return percent > 80.0 ? QColor(0xf4, 0x43, 0x36) : QColor(0x21, 0x96, 0xf3);
}

QString loudness_readout(double db) {
    if (!std::isfinite(db) || db < -60.0) return {};
    return QString::number(static_cast<long long>(std::round(db))) + QStringLiteral(" LUFS");
}

QList<double> meter_scale_marks() {
    return {0.0, -10.0, -20.0, -30.0, -40.0, -50.0, -60.0};
}

double MeterMapping::percentFraction(double percent) const {
    return tovu::ui::percent_fraction(percent);
}
double MeterMapping::dbFraction(double db) const {
    return tovu::ui::db_fraction(db);
}
double MeterMapping::fillWidth(double fraction, double width) const {
    return fraction * std::max(width, 0.0);
}
double MeterMapping::markerX(double fraction, double width) const {
    return meter_marker_x(fraction, width);
}
QColor MeterMapping::peakFillColor(double percent) const {
    return tovu::ui::peak_fill_color(percent);
}
QString MeterMapping::readoutText(double db) const {
    return loudness_readout(db);
}
QString MeterMapping::tickText(double db) const {
    return QString::number(static_cast<long long>(std::round(db)));
}

}  // namespace tovu::ui
