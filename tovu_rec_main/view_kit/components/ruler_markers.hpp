// The ruler markers of the detailed view: one 6 × 8 px box (corner radius 1)
// in the marker's colour per marker, centred on its x, at the top of the
// ruler strip. Input: the detailed view's marker model (roles markerX,
// markerColor).
#pragma once

#include <QColor>
#include <QQuickItem>
#include "view_kit/components/list_input.hpp"

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>

#include <vector>

namespace tovu::rec::components {

class RulerMarkers : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* markers READ markers WRITE set_markers NOTIFY markersChanged)

public:
    explicit RulerMarkers(QQuickItem* parent = nullptr);

    QObject* markers() const { return source_.model(); }
    void set_markers(QObject* model);

signals:
    void markersChanged();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    ModelSource source_;
    int count_ = 0;
    std::vector<double> x_;
    std::vector<QColor> colors_;
};

}  // namespace tovu::rec::components
