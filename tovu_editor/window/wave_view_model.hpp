// View model of the wave view: both lanes, the time ruler, the overview strip and the spectrum, their pictures and the
// lines drawn over them, and what the pointer does there. Each property is the port member of its name in camelCase
// (cursorX: cursor_x), read and written through the snake_case accessors and signalled as <name>Changed; each invokable
// raises the callback it spells in camelCase. UI thread only.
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

// Offers the wave view's port to the markup in three ways. Plain numbers and position lists are
// read from the port at each call; pictures are served from QImage copies, and markers also from
// position models, both renewed by notify. Pointer actions go through the gate to the port's
// callbacks, with nothing remembered between one call and the next. A picture or model therefore
// follows its port member only if notify is called with that member's name.
class WaveViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the editor window")
    Q_PROPERTY(QVariant firstChannelImage READ first_channel_image NOTIFY firstChannelImageChanged)
    Q_PROPERTY(QVariant secondChannelImage READ second_channel_image NOTIFY secondChannelImageChanged)
    Q_PROPERTY(QVariant timeRulerImage READ time_ruler_image NOTIFY timeRulerImageChanged)
    Q_PROPERTY(QVariant overviewImage READ overview_image NOTIFY overviewImageChanged)
    Q_PROPERTY(QVariant spectrumImage READ spectrum_image NOTIFY spectrumImageChanged)
    Q_PROPERTY(float cursorX READ cursor_x WRITE set_cursor_x NOTIFY cursorXChanged)
    Q_PROPERTY(float playheadX READ playhead_x WRITE set_playhead_x NOTIFY playheadXChanged)
    Q_PROPERTY(float selectionX READ selection_x WRITE set_selection_x NOTIFY selectionXChanged)
    Q_PROPERTY(float selectionWidth READ selection_width WRITE set_selection_width NOTIFY selectionWidthChanged)
    Q_PROPERTY(
        QList<double> markerPositions READ marker_positions WRITE set_marker_positions NOTIFY markerPositionsChanged)
    // The positions also as a model updated in place.
    Q_PROPERTY(tovu::editor::PositionModel* markerPositionsModel READ marker_positions_model CONSTANT)
    Q_PROPERTY(float overviewViewX READ overview_view_x WRITE set_overview_view_x NOTIFY overviewViewXChanged)
    Q_PROPERTY(
        float overviewViewWidth READ overview_view_width WRITE set_overview_view_width NOTIFY overviewViewWidthChanged)
    Q_PROPERTY(float overviewCursorX READ overview_cursor_x WRITE set_overview_cursor_x NOTIFY overviewCursorXChanged)
    Q_PROPERTY(
        float overviewPlayheadX READ overview_playhead_x WRITE set_overview_playhead_x NOTIFY overviewPlayheadXChanged)
    Q_PROPERTY(QList<double> overviewMarkerPositions READ overview_marker_positions WRITE set_overview_marker_positions
                   NOTIFY overviewMarkerPositionsChanged)
    // The positions also as a model updated in place.
    Q_PROPERTY(tovu::editor::PositionModel* overviewMarkerPositionsModel READ overview_marker_positions_model CONSTANT)

public:
    // Port and gate are held by reference and must outlive the model. Nothing is read from the
    // port here: a picture it already holds shows up only after notify has been called with its
    // name.
    WaveViewModel(WaveViewPort& port, const RaiseGate& gate, QObject* parent)
        : QObject(parent), port_(port), gate_(gate) {}

    // Signals the change of the property `name`; false when it is none of this
    // model's.
    bool notify(std::string_view name);

    // Wraps the copy made by notify, a null QImage before the first one. Copies of a QImage share
    // their pixels and cache key, so a ViewImage given the same picture twice returns early from
    // set_image.
    QVariant first_channel_image() const { return QVariant::fromValue(first_channel_image_qimage_); }
    QVariant second_channel_image() const { return QVariant::fromValue(second_channel_image_qimage_); }
    QVariant time_ruler_image() const { return QVariant::fromValue(time_ruler_image_qimage_); }
    QVariant overview_image() const { return QVariant::fromValue(overview_image_qimage_); }
    QVariant spectrum_image() const { return QVariant::fromValue(spectrum_image_qimage_); }
    // Read straight from the port, unlike the pictures above, so there is no copy that could lag
    // behind.
    float cursor_x() const { return to_qt(port_.cursor_x.get()); }
    // Writes the port only; cursorXChanged follows when notify("cursor_x") is called. The gate is
    // not asked for property writes, here or in the setters below.
    void set_cursor_x(const float& value) { port_.cursor_x.set(from_qt(value)); }
    float playhead_x() const { return to_qt(port_.playhead_x.get()); }
    void set_playhead_x(const float& value) { port_.playhead_x.set(from_qt(value)); }
    float selection_x() const { return to_qt(port_.selection_x.get()); }
    void set_selection_x(const float& value) { port_.selection_x.set(from_qt(value)); }
    float selection_width() const { return to_qt(port_.selection_width.get()); }
    void set_selection_width(const float& value) { port_.selection_width.set(from_qt(value)); }
    // Gives the whole list at each read. The model below carries the same positions and is updated
    // in place, so a view bound to it keeps its model object when markers change.
    QList<double> marker_positions() const { return to_qt(port_.marker_positions.get()); }
    // Does not touch the position model: that follows in notify("marker_positions"), which reads
    // the list back from the port.
    void set_marker_positions(const QList<double>& value) { port_.marker_positions.set(from_qt(value)); }
    // The pointer stays the same for the life of this object, which is why the property can be
    // CONSTANT; changes are told by the position model itself.
    PositionModel* marker_positions_model() const { return marker_positions_model_; }
    float overview_view_x() const { return to_qt(port_.overview_view_x.get()); }
    void set_overview_view_x(const float& value) { port_.overview_view_x.set(from_qt(value)); }
    float overview_view_width() const { return to_qt(port_.overview_view_width.get()); }
    void set_overview_view_width(const float& value) { port_.overview_view_width.set(from_qt(value)); }
    float overview_cursor_x() const { return to_qt(port_.overview_cursor_x.get()); }
    void set_overview_cursor_x(const float& value) { port_.overview_cursor_x.set(from_qt(value)); }
    float overview_playhead_x() const { return to_qt(port_.overview_playhead_x.get()); }
    void set_overview_playhead_x(const float& value) { port_.overview_playhead_x.set(from_qt(value)); }
    QList<double> overview_marker_positions() const { return to_qt(port_.overview_marker_positions.get()); }
    // Works on the overview's own list; the markers of the lanes are a separate port member with a
    // separate model, and neither is derived from the other here.
    void set_overview_marker_positions(const QList<double>& value) {
        port_.overview_marker_positions.set(from_qt(value));
    }
    PositionModel* overview_marker_positions_model() const { return overview_marker_positions_model_; }

    Q_INVOKABLE void playStopClicked2() {
        // Each invokable begins with this check. A refused action is dropped and the markup gets
        // no sign of it, since the method returns nothing either way.
        if (!gate_.may_raise()) return void();
        return port_.play_stop_clicked_2.raise();
    }
    Q_INVOKABLE void stopClicked() {
        if (!gate_.may_raise()) return void();
        return port_.stop_clicked.raise();
    }
    // Press, click, drag and release are passed on one by one; the model neither pairs them nor
    // checks their order. The gate is asked for each, so a press may get through while the
    // matching release does not.
    Q_INVOKABLE void waveformPressed() {
        if (!gate_.may_raise()) return void();
        return port_.waveform_pressed.raise();
    }
    Q_INVOKABLE void waveformClicked(double a) {
        if (!gate_.may_raise()) return void();
        // Narrowed from the markup's double to the port's float. Whole numbers up to 16777216 stay
        // exact; 16777217 would become 16777216.
        return port_.waveform_clicked.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void waveformDragged(double a, double b) {
        if (!gate_.may_raise()) return void();
        // Both numbers are passed in the order given: they are not sorted, so the first may be the
        // larger.
        return port_.waveform_dragged.raise(static_cast<float>(a), static_cast<float>(b));
    }
    Q_INVOKABLE void waveformReleased() {
        if (!gate_.may_raise()) return void();
        return port_.waveform_released.raise();
    }
    Q_INVOKABLE void markerRightClicked(double a) {
        if (!gate_.may_raise()) return void();
        return port_.marker_right_clicked.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void selectBetweenMarkers(double a) {
        if (!gate_.may_raise()) return void();
        // Only hands on the number; the marker positions held by the port are not consulted here.
        return port_.select_between_markers.raise(static_cast<float>(a));
    }
    Q_INVOKABLE void waveformWheel(double a, bool b) {
        if (!gate_.may_raise()) return void();
        // The number is narrowed like the others, the flag goes on unchanged.
        return port_.waveform_wheel.raise(static_cast<float>(a), b);
    }
    Q_INVOKABLE void scrollbarMoved(double a) {
        if (!gate_.may_raise()) return void();
        // Raises the callback without writing overview_view_x, so that property moves only once
        // the port is set.
        return port_.scrollbar_moved.raise(static_cast<float>(a));
    }

signals:
    // The five picture signals must come after the matching QImage has been replaced, as notify
    // does, or bindings would fetch the old picture.
    void firstChannelImageChanged();
    void secondChannelImageChanged();
    void timeRulerImageChanged();
    void overviewImageChanged();
    void spectrumImageChanged();
    void cursorXChanged();
    void playheadXChanged();
    void selectionXChanged();
    void selectionWidthChanged();
    void markerPositionsChanged();
    void overviewViewXChanged();
    void overviewViewWidthChanged();
    void overviewCursorXChanged();
    void overviewPlayheadXChanged();
    void overviewMarkerPositionsChanged();

private:
    WaveViewPort& port_;
    const RaiseGate& gate_;
    // The pictures as the markup gets them, written by notify alone. Each stays null until its
    // first change is reported.
    QImage first_channel_image_qimage_;
    QImage second_channel_image_qimage_;
    QImage time_ruler_image_qimage_;
    QImage overview_image_qimage_;
    QImage spectrum_image_qimage_;
    // Created with this object as parent, so Qt deletes it along with the view model and no
    // destructor is needed. It is filled by notify, not here.
    PositionModel* marker_positions_model_ = new PositionModel(this);
    PositionModel* overview_marker_positions_model_ = new PositionModel(this);
};

}  // namespace tovu::editor
