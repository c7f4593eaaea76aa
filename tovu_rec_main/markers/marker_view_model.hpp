// The markers' view model: the marker page's rows, the marker type bar,
// the navigation bar and the context menu, and the ports its actions call.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/list_models.hpp"
#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <cstdint>
#include <memory>

namespace tovu::rec {

// Marker type numbers.
enum class MarkerTypeCode { Undetermined = 0, Start, End, PauseStart, PauseEnd, Custom, Silence, Block };

// What the markers feature does for the marker page, bars and keys.
class MarkerEditPort {
public:
    virtual ~MarkerEditPort() = default;
    virtual void add_start_marker(std::int64_t sample) = 0;
    virtual void add_end_marker(std::int64_t sample) = 0;
    virtual void add_pause_start_marker(std::int64_t sample) = 0;
    virtual void add_pause_end_marker(std::int64_t sample) = 0;
    virtual void add_custom_marker(std::int64_t sample, const QString& label) = 0;
    virtual void add_marker_at_cursor(double cursor_position) = 0;
    virtual void add_marker_at_click(double width_fraction) = 0;
    virtual void place_marker_at(int marker_id, double sample_position) = 0;
    virtual void marker_drag_begin(int marker_id) = 0;
    virtual void marker_drag_end(int marker_id) = 0;
    virtual void delete_marker(int marker_id) = 0;
    virtual void change_marker_type(int marker_id, int marker_type) = 0;
    virtual void select_marker(int marker_id) = 0;
    virtual void set_marker_label(int marker_id, const QString& label) = 0;
    virtual void next_marker() = 0;
    virtual void prev_marker() = 0;
    virtual void jump_to_selected_marker() = 0;
    virtual void snap_marker_to_pause(int marker_id) = 0;
    virtual void step_block_boundary(bool forward) = 0;
    virtual void delete_all_markers() = 0;
    virtual void undo_marker_action() = 0;
    virtual void remove_marker_at_row(int row) = 0;
};

// What the live view does for view C's marker context menu.
class MarkerMenuPort {
public:
    virtual ~MarkerMenuPort() = default;
    virtual void marker_menu_probe(double width_fraction) = 0;
    virtual void add_typed_marker(double sample_position, int marker_type) = 0;
};

// What the block scan does when block boundaries become title markers.
class BoundaryScanPort {
public:
    virtual ~BoundaryScanPort() = default;
    virtual void convert_block_boundary(int marker_id) = 0;
    virtual void convert_block_boundaries() = 0;
};

class MarkerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(
        int selectedMarkerId READ selected_marker_id WRITE set_selected_marker_id NOTIFY selectedMarkerIdChanged FINAL)
    Q_PROPERTY(QString markerStatusText READ marker_status_text WRITE set_marker_status_text NOTIFY
                   markerStatusTextChanged FINAL)
    Q_PROPERTY(
        bool markerPanelShown READ marker_panel_shown WRITE set_marker_panel_shown NOTIFY markerPanelShownChanged FINAL)
    Q_PROPERTY(int undeterminedMarkerId READ undetermined_marker_id WRITE set_undetermined_marker_id NOTIFY
                   undeterminedMarkerIdChanged FINAL)
    Q_PROPERTY(QString undeterminedMarkerTimeText READ undetermined_marker_time_text WRITE
                   set_undetermined_marker_time_text NOTIFY undeterminedMarkerTimeTextChanged FINAL)
    Q_PROPERTY(bool markerMoveByClick READ marker_move_by_click WRITE set_marker_move_by_click NOTIFY
                   markerMoveByClickChanged FINAL)
    Q_PROPERTY(bool markerJumpImmediately READ marker_jump_immediately WRITE set_marker_jump_immediately NOTIFY
                   markerJumpImmediatelyChanged FINAL)
    Q_PROPERTY(
        int contextMarkerId READ context_marker_id WRITE set_context_marker_id NOTIFY contextMarkerIdChanged FINAL)
    Q_PROPERTY(bool contextMarkerFound READ context_marker_found WRITE set_context_marker_found NOTIFY
                   contextMarkerFoundChanged FINAL)
    Q_PROPERTY(tovu::rec::view_kit::CountedListModel* rows READ rows_model CONSTANT FINAL)
    // A marker is selected (the three buttons that act on it are enabled).
    Q_PROPERTY(bool markerSelected READ marker_selected NOTIFY selectedMarkerIdChanged)
    // Window-internal state of the marker context menu.
    Q_PROPERTY(double contextSamplePosition READ context_sample_position NOTIFY contextChanged)
    Q_PROPERTY(double contextMenuX READ context_menu_x NOTIFY contextChanged)
    Q_PROPERTY(double contextMenuY READ context_menu_y NOTIFY contextChanged)

public:
    explicit MarkerModel(QObject* parent = nullptr);
    view_kit::MarkerListModel* rows_model() const { return rows_; }
    bool marker_selected() const { return selected_marker_id() != -1; }
    double context_sample_position() const { return context_sample_position_; }
    double context_menu_x() const { return context_menu_x_; }
    double context_menu_y() const { return context_menu_y_; }

    // The marker menu opens at (x, y) for the sample `sample` (right press on view C or on a hit area).
    Q_INVOKABLE void openContextAt(double x, double y, double sample);
    // A key that no focused element took (so none typed into a field): "m"
    // a marker, "a", "e", "p", "w" a Start, End, Pause start, Pause end
    // marker at `length_frames` (the recording's length), Delete, "1"–"4"
    // for the selected marker. True when it acted.
    Q_INVOKABLE bool handleKey(int key, const QString& text, double length_frames);
    // Click on a lane of view A at `x` of a lane `width` px wide.
    Q_INVOKABLE void clickWaveA(double x, double width);
    // The path of the icon of a marker type (any unknown type gives the Undetermined pin).
    Q_INVOKABLE QString markerTypeIcon(int type) const;

    int selected_marker_id() const { return selected_marker_id_; }
    void set_selected_marker_id(int value) {
        if (view_kit::assign(selected_marker_id_, value)) emit selectedMarkerIdChanged();
    }
    const QString& marker_status_text() const { return marker_status_text_; }
    void set_marker_status_text(QString value) {
        if (view_kit::assign(marker_status_text_, std::move(value))) emit markerStatusTextChanged();
    }
    bool marker_panel_shown() const { return marker_panel_shown_; }
    void set_marker_panel_shown(bool value) {
        if (view_kit::assign(marker_panel_shown_, value)) emit markerPanelShownChanged();
    }
    int undetermined_marker_id() const { return undetermined_marker_id_; }
    void set_undetermined_marker_id(int value) {
        if (view_kit::assign(undetermined_marker_id_, value)) emit undeterminedMarkerIdChanged();
    }
    const QString& undetermined_marker_time_text() const { return undetermined_marker_time_text_; }
    void set_undetermined_marker_time_text(QString value) {
        if (view_kit::assign(undetermined_marker_time_text_, std::move(value)))
            emit undeterminedMarkerTimeTextChanged();
    }
    bool marker_move_by_click() const { return marker_move_by_click_; }
    void set_marker_move_by_click(bool value) {
        if (view_kit::assign(marker_move_by_click_, value)) emit markerMoveByClickChanged();
    }
    bool marker_jump_immediately() const { return marker_jump_immediately_; }
    void set_marker_jump_immediately(bool value) {
        if (view_kit::assign(marker_jump_immediately_, value)) emit markerJumpImmediatelyChanged();
    }
    int context_marker_id() const { return context_marker_id_; }
    void set_context_marker_id(int value) {
        if (view_kit::assign(context_marker_id_, value)) emit contextMarkerIdChanged();
    }
    bool context_marker_found() const { return context_marker_found_; }
    void set_context_marker_found(bool value) {
        if (view_kit::assign(context_marker_found_, value)) emit contextMarkerFoundChanged();
    }
    int marker_count() const { return rows_->count(); }
    void set_marker_count(int value) { rows_->set_count(std::move(value)); }
    QList<int> marker_ids() const { return rows_->ids(); }
    void set_marker_ids(QList<int> value) { rows_->set_ids(std::move(value)); }
    QList<int> marker_types() const { return rows_->types(); }
    void set_marker_types(QList<int> value) { rows_->set_types(std::move(value)); }
    QStringList marker_labels() const { return rows_->labels(); }
    void set_marker_labels(QStringList value) { rows_->set_labels(std::move(value)); }
    QStringList marker_times() const { return rows_->times(); }
    void set_marker_times(QStringList value) { rows_->set_times(std::move(value)); }
    QStringList marker_type_names() const { return rows_->type_names(); }
    void set_marker_type_names(QStringList value) { rows_->set_type_names(std::move(value)); }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<MarkerEditPort> port) { edit_ = std::move(port); }
    void set_port(std::shared_ptr<MarkerMenuPort> port) { menu_ = std::move(port); }
    void set_port(std::shared_ptr<BoundaryScanPort> port) { scan_ = std::move(port); }

    // Sample positions from QML are real numbers; they reach the ports as whole sample counts
    // where the feature stores them.
    Q_INVOKABLE void addStartMarker(double samplePosition);
    Q_INVOKABLE void addEndMarker(double samplePosition);
    Q_INVOKABLE void addPauseStartMarker(double samplePosition);
    Q_INVOKABLE void addPauseEndMarker(double samplePosition);
    Q_INVOKABLE void addCustomMarker(double samplePosition, const QString& label);
    Q_INVOKABLE void addMarkerAtCursor(double cursorPosition);
    // `widthFraction`: where in view A's width the click was, 0 … 1.
    Q_INVOKABLE void addMarkerAtClick(double widthFraction);
    // Looks up the marker under `widthFraction` of view C for the context menu.
    Q_INVOKABLE void markerMenuProbe(double widthFraction);
    Q_INVOKABLE void addTypedMarker(double samplePosition, int markerType);
    Q_INVOKABLE void placeMarkerAt(int markerId, double samplePosition);
    Q_INVOKABLE void markerDragBegin(int markerId);
    Q_INVOKABLE void markerDragEnd(int markerId);
    Q_INVOKABLE void deleteMarker(int markerId);
    Q_INVOKABLE void changeMarkerType(int markerId, int markerType);
    Q_INVOKABLE void selectMarker(int markerId);
    Q_INVOKABLE void setMarkerLabel(int markerId, const QString& label);
    Q_INVOKABLE void nextMarker();
    Q_INVOKABLE void prevMarker();
    Q_INVOKABLE void jumpToSelectedMarker();
    Q_INVOKABLE void snapMarkerToPause(int markerId);
    Q_INVOKABLE void convertBlockBoundary(int markerId);
    Q_INVOKABLE void convertBlockBoundaries();
    Q_INVOKABLE void stepBlockBoundary(bool forward);
    Q_INVOKABLE void deleteAllMarkers();
    Q_INVOKABLE void undoMarkerAction();
    Q_INVOKABLE void removeMarkerAtRow(int row);

signals:
    void selectedMarkerIdChanged();
    void markerStatusTextChanged();
    void markerPanelShownChanged();
    void undeterminedMarkerIdChanged();
    void undeterminedMarkerTimeTextChanged();
    void markerMoveByClickChanged();
    void markerJumpImmediatelyChanged();
    void contextMarkerIdChanged();
    void contextMarkerFoundChanged();
    void contextChanged();
    // Asks the window to (re)open the marker context menu.
    void contextMenuRequested();

private:
    view_kit::MarkerListModel* rows_;
    double context_sample_position_ = 0.0;
    double context_menu_x_ = 0.0;
    double context_menu_y_ = 0.0;
    int selected_marker_id_ = -1;
    QString marker_status_text_ = QString();
    bool marker_panel_shown_ = false;
    int undetermined_marker_id_ = -1;
    QString undetermined_marker_time_text_ = QString();
    bool marker_move_by_click_ = false;
    bool marker_jump_immediately_ = false;
    int context_marker_id_ = -1;
    bool context_marker_found_ = false;
    std::shared_ptr<MarkerEditPort> edit_;
    std::shared_ptr<MarkerMenuPort> menu_;
    std::shared_ptr<BoundaryScanPort> scan_;
};

}  // namespace tovu::rec
