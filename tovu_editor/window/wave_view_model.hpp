// View model of the wave view: both lanes, the time ruler, the overview strip and the spectrum, their pictures and the
// lines drawn over them, and what the pointer does there. Each property reads and writes the port member of its name
// and is signalled as <name>Changed; each invokable raises the callback of its name. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string_view>

#include "window/qt_values.hpp"
#include "window_port/wave_view_port.hpp"

namespace tovu::editor {

class WaveViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QVariant first_channel_image READ get_first_channel_image NOTIFY first_channel_imageChanged)
    Q_PROPERTY(QVariant second_channel_image READ get_second_channel_image NOTIFY second_channel_imageChanged)
    Q_PROPERTY(QVariant time_ruler_image READ get_time_ruler_image NOTIFY time_ruler_imageChanged)
    Q_PROPERTY(QVariant overview_image READ get_overview_image NOTIFY overview_imageChanged)
    Q_PROPERTY(QVariant spectrum_image READ get_spectrum_image NOTIFY spectrum_imageChanged)
    Q_PROPERTY(float cursor_x READ get_cursor_x WRITE set_cursor_x NOTIFY cursor_xChanged)
    Q_PROPERTY(float playhead_x READ get_playhead_x WRITE set_playhead_x NOTIFY playhead_xChanged)
    Q_PROPERTY(float selection_x READ get_selection_x WRITE set_selection_x NOTIFY selection_xChanged)
    Q_PROPERTY(float selection_width READ get_selection_width WRITE set_selection_width NOTIFY selection_widthChanged)
    Q_PROPERTY(QList<double> marker_positions READ get_marker_positions WRITE set_marker_positions NOTIFY
                   marker_positionsChanged)
    // The positions also as a model updated in place.
    Q_PROPERTY(tovu::editor::PositionModel* marker_positions_model READ get_marker_positions_model CONSTANT)
    Q_PROPERTY(float overview_view_x READ get_overview_view_x WRITE set_overview_view_x NOTIFY overview_view_xChanged)
    Q_PROPERTY(float overview_view_width READ get_overview_view_width WRITE set_overview_view_width NOTIFY
                   overview_view_widthChanged)
    Q_PROPERTY(
        float overview_cursor_x READ get_overview_cursor_x WRITE set_overview_cursor_x NOTIFY overview_cursor_xChanged)
    Q_PROPERTY(float overview_playhead_x READ get_overview_playhead_x WRITE set_overview_playhead_x NOTIFY
                   overview_playhead_xChanged)
    Q_PROPERTY(QList<double> overview_marker_positions READ get_overview_marker_positions WRITE
                   set_overview_marker_positions NOTIFY overview_marker_positionsChanged)
    // The positions also as a model updated in place.
    Q_PROPERTY(
        tovu::editor::PositionModel* overview_marker_positions_model READ get_overview_marker_positions_model CONSTANT)

public:
    WaveViewModel(WaveViewPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    QVariant get_first_channel_image() const { return QVariant::fromValue(first_channel_image_qimage_); }
    QVariant get_second_channel_image() const { return QVariant::fromValue(second_channel_image_qimage_); }
    QVariant get_time_ruler_image() const { return QVariant::fromValue(time_ruler_image_qimage_); }
    QVariant get_overview_image() const { return QVariant::fromValue(overview_image_qimage_); }
    QVariant get_spectrum_image() const { return QVariant::fromValue(spectrum_image_qimage_); }
    float get_cursor_x() const { return to_qt(port_.cursor_x.get()); }
    void set_cursor_x(const float& value) { port_.cursor_x.set(from_qt(value)); }
    float get_playhead_x() const { return to_qt(port_.playhead_x.get()); }
    void set_playhead_x(const float& value) { port_.playhead_x.set(from_qt(value)); }
    float get_selection_x() const { return to_qt(port_.selection_x.get()); }
    void set_selection_x(const float& value) { port_.selection_x.set(from_qt(value)); }
    float get_selection_width() const { return to_qt(port_.selection_width.get()); }
    void set_selection_width(const float& value) { port_.selection_width.set(from_qt(value)); }
    QList<double> get_marker_positions() const { return to_qt(port_.marker_positions.get()); }
    void set_marker_positions(const QList<double>& value) { port_.marker_positions.set(from_qt(value)); }
    PositionModel* get_marker_positions_model() const { return marker_positions_model_; }
    float get_overview_view_x() const { return to_qt(port_.overview_view_x.get()); }
    void set_overview_view_x(const float& value) { port_.overview_view_x.set(from_qt(value)); }
    float get_overview_view_width() const { return to_qt(port_.overview_view_width.get()); }
    void set_overview_view_width(const float& value) { port_.overview_view_width.set(from_qt(value)); }
    float get_overview_cursor_x() const { return to_qt(port_.overview_cursor_x.get()); }
    void set_overview_cursor_x(const float& value) { port_.overview_cursor_x.set(from_qt(value)); }
    float get_overview_playhead_x() const { return to_qt(port_.overview_playhead_x.get()); }
    void set_overview_playhead_x(const float& value) { port_.overview_playhead_x.set(from_qt(value)); }
    QList<double> get_overview_marker_positions() const { return to_qt(port_.overview_marker_positions.get()); }
    void set_overview_marker_positions(const QList<double>& value) {
        port_.overview_marker_positions.set(from_qt(value));
    }
    PositionModel* get_overview_marker_positions_model() const { return overview_marker_positions_model_; }

    Q_INVOKABLE void play_stop_clicked_2() {
        if (!gate_.may_raise()) return void();
        return port_.play_stop_clicked_2.raise();
    }
    Q_INVOKABLE void stop_clicked() {
        if (!gate_.may_raise()) return void();
        return port_.stop_clicked.raise();
    }
    Q_INVOKABLE void waveform_pressed() {
        if (!gate_.may_raise()) return void();
        return port_.waveform_pressed.raise();
    }
    Q_INVOKABLE void waveform_clicked(double a) {
        if (!gate_.may_raise()) return void();
        return port_.waveform_clicked.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void waveform_dragged(double a, double b) {
        if (!gate_.may_raise()) return void();
        return port_.waveform_dragged.raise(static_cast<float>(a), static_cast<float>(b));
    }
    Q_INVOKABLE void waveform_released() {
        if (!gate_.may_raise()) return void();
        return port_.waveform_released.raise();
    }
    Q_INVOKABLE void marker_right_clicked(double a) {
        if (!gate_.may_raise()) return void();
        return port_.marker_right_clicked.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void select_between_markers(double a) {
        if (!gate_.may_raise()) return void();
        return port_.select_between_markers.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void waveform_wheel(double a, bool b) {
        if (!gate_.may_raise()) return void();
        return port_.waveform_wheel.raise(static_cast<float>(a), b);
    }
    Q_INVOKABLE void scrollbar_moved(double a) {
        if (!gate_.may_raise()) return void();
        return port_.scrollbar_moved.raise(static_cast<float>(a));
    }

signals:
    void first_channel_imageChanged();
    void second_channel_imageChanged();
    void time_ruler_imageChanged();
    void overview_imageChanged();
    void spectrum_imageChanged();
    void cursor_xChanged();
    void playhead_xChanged();
    void selection_xChanged();
    void selection_widthChanged();
    void marker_positionsChanged();
    void overview_view_xChanged();
    void overview_view_widthChanged();
    void overview_cursor_xChanged();
    void overview_playhead_xChanged();
    void overview_marker_positionsChanged();

private:
    WaveViewPort& port_;
    const RaiseGate& gate_;
    QImage first_channel_image_qimage_;
    QImage second_channel_image_qimage_;
    QImage time_ruler_image_qimage_;
    QImage overview_image_qimage_;
    QImage spectrum_image_qimage_;
    PositionModel* marker_positions_model_ = new PositionModel(this);
    PositionModel* overview_marker_positions_model_ = new PositionModel(this);
};

}  // namespace tovu::editor
