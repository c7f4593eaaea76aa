/*
 * Passes each list on to the row model that stores it and signals the change; those models are
 * created as children of the LaneModel, so they are deleted with it.
 */
#include "view_kit/lane_model.hpp"

namespace tovu::rec::view_kit {

LaneModel::LaneModel(QObject* parent)
    : QObject(parent), lanes_{new TileListModel(this), new TileListModel(this)}, bands_(new BandListModel(this)) {}

void LaneModel::set_tiles(int lane, QList<QImage> images, QList<double> x, QList<double> width) {
    // Read before the call, because images is moved into it and C++ does not fix the order in
    // which arguments are evaluated.
    const int count = static_cast<int>(images.size());
    tiles_model(lane)->replace(count, std::move(images), std::move(x), std::move(width));
}

void LaneModel::show_picture(int lane, const QImage& picture, double width) {
    if (picture.isNull()) {
        tiles_model(lane)->replace(0, {}, {}, {});
        return;
    }
    tiles_model(lane)->replace(1, {picture}, {0.0}, {width});
}

void LaneModel::clear_lanes() {
    show_picture(0, QImage(), 0.0);
    show_picture(1, QImage(), 0.0);
}

void LaneModel::set_bands(QList<double> x, QList<double> end_x, QList<QColor> colors) {
    bands_->replace(std::move(x), std::move(end_x), std::move(colors));
}

}  // namespace tovu::rec::view_kit
