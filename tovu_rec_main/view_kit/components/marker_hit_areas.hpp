// The marker hit areas of the detailed view: an invisible 8 px strip centred
// on every marker shown, over the whole height of the view and above the
// view's own pointer area. Presses, wheel turns and hovers outside every strip
// pass through to what lies below.
//
// - Right press on a strip: menuRequested(id, x, y, sample) with the pointer
//   position in the item and the sample under it.
// - Left drag of a strip: the marker id and the grab offset are taken at the
//   press and kept for the whole drag, so a change of the marker lists during
//   the drag (re-sorting after a move) never switches the marker.
//   dragStarted(id) comes at the first move, then dragMoved(id, sample) at
//   every move, dragFinished(id) at the release (or when the grab is lost).
// - A left click without movement raises nothing.
// Where strips overlap, the marker with the higher index takes the press.
#pragma once

#include <QQuickItem>
#include "view_kit/components/list_input.hpp"

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>

#include <vector>

namespace tovu::rec::components {

class MarkerHitAreas : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The detailed view's marker model (roles markerX, markerId).
    Q_PROPERTY(QObject* markers READ markers WRITE set_markers NOTIFY markersChanged)
    Q_PROPERTY(double viewStart MEMBER view_start_ NOTIFY viewChanged)
    Q_PROPERTY(double viewSpan MEMBER view_span_ NOTIFY viewChanged)
    // True from the press on a strip until its release.
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)

public:
    explicit MarkerHitAreas(QQuickItem* parent = nullptr);

    QObject* markers() const { return source_.model(); }
    void set_markers(QObject* model);
    bool pressed() const { return latched_; }

    // Index of the marker whose strip holds x (the highest such index), or -1.
    Q_INVOKABLE int markerAt(double x) const;

signals:
    void markersChanged();
    void viewChanged();
    void pressedChanged();
    void menuRequested(int marker_id, double x, double y, double sample_position);
    void dragStarted(int marker_id);
    void dragMoved(int marker_id, double position);
    void dragFinished(int marker_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    double sample_at(double x) const;
    // Reads the marker model again when it changed.
    void refresh() const;
    void end_drag();

    mutable ModelSource source_;
    mutable int count_ = 0;
    mutable std::vector<double> x_;
    mutable std::vector<int> ids_;
    double view_start_ = 0.0;
    double view_span_ = 0.0;

    // The drag in progress, latched at the press.
    bool latched_ = false;
    bool dragging_ = false;
    int drag_id_ = 0;
    double grab_offset_ = 0.0;  // pointer x − marker x at the press
};

}  // namespace tovu::rec::components
