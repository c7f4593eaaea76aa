// The level meters' mappings from levels to bar geometry, colour and readout.
// All bars span -60 dB (left end) to 0 dB (right end).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

namespace tovu::ui {

// Fraction of the bar for a peak in percent of full scale (linear amplitude):
// 20·log10(v/100) + 60 over 60, limited to 0 … 1; 0 for v ≤ 0.
double percent_fraction(double percent);
// Fraction of the bar for a level in dB: (L + 60) / 60, limited to 0 … 1.
double db_fraction(double db);
// Left edge of the 2 px marker on a bar of width w: fraction·w − 1, at most
// w − 2, at least 0.
double meter_marker_x(double fraction, double width);
// Upper fill colour: red above 80 %, otherwise blue.
QColor peak_fill_color(double percent);
// "-23 LUFS": rounded half away from zero; empty below -60 dB.
QString loudness_readout(double db);
// The dB values of the scale ticks, left to right in list order.
QList<double> meter_scale_marks();

class MeterMapping : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<double> scaleMarks READ scale_marks CONSTANT)

public:
    using QObject::QObject;

    QList<double> scale_marks() const { return meter_scale_marks(); }
    Q_INVOKABLE double percentFraction(double percent) const;
    Q_INVOKABLE double dbFraction(double db) const;
    Q_INVOKABLE double fillWidth(double fraction, double width) const;
    Q_INVOKABLE double markerX(double fraction, double width) const;
    Q_INVOKABLE QColor peakFillColor(double percent) const;
    Q_INVOKABLE QString readoutText(double db) const;
    // Tick label: the dB value as a whole number ("0", "-10" …).
    Q_INVOKABLE QString tickText(double db) const;
};

}  // namespace tovu::ui
