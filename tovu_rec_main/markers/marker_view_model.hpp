// The markers' view model: the marker page's rows, the marker type bar,
// the navigation bar and the context menu, and the marker callbacks.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "window/list_models.hpp"
#include "window/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tovu::rec::window {

// Marker type numbers.
enum class MarkerTypeCode { Undetermined = 0, Start, End, PauseStart, PauseEnd, Custom, Silence, Block };

class MarkerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int selected_marker_id READ selected_marker_id WRITE set_selected_marker_id NOTIFY
                   selected_marker_id_changed FINAL)
    Q_PROPERTY(QString marker_status_text READ marker_status_text WRITE set_marker_status_text NOTIFY
                   marker_status_text_changed FINAL)
    Q_PROPERTY(bool marker_panel_shown READ marker_panel_shown WRITE set_marker_panel_shown NOTIFY
                   marker_panel_shown_changed FINAL)
    Q_PROPERTY(int undetermined_marker_id READ undetermined_marker_id WRITE set_undetermined_marker_id NOTIFY
                   undetermined_marker_id_changed FINAL)
    Q_PROPERTY(QString undetermined_marker_time_text READ undetermined_marker_time_text WRITE
                   set_undetermined_marker_time_text NOTIFY undetermined_marker_time_text_changed FINAL)
    Q_PROPERTY(bool marker_move_by_click READ marker_move_by_click WRITE set_marker_move_by_click NOTIFY
                   marker_move_by_click_changed FINAL)
    Q_PROPERTY(bool marker_jump_immediately READ marker_jump_immediately WRITE set_marker_jump_immediately NOTIFY
                   marker_jump_immediately_changed FINAL)
    Q_PROPERTY(
        int context_marker_id READ context_marker_id WRITE set_context_marker_id NOTIFY context_marker_id_changed FINAL)
    Q_PROPERTY(bool context_marker_found READ context_marker_found WRITE set_context_marker_found NOTIFY
                   context_marker_found_changed FINAL)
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
    // A key that no focused element took (so none typed into a field): "m"
    // a marker, "a", "e", "p", "w" a Start, End, Pause start, Pause end
    // marker at `length_frames` (the recording's length), Delete, "1"–"4"
    // for the selected marker. True when it acted.
    Q_INVOKABLE bool handle_key(int key, const QString& text, double length_frames);
    // Click on a lane of view A at `x` of a lane `width` px wide.
    Q_INVOKABLE void click_wave_a(double x, double width);
    // The path of the icon of a marker type (any unknown type gives the Undetermined pin).
    Q_INVOKABLE QString marker_type_icon(int type) const;

    int selected_marker_id() const { return selected_marker_id_; }
    void set_selected_marker_id(int value) {
        if (assign(selected_marker_id_, value)) emit selected_marker_id_changed();
    }
    const QString& marker_status_text() const { return marker_status_text_; }
    void set_marker_status_text(QString value) {
        if (assign(marker_status_text_, std::move(value))) emit marker_status_text_changed();
    }
    bool marker_panel_shown() const { return marker_panel_shown_; }
    void set_marker_panel_shown(bool value) {
        if (assign(marker_panel_shown_, value)) emit marker_panel_shown_changed();
    }
    int undetermined_marker_id() const { return undetermined_marker_id_; }
    void set_undetermined_marker_id(int value) {
        if (assign(undetermined_marker_id_, value)) emit undetermined_marker_id_changed();
    }
    const QString& undetermined_marker_time_text() const { return undetermined_marker_time_text_; }
    void set_undetermined_marker_time_text(QString value) {
        if (assign(undetermined_marker_time_text_, std::move(value))) emit undetermined_marker_time_text_changed();
    }
    bool marker_move_by_click() const { return marker_move_by_click_; }
    void set_marker_move_by_click(bool value) {
        if (assign(marker_move_by_click_, value)) emit marker_move_by_click_changed();
    }
    bool marker_jump_immediately() const { return marker_jump_immediately_; }
    void set_marker_jump_immediately(bool value) {
        if (assign(marker_jump_immediately_, value)) emit marker_jump_immediately_changed();
    }
    int context_marker_id() const { return context_marker_id_; }
    void set_context_marker_id(int value) {
        if (assign(context_marker_id_, value)) emit context_marker_id_changed();
    }
    bool context_marker_found() const { return context_marker_found_; }
    void set_context_marker_found(bool value) {
        if (assign(context_marker_found_, value)) emit context_marker_found_changed();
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
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_add_start_marker(std::function<void(std::int64_t a0)> handler) {
        on_add_start_marker_.install(std::move(handler));
    }
    void invoke_on_add_start_marker(std::int64_t a0) { emit addStartMarker(static_cast<double>(a0)); }
    void on_add_end_marker(std::function<void(std::int64_t a0)> handler) {
        on_add_end_marker_.install(std::move(handler));
    }
    void invoke_on_add_end_marker(std::int64_t a0) { emit addEndMarker(static_cast<double>(a0)); }
    void on_add_pause_start_marker(std::function<void(std::int64_t a0)> handler) {
        on_add_pause_start_marker_.install(std::move(handler));
    }
    void invoke_on_add_pause_start_marker(std::int64_t a0) { emit addPauseStartMarker(static_cast<double>(a0)); }
    void on_add_pause_end_marker(std::function<void(std::int64_t a0)> handler) {
        on_add_pause_end_marker_.install(std::move(handler));
    }
    void invoke_on_add_pause_end_marker(std::int64_t a0) { emit addPauseEndMarker(static_cast<double>(a0)); }
    void on_add_custom_marker(std::function<void(std::int64_t a0, const QString& a1)> handler) {
        on_add_custom_marker_.install(std::move(handler));
    }
    void invoke_on_add_custom_marker(std::int64_t a0, const QString& a1) {
        emit addCustomMarker(static_cast<double>(a0), a1);
    }
    void on_add_marker_at_cursor(std::function<void(double a0)> handler) {
        on_add_marker_at_cursor_.install(std::move(handler));
    }
    void invoke_on_add_marker_at_cursor(double a0) { emit addMarkerAtCursor(a0); }
    void on_add_marker_at_click(std::function<void(double a0)> handler) {
        on_add_marker_at_click_.install(std::move(handler));
    }
    void invoke_on_add_marker_at_click(double a0) { emit addMarkerAtClick(a0); }
    void on_marker_menu_probe(std::function<void(double a0)> handler) {
        on_marker_menu_probe_.install(std::move(handler));
    }
    void invoke_on_marker_menu_probe(double a0) { emit markerMenuProbe(a0); }
    void on_add_typed_marker(std::function<void(double a0, int a1)> handler) {
        on_add_typed_marker_.install(std::move(handler));
    }
    void invoke_on_add_typed_marker(double a0, int a1) { emit addTypedMarker(a0, a1); }
    void on_place_marker_at(std::function<void(int a0, double a1)> handler) {
        on_place_marker_at_.install(std::move(handler));
    }
    void invoke_on_place_marker_at(int a0, double a1) { emit placeMarkerAt(a0, a1); }
    void on_marker_drag_begin(std::function<void(int a0)> handler) {
        on_marker_drag_begin_.install(std::move(handler));
    }
    void invoke_on_marker_drag_begin(int a0) { emit markerDragBegin(a0); }
    void on_marker_drag_end(std::function<void(int a0)> handler) { on_marker_drag_end_.install(std::move(handler)); }
    void invoke_on_marker_drag_end(int a0) { emit markerDragEnd(a0); }
    void on_delete_marker(std::function<void(int a0)> handler) { on_delete_marker_.install(std::move(handler)); }
    void invoke_on_delete_marker(int a0) { emit deleteMarker(a0); }
    void on_change_marker_type(std::function<void(int a0, int a1)> handler) {
        on_change_marker_type_.install(std::move(handler));
    }
    void invoke_on_change_marker_type(int a0, int a1) { emit changeMarkerType(a0, a1); }
    void on_select_marker(std::function<void(int a0)> handler) { on_select_marker_.install(std::move(handler)); }
    void invoke_on_select_marker(int a0) { emit selectMarker(a0); }
    void on_set_marker_label(std::function<void(int a0, const QString& a1)> handler) {
        on_set_marker_label_.install(std::move(handler));
    }
    void invoke_on_set_marker_label(int a0, const QString& a1) { emit setMarkerLabel(a0, a1); }
    void on_next_marker(std::function<void()> handler) { on_next_marker_.install(std::move(handler)); }
    void invoke_on_next_marker() { emit nextMarker(); }
    void on_prev_marker(std::function<void()> handler) { on_prev_marker_.install(std::move(handler)); }
    void invoke_on_prev_marker() { emit prevMarker(); }
    void on_jump_to_selected_marker(std::function<void()> handler) {
        on_jump_to_selected_marker_.install(std::move(handler));
    }
    void invoke_on_jump_to_selected_marker() { emit jumpToSelectedMarker(); }
    void on_snap_marker_to_pause(std::function<void(int a0)> handler) {
        on_snap_marker_to_pause_.install(std::move(handler));
    }
    void invoke_on_snap_marker_to_pause(int a0) { emit snapMarkerToPause(a0); }
    void on_convert_block_boundary(std::function<void(int a0)> handler) {
        on_convert_block_boundary_.install(std::move(handler));
    }
    void invoke_on_convert_block_boundary(int a0) { emit convertBlockBoundary(a0); }
    void on_convert_block_boundaries(std::function<void()> handler) {
        on_convert_block_boundaries_.install(std::move(handler));
    }
    void invoke_on_convert_block_boundaries() { emit convertBlockBoundaries(); }
    void on_step_block_boundary(std::function<void(bool a0)> handler) {
        on_step_block_boundary_.install(std::move(handler));
    }
    void invoke_on_step_block_boundary(bool a0) { emit stepBlockBoundary(a0); }
    void on_delete_all_markers(std::function<void()> handler) { on_delete_all_markers_.install(std::move(handler)); }
    void invoke_on_delete_all_markers() { emit deleteAllMarkers(); }
    void on_undo_marker_action(std::function<void()> handler) { on_undo_marker_action_.install(std::move(handler)); }
    void invoke_on_undo_marker_action() { emit undoMarkerAction(); }
    void on_remove_marker_at_row(std::function<void(int a0)> handler) {
        on_remove_marker_at_row_.install(std::move(handler));
    }
    void invoke_on_remove_marker_at_row(int a0) { emit removeMarkerAtRow(a0); }

signals:
    void selected_marker_id_changed();
    void marker_status_text_changed();
    void marker_panel_shown_changed();
    void undetermined_marker_id_changed();
    void undetermined_marker_time_text_changed();
    void marker_move_by_click_changed();
    void marker_jump_immediately_changed();
    void context_marker_id_changed();
    void context_marker_found_changed();
    void addStartMarker(double a0);
    void addEndMarker(double a0);
    void addPauseStartMarker(double a0);
    void addPauseEndMarker(double a0);
    void addCustomMarker(double a0, const QString& a1);
    void addMarkerAtCursor(double a0);
    void addMarkerAtClick(double a0);
    void markerMenuProbe(double a0);
    void addTypedMarker(double a0, int a1);
    void placeMarkerAt(int a0, double a1);
    void markerDragBegin(int a0);
    void markerDragEnd(int a0);
    void deleteMarker(int a0);
    void changeMarkerType(int a0, int a1);
    void selectMarker(int a0);
    void setMarkerLabel(int a0, const QString& a1);
    void nextMarker();
    void prevMarker();
    void jumpToSelectedMarker();
    void snapMarkerToPause(int a0);
    void convertBlockBoundary(int a0);
    void convertBlockBoundaries();
    void stepBlockBoundary(bool a0);
    void deleteAllMarkers();
    void undoMarkerAction();
    void removeMarkerAtRow(int a0);
    void context_changed();
    // Asks the window to (re)open the marker context menu.
    void contextMenuRequested();

private:
    MarkerListModel* rows_;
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
    HandlerSlot<void(std::int64_t a0)> on_add_start_marker_;
    HandlerSlot<void(std::int64_t a0)> on_add_end_marker_;
    HandlerSlot<void(std::int64_t a0)> on_add_pause_start_marker_;
    HandlerSlot<void(std::int64_t a0)> on_add_pause_end_marker_;
    HandlerSlot<void(std::int64_t a0, const QString& a1)> on_add_custom_marker_;
    HandlerSlot<void(double a0)> on_add_marker_at_cursor_;
    HandlerSlot<void(double a0)> on_add_marker_at_click_;
    HandlerSlot<void(double a0)> on_marker_menu_probe_;
    HandlerSlot<void(double a0, int a1)> on_add_typed_marker_;
    HandlerSlot<void(int a0, double a1)> on_place_marker_at_;
    HandlerSlot<void(int a0)> on_marker_drag_begin_;
    HandlerSlot<void(int a0)> on_marker_drag_end_;
    HandlerSlot<void(int a0)> on_delete_marker_;
    HandlerSlot<void(int a0, int a1)> on_change_marker_type_;
    HandlerSlot<void(int a0)> on_select_marker_;
    HandlerSlot<void(int a0, const QString& a1)> on_set_marker_label_;
    HandlerSlot<void()> on_next_marker_;
    HandlerSlot<void()> on_prev_marker_;
    HandlerSlot<void()> on_jump_to_selected_marker_;
    HandlerSlot<void(int a0)> on_snap_marker_to_pause_;
    HandlerSlot<void(int a0)> on_convert_block_boundary_;
    HandlerSlot<void()> on_convert_block_boundaries_;
    HandlerSlot<void(bool a0)> on_step_block_boundary_;
    HandlerSlot<void()> on_delete_all_markers_;
    HandlerSlot<void()> on_undo_marker_action_;
    HandlerSlot<void(int a0)> on_remove_marker_at_row_;
};

}  // namespace tovu::rec::window
