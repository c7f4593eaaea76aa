#include "markers/marker_view_model.hpp"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace tovu::rec::window {

MarkerModel::MarkerModel(QObject* parent) : QObject(parent), rows_(new MarkerListModel(this)) {
    connect(this, &MarkerModel::addStartMarker, this,
            [this](double a0) { on_add_start_marker_.raise(to_sample_count(a0)); });
    connect(this, &MarkerModel::addEndMarker, this,
            [this](double a0) { on_add_end_marker_.raise(to_sample_count(a0)); });
    connect(this, &MarkerModel::addPauseStartMarker, this,
            [this](double a0) { on_add_pause_start_marker_.raise(to_sample_count(a0)); });
    connect(this, &MarkerModel::addPauseEndMarker, this,
            [this](double a0) { on_add_pause_end_marker_.raise(to_sample_count(a0)); });
    connect(this, &MarkerModel::addCustomMarker, this,
            [this](double a0, const QString& a1) { on_add_custom_marker_.raise(to_sample_count(a0), a1); });
    connect(this, &MarkerModel::addMarkerAtCursor, this, [this](double a0) { on_add_marker_at_cursor_.raise(a0); });
    connect(this, &MarkerModel::addMarkerAtClick, this, [this](double a0) { on_add_marker_at_click_.raise(a0); });
    connect(this, &MarkerModel::markerMenuProbe, this, [this](double a0) { on_marker_menu_probe_.raise(a0); });
    connect(this, &MarkerModel::addTypedMarker, this,
            [this](double a0, int a1) { on_add_typed_marker_.raise(a0, a1); });
    connect(this, &MarkerModel::placeMarkerAt, this, [this](int a0, double a1) { on_place_marker_at_.raise(a0, a1); });
    connect(this, &MarkerModel::markerDragBegin, this, [this](int a0) { on_marker_drag_begin_.raise(a0); });
    connect(this, &MarkerModel::markerDragEnd, this, [this](int a0) { on_marker_drag_end_.raise(a0); });
    connect(this, &MarkerModel::deleteMarker, this, [this](int a0) { on_delete_marker_.raise(a0); });
    connect(this, &MarkerModel::changeMarkerType, this,
            [this](int a0, int a1) { on_change_marker_type_.raise(a0, a1); });
    connect(this, &MarkerModel::selectMarker, this, [this](int a0) { on_select_marker_.raise(a0); });
    connect(this, &MarkerModel::setMarkerLabel, this,
            [this](int a0, const QString& a1) { on_set_marker_label_.raise(a0, a1); });
    connect(this, &MarkerModel::nextMarker, this, [this] { on_next_marker_.raise(); });
    connect(this, &MarkerModel::prevMarker, this, [this] { on_prev_marker_.raise(); });
    connect(this, &MarkerModel::jumpToSelectedMarker, this, [this] { on_jump_to_selected_marker_.raise(); });
    connect(this, &MarkerModel::snapMarkerToPause, this, [this](int a0) { on_snap_marker_to_pause_.raise(a0); });
    connect(this, &MarkerModel::convertBlockBoundary, this, [this](int a0) { on_convert_block_boundary_.raise(a0); });
    connect(this, &MarkerModel::convertBlockBoundaries, this, [this] { on_convert_block_boundaries_.raise(); });
    connect(this, &MarkerModel::stepBlockBoundary, this, [this](bool a0) { on_step_block_boundary_.raise(a0); });
    connect(this, &MarkerModel::deleteAllMarkers, this, [this] { on_delete_all_markers_.raise(); });
    connect(this, &MarkerModel::undoMarkerAction, this, [this] { on_undo_marker_action_.raise(); });
    connect(this, &MarkerModel::removeMarkerAtRow, this, [this](int a0) { on_remove_marker_at_row_.raise(a0); });
}

void MarkerModel::open_context_at(double x, double y, double sample) {
    context_menu_x_ = x;
    context_menu_y_ = y;
    context_sample_position_ = sample;
    emit context_changed();
    emit contextMenuRequested();
}

bool MarkerModel::handle_key(int key, const QString& text, double length_frames) {
    if (text == QLatin1String("m") || text == QLatin1String("M")) {
        invoke_on_add_marker_at_click(1.0);
        return true;
    }
    if (text.size() == 1) {
        const auto at = static_cast<std::int64_t>(std::isfinite(length_frames) ? std::max(0.0, length_frames) : 0.0);
        switch (text[0].toLower().unicode()) {
            case 'a':
                invoke_on_add_start_marker(at);
                return true;
            case 'e':
                invoke_on_add_end_marker(at);
                return true;
            case 'p':
                invoke_on_add_pause_start_marker(at);
                return true;
            case 'w':
                invoke_on_add_pause_end_marker(at);
                return true;
            default:
                break;
        }
    }
    const int selected = selected_marker_id();
    if (key == Qt::Key_Delete || text == QString(QChar(0x7f))) {
        if (selected == -1) return false;
        invoke_on_delete_marker(selected);
        return true;
    }
    if (text.size() == 1 && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('4')) {
        if (selected == -1) return false;
        invoke_on_change_marker_type(selected, text[0].digitValue());
        return true;
    }
    return false;
}

void MarkerModel::click_wave_a(double x, double width) {
    const double ratio = width > 0.0 && std::isfinite(x) ? x / width : 0.0;
    invoke_on_add_marker_at_click(ratio);
}

QString MarkerModel::marker_type_icon(int type) const {
    static const char* const names[] = {"marker_undetermined", "marker_start",  "marker_end",     "marker_pause_start",
                                        "marker_pause_end",    "marker_custom", "marker_silence", "marker_block"};
    const char* name = type >= 1 && type <= 7 ? names[type] : names[0];
    return QStringLiteral("qrc:/qt/qml/TovuRecMain/qml/icons/%1.svg").arg(QLatin1String(name));
}

}  // namespace tovu::rec::window
