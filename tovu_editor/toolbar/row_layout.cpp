/*
 * Works out where toolbar cells sit, on one line or several. A cell starts at its preferred width
 * held within its limits, share then spreads the surplus or shortfall, and layout_row adds up the
 * x positions. layout_wrapped first assigns lines to the cells and then runs layout_row once per
 * line, so both layouts spread widths by the same rules. row_constraint sums up a row's limits
 * without placing anything. No state is kept between calls.
 */
#include "toolbar/row_layout.hpp"

#include <algorithm>
#include <cmath>

namespace tovu::editor {

CellConstraint fixed_cell(float width) {
    return {width, width, width, 0.0f};
}

CellConstraint flexible_cell() {
    return {0.0f, std::numeric_limits<float>::max(), 0.0f, 1.0f};
}

namespace {

float clamp_to(const CellConstraint& c, float w) {
    // A maximum below the minimum is lifted to it, so the minimum wins; std::clamp also requires
    // bounds in that order.
    const float max = std::max(c.maximum, c.minimum);
    return std::clamp(w, c.minimum, max);
}

// Hands `amount` (> 0 grows, < 0 shrinks) to the cells that can still move,
// by stretch, round after round.
void share(std::span<const CellConstraint> cells, std::vector<float>& widths, float amount) {
    const bool grow = amount > 0.0f;
    // A cell that reaches its limit takes less than its part, and the rest goes round again among
    // the cells still open. With 724 to share between a spacer and a combo box of 200 to 400, both
    // are offered 362; the combo box stops after 200, and the remaining 162 goes to the spacer,
    // which ends at 524. The tolerance keeps float residue from causing further rounds.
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
            // Cells without stretch get a part only once no open cell has any. When 130 is
            // missing, a combo box with stretch 1 first gives its 90 down to the minimum, and a
            // check box with stretch 0 gives the other 40 in the next round.
            const double part = stretch_sum > 0.0 ? std::max(cells[i].stretch, 0.0f) / stretch_sum
                                                  : 1.0 / static_cast<double>(open.size());
            const float want = static_cast<float>(amount * part);
            const float before = widths[i];
            widths[i] = clamp_to(cells[i], before + want);
            // Counts the change that really happened, after limits and float rounding, not the one
            // wanted.
            handed += widths[i] - before;
        }
        amount -= static_cast<float>(handed);
        if (handed == 0.0) return;
    }
}

}  // namespace

std::vector<CellPlace> layout_row(std::span<const CellConstraint> cells, float row_width, float spacing) {
    std::vector<CellPlace> places(cells.size());
    // Must come before the subtraction below, where size() - 1 would wrap around for an empty row.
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

std::vector<WrappedPlace> layout_wrapped(std::span<const WrapCell> cells, float row_width, float spacing) {
    std::vector<WrappedPlace> places(cells.size());
    // Which line each cell goes to; -1 for a gap dropped at a break.
    std::vector<int> line_of(cells.size(), -1);
    auto natural = [&](std::size_t i) { return clamp_to(cells[i].constraint, cells[i].constraint.preferred); };
    int line = 0;
    float used = 0.0f;  // width taken on the current line, spacing included
    bool line_empty = true;
    std::size_t i = 0;
    while (i < cells.size()) {
        // Gaps are passed over here; their line is settled when the group after them is placed.
        if (cells[i].gap) {
            ++i;
            continue;
        }
        // The gaps before this group, and the group itself.
        std::size_t gaps_begin = i;
        while (gaps_begin > 0 && cells[gaps_begin - 1].gap && line_of[gaps_begin - 1] == -1) --gaps_begin;
        float gaps = 0.0f;
        for (std::size_t g = gaps_begin; g < i; ++g) gaps += natural(g) + spacing;
        std::size_t end = i;
        float group = 0.0f;
        while (end < cells.size() && !cells[end].gap) group += natural(end++) + spacing;
        group -= spacing;
        // gaps already holds a spacing after each gap. Two groups of 64 with a gap of 10 and
        // spacing 4 need 64 + 4 + 14 + 64 = 146, which fits a row of 150 but not one of 100.
        if (!line_empty && used + spacing + gaps + group > row_width) {
            ++line;
            used = 0.0f;
            line_empty = true;
            gaps = 0.0f;
        }
        // At the start of a line the gaps before the group keep -1 and so are dropped, including
        // those that open the whole row.
        if (!line_empty) {
            for (std::size_t g = gaps_begin; g < i; ++g) line_of[g] = line;
            used += spacing + gaps;
        }
        // The group's cells, breaking inside it only where it is wider than the row.
        for (std::size_t c = i; c < end; ++c) {
            const float w = natural(c);
            if (!line_empty && used + spacing + w > row_width) {
                ++line;
                used = 0.0f;
                line_empty = true;
            }
            used += (line_empty ? 0.0f : spacing) + w;
            line_empty = false;
            line_of[c] = line;
        }
        i = end;
    }
    // Gaps after the last group (the row's flexible end) stay on the last line.
    for (std::size_t g = cells.size(); g > 0 && cells[g - 1].gap; --g) line_of[g - 1] = line;
    for (int l = 0; l <= line; ++l) {
        // Maps a cell's position within the line back to its index in the row.
        std::vector<std::size_t> members;
        std::vector<CellConstraint> constraints;
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (line_of[c] == l) {
                members.push_back(c);
                constraints.push_back(cells[c].constraint);
                // On several lines the cells keep their preferred widths; only
                // gaps take what a line has to spare.
                if (line > 0 && !cells[c].gap)
                    constraints.back().maximum = std::max(natural(c), constraints.back().minimum);
            }
        const auto spread = layout_row(constraints, row_width, spacing);
        for (std::size_t m = 0; m < members.size(); ++m) places[members[m]] = {spread[m].x, spread[m].width, l};
    }
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (line_of[c] == -1) {
            // A dropped gap sits at the start of the line that follows it.
            int next = line;
            for (std::size_t d = c + 1; d < cells.size(); ++d)
                if (line_of[d] >= 0) {
                    next = line_of[d];
                    break;
                }
            places[c] = {0.0f, 0.0f, next};
        }
    return places;
}

CellConstraint row_constraint(std::span<const CellConstraint> cells, float spacing) {
    CellConstraint row{0.0f, 0.0f, 0.0f, 0.0f};
    const float gaps = cells.empty() ? 0.0f : spacing * static_cast<float>(cells.size() - 1);
    // Summed in double, since two cells without a limit would already overflow a float; the result
    // is capped at the largest float below.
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
