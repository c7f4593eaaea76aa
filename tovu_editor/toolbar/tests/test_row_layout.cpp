#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "toolbar/row_layout.hpp"

using namespace tovu::editor;

namespace {

CellConstraint combo(float preferred = 200.0f, float maximum = 400.0f) {
    return {160.0f, maximum, preferred, 1.0f};
}
CellConstraint check(float minimum = 60.0f, float preferred = 90.0f) {
    return {minimum, std::numeric_limits<float>::max(), preferred, 0.0f};
}

float right_end(const std::vector<CellPlace>& places) {
    return places.back().x + places.back().width;
}

}  // namespace

TEST(RowLayout, SurplusGoesToStretchedCellsUpToTheirMaximum) {
    // button, spacer, combo (max 400), button
    const std::vector<CellConstraint> cells{fixed_cell(32), flexible_cell(), combo(200, 400), fixed_cell(32)};
    auto places = layout_row(cells, 500.0f);
    // 500 − 12 spacing − 264 = 224 surplus, 112 each.
    EXPECT_FLOAT_EQ(places[1].width, 112.0f);
    EXPECT_FLOAT_EQ(places[2].width, 312.0f);
    EXPECT_FLOAT_EQ(right_end(places), 500.0f);
    EXPECT_FLOAT_EQ(places[1].x, 36.0f);

    // At the cap the spacer takes the rest alone.
    places = layout_row(cells, 1000.0f);
    EXPECT_FLOAT_EQ(places[2].width, 400.0f);
    EXPECT_FLOAT_EQ(places[1].width, 1000.0f - 12.0f - 464.0f);
    EXPECT_FLOAT_EQ(right_end(places), 1000.0f);
}

TEST(RowLayout, ShortfallShrinksTheComboToItsMinimumThenTheCheckBox) {
    const std::vector<CellConstraint> cells{fixed_cell(32), flexible_cell(), combo(250), check(60, 100),
                                            fixed_cell(32)};
    // Preferred: 32 + 0 + 250 + 100 + 32 + 16 = 430.
    auto places = layout_row(cells, 400.0f);
    EXPECT_FLOAT_EQ(places[2].width, 220.0f);
    EXPECT_FLOAT_EQ(places[3].width, 100.0f);
    EXPECT_FLOAT_EQ(right_end(places), 400.0f);

    places = layout_row(cells, 300.0f);  // 130 short: combo gives 90, check box 40
    EXPECT_FLOAT_EQ(places[2].width, 160.0f);
    EXPECT_FLOAT_EQ(places[3].width, 60.0f);
    EXPECT_FLOAT_EQ(right_end(places), 300.0f);
    EXPECT_FLOAT_EQ(places[0].width, 32.0f);
}

TEST(RowLayout, CellsThatDoNotFitKeepTheirMinimumsAndOverflow) {
    const std::vector<CellConstraint> cells{fixed_cell(32), combo(), check(60), fixed_cell(32)};
    const auto places = layout_row(cells, 200.0f);
    EXPECT_FLOAT_EQ(places[1].width, 160.0f);
    EXPECT_FLOAT_EQ(places[2].width, 60.0f);
    EXPECT_FLOAT_EQ(places[3].x, 32 + 4 + 160 + 4 + 60 + 4);
    EXPECT_GT(right_end(places), 200.0f);
}

TEST(RowLayout, EvenShareWhenNoCellStretchesAndEmptyCellsStillTakeASpacing) {
    // Two cells without stretch share the surplus evenly; an empty cell
    // (a preset button not made yet) takes no width but one spacing.
    const std::vector<CellConstraint> cells{{0, 50, 10, 0}, {0, 100, 10, 0}, CellConstraint{0, 0, 0, 0}};
    const auto places = layout_row(cells, 128.0f);
    EXPECT_FLOAT_EQ(places[0].width, 50.0f);
    EXPECT_FLOAT_EQ(places[1].width, 70.0f);
    EXPECT_FLOAT_EQ(places[2].width, 0.0f);
    EXPECT_FLOAT_EQ(places[2].x, 128.0f);
}

TEST(RowLayout, RowConstraintSumsCellsAndGaps) {
    const std::vector<CellConstraint> cells{fixed_cell(32), flexible_cell(), combo(200, 300), fixed_cell(10)};
    const auto row = row_constraint(cells);
    EXPECT_FLOAT_EQ(row.minimum, 32 + 0 + 160 + 10 + 12);
    EXPECT_FLOAT_EQ(row.preferred, 32 + 0 + 200 + 10 + 12);
    EXPECT_FLOAT_EQ(row.stretch, 2.0f);
    EXPECT_GE(row.maximum, row.minimum);
}

namespace {

WrapCell unit() {
    return {fixed_cell(30.0f), false};
}
WrapCell gap(float size = 10.0f) {
    return {{size, size, 0.0f, 1.0f}, true};
}
WrapCell end_gap() {
    return {flexible_cell(), true};
}

}  // namespace

TEST(RowLayout, WrappedRowsBreakBeforeTheGroupThatNoLongerFits) {
    // Three groups of two 30 px units, 10 px gaps, a flexible end: 30+4+30 = 64
    // per group, 64+4+10+4+64 = 146 for two.
    const std::vector<WrapCell> cells{unit(), unit(), gap(), unit(), unit(), gap(), unit(), unit(), end_gap()};
    struct Case {
        float width;
        std::vector<int> lines;
        std::vector<float> x;
    };
    const Case cases[] = {
        // Everything on one line, as the unwrapped row would lay it out.
        {300.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 34, 68, 82, 116, 150, 164, 198, 232}},
        // The third group goes on; the gap before it takes no room there.
        {150.0f, {0, 0, 0, 0, 0, 1, 1, 1, 1}, {0, 34, 68, 82, 116, 0, 0, 34, 68}},
        // One group a line.
        {100.0f, {0, 0, 1, 1, 1, 2, 2, 2, 2}, {0, 34, 0, 0, 34, 0, 0, 34, 68}},
        // A group wider than the row breaks between its units.
        {40.0f, {0, 1, 2, 2, 3, 4, 4, 5, 5}, {0, 0, 0, 0, 0, 0, 0, 0, 34}},
    };
    for (const Case& c : cases) {
        const auto places = layout_wrapped(cells, c.width);
        ASSERT_EQ(places.size(), cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(places[i].line, c.lines[i]) << c.width << " cell " << i;
            EXPECT_FLOAT_EQ(places[i].x, c.x[i]) << c.width << " cell " << i;
            // No cell runs past the row's end unless it is wider than the row.
            if (cells[i].constraint.minimum <= c.width) {
                EXPECT_LE(places[i].x + places[i].width, c.width + 0.01f) << c.width << " cell " << i;
            }
        }
    }
}

TEST(RowLayout, OnSeveralLinesCellsKeepTheirPreferredWidths) {
    // Units, a gap, a combo box that stretches and the row's flexible end: on
    // one line the combo takes the surplus up to its maximum; on its own line
    // it keeps its preferred width and the flexible end takes the rest.
    const std::vector<WrapCell> cells{unit(), unit(), gap(), {combo(200.0f, 400.0f), false}, end_gap()};
    const auto one = layout_wrapped(cells, 700.0f);
    EXPECT_EQ(one[3].line, 0);
    EXPECT_FLOAT_EQ(one[3].width, 400.0f);
    const auto two = layout_wrapped(cells, 250.0f);
    EXPECT_EQ(two[3].line, 1);
    EXPECT_FLOAT_EQ(two[3].x, 0.0f);
    EXPECT_FLOAT_EQ(two[3].width, 200.0f);
    EXPECT_FLOAT_EQ(two[4].x + two[4].width, 250.0f);
}
