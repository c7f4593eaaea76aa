/*
 * Turns pointer events on an invisible item into marker menu and drag signals. Hit tests go
 * through markerAt, which first rereads the marker columns if the model has changed since. A left
 * press latches the marker id and grab offset; moves and the release then work from those alone,
 * and end_drag closes the gesture for both a release and a lost grab.
 */
#include "view_kit/components/marker_hit_areas.hpp"

#include "view_kit/components/list_input.hpp"

#include <QCursor>
#include <QMouseEvent>

#include <algorithm>

namespace tovu::rec::components {

namespace {
// Pixels to each side of the marker.
constexpr double half_strip = 4.0;
}  // namespace

MarkerHitAreas::MarkerHitAreas(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
}

void MarkerHitAreas::set_markers(QObject* object) {
    // An object that is not an item model casts to null and so clears the source.
    auto* model = qobject_cast<QAbstractItemModel*>(object);
    if (model == source_.model()) return;
    source_.set(model, [this] { source_.mark_stale(); });
    emit markersChanged();
}

void MarkerHitAreas::refresh() const {
    // Many changes in a row cost one read, done at the next hit test.
    if (!source_.stale()) return;
    count_ = source_.rows();
    x_ = source_.reals("markerX");
    ids_ = source_.ints("markerId");
    source_.mark_read();
}

int MarkerHitAreas::markerAt(double x) const {
    refresh();
    // Backwards, so the highest index wins an overlap. The strip is half open: a marker at 100
    // takes x from 96 up to but not including 104.
    for (int i = std::max(count_, 0) - 1; i >= 0; --i) {
        const double left = entry_or_default(x_, static_cast<std::size_t>(i)) - half_strip;
        if (x >= left && x < left + 2 * half_strip) return i;
    }
    return -1;
}

double MarkerHitAreas::sample_at(double x) const {
    // With start 1000, span 48000 and width 800, x = 147 gives 1000 + 8820 = 9820. The result is
    // not limited to the view.
    return width() > 0.0 ? view_start_ + x / width() * view_span_ : view_start_;
}

void MarkerHitAreas::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    const int index = markerAt(p.x());
    // While a drag is latched, a further press is passed on and cannot replace the marker held.
    if (index < 0 || latched_) {
        event->ignore();
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    const int id = entry_or_default(ids_, i);
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit menuRequested(id, p.x(), p.y(), sample_at(p.x()));
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    latched_ = true;
    dragging_ = false;
    drag_id_ = id;
    // Keeps the marker from jumping to the pointer: grabbed at 103 with the marker at 100, a move
    // to 150 reports the sample at 147.
    grab_offset_ = p.x() - entry_or_default(x_, i);
    emit pressedChanged();
}

void MarkerHitAreas::mouseMoveEvent(QMouseEvent* event) {
    if (!latched_) {
        event->ignore();
        return;
    }
    event->accept();
    if (!dragging_) {
        dragging_ = true;
        emit dragStarted(drag_id_);
    }
    emit dragMoved(drag_id_, sample_at(event->position().x() - grab_offset_));
}

void MarkerHitAreas::mouseReleaseEvent(QMouseEvent* event) {
    if (!latched_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    end_drag();
}

void MarkerHitAreas::mouseDoubleClickEvent(QMouseEvent* event) {
    // A strip has no double-click action; it keeps the click from the view below.
    if (markerAt(event->position().x()) < 0) event->ignore();
}

void MarkerHitAreas::mouseUngrabEvent() {
    // A normal release has cleared the latch by the time the grab goes, so the drag ends only
    // once.
    if (latched_) end_drag();
}

void MarkerHitAreas::end_drag() {
    const bool was_dragging = dragging_;
    // State is cleared before the signals, so handlers already see pressed as false.
    latched_ = false;
    dragging_ = false;
    emit pressedChanged();
    if (was_dragging) emit dragFinished(drag_id_);
}

void MarkerHitAreas::hoverEnterEvent(QHoverEvent* event) {
    hoverMoveEvent(event);
}

void MarkerHitAreas::hoverMoveEvent(QHoverEvent* event) {
    if (markerAt(event->position().x()) >= 0) {
        setCursor(Qt::SizeHorCursor);
    } else {
        unsetCursor();
    }
    // Only the cursor is changed here; the event stays ignored so that items below get the hover
    // too.
    event->ignore();
}

void MarkerHitAreas::hoverLeaveEvent(QHoverEvent* event) {
    unsetCursor();
    event->ignore();
}

}  // namespace tovu::rec::components
