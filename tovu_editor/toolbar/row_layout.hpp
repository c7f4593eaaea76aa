// How a toolbar row spreads its cells over its width: each cell offers a
// minimum, a maximum, a preferred width and a stretch; surplus and shortfall
// are shared in proportion to the stretch (evenly when every stretch is 0)
// until nothing is left or no cell can move further. Cells that do not fit
// keep their minimums and run past the row's end.
#pragma once

#include <limits>
#include <span>
#include <vector>

namespace tovu::editor {

struct CellConstraint {
    float minimum = 0.0f;
    float maximum = std::numeric_limits<float>::max();
    float preferred = 0.0f;
    float stretch = 0.0f;
};

// A cell fixed at `width`: minimum = maximum = preferred.
CellConstraint fixed_cell(float width);
// An empty spacer: no limits, preferred 0, stretch 1.
CellConstraint flexible_cell();

struct CellPlace {
    float x = 0.0f;
    float width = 0.0f;
};

// The x and width of every cell in a row `row_width` wide with `spacing`
// between neighbours.
std::vector<CellPlace> layout_row(std::span<const CellConstraint> cells, float row_width, float spacing = 4.0f);

// A cell of a row that may wrap: its constraint, and whether it is a gap
// between two groups of cells (a line never starts or ends with one).
struct WrapCell {
    CellConstraint constraint;
    bool gap = false;
};

struct WrappedPlace {
    float x = 0.0f;
    float width = 0.0f;
    int line = 0;
};

// The cells of a row that may take several lines of `row_width`: a line
// ends before the next group of cells (the cells between two gaps) that no
// longer fits at its preferred widths, and inside a group only when the group
// alone is wider than the row. Gaps where a line breaks take no room (width 0,
// at the line's start). A row on one line is spread as layout_row spreads
// it; on several lines the cells keep their preferred widths and only the
// gaps share what a line has to spare.
std::vector<WrappedPlace> layout_wrapped(std::span<const WrapCell> cells, float row_width, float spacing = 4.0f);

// What the row offers its parent: sums of the cell limits plus the gaps.
CellConstraint row_constraint(std::span<const CellConstraint> cells, float spacing = 4.0f);

}  // namespace tovu::editor
