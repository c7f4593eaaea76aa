// The three wave views' view models: each lane's tiles and lines (A and B:
// marker lines; C: markers, bands, cursor and playhead lines and the
// pointer handling of the detail view).
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "live_view/view_model.hpp"
#include "view_kit/components/wave_geometry.hpp"
#include "view_kit/lane_model.hpp"
#include "view_kit/list_models.hpp"
#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tovu::rec {
class MarkerModel;
}
namespace tovu::rec::playback {
class PlaybackModel;
}

namespace tovu::rec::live_view {

class WaveAModel : public tovu::rec::view_kit::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double waveAContentWidth READ wave_a_content_width WRITE set_wave_a_content_width NOTIFY
                   waveAContentWidthChanged FINAL)
    Q_PROPERTY(QVariant waveAExtra READ wave_a_extra_variant NOTIFY waveAExtraChanged FINAL)
    Q_PROPERTY(tovu::rec::view_kit::CountedListModel* marks READ marks_model CONSTANT FINAL)

public:
    explicit WaveAModel(QObject* parent = nullptr);
    view_kit::MarkLineListModel* marks_model() const { return marks_; }
    // The marker lines: x and colour, one line per x.
    void set_marks(QList<double> x, QList<QColor> colors) { marks_->replace(std::move(x), std::move(colors)); }

    double wave_a_content_width() const { return wave_a_content_width_; }
    void set_wave_a_content_width(double value) {
        if (view_kit::assign(wave_a_content_width_, value)) emit waveAContentWidthChanged();
    }
    const QImage& wave_a_extra() const { return wave_a_extra_; }
    void set_wave_a_extra(QImage value) {
        if (view_kit::assign(wave_a_extra_, std::move(value))) emit waveAExtraChanged();
    }
    QVariant wave_a_extra_variant() const { return QVariant::fromValue(wave_a_extra_); }

signals:
    void waveAContentWidthChanged();
    void waveAExtraChanged();

private:
    view_kit::MarkLineListModel* marks_;
    double wave_a_content_width_ = 0.0;
    QImage wave_a_extra_;
};

// ---- wave view B ---------------------------------------------------------------------------
class WaveBModel : public tovu::rec::view_kit::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QVariant waveBExtra READ wave_b_extra_variant NOTIFY waveBExtraChanged FINAL)
    Q_PROPERTY(
        double waveBPixelWidth READ wave_b_pixel_width WRITE set_wave_b_pixel_width NOTIFY waveBPixelWidthChanged FINAL)
    Q_PROPERTY(double waveBWindowX READ wave_b_window_x WRITE set_wave_b_window_x NOTIFY waveBWindowXChanged FINAL)
    Q_PROPERTY(double waveBWindowWidth READ wave_b_window_width WRITE set_wave_b_window_width NOTIFY
                   waveBWindowWidthChanged FINAL)
    Q_PROPERTY(tovu::rec::view_kit::CountedListModel* marks READ marks_model CONSTANT FINAL)

public:
    explicit WaveBModel(QObject* parent = nullptr);
    view_kit::MarkLineListModel* marks_model() const { return marks_; }
    // The marker lines: x and colour, one line per x.
    void set_marks(QList<double> x, QList<QColor> colors) { marks_->replace(std::move(x), std::move(colors)); }

    const QImage& wave_b_extra() const { return wave_b_extra_; }
    void set_wave_b_extra(QImage value) {
        if (view_kit::assign(wave_b_extra_, std::move(value))) emit waveBExtraChanged();
    }
    QVariant wave_b_extra_variant() const { return QVariant::fromValue(wave_b_extra_); }
    double wave_b_pixel_width() const { return wave_b_pixel_width_; }
    void set_wave_b_pixel_width(double value) {
        if (view_kit::assign(wave_b_pixel_width_, value)) emit waveBPixelWidthChanged();
    }
    double wave_b_window_x() const { return wave_b_window_x_; }
    void set_wave_b_window_x(double value) {
        if (view_kit::assign(wave_b_window_x_, value)) emit waveBWindowXChanged();
    }
    double wave_b_window_width() const { return wave_b_window_width_; }
    void set_wave_b_window_width(double value) {
        if (view_kit::assign(wave_b_window_width_, value)) emit waveBWindowWidthChanged();
    }

signals:
    void waveBExtraChanged();
    void waveBPixelWidthChanged();
    void waveBWindowXChanged();
    void waveBWindowWidthChanged();

private:
    view_kit::MarkLineListModel* marks_;
    QImage wave_b_extra_;
    double wave_b_pixel_width_ = 0.0;
    double wave_b_window_x_ = 0.0;
    double wave_b_window_width_ = 0.0;
};

// ---- wave view C: its lists, its lines and its pointer handling ------------------------------
class WaveCModel : public tovu::rec::view_kit::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double waveCRangeStart READ wave_c_range_start_value WRITE set_wave_c_range_start_value NOTIFY
                   waveCRangeStartChanged FINAL)
    Q_PROPERTY(double waveCRangeEnd READ wave_c_range_end_value WRITE set_wave_c_range_end_value NOTIFY
                   waveCRangeEndChanged FINAL)
    Q_PROPERTY(double waveCUpdateValue READ wave_c_update_value WRITE set_wave_c_update_value NOTIFY
                   waveCUpdateValueChanged FINAL)
    Q_PROPERTY(QVariant waveCExtra READ wave_c_extra_variant NOTIFY waveCExtraChanged FINAL)
    Q_PROPERTY(tovu::rec::view_kit::CountedListModel* markers READ markers_model CONSTANT FINAL)

    // Width of the lane box (the left column's inner width), written by the window.
    Q_PROPERTY(double laneWidth READ lane_width WRITE set_lane_width NOTIFY laneWidthChanged)
    // Height the layout gives the first lane; the program renders view C at it (out).
    Q_PROPERTY(
        double waveCLaneHeight READ wave_c_lane_height WRITE set_wave_c_lane_height NOTIFY waveCLaneHeightChanged)
    // max(range end − range start, 1), saturated to the int range.
    Q_PROPERTY(int waveCRangeSpan READ wave_c_range_span NOTIFY rangeChanged)
    Q_PROPERTY(bool cursorLineShown READ cursor_line_shown NOTIFY linesChanged)
    Q_PROPERTY(double cursorLineX READ cursor_line_x NOTIFY linesChanged)
    Q_PROPERTY(bool playheadLineShown READ playhead_line_shown NOTIFY linesChanged)
    Q_PROPERTY(double playheadLineX READ playhead_line_x NOTIFY linesChanged)

public:
    WaveCModel(ViewModel* view, playback::PlaybackModel* playback, MarkerModel* markers, QObject* parent = nullptr);
    view_kit::WaveMarkerListModel* markers_model() const { return markers_; }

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
    Q_INVOKABLE double sampleAt(double x) const;
    // Left click: moves the undetermined marker while a move is armed, else sets the cursor.
    Q_INVOKABLE void click(double x);
    // Double click: stops playback while it runs, else plays from the cursor.
    Q_INVOKABLE void doubleClick();
    // Right press: probes for a marker, stores the menu position and sample.
    Q_INVOKABLE void rightPress(double x, double y);
    // Wheel: zooms with Ctrl held, else scrolls.
    Q_INVOKABLE void wheel(double delta, bool ctrl);
    // Pointer moved over the view: the cursor follows it while a marker move is armed.
    Q_INVOKABLE void hover(double x);

    // Whole samples in C++; a real number in QML.
    std::int64_t wave_c_range_start() const { return view_kit::to_sample_count(wave_c_range_start_); }
    void set_wave_c_range_start(std::int64_t value) { set_wave_c_range_start_value(static_cast<double>(value)); }
    double wave_c_range_start_value() const { return wave_c_range_start_; }
    void set_wave_c_range_start_value(double value) {
        if (view_kit::assign(wave_c_range_start_, value)) emit waveCRangeStartChanged();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t wave_c_range_end() const { return view_kit::to_sample_count(wave_c_range_end_); }
    void set_wave_c_range_end(std::int64_t value) { set_wave_c_range_end_value(static_cast<double>(value)); }
    double wave_c_range_end_value() const { return wave_c_range_end_; }
    void set_wave_c_range_end_value(double value) {
        if (view_kit::assign(wave_c_range_end_, value)) emit waveCRangeEndChanged();
    }
    double wave_c_update_value() const { return wave_c_update_value_; }
    void set_wave_c_update_value(double value) {
        if (view_kit::assign(wave_c_update_value_, value)) emit waveCUpdateValueChanged();
    }
    const QImage& wave_c_extra() const { return wave_c_extra_; }
    void set_wave_c_extra(QImage value) {
        if (view_kit::assign(wave_c_extra_, std::move(value))) emit waveCExtraChanged();
    }
    QVariant wave_c_extra_variant() const { return QVariant::fromValue(wave_c_extra_); }

signals:
    void waveCRangeStartChanged();
    void waveCRangeEndChanged();
    void waveCUpdateValueChanged();
    void waveCExtraChanged();
    void laneWidthChanged();
    void waveCLaneHeightChanged();
    void rangeChanged();
    void linesChanged();

private:
    components::PositionLine line_at(double position) const;
    double ratio_at(double x) const;

    ViewModel* view_;
    playback::PlaybackModel* playback_;
    MarkerModel* marker_model_;
    view_kit::WaveMarkerListModel* markers_;
    double lane_width_ = 0.0;
    double lane_height_ = 140.0;
    double wave_c_range_start_ = 0.0;
    double wave_c_range_end_ = 0.0;
    double wave_c_update_value_ = 0.0;
    QImage wave_c_extra_;
};

}  // namespace tovu::rec::live_view
