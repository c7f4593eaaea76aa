// The marker page's rows changed in place: only the rows in the changed
// range are reported, as removed, inserted or changed.
#include "view_kit/list_models.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace tovu::rec::window {
namespace {

QStringList numbered(const QList<int>& ids, const char* prefix) {
    QStringList out;
    for (int id : ids) out.append(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(id));
    return out;
}

void set_rows(view_kit::MarkerListModel& m, const QList<int>& ids) {
    m.replace(int(ids.size()), ids, ids, numbered(ids, "L"), numbered(ids, "T"), numbered(ids, "N"));
}

bool splice(view_kit::MarkerListModel& m, int first, int removed, const QList<int>& ids) {
    return m.splice(first, removed, ids, ids, numbered(ids, "L"), numbered(ids, "T"), numbered(ids, "N"));
}

TEST(MarkerRows, SpliceChangesOnlyTheRangeAndTellsTheViews) {
    struct Case {
        int first, removed;
        QList<int> rows;
        QList<int> want;
        int removed_signal, inserted_signal, changed_signal;  // rows reported
    };
    const QList<int> start{1, 2, 3, 4, 5};
    const Case cases[] = {
        {2, 1, {9}, {1, 2, 9, 4, 5}, 1, 1, 0},           // another marker in a row's place
        {1, 3, {3}, {1, 3, 5}, 2, 0, 1},                 // rows removed
        {0, 0, {7, 8}, {7, 8, 1, 2, 3, 4, 5}, 0, 2, 0},  // rows inserted at the top
        {5, 0, {6}, {1, 2, 3, 4, 5, 6}, 0, 1, 0},        // and at the end
        {0, 5, {}, {}, 5, 0, 0},                         // all gone
        {1, 2, {4, 2, 3}, {1, 4, 2, 3, 4, 5}, 0, 1, 2},  // a marker moved up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first * 10 + c.removed);
        view_kit::MarkerListModel m;
        set_rows(m, start);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        ASSERT_TRUE(splice(m, c.first, c.removed, c.rows));
        EXPECT_EQ(m.ids(), c.want);
        EXPECT_EQ(m.labels(), numbered(c.want, "L"));
        EXPECT_EQ(m.times(), numbered(c.want, "T"));
        EXPECT_EQ(m.type_names(), numbered(c.want, "N"));
        EXPECT_EQ(m.rowCount(), c.want.size());
        // Rows named by the signals: (parent, first, last) or (top left, bottom right).
        const auto rows = [](const QSignalSpy& spy) {
            int n = 0;
            for (const auto& a : spy) n += a.at(2).toInt() - a.at(1).toInt() + 1;
            return n;
        };
        int changed_rows = 0;
        for (const auto& a : changed)
            changed_rows += a.at(1).value<QModelIndex>().row() - a.at(0).value<QModelIndex>().row() + 1;
        EXPECT_EQ(rows(removed), c.removed_signal);
        EXPECT_EQ(rows(inserted), c.inserted_signal);
        EXPECT_EQ(changed_rows, c.changed_signal);
    }
}

// A view's row stays with its marker (its delegate, with a label being typed
// into it) when one show brings several changes in one range: a row moves only
// with its marker, and no marker takes over another one's row.
TEST(MarkerRows, RowsStayWithTheirMarkers) {
    struct Case {
        const char* what;
        int first, removed;
        QList<int> rows;
        int relabelled;  // a marker among `rows` whose label changes, or 0
        int moved;       // a marker that changed places with others (a new row), or 0
    };
    const Case cases[] = {
        {"a marker added above one whose label changed", 1, 3, {6, 2, 3, 4}, 4, 0},
        {"markers added above and below", 1, 2, {6, 2, 3, 7}, 0, 0},
        {"a label changed", 2, 1, {3}, 3, 0},
        {"a marker moved down past two", 1, 3, {3, 4, 2}, 0, 2},
        {"one deleted, another added at its place, one changed", 1, 3, {2, 8, 4}, 2, 0},
    };
    const QList<int> start{1, 2, 3, 4, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view_kit::MarkerListModel m;
        set_rows(m, start);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QList<QPersistentModelIndex> held;
        for (int row = 0; row < start.size(); ++row) held.append(QPersistentModelIndex(m.index(row)));
        QStringList labels = numbered(c.rows, "L");
        for (qsizetype k = 0; k < c.rows.size(); ++k)
            if (c.rows[k] == c.relabelled) labels[k] = QStringLiteral("neu");
        ASSERT_TRUE(m.splice(c.first, c.removed, c.rows, c.rows, labels, numbered(c.rows, "T"), numbered(c.rows, "N")));

        QList<int> want = start;
        want.remove(c.first, c.removed);
        for (qsizetype k = 0; k < c.rows.size(); ++k) want.insert(c.first + k, c.rows[k]);
        EXPECT_EQ(m.ids(), want);
        for (int row = 0; row < start.size(); ++row) {
            const int id = start[row];
            SCOPED_TRACE(id);
            if (!want.contains(id)) {
                EXPECT_FALSE(held[row].isValid());
                continue;
            }
            if (id == c.moved && !held[row].isValid()) continue;
            ASSERT_TRUE(held[row].isValid());
            EXPECT_EQ(held[row].data(view_kit::MarkerListModel::IdRole).toInt(), id);
            EXPECT_EQ(held[row].data(view_kit::MarkerListModel::LabelRole).toString(),
                      id == c.relabelled ? QStringLiteral("neu") : QStringLiteral("L%1").arg(id));
        }
    }
}

// Lists set with a count other than their length cannot be spliced; the
// caller then sets them whole.
TEST(MarkerRows, SpliceRefusesRowsThatAreNotAllThere) {
    view_kit::MarkerListModel m;
    m.replace(4, {1, 2}, {1, 2}, {}, {}, {});
    EXPECT_FALSE(splice(m, 0, 1, {3}));
    EXPECT_EQ(m.ids(), (QList<int>{1, 2}));
    set_rows(m, {1, 2});
    EXPECT_FALSE(splice(m, 1, 2, {3}));
    EXPECT_FALSE(splice(m, -1, 1, {3}));
    EXPECT_TRUE(splice(m, 1, 1, {3}));
    EXPECT_FALSE(m.splice(0, 1, {4}, {4}, {}, {QStringLiteral("T")}, {QStringLiteral("N")}));
    EXPECT_EQ(m.ids(), (QList<int>{1, 3}));
}

}  // namespace
}  // namespace tovu::rec::window
