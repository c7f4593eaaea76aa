/*
 * Brings a stored list of floats in line with a new one and tells attached views only what
 * differs. New values for rows that stay are written first and reported as runs, then the tail
 * grows or shrinks. rowCount and data answer from the same vector, so a change of its length must
 * sit between the matching begin and end calls.
 */
#include "window/position_model.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tovu::editor {

namespace {

// Bitwise sameness, so that a NaN written twice counts as unchanged.
bool same(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

void PositionModel::update(const std::vector<float>& positions) {
    const auto old_size = static_cast<int>(positions_.size());
    const auto new_size = static_cast<int>(positions.size());
    const int common = std::min(old_size, new_size);
    // Changed values of the rows that stay, reported as runs.
    int run_start = -1;
    // Goes one step past the last shared row so that a run reaching the end is still closed: with
    // rows 1, 2 and 4 of 5 changed, it emits (1, 2) at i = 3 and (4, 4) at i = 5.
    for (int i = 0; i <= common; ++i) {
        const bool changed =
            i < common && !same(positions_[static_cast<std::size_t>(i)], positions[static_cast<std::size_t>(i)]);
        if (changed) {
            positions_[static_cast<std::size_t>(i)] = positions[static_cast<std::size_t>(i)];
            if (run_start < 0) run_start = i;
        } else if (run_start >= 0) {
            emit dataChanged(index(run_start), index(i - 1), {PositionRole});
            run_start = -1;
        }
    }
    if (new_size > old_size) {
        beginInsertRows({}, old_size, new_size - 1);
        positions_.insert(positions_.end(), positions.begin() + old_size, positions.end());
        endInsertRows();
    } else if (new_size < old_size) {
        beginRemoveRows({}, new_size, old_size - 1);
        positions_.resize(static_cast<std::size_t>(new_size));
        endRemoveRows();
    }
}

int PositionModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, being a row itself, has no children.
    return parent.isValid() ? 0 : static_cast<int>(positions_.size());
}

QVariant PositionModel::data(const QModelIndex& index, int role) const {
    if (role != PositionRole || !index.isValid() || index.row() >= static_cast<int>(positions_.size())) return {};
    return static_cast<double>(positions_[static_cast<std::size_t>(index.row())]);
}

QHash<int, QByteArray> PositionModel::roleNames() const {
    return {{PositionRole, "position"}};
}

}  // namespace tovu::editor
