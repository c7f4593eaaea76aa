// Running MP3 exports kept by title identity across rebuilds of the rows.
#include "view_kit/components/mp3_export_set.hpp"
#include "view_kit/list_models.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovu::rec::components {
namespace {

struct Row {
    std::string title;
    std::int64_t start_marker_id = -1;
    std::int64_t start_sample = 0;
    bool mp3_export_running = false;
    bool mp3_exported = false;
};

auto key_of = [](const Row& row) { return title_key(row); };

TEST(Mp3ExportSet, RebuildsKeepTheRunningStateAndTheEndFindsTheMovedRow) {
    Mp3ExportSet exports;
    std::vector<Row> rows{{"Eingang", 1, 0}, {"Lied", 2, 48000}, {"Predigt", 3, 96000}};
    ASSERT_TRUE(exports.begin(title_key(rows[1])));
    exports.apply(std::span(rows), key_of);
    EXPECT_FALSE(rows[0].mp3_export_running);
    EXPECT_TRUE(rows[1].mp3_export_running);

    // A second export of the running title is refused; another title may start.
    EXPECT_FALSE(exports.begin(title_key(rows[1])));
    EXPECT_TRUE(exports.begin(title_key(rows[2])));
    EXPECT_EQ(exports.size(), 2u);

    // The list is rebuilt (all flags false) with a new title before "Lied",
    // whose start marker was dragged meanwhile: the title keeps its state.
    rows = {{"Eingang", 1, 0}, {"Gebet", 4, 24000}, {"Lied", 2, 50000}, {"Predigt", 3, 96000}};
    exports.apply(std::span(rows), key_of);
    EXPECT_TRUE(rows[2].mp3_export_running);
    EXPECT_TRUE(rows[3].mp3_export_running);
    EXPECT_FALSE(rows[1].mp3_export_running);

    // The end of "Lied" reaches its row at its new index.
    const auto at = Mp3ExportSet::find_row(std::span<const Row>(rows), key_of, 2);
    ASSERT_EQ(at, std::optional<std::size_t>(2));
    exports.end(2);
    rows[*at].mp3_exported = true;
    exports.apply(std::span(rows), key_of);
    EXPECT_FALSE(rows[2].mp3_export_running);
    EXPECT_TRUE(rows[3].mp3_export_running);
    EXPECT_TRUE(exports.begin(2));  // it may run again now

    // A title that left the list is not found; its end clears the set all the same.
    EXPECT_EQ(Mp3ExportSet::find_row(std::span<const Row>(rows), key_of, 12345), std::nullopt);
    exports.end(3);
    exports.end(2);
    EXPECT_TRUE(exports.empty());
}

TEST(Mp3ExportSet, TitlesWithoutStartMarkerAreKeyedByStartSampleApartFromMarkerIds) {
    const Row old_list{"Alt", -1, 0};
    const Row planned{"Geplant", -1, -1};
    EXPECT_NE(title_key(old_list), title_key(Row{"Mit Marker", 0, 0}));
    EXPECT_NE(title_key(old_list), title_key(Row{"Alt 2", -1, 48000}));
    EXPECT_NE(title_key(old_list), title_key(planned));
    EXPECT_LT(title_key(old_list), 0);
}

// The window's title rows: a rebuild while an export runs keeps its flag (also
// when the title's start marker moved), a second export of that title is
// refused, and the end reaches the moved row.
TEST(Mp3ExportSet, TitleRowsKeepRunningExportsAcrossRebuilds) {
    using view_kit::TitleRowData;
    const auto row = [](const char* title, std::int64_t start_marker, std::int64_t start) {
        TitleRowData r;
        r.title = QString::fromUtf8(title);
        r.start_marker_id = start_marker;
        r.start_sample = start;
        r.mp3_exported = true;
        return r;
    };
    view_kit::TitleListModel model;
    model.set_rows({row("Eingang", 7, 0), row("Lied", 9, 48000)});
    ASSERT_TRUE(model.begin_mp3_export(1));
    const std::int64_t lied = title_key(model.rows()[1]);
    EXPECT_TRUE(model.rows()[1].mp3_export_running);
    EXPECT_FALSE(model.rows()[1].mp3_exported);
    EXPECT_FALSE(model.begin_mp3_export(1));  // already running
    EXPECT_FALSE(model.begin_mp3_export(5));  // no such row

    // The program rebuilds the rows (all flags false) with a new title first;
    // the start marker of "Lied" was dragged from 48000 to 47000 meanwhile.
    model.set_rows({row("Gebet", 11, 0), row("Eingang", 7, 24000), row("Lied", 9, 47000)});
    EXPECT_TRUE(model.rows()[2].mp3_export_running);
    EXPECT_FALSE(model.rows()[0].mp3_export_running);
    EXPECT_FALSE(model.begin_mp3_export(2));

    model.end_mp3_export(lied, false);
    EXPECT_FALSE(model.rows()[2].mp3_export_running);
    EXPECT_FALSE(model.rows()[2].mp3_exported);
    EXPECT_TRUE(model.begin_mp3_export(2));
    model.end_mp3_export(lied, true);
    EXPECT_TRUE(model.rows()[2].mp3_exported);
    // The end of a title that left the list changes no row.
    ASSERT_TRUE(model.begin_mp3_export(0));
    model.set_rows({row("Eingang", 7, 24000)});
    model.end_mp3_export(11, true);
    EXPECT_FALSE(model.rows()[0].mp3_export_running);
    EXPECT_FALSE(model.mp3_export_running(11));
}

}  // namespace
}  // namespace tovu::rec::components
