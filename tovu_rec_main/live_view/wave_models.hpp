// The three wave views' view models: each lane's tiles and lines (A and B:
// marker lines; C: markers, bands, cursor and playhead lines and the
// pointer handling of the detail view).
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "live_view/view_model.hpp"
#include "window/components/wave_geometry.hpp"
#include "window/lane_model.hpp"
#include "window/list_models.hpp"
#include "window/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tovu::rec::window {

class PlaybackModel;
class MarkerModel;

class WaveAModel : public tovu::rec::window::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double wave_a_content_width READ wave_a_content_width WRITE set_wave_a_content_width NOTIFY
                   wave_a_content_width_changed FINAL)
    Q_PROPERTY(QVariant wave_a_extra READ wave_a_extra_variant NOTIFY wave_a_extra_changed FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* marks READ marks_model CONSTANT FINAL)

public:
    explicit WaveAModel(QObject* parent = nullptr);
    MarkLineListModel* marks_model() const { return marks_; }
    // The marker lines: x and colour, one line per x.
    void set_marks(QList<double> x, QList<QColor> colors) { marks_->replace(std::move(x), std::move(colors)); }

    double wave_a_content_width() const { return wave_a_content_width_; }
    void set_wave_a_content_width(double value) {
        if (assign(wave_a_content_width_, value)) emit wave_a_content_width_changed();
    }
    const QImage& wave_a_extra() const { return wave_a_extra_; }
    void set_wave_a_extra(QImage value) {
        if (assign(wave_a_extra_, std::move(value))) emit wave_a_extra_changed();
    }
    QVariant wave_a_extra_variant() const { return QVariant::fromValue(wave_a_extra_); }

signals:
    void wave_a_content_width_changed();
    void wave_a_extra_changed();

private:
    MarkLineListModel* marks_;
    double wave_a_content_width_ = 0.0;
    QImage wave_a_extra_;
};

// ---- wave view B ---------------------------------------------------------------------------
class WaveBModel : public tovu::rec::window::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QVariant wave_b_extra READ wave_b_extra_variant NOTIFY wave_b_extra_changed FINAL)
    Q_PROPERTY(double wave_b_pixel_width READ wave_b_pixel_width WRITE set_wave_b_pixel_width NOTIFY
                   wave_b_pixel_width_changed FINAL)
    Q_PROPERTY(
        double wave_b_window_x READ wave_b_window_x WRITE set_wave_b_window_x NOTIFY wave_b_window_x_changed FINAL)
    Q_PROPERTY(double wave_b_window_width READ wave_b_window_width WRITE set_wave_b_window_width NOTIFY
                   wave_b_window_width_changed FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* marks READ marks_model CONSTANT FINAL)

public:
    explicit WaveBModel(QObject* parent = nullptr);
    MarkLineListModel* marks_model() const { return marks_; }
    // The marker lines: x and colour, one line per x.
    void set_marks(QList<double> x, QList<QColor> colors) { marks_->replace(std::move(x), std::move(colors)); }

    const QImage& wave_b_extra() const { return wave_b_extra_; }
    void set_wave_b_extra(QImage value) {
        if (assign(wave_b_extra_, std::move(value))) emit wave_b_extra_changed();
    }
    QVariant wave_b_extra_variant() const { return QVariant::fromValue(wave_b_extra_); }
    double wave_b_pixel_width() const { return wave_b_pixel_width_; }
    void set_wave_b_pixel_width(double value) {
        if (assign(wave_b_pixel_width_, value)) emit wave_b_pixel_width_changed();
    }
    double wave_b_window_x() const { return wave_b_window_x_; }
    void set_wave_b_window_x(double value) {
        if (assign(wave_b_window_x_, value)) emit wave_b_window_x_changed();
    }
    double wave_b_window_width() const { return wave_b_window_width_; }
    void set_wave_b_window_width(double value) {
        if (assign(wave_b_window_width_, value)) emit wave_b_window_width_changed();
    }

signals:
    void wave_b_extra_changed();
    void wave_b_pixel_width_changed();
    void wave_b_window_x_changed();
    void wave_b_window_width_changed();

private:
    MarkLineListModel* marks_;
    QImage wave_b_extra_;
    double wave_b_pixel_width_ = 0.0;
    double wave_b_window_x_ = 0.0;
    double wave_b_window_width_ = 0.0;
};

// ---- wave view C: its lists, its lines and its pointer handling ------------------------------
class WaveCModel : public tovu::rec::window::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double wave_c_range_start READ wave_c_range_start_value WRITE set_wave_c_range_start_value NOTIFY
                   wave_c_range_start_changed FINAL)
    Q_PROPERTY(double wave_c_range_end READ wave_c_range_end_value WRITE set_wave_c_range_end_value NOTIFY
                   wave_c_range_end_changed FINAL)
    Q_PROPERTY(double wave_c_update_value READ wave_c_update_value WRITE set_wave_c_update_value NOTIFY
                   wave_c_update_value_changed FINAL)
    Q_PROPERTY(QVariant wave_c_extra READ wave_c_extra_variant NOTIFY wave_c_extra_changed FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* markers READ markers_model CONSTANT FINAL)

    // Width of the lane box (the left column's inner width), written by the window.
    Q_PROPERTY(double lane_width READ lane_width WRITE set_lane_width NOTIFY lane_width_changed)
    // Height the layout gives the first lane; the program renders view C at it (out).
    Q_PROPERTY(double wave_c_lane_height READ wave_c_lane_height WRITE set_wave_c_lane_height NOTIFY
                   wave_c_lane_height_changed)
    // max(range end − range start, 1), saturated to the int range.
    Q_PROPERTY(int wave_c_range_span READ wave_c_range_span NOTIFY range_changed)
    Q_PROPERTY(bool cursor_line_shown READ cursor_line_shown NOTIFY lines_changed)
    Q_PROPERTY(double cursor_line_x READ cursor_line_x NOTIFY lines_changed)
    Q_PROPERTY(bool playhead_line_shown READ playhead_line_shown NOTIFY lines_changed)
    Q_PROPERTY(double playhead_line_x READ playhead_line_x NOTIFY lines_changed)

public:
    WaveCModel(ViewModel* view, PlaybackModel* playback, MarkerModel* markers, QObject* parent = nullptr);
    WaveMarkerListModel* markers_model() const { return markers_; }

    double lane_width() const { return lane_width_; }
    void set_lane_width(double width);
    double wave_c_lane_height() const { return lane_height_; }
    void set_wave_c_lane_height(double height);
    int wave_c_range_span() const;
    bool cursor_line_shown() const;
    double cursor_line_x() const;
    bool playhead_line_shown() const;
    double playhead_line_x() const;

    // Sample under a pointer x in the view: view_start + x / lane width × total_samples.
    Q_INVOKABLE double sample_at(double x) const;
    // Left click: moves the undetermined marker while a move is armed, else sets the cursor.
    Q_INVOKABLE void click(double x);
    // Double click: stops playback while it runs, else plays from the cursor.
    Q_INVOKABLE void double_click();
    // Right press: probes for a marker, stores the menu position and sample.
    Q_INVOKABLE void right_press(double x, double y);
    // Wheel: zooms with Ctrl held, else scrolls.
    Q_INVOKABLE void wheel(double delta, bool ctrl);
    // Pointer moved over the view: the cursor follows it while a marker move is armed.
    Q_INVOKABLE void hover(double x);

    // Whole samples in C++; a real number in QML.
    std::int64_t wave_c_range_start() const { return to_sample_count(wave_c_range_start_); }
    void set_wave_c_range_start(std::int64_t value) { set_wave_c_range_start_value(static_cast<double>(value)); }
    double wave_c_range_start_value() const { return wave_c_range_start_; }
    void set_wave_c_range_start_value(double value) {
        if (assign(wave_c_range_start_, value)) emit wave_c_range_start_changed();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t wave_c_range_end() const { return to_sample_count(wave_c_range_end_); }
    void set_wave_c_range_end(std::int64_t value) { set_wave_c_range_end_value(static_cast<double>(value)); }
    double wave_c_range_end_value() const { return wave_c_range_end_; }
    void set_wave_c_range_end_value(double value) {
        if (assign(wave_c_range_end_, value)) emit wave_c_range_end_changed();
    }
    double wave_c_update_value() const { return wave_c_update_value_; }
    void set_wave_c_update_value(double value) {
        if (assign(wave_c_update_value_, value)) emit wave_c_update_value_changed();
    }
    const QImage& wave_c_extra() const { return wave_c_extra_; }
    void set_wave_c_extra(QImage value) {
        if (assign(wave_c_extra_, std::move(value))) emit wave_c_extra_changed();
    }
    QVariant wave_c_extra_variant() const { return QVariant::fromValue(wave_c_extra_); }

signals:
    void wave_c_range_start_changed();
    void wave_c_range_end_changed();
    void wave_c_update_value_changed();
    void wave_c_extra_changed();
    void lane_width_changed();
    void wave_c_lane_height_changed();
    void range_changed();
    void lines_changed();

private:
    components::PositionLine line_at(double position) const;
    double ratio_at(double x) const;

    ViewModel* view_;
    PlaybackModel* playback_;
    MarkerModel* marker_model_;
    WaveMarkerListModel* markers_;
    double lane_width_ = 0.0;
    double lane_height_ = 140.0;
    double wave_c_range_start_ = 0.0;
    double wave_c_range_end_ = 0.0;
    double wave_c_update_value_ = 0.0;
    QImage wave_c_extra_;
};

}  // namespace tovu::rec::window
