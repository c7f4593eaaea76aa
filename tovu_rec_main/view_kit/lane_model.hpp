// The lanes of one wave view, the same for every wave view: the picture tiles
// of its first and second lane and its silence bands, each list replaced whole
// in one step (one model change instead of one per column). Wave views A, B
// and C derive from it and add what only they show. UI thread only.
#pragma once

#include "view_kit/list_models.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>

namespace tovu::rec::view_kit {

class LaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(tovu::rec::view_kit::CountedListModel* lane0Tiles READ lane0_tiles_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::view_kit::CountedListModel* lane1Tiles READ lane1_tiles_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::view_kit::CountedListModel* bands READ bands_model CONSTANT FINAL)

public:
    explicit LaneModel(QObject* parent = nullptr);

    TileListModel* lane0_tiles_model() const { return lanes_[0]; }
    TileListModel* lane1_tiles_model() const { return lanes_[1]; }
    // The tiles of lane 0 or 1 (any other number gives lane 1).
    TileListModel* tiles_model(int lane) const { return lanes_[lane == 0 ? 0 : 1]; }
    BandListModel* bands_model() const { return bands_; }

    // Lane `lane` shows these tiles (as many as there are images).
    void set_tiles(int lane, QList<QImage> images, QList<double> x, QList<double> width);
    // Lane `lane` shows one picture from x 0 over `width`; a null picture empties it.
    void show_picture(int lane, const QImage& picture, double width);
    // Both lanes empty.
    void clear_lanes();
    // The silence bands: left edges, right edges and colours, one band per left edge.
    void set_bands(QList<double> x, QList<double> end_x, QList<QColor> colors);

private:
    TileListModel* lanes_[2];
    BandListModel* bands_;
};

}  // namespace tovu::rec::view_kit
