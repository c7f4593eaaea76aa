#include "toolbar/row_layout.hpp"

#include <algorithm>
#include <cmath>

namespace tovu::editor {

CellConstraint fixed_cell(float width) { return {width, width, width, 0.0f}; }

CellConstraint flexible_cell() { return {0.0f, std::numeric_limits<float>::max(), 0.0f, 1.0f}; }

namespace {

float clamp_to(const CellConstraint& c, float w) {
    const float max = std::max(c.maximum, c.minimum);
    return std::clamp(w, c.minimum, max);
}

// Hands `amount` (> 0 grows, < 0 shrinks) to the cells that can still move,
// by stretch, round after round.
void share(std::span<const CellConstraint> cells, std::vector<float>& widths, float amount) {
    const bool grow = amount > 0.0f;
    for (int round = 0; round < 64 && std::abs(amount) > 1e-4f; ++round) {
        std::vector<std::size_t> open;
        double stretch_sum = 0.0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const float limit = grow ? std::max(cells[i].maximum, cells[i].minimum) : cells[i].minimum;
            if (grow ? widths[i] < limit : widths[i] > limit) {
                open.push_back(i);
                stretch_sum += std::max(cells[i].stretch, 0.0f);
            }
        }
        if (open.empty()) return;
        double handed = 0.0;
        for (std::size_t i : open) {
            const double part = stretch_sum > 0.0 ? std::max(cells[i].stretch, 0.0f) / stretch_sum
                                                  : 1.0 / static_cast<double>(open.size());
            const float want = static_cast<float>(amount * part);
            const float before = widths[i];
            widths[i] = clamp_to(cells[i], before + want);
            handed += widths[i] - before;
        }
        amount -= static_cast<float>(handed);
        if (handed == 0.0) return;
    }
}

}  // namespace

std::vector<CellPlace> layout_row(std::span<const CellConstraint> cells, float row_width, float spacing) {
    std::vector<CellPlace> places(cells.size());
    if (cells.empty()) return places;
    const float available = row_width - spacing * static_cast<float>(cells.size() - 1);
    std::vector<float> widths(cells.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        widths[i] = clamp_to(cells[i], cells[i].preferred);
        sum += widths[i];
    }
    share(cells, widths, static_cast<float>(available - sum));
    float x = 0.0f;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        places[i] = {x, widths[i]};
        x += widths[i] + spacing;
    }
    return places;
}

CellConstraint row_constraint(std::span<const CellConstraint> cells, float spacing) {
    CellConstraint row{0.0f, 0.0f, 0.0f, 0.0f};
    const float gaps = cells.empty() ? 0.0f : spacing * static_cast<float>(cells.size() - 1);
    double max_sum = 0.0;
    for (const auto& c : cells) {
        row.minimum += c.minimum;
        row.preferred += clamp_to(c, c.preferred);
        max_sum += std::max(c.maximum, c.minimum);
        row.stretch += c.stretch;
    }
    row.minimum += gaps;
    row.preferred += gaps;
    row.maximum = static_cast<float>(std::min<double>(max_sum + gaps, std::numeric_limits<float>::max()));
    row.maximum = std::max(row.maximum, row.minimum);
    return row;
}

}  // namespace tovu::editor
