// The view state the wave views share (range shown, cursor, scale), the
// window's geometry and the panel splitter, with their actions and ports.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace tovu::rec::live_view {

// What the live view does when the wave views are scrolled, zoomed or the overview clicked.
class ViewNavigationPort {
public:
    virtual ~ViewNavigationPort() = default;
    virtual void wave_scroll(double delta) = 0;
    virtual void zoom(double delta) = 0;
    virtual void overview_scroll(double delta) = 0;
    virtual void overview_clicked(double width_fraction) = 0;
};

// What the window state does for the view switches.
class ViewSwitchPort {
public:
    virtual ~ViewSwitchPort() = default;
    virtual void misc_toggle() = 0;
    virtual void view_toggle() = 0;
};

class ViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double totalSamples READ total_samples WRITE set_total_samples NOTIFY totalSamplesChanged FINAL)
    Q_PROPERTY(double viewStart READ view_start WRITE set_view_start NOTIFY viewStartChanged FINAL)
    Q_PROPERTY(
        int waveChannelCount READ wave_channel_count WRITE set_wave_channel_count NOTIFY waveChannelCountChanged FINAL)
    Q_PROPERTY(double cursorPosition READ cursor_position WRITE set_cursor_position NOTIFY cursorPositionChanged FINAL)
    Q_PROPERTY(double rightPanelWidthValue READ right_panel_width_value WRITE set_right_panel_width_value NOTIFY
                   rightPanelWidthValueChanged FINAL)
    Q_PROPERTY(
        bool waveViewBShown READ wave_view_b_shown WRITE set_wave_view_b_shown NOTIFY waveViewBShownChanged FINAL)
    Q_PROPERTY(bool waveScaleDb READ wave_scale_db WRITE set_wave_scale_db NOTIFY waveScaleDbChanged FINAL)

    // Window width, written by the window (it drives the widths handed to the renderer).
    Q_PROPERTY(double windowWidth READ window_width WRITE set_window_width NOTIFY windowWidthChanged)
    // Width the left column and the splitter need at least, written by the window:
    // the splitter never gives the right panel more than the window leaves beside it.
    Q_PROPERTY(
        double leftSideMinWidth READ left_side_min_width WRITE set_left_side_min_width NOTIFY leftSideMinWidthChanged)
    // Width handed to the renderer of views A and B: window width − right panel width − 30.
    Q_PROPERTY(double waveAWidth READ wave_a_width NOTIFY waveWidthChanged)
    Q_PROPERTY(double waveBWidth READ wave_b_width NOTIFY waveWidthChanged)
    // The right panel's width as the layout uses it: not a number counts as 0.
    Q_PROPERTY(double rightPanelWidth READ right_panel_width NOTIFY rightPanelWidthValueChanged)
    // Height of each lane of wave view A: 100 / max(channels, 1) − 1.
    Q_PROPERTY(double laneHeightA READ lane_height_a NOTIFY waveChannelCountChanged)
    // The second lanes of views A and C are shown (two or more channels).
    Q_PROPERTY(bool secondLaneShown READ second_lane_shown NOTIFY waveChannelCountChanged)

public:
    explicit ViewModel(QObject* parent = nullptr);

    double window_width() const { return window_width_; }
    void set_window_width(double width);
    double left_side_min_width() const { return left_side_min_width_; }
    void set_left_side_min_width(double width);
    double wave_a_width() const;
    double wave_b_width() const { return wave_a_width(); }
    double right_panel_width() const;
    double lane_height_a() const;
    bool second_lane_shown() const { return wave_channel_count() >= 2; }

    // The panel splitter was dragged: `press_x` and `pointer_x` relative to the splitter.
    Q_INVOKABLE void dragSplitter(double press_x, double pointer_x);
    // The scale button: flips wave_scale_db, then calls viewToggle.
    Q_INVOKABLE void toggleScale();
    // Tab after a wheel turn over the tab bar, or -1 when the wheel is not taken.
    Q_INVOKABLE int tabAfterWheel(int current_tab, double delta) const;

    double total_samples() const { return total_samples_; }
    void set_total_samples(double value) {
        if (view_kit::assign(total_samples_, value)) emit totalSamplesChanged();
    }
    double view_start() const { return view_start_; }
    void set_view_start(double value) {
        if (view_kit::assign(view_start_, value)) emit viewStartChanged();
    }
    int wave_channel_count() const { return wave_channel_count_; }
    void set_wave_channel_count(int value) {
        if (view_kit::assign(wave_channel_count_, value)) emit waveChannelCountChanged();
    }
    double cursor_position() const { return cursor_position_; }
    void set_cursor_position(double value) {
        if (view_kit::assign(cursor_position_, value)) emit cursorPositionChanged();
    }
    double right_panel_width_value() const { return right_panel_width_value_; }
    void set_right_panel_width_value(double value) {
        if (view_kit::assign(right_panel_width_value_, value)) emit rightPanelWidthValueChanged();
    }
    bool wave_view_b_shown() const { return wave_view_b_shown_; }
    void set_wave_view_b_shown(bool value) {
        if (view_kit::assign(wave_view_b_shown_, value)) emit waveViewBShownChanged();
    }
    bool wave_scale_db() const { return wave_scale_db_; }
    void set_wave_scale_db(bool value) {
        if (view_kit::assign(wave_scale_db_, value)) emit waveScaleDbChanged();
    }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<ViewNavigationPort> port) { navigation_ = std::move(port); }
    void set_port(std::shared_ptr<ViewSwitchPort> port) { switches_ = std::move(port); }

    // A wheel turn over a wave view (`delta` in wheel degrees).
    Q_INVOKABLE void waveScroll(double delta);
    // A zoom wheel turn.
    Q_INVOKABLE void zoom(double delta);
    Q_INVOKABLE void overviewScroll(double delta);
    // `widthFraction`: where in the overview's width the click was, 0 … 1.
    Q_INVOKABLE void overviewClicked(double widthFraction);
    // Wave view B on or off.
    Q_INVOKABLE void miscToggle();
    // The dB scale on or off (wave_scale_db was flipped already).
    Q_INVOKABLE void viewToggle();

signals:
    void totalSamplesChanged();
    void viewStartChanged();
    void waveChannelCountChanged();
    void cursorPositionChanged();
    void rightPanelWidthValueChanged();
    void waveViewBShownChanged();
    void waveScaleDbChanged();
    void windowWidthChanged();
    void leftSideMinWidthChanged();
    void waveWidthChanged();

private:
    double window_width_ = 0.0;
    double left_side_min_width_ = 0.0;
    double total_samples_ = 0.0;
    double view_start_ = 0.0;
    int wave_channel_count_ = 1;
    double cursor_position_ = 0.0;
    double right_panel_width_value_ = 360.0;
    bool wave_view_b_shown_ = true;
    bool wave_scale_db_ = false;
    std::shared_ptr<ViewNavigationPort> navigation_;
    std::shared_ptr<ViewSwitchPort> switches_;
};

}  // namespace tovu::rec::live_view
