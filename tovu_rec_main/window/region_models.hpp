// The window's state, one small model per region. Each model is a QObject that
// the QML regions bind to (typed `required property`); its public properties
// and callbacks are generated from the tables in window_tables.hpp. Values the
// window computes from the state (line positions, lane heights, the volume
// text, the suggestion-popup condition) and the operator actions that need more
// than raising one callback with a property's value live here too, so the QML
// only lays out, shows and forwards input.
#pragma once

#include "window/components/wave_geometry.hpp"
#include "window/list_models.hpp"
#include "window/model_plumbing.hpp"
#include "window/window_tables.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

namespace tovu::rec::window {

#define TOVU_UNCREATABLE QML_UNCREATABLE("Created by MainWindow")

// Marker type numbers.
enum class MarkerTypeCode { Undetermined = 0, Start, End, PauseStart, PauseEnd, Custom, Silence, Block };

// Field number of the album field in the suggestion machinery.
inline constexpr int kAlbumField = 1000;

// ---- recording, capture and analysis status ---------------------------------------
class CaptureModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_CAPTURE_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_CAPTURE_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_CAPTURE_CALLBACKS(TOVU_HANDLERS)

public:
    explicit CaptureModel(QObject* parent = nullptr);

signals:
    TOVU_CAPTURE_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_CAPTURE_CALLBACKS(TOVU_SIGNAL)
};

// ---- level meters -----------------------------------------------------------------------
class MeterModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_METER_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_METER_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    // The level marks of the scale below the meters, in dB.
    Q_PROPERTY(QList<double> marks_db READ marks_db CONSTANT)

public:
    explicit MeterModel(QObject* parent = nullptr);
    QList<double> marks_db() const { return {0.0, -10.0, -20.0, -30.0, -40.0, -50.0, -60.0}; }

signals:
    TOVU_METER_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
};

class PlaybackModel;
class MarkerModel;

// ---- view state shared by the wave views, window geometry, splitter ------------------------
class ViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_VIEW_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_VIEW_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_VIEW_CALLBACKS(TOVU_HANDLERS)

    // Window width, written by the window (it drives the widths handed to the renderer).
    Q_PROPERTY(double window_width READ window_width WRITE set_window_width NOTIFY window_width_changed)
    // Width the left column and the splitter need at least, written by the window:
    // the splitter never gives the right panel more than the window leaves beside it.
    Q_PROPERTY(double left_side_min_width READ left_side_min_width WRITE set_left_side_min_width NOTIFY
                   left_side_min_width_changed)
    // Width handed to the renderer of views A and B: window width − right panel width − 30.
    Q_PROPERTY(double wave_a_width READ wave_a_width NOTIFY wave_width_changed)
    Q_PROPERTY(double wave_b_width READ wave_b_width NOTIFY wave_width_changed)
    // The right panel's width as the layout uses it: not a number counts as 0.
    Q_PROPERTY(double right_panel_width READ right_panel_width NOTIFY right_panel_width_value_changed)
    // Height of each lane of wave view A: 100 / max(channels, 1) − 1.
    Q_PROPERTY(double lane_height_a READ lane_height_a NOTIFY wave_channel_count_changed)
    // The second lanes of views A and C are shown (two or more channels).
    Q_PROPERTY(bool second_lane_shown READ second_lane_shown NOTIFY wave_channel_count_changed)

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
    Q_INVOKABLE void drag_splitter(double press_x, double pointer_x);
    // The scale button: flips wave_scale_db, then raises on_view_toggle.
    Q_INVOKABLE void toggle_scale();
    // Tab after a wheel turn over the tab bar, or -1 when the wheel is not taken.
    Q_INVOKABLE int tab_after_wheel(int current_tab, double delta) const;

signals:
    TOVU_VIEW_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_VIEW_CALLBACKS(TOVU_SIGNAL)
    void window_width_changed();
    void left_side_min_width_changed();
    void wave_width_changed();

private:
    double window_width_ = 0.0;
    double left_side_min_width_ = 0.0;
};

// ---- wave view A ---------------------------------------------------------------------------
class WaveAModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_WAVE_A_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_WAVE_A_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_WAVE_A_LISTS(TOVU_LIST_FORWARD)
    Q_PROPERTY(tovu::rec::window::CountedListModel* lane0_tiles READ lane0_tiles_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* lane1_tiles READ lane1_tiles_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* marks READ marks_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* bands READ bands_model CONSTANT FINAL)

public:
    explicit WaveAModel(QObject* parent = nullptr);
    TileListModel* lane0_tiles_model() const { return lane0_tiles_; }
    TileListModel* lane1_tiles_model() const { return lane1_tiles_; }
    MarkLineListModel* marks_model() const { return marks_; }
    BandListModel* bands_model() const { return bands_; }

signals:
    TOVU_WAVE_A_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)

private:
    TileListModel* lane0_tiles_;
    TileListModel* lane1_tiles_;
    MarkLineListModel* marks_;
    BandListModel* bands_;
};

// ---- wave view B ---------------------------------------------------------------------------
class WaveBModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_WAVE_B_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_WAVE_B_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_WAVE_B_LISTS(TOVU_LIST_FORWARD)
    Q_PROPERTY(tovu::rec::window::CountedListModel* lane0_tiles READ lane0_tiles_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* lane1_tiles READ lane1_tiles_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* marks READ marks_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* bands READ bands_model CONSTANT FINAL)

public:
    explicit WaveBModel(QObject* parent = nullptr);
    TileListModel* lane0_tiles_model() const { return lane0_tiles_; }
    TileListModel* lane1_tiles_model() const { return lane1_tiles_; }
    MarkLineListModel* marks_model() const { return marks_; }
    BandListModel* bands_model() const { return bands_; }

signals:
    TOVU_WAVE_B_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)

private:
    TileListModel* lane0_tiles_;
    TileListModel* lane1_tiles_;
    MarkLineListModel* marks_;
    BandListModel* bands_;
};

// ---- wave view C: its lists, its lines and its pointer handling ------------------------------
class WaveCModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_WAVE_C_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_WAVE_C_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_WAVE_C_LISTS(TOVU_LIST_FORWARD)
    Q_PROPERTY(tovu::rec::window::CountedListModel* lane0_tiles READ lane0_tiles_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* lane1_tiles READ lane1_tiles_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* markers READ markers_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* bands READ bands_model CONSTANT FINAL)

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
    TileListModel* lane0_tiles_model() const { return lane0_tiles_; }
    TileListModel* lane1_tiles_model() const { return lane1_tiles_; }
    WaveMarkerListModel* markers_model() const { return markers_; }
    BandListModel* bands_model() const { return bands_; }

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

signals:
    TOVU_WAVE_C_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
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
    TileListModel* lane0_tiles_;
    TileListModel* lane1_tiles_;
    WaveMarkerListModel* markers_;
    BandListModel* bands_;
    double lane_width_ = 0.0;
    double lane_height_ = 140.0;
};

// ---- playback ---------------------------------------------------------------------------------
class PlaybackModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_PLAYBACK_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_PLAYBACK_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_PLAYBACK_CALLBACKS(TOVU_HANDLERS)
    // The volume rounded half away from zero, with " dB".
    Q_PROPERTY(QString volume_text READ volume_text NOTIFY playback_volume_changed)

public:
    explicit PlaybackModel(QObject* parent = nullptr);
    QString volume_text() const;

    // The operator moved the slider: stores the value and raises the linear gain.
    Q_INVOKABLE void move_volume(double db);
    // The operator released the slider: raises the value in dB for storing.
    Q_INVOKABLE void release_volume();

signals:
    TOVU_PLAYBACK_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_PLAYBACK_CALLBACKS(TOVU_SIGNAL)
};

// ---- markers --------------------------------------------------------------------------------------
class MarkerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_MARKER_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_MARKER_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_MARKER_LISTS(TOVU_LIST_FORWARD)
    TOVU_MARKER_CALLBACKS(TOVU_HANDLERS)
    Q_PROPERTY(tovu::rec::window::CountedListModel* rows READ rows_model CONSTANT FINAL)
    // A marker is selected (the three buttons that act on it are enabled).
    Q_PROPERTY(bool marker_selected READ marker_selected NOTIFY selected_marker_id_changed)
    // Window-internal state of the marker context menu.
    Q_PROPERTY(double context_sample_position READ context_sample_position NOTIFY context_changed)
    Q_PROPERTY(double context_menu_x READ context_menu_x NOTIFY context_changed)
    Q_PROPERTY(double context_menu_y READ context_menu_y NOTIFY context_changed)

public:
    explicit MarkerModel(QObject* parent = nullptr);
    MarkerListModel* rows_model() const { return rows_; }
    bool marker_selected() const { return selected_marker_id() != -1; }
    double context_sample_position() const { return context_sample_position_; }
    double context_menu_x() const { return context_menu_x_; }
    double context_menu_y() const { return context_menu_y_; }

    // The marker menu opens at (x, y) for the sample `sample` (right press on view C or on a hit area).
    Q_INVOKABLE void open_context_at(double x, double y, double sample);
    // A key that no focused element took: "m"/"M", Delete, "1"–"4". True when it acted.
    Q_INVOKABLE bool handle_key(int key, const QString& text);
    // Click on a lane of view A at `x` of a lane `width` px wide.
    Q_INVOKABLE void click_wave_a(double x, double width);
    // The path of the icon of a marker type (any unknown type gives the Undetermined pin).
    Q_INVOKABLE QString marker_type_icon(int type) const;

signals:
    TOVU_MARKER_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_MARKER_CALLBACKS(TOVU_SIGNAL)
    void context_changed();
    // Asks the window to (re)open the marker context menu.
    void context_menu_requested();

private:
    MarkerListModel* rows_;
    double context_sample_position_ = 0.0;
    double context_menu_x_ = 0.0;
    double context_menu_y_ = 0.0;
};

class SuggestionModel;

// ---- titles and the title editor ---------------------------------------------------------------
class TitleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_TITLE_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_TITLE_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_TITLE_LISTS(TOVU_LIST_FORWARD)
    TOVU_TITLE_CALLBACKS(TOVU_HANDLERS)
    Q_PROPERTY(tovu::rec::window::RowListBase* rows READ rows_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::RowListBase* editor_parts READ editor_parts_model_object CONSTANT FINAL)

public:
    explicit TitleModel(SuggestionModel* suggestions, QObject* parent = nullptr);
    TitleListModel* rows_model() const { return rows_; }
    EditorPartListModel* editor_parts_model_object() const { return editor_parts_; }

    // Every edit of the album field by the operator.
    Q_INVOKABLE void album_edited(const QString& text);
    // Return in the album field: applies the highlighted spelling suggestion of the album.
    Q_INVOKABLE void album_accepted();
    // The album field gained or lost the keyboard focus; its place in window coordinates.
    Q_INVOKABLE void album_focus_changed(bool focused, double x, double bottom, double width);

signals:
    TOVU_TITLE_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_TITLE_CALLBACKS(TOVU_SIGNAL)

private:
    SuggestionModel* suggestions_;
    TitleListModel* rows_;
    EditorPartListModel* editor_parts_;
};

// ---- suggestions and spelling ----------------------------------------------------------------------
class SuggestionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_SUGGESTION_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_SUGGESTION_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_SUGGESTION_CALLBACKS(TOVU_HANDLERS)
    // Window-internal state of the suggestion popup.
    Q_PROPERTY(int suggestion_highlight_index READ suggestion_highlight_index WRITE set_suggestion_highlight_index
                   NOTIFY popup_state_changed)
    Q_PROPERTY(int suggestion_popup_field READ suggestion_popup_field WRITE set_suggestion_popup_field NOTIFY
                   popup_state_changed)
    Q_PROPERTY(bool suggestion_popup_open READ suggestion_popup_open WRITE set_suggestion_popup_open NOTIFY
                   popup_state_changed)
    Q_PROPERTY(double suggestion_popup_x READ suggestion_popup_x NOTIFY popup_state_changed)
    Q_PROPERTY(double suggestion_popup_y READ suggestion_popup_y NOTIFY popup_state_changed)
    Q_PROPERTY(double suggestion_popup_width READ suggestion_popup_width NOTIFY popup_state_changed)
    // The suggestion popup exists.
    Q_PROPERTY(bool popup_shown READ popup_shown NOTIFY popup_shown_changed)

public:
    explicit SuggestionModel(QObject* parent = nullptr);
    void attach_titles(TitleModel* titles);

    int suggestion_highlight_index() const { return highlight_; }
    void set_suggestion_highlight_index(int index);
    int suggestion_popup_field() const { return popup_field_; }
    void set_suggestion_popup_field(int field);
    bool suggestion_popup_open() const { return popup_open_; }
    void set_suggestion_popup_open(bool open);
    double suggestion_popup_x() const { return popup_x_; }
    double suggestion_popup_y() const { return popup_y_; }
    double suggestion_popup_width() const { return popup_width_; }
    Q_INVOKABLE void set_popup_anchor(double x, double y, double width);
    bool popup_shown() const;

    // Up / Down before the focused element sees them. True when taken.
    bool key_up();
    bool key_down();

signals:
    TOVU_SUGGESTION_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_SUGGESTION_CALLBACKS(TOVU_SIGNAL)
    void popup_state_changed();
    void popup_shown_changed();

private:
    void recheck_popup();

    TitleModel* titles_ = nullptr;
    int highlight_ = 0;
    int popup_field_ = -1;
    bool popup_open_ = false;
    double popup_x_ = 0.0;
    double popup_y_ = 0.0;
    double popup_width_ = 0.0;
    bool popup_shown_ = false;
};

// ---- confirmation dialog ---------------------------------------------------------------------------
class ConfirmModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_CONFIRM_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_CONFIRM_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_CONFIRM_CALLBACKS(TOVU_HANDLERS)

public:
    explicit ConfirmModel(QObject* parent = nullptr);

signals:
    TOVU_CONFIRM_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_CONFIRM_CALLBACKS(TOVU_SIGNAL)
};

// ---- managed lists -----------------------------------------------------------------------------------
class ListsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_LISTS_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_LISTS_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_LISTS_LISTS(TOVU_LIST_FORWARD)
    TOVU_LISTS_CALLBACKS(TOVU_HANDLERS)
    Q_PROPERTY(tovu::rec::window::RowListBase* names READ names_model CONSTANT FINAL)
    // A list is selected (the actions on it are enabled).
    Q_PROPERTY(bool list_selected READ list_selected NOTIFY selected_list_index_changed)

public:
    explicit ListsModel(QObject* parent = nullptr);
    StringListModel* names_model() const { return names_; }
    bool list_selected() const { return selected_list_index() >= 0; }

    // A click on a row: selects it, then raises on_select_list.
    Q_INVOKABLE void select_row(int row);

signals:
    TOVU_LISTS_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_LISTS_CALLBACKS(TOVU_SIGNAL)

private:
    StringListModel* names_;
};

// ---- daytime -------------------------------------------------------------------------------------------
class DaytimeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    TOVU_UNCREATABLE
    TOVU_DAYTIME_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_DAYTIME_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_DAYTIME_CALLBACKS(TOVU_HANDLERS)

public:
    explicit DaytimeModel(QObject* parent = nullptr);

signals:
    TOVU_DAYTIME_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_DAYTIME_CALLBACKS(TOVU_SIGNAL)
};

}  // namespace tovu::rec::window
