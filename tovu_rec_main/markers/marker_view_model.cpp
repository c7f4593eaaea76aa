/*
 * Passes marker commands from the markup to whichever feature port has been set, and turns key
 * presses, lane clicks and context menu requests into the same commands. Each forwarding method
 * tests its port pointer first, so a command that arrives before set_port does nothing. Nothing is
 * returned to the markup from these commands; what it displays comes from the properties and rows
 * that the setters in the header fill. The key handler depends on one of those properties, the
 * selected marker id, to decide what Delete and the digits act on.
 */
#include "markers/marker_view_model.hpp"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tovu::rec {

// The list model gets this object as its QObject parent, so Qt deletes it together with the view
// model and the raw pointer needs no delete.
MarkerModel::MarkerModel(QObject* parent) : QObject(parent), rows_(new view_kit::MarkerListModel(this)) {}

void MarkerModel::addStartMarker(double samplePosition) {
    if (edit_) edit_->add_start_marker(view_kit::to_sample_count(samplePosition));
}
void MarkerModel::addEndMarker(double samplePosition) {
    if (edit_) edit_->add_end_marker(view_kit::to_sample_count(samplePosition));
}
void MarkerModel::addPauseStartMarker(double samplePosition) {
    if (edit_) edit_->add_pause_start_marker(view_kit::to_sample_count(samplePosition));
}
void MarkerModel::addPauseEndMarker(double samplePosition) {
    if (edit_) edit_->add_pause_end_marker(view_kit::to_sample_count(samplePosition));
}
void MarkerModel::addCustomMarker(double samplePosition, const QString& label) {
    if (edit_) edit_->add_custom_marker(view_kit::to_sample_count(samplePosition), label);
}
void MarkerModel::addMarkerAtCursor(double cursorPosition) {
    if (edit_) edit_->add_marker_at_cursor(cursorPosition);
}
void MarkerModel::addMarkerAtClick(double widthFraction) {
    if (edit_) edit_->add_marker_at_click(widthFraction);
}
void MarkerModel::markerMenuProbe(double widthFraction) {
    if (menu_) menu_->marker_menu_probe(widthFraction);
}
void MarkerModel::addTypedMarker(double samplePosition, int markerType) {
    if (menu_) menu_->add_typed_marker(samplePosition, markerType);
}
// The position goes on as the real number it came as, unlike in the add methods above, which turn
// it into a whole sample count first.
void MarkerModel::placeMarkerAt(int markerId, double samplePosition) {
    if (edit_) edit_->place_marker_at(markerId, samplePosition);
}
void MarkerModel::markerDragBegin(int markerId) {
    if (edit_) edit_->marker_drag_begin(markerId);
}
void MarkerModel::markerDragEnd(int markerId) {
    if (edit_) edit_->marker_drag_end(markerId);
}
void MarkerModel::deleteMarker(int markerId) {
    if (edit_) edit_->delete_marker(markerId);
}
void MarkerModel::changeMarkerType(int markerId, int markerType) {
    if (edit_) edit_->change_marker_type(markerId, markerType);
}
void MarkerModel::selectMarker(int markerId) {
    if (edit_) edit_->select_marker(markerId);
}
void MarkerModel::setMarkerLabel(int markerId, const QString& label) {
    if (edit_) edit_->set_marker_label(markerId, label);
}
void MarkerModel::nextMarker() {
    if (edit_) edit_->next_marker();
}
void MarkerModel::prevMarker() {
    if (edit_) edit_->prev_marker();
}
void MarkerModel::jumpToSelectedMarker() {
    if (edit_) edit_->jump_to_selected_marker();
}
void MarkerModel::snapMarkerToPause(int markerId) {
    if (edit_) edit_->snap_marker_to_pause(markerId);
}
void MarkerModel::convertBlockBoundary(int markerId) {
    if (scan_) scan_->convert_block_boundary(markerId);
}
void MarkerModel::convertBlockBoundaries() {
    if (scan_) scan_->convert_block_boundaries();
}
void MarkerModel::stepBlockBoundary(bool forward) {
    if (edit_) edit_->step_block_boundary(forward);
}
void MarkerModel::deleteAllMarkers() {
    if (edit_) edit_->delete_all_markers();
}
void MarkerModel::undoMarkerAction() {
    if (edit_) edit_->undo_marker_action();
}
void MarkerModel::removeMarkerAtRow(int row) {
    if (edit_) edit_->remove_marker_at_row(row);
}

// The three values are stored before either signal goes out, and contextChanged comes first, so a
// menu that opens on the request reads the new place. There is no test for a changed value: a
// second press on the same spot asks for the menu again.
void MarkerModel::openContextAt(double x, double y, double sample) {
    context_menu_x_ = x;
    context_menu_y_ = y;
    context_sample_position_ = sample;
    emit contextChanged();
    emit contextMenuRequested();
}

bool MarkerModel::handleKey(int key, const QString& text, double length_frames) {
    if (text == QLatin1String("m") || text == QLatin1String("M")) {
        // 1.0 is the right end of the width, so the key acts like a click there.
        addMarkerAtClick(1.0);
        return true;
    }
    if (text.size() == 1) {
        // NaN and infinities become 0, negative lengths too, and fractions are cut off: 4800.7
        // gives 4800.
        const double at = std::floor(std::isfinite(length_frames) ? std::max(0.0, length_frames) : 0.0);
        // Lower-casing lets "A" work like "a". Other single characters leave the switch and are
        // tested again below, which the digits need.
        switch (text[0].toLower().unicode()) {
            case 'a':
                addStartMarker(at);
                return true;
            case 'e':
                addEndMarker(at);
                return true;
            case 'p':
                addPauseStartMarker(at);
                return true;
            case 'w':
                addPauseEndMarker(at);
                return true;
            default:
                break;
        }
    }
    const int selected = selected_marker_id();
    // Delete is recognised by its key code or by the DEL character as text.
    if (key == Qt::Key_Delete || text == QString(QChar(0x7f))) {
        // Without a selection the key is reported as not handled.
        if (selected == -1) return false;
        deleteMarker(selected);
        return true;
    }
    // The digit is itself the type number: "3" gives 3, PauseStart. Custom, Silence and Block have
    // no digit here.
    if (text.size() == 1 && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('4')) {
        if (selected == -1) return false;
        changeMarkerType(selected, text[0].digitValue());
        return true;
    }
    return false;
}

void MarkerModel::clickWaveA(double x, double width) {
    // A zero, negative or NaN width gives 0 instead of a division. The ratio is not limited to 1:
    // x 250 in a width of 200 is passed on as 1.25.
    const double ratio = width > 0.0 && std::isfinite(x) ? x / width : 0.0;
    addMarkerAtClick(ratio);
}

QString MarkerModel::markerTypeIcon(int type) const {
    static const char* const names[] = {"marker_undetermined", "marker_start",  "marker_end",     "marker_pause_start",
                                        "marker_pause_end",    "marker_custom", "marker_silence", "marker_block"};
    // The names stand in the order of MarkerTypeCode, so a new type needs both an entry in the
    // array and a higher upper bound. Type 7 gives marker_block, while 8 and -1 give the first
    // entry.
    const char* name = type >= 1 && type <= 7 ? names[type] : names[0];
    return QStringLiteral("qrc:/qt/qml/TovuRecMain/Controls/qml/icons/%1.svg").arg(QLatin1String(name));
}

}  // namespace tovu::rec
