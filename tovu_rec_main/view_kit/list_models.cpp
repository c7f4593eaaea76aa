/*
 * Keeps the rows behind the QML lists in two shapes and tells attached views what changed. The
 * counted models hold a row count and one list per column, which a replace updates one after the
 * other, so for a moment a column can be shorter or longer than the count; cell bridges that with
 * default values. The row models hold one list of whole records and find the changes by comparing
 * old with new. Writes go through set_count, replace_column, splice_rows or set_rows_list, which
 * send the signals, and views read back through data. The title list also passes its rows through
 * the set of MP3 exports before storing them.
 */
#include "view_kit/list_models.hpp"

#include <QHash>

#include <initializer_list>
#include <type_traits>

namespace tovu::rec::view_kit {

namespace {

template <class T>
QVariant to_variant(const T& value) {
    if constexpr (std::is_same_v<T, std::int64_t>) {
        // QML numbers are doubles: exact for every sample position below 2^53.
        return QVariant(static_cast<double>(value));
    } else {
        return QVariant::fromValue(value);
    }
}

QByteArray role(const char* name) {
    return QByteArray(name);
}

}  // namespace

// ---- counted models -----------------------------------------------------------

void CountedListModel::set_count(int count) {
    // Rows come and go at the end only. The count changes between the begin and end calls, since
    // Qt expects the old number of rows up to begin and the new one from end on. Going from 5 to 3
    // removes rows 3 to 4; going from 3 to 5 inserts the same two.
    if (count == count_) return;
    const int before = rows();
    const int after = std::max(count, 0);
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        count_ = count;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        count_ = count;
        endRemoveRows();
    } else {
        // A change from 0 to -1, for example, leaves no rows either way: the number is kept, but
        // no view hears of it.
        count_ = count;
    }
    if (after != before) emit rowsChanged();
}

// Replaces `removed` rows from `first` on by `inserted` rows. The rows both have in common are
// changed in place and only the difference is removed or inserted behind them: first 2, removed 3,
// inserted 1 removes rows 3 to 4 and reports row 2 as changed. `apply` must change every column in
// just this way, because it runs between the begin and end calls that announce the rows.
void CountedListModel::splice_rows(int first, int removed, int inserted, const std::function<void()>& apply) {
    const int common = std::min(removed, inserted);
    if (removed > inserted) {
        beginRemoveRows(QModelIndex(), first + inserted, first + removed - 1);
        apply();
        count_ -= removed - inserted;
        endRemoveRows();
    } else if (inserted > removed) {
        beginInsertRows(QModelIndex(), first + removed, first + inserted - 1);
        apply();
        count_ += inserted - removed;
        endInsertRows();
    } else {
        apply();
    }
    // Sent after the end call, when row numbers and columns agree again. No roles are named, which
    // tells a view that any of them may have changed.
    if (common > 0) emit dataChanged(index(first), index(first + common - 1));
    if (removed != inserted) emit rowsChanged();
}

int CountedListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows, an item has none below it.
    return parent.isValid() ? 0 : rows();
}

template <class T>
void CountedListModel::replace_column(QList<T>& column, QList<T> value, int role) {
    // Comparing images would mean comparing their pixels, so a new image list is always taken as
    // changed, while an equal list of any other type ends here without a signal.
    if constexpr (!std::is_same_v<T, QImage>) {
        if (column == value) return;
    }
    // Worked out before the move, which empties `value`. The longer of the two lists counts,
    // because rows beyond a shortened column change as well: they fall back to the default. With 5
    // old values, 3 new ones and 4 rows, rows 0 to 3 are reported.
    const qsizetype touched = std::min<qsizetype>(std::max(column.size(), value.size()), rows());
    column = std::move(value);
    if (touched > 0) emit dataChanged(index(0), index(static_cast<int>(touched) - 1), {role});
}

// The template's body is visible in this file only, so other source files can link just the
// element types listed here; a column of a further type needs its own line.
template void CountedListModel::replace_column<double>(QList<double>&, QList<double>, int);
template void CountedListModel::replace_column<int>(QList<int>&, QList<int>, int);
template void CountedListModel::replace_column<QColor>(QList<QColor>&, QList<QColor>, int);
template void CountedListModel::replace_column<QString>(QList<QString>&, QList<QString>, int);
template void CountedListModel::replace_column<QImage>(QList<QImage>&, QList<QImage>, int);

// Reads one value with the bounds of the column, not of the row count, so a row whose column is
// too short, or row -1 of an invalid index, yields a default value of the right type and a QML
// binding does not get undefined.
template <class T>
QVariant CountedListModel::cell(const QList<T>& column, int row) {
    if (row >= 0 && row < column.size()) return to_variant(column[row]);
    // A default QColor is an invalid colour, so a missing colour is given as transparent, which
    // draws nothing.
    if constexpr (std::is_same_v<T, QColor>) {
        return QVariant::fromValue(QColor(Qt::transparent));
    } else {
        return to_variant(T{});
    }
}

// ---- tiles --------------------------------------------------------------------

void TileListModel::replace(int count, QList<QImage> images, QList<double> x, QList<double> width) {
    // The count goes first. When the list grows, the new rows appear with default values (or what
    // a longer old column already held) and get their own through the dataChanged signals that
    // follow; when it shrinks, the surplus rows are gone before the columns are reported. Each
    // column sends its own signal, so a view can briefly see new images with old x values.
    set_count(count);
    set_images(std::move(images));
    set_x(std::move(x));
    set_width(std::move(width));
}

QVariant TileListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    switch (role) {
        case ImageRole:
            return cell(images_, row);
        case XRole:
            return cell(x_, row);
        case WidthRole:
            return cell(width_, row);
        default:
            return {};
    }
}

// These names are the contract with QML and with WaveLane, whose tiles model is described by the
// same three roles; a rename has to be made on both sides.
QHash<int, QByteArray> TileListModel::roleNames() const {
    return {{ImageRole, role("image")}, {XRole, role("tileX")}, {WidthRole, role("tileWidth")}};
}

// ---- marker lines -------------------------------------------------------------

void MarkLineListModel::replace(QList<double> x, QList<QColor> colors) {
    // One row per x value, counted before x is moved away. Here the columns go before the count,
    // unlike in the tile model: growing from 2 to 5 reports rows 0 to 1 as changed, then inserts
    // rows 2 to 4 with their values already in place. Shrinking from 5 to 2 lets rows 2 to 4 show
    // defaults for a moment before they are removed.
    const int count = static_cast<int>(x.size());
    set_x(std::move(x));
    set_colors(std::move(colors));
    set_count(count);
}

QVariant MarkLineListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    switch (role) {
        case XRole:
            return cell(x_, row);
        case ColorRole:
            return cell(colors_, row);
        default:
            return {};
    }
}

QHash<int, QByteArray> MarkLineListModel::roleNames() const {
    return {{XRole, role("markX")}, {ColorRole, role("markColor")}};
}

// ---- bands --------------------------------------------------------------------

void BandListModel::replace(QList<double> x, QList<double> end_x, QList<QColor> colors) {
    // Same order as for the marker lines: the left edges set the number of rows, and new bands are
    // inserted with their edges and colours complete. A band without a right edge or colour reads
    // 0 or transparent.
    const int count = static_cast<int>(x.size());
    set_x(std::move(x));
    set_end_x(std::move(end_x));
    set_colors(std::move(colors));
    set_count(count);
}

QVariant BandListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    switch (role) {
        case XRole:
            return cell(x_, row);
        case EndXRole:
            return cell(end_x_, row);
        case ColorRole:
            return cell(colors_, row);
        default:
            return {};
    }
}

QHash<int, QByteArray> BandListModel::roleNames() const {
    return {{XRole, role("bandX")}, {EndXRole, role("bandEndX")}, {ColorRole, role("bandColor")}};
}

// ---- wave view C markers --------------------------------------------------------

void WaveMarkerListModel::replace(int count, QList<double> x, QList<int> types, QList<int> ids, QList<QColor> colors) {
    // The number of rows is the caller's `count`, not a list's length, so any of the four lists
    // may be shorter; the rows it does not reach read 0 or transparent.
    set_count(count);
    set_x(std::move(x));
    set_types(std::move(types));
    set_ids(std::move(ids));
    set_colors(std::move(colors));
}

QVariant WaveMarkerListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    switch (role) {
        case XRole:
            return cell(x_, row);
        case TypeRole:
            return cell(types_, row);
        case IdRole:
            return cell(ids_, row);
        case ColorRole:
            return cell(colors_, row);
        default:
            return {};
    }
}

QHash<int, QByteArray> WaveMarkerListModel::roleNames() const {
    return {{XRole, role("markerX")},
            {TypeRole, role("markerType")},
            {IdRole, role("markerId")},
            {ColorRole, role("markerColor")}};
}

// ---- marker rows ----------------------------------------------------------------

void MarkerListModel::replace(int count, QList<int> ids, QList<int> types, QStringList labels, QStringList times,
                              QStringList type_names) {
    // Rows keep their position, not their marker: with one marker added at the top, every row
    // takes over the values of the marker above it and a row is added at the end. Where a view's
    // state must stay with its marker, splice does the finer job, but only if all the lists given
    // here are exactly `count` long.
    set_count(count);
    set_ids(std::move(ids));
    set_types(std::move(types));
    set_labels(std::move(labels));
    set_times(std::move(times));
    set_type_names(std::move(type_names));
}

namespace {

// Does to one column what splice_rows announces for the rows: overwrites the common part, then
// removes or inserts the difference right behind it. Both must put the difference at first +
// common, or views would pair rows with the wrong values.
template <class T>
void splice_list(QList<T>& column, int first, int removed, QList<T> rows) {
    const int common = std::min<int>(removed, static_cast<int>(rows.size()));
    for (int k = 0; k < common; ++k) column[first + k] = std::move(rows[k]);
    if (removed > common) {
        column.remove(first + common, removed - common);
        return;
    }
    if (rows.size() == common) return;
    // Room for the new rows in one step, then the rows moved in.
    column.insert(first + common, rows.size() - common, T{});
    std::move(rows.begin() + common, rows.end(), column.begin() + first + common);
}

}  // namespace

// Replaces `removed` rows from `first` on by the given ones, as a series of small changes that
// leave the other rows alone. Returns false, with nothing changed, if the range does not lie
// within the rows, if a stored column is not as long as the row count, or if the new lists differ
// in length.
bool MarkerListModel::splice(int first, int removed, QList<int> ids, QList<int> types, QStringList labels,
                             QStringList times, QStringList type_names) {
    const qsizetype rows = count();
    const auto whole = [&](const auto& column) { return column.size() == rows; };
    const qsizetype given = ids.size();
    const auto as_long = [&](const auto& column) { return column.size() == given; };
    if (first < 0 || removed < 0 || first + removed > rows || !whole(ids_) || !whole(types_) || !whole(labels_) ||
        !whole(times_) || !whole(type_names_) || !as_long(types) || !as_long(labels) || !as_long(times) ||
        !as_long(type_names))
        return false;

    // A row stays with its marker: within the range, a marker in both the old
    // and the new rows keeps its row (changed in place), and only the rows of
    // markers gone, added or moved past others are removed or inserted. One
    // show can bring several changes at once (a marker added above, another
    // one changed below), and a row handed to another marker would carry
    // along what a view holds for it (a label being typed, which Enter would
    // then give to the wrong marker).
    QHash<int, int> old_row, new_row;  // offsets within the range
    // These offsets stay those of the original lists while ids_ changes below; `done` and `next`
    // count in the same terms. If an id occurs twice, the last offset wins.
    for (int k = 0; k < removed; ++k) old_row.insert(ids_[first + k], k);
    for (int k = 0; k < int(given); ++k) new_row.insert(ids[k], k);
    // One complete model change: all five columns are altered inside splice_rows, so a view that
    // reacts between two calls finds columns and row count in agreement. With n = 0 rows only go,
    // with gone = 0 they only come in.
    const auto place = [&](int at, int gone, int from, int n) {
        splice_rows(at, gone, n, [&] {
            splice_list(ids_, at, gone, ids.mid(from, n));
            splice_list(types_, at, gone, types.mid(from, n));
            splice_list(labels_, at, gone, labels.mid(from, n));
            splice_list(times_, at, gone, times.mid(from, n));
            splice_list(type_names_, at, gone, type_names.mid(from, n));
        });
    };
    // Throughout the loop row equals first + next: the rows before it are finished new rows, and
    // the old rows not yet handled start at it. Removing a row therefore leaves `row` where it is,
    // while keeping or inserting one moves it on.
    int row = first;  // the first old row not yet handled
    int done = 0;     // old rows handled
    int next = 0;     // the first new row not yet placed
    // How far ahead the marker stands among the rows not yet handled, or -1.
    const auto ahead = [](const QHash<int, int>& at, int id, int from) {
        // An offset below `from` belongs to a row already dealt with and counts as absent.
        const auto it = at.constFind(id);
        return it != at.cend() && *it >= from ? *it - from : -1;
    };
    // Every pass uses up an old row, a new row or both, so the loop ends after at most removed +
    // given passes.
    while (done < removed || next < int(given)) {
        if (done == removed) {  // the rest of the new rows come in
            place(row, 0, next, int(given) - next);
            break;
        }
        if (next == int(given)) {  // the rest of the old rows go
            place(row, removed - done, next, 0);
            break;
        }
        const int old_id = ids_[row];
        if (old_id == ids[next]) {
            // Same marker in the same place: its values are overwritten and the row is reported as
            // changed, even if all of them are equal.
            place(row, 1, next, 1);
            ++row;
            ++done;
            ++next;
            continue;
        }
        // Of two markers that swapped order, the one that travelled further is moved, so that more
        // rows stay. Old 1 2 3 and new 2 3 1: marker 1 is 2 ahead in the new rows, marker 2 only 1
        // ahead in the old ones, so row 1 goes, 2 and 3 stay and 1 is inserted at the end. Old 1 2
        // 3 and new 3 1 2: 1 against 2, so 3 is inserted in front and its old row goes last; until
        // then its id stands in two rows.
        const int old_ahead = ahead(new_row, old_id, next);
        const int new_ahead = ahead(old_row, ids[next], done);
        // The old row's marker is gone, or moved further down than the new
        // row's marker moved up: its row goes; otherwise the new row comes in.
        if (old_ahead < 0 || (new_ahead >= 0 && old_ahead > new_ahead)) {
            place(row, 1, next, 0);
            ++done;
        } else {
            place(row, 0, next, 1);
            ++row;
            ++next;
        }
    }
    return true;
}

QVariant MarkerListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    switch (role) {
        case IdRole:
            return cell(ids_, row);
        case TypeRole:
            return cell(types_, row);
        case LabelRole:
            return cell(labels_, row);
        case TimeRole:
            return cell(times_, row);
        case TypeNameRole:
            return cell(type_names_, row);
        default:
            return {};
    }
}

QHash<int, QByteArray> MarkerListModel::roleNames() const {
    return {{IdRole, role("markerId")},
            {TypeRole, role("markerType")},
            {LabelRole, role("markerLabel")},
            {TimeRole, role("markerTime")},
            {TypeNameRole, role("markerTypeName")}};
}

// ---- row models -------------------------------------------------------------------

// Each row record's roles, one per member in member order, and the member a
// role reads.
QHash<int, QByteArray> numbered_roles(std::initializer_list<const char*> names) {
    QHash<int, QByteArray> out;
    // Numbers follow the order of the names, so each list must match its Role enum entry by entry:
    // "album" gets Qt::UserRole + 1, which is AlbumRole, "artist" the next. A name added or moved
    // on one side only makes every later role read the wrong member.
    int next = Qt::UserRole + 1;
    for (const char* name : names) out.insert(next++, QByteArray(name));
    return out;
}

// RowListModel knows its record only through RowTraits: role_names supplies the names and field
// one value. Each specialisation must stand before the instantiations further down that use it.
template <>
struct RowTraits<TitleRowData> {
    enum Role {
        AlbumRole = Qt::UserRole + 1,
        ArtistRole,
        DurationTextRole,
        EndTextRole,
        NumberRole,
        StartTextRole,
        TitleRole,
        EndMarkerIdRole,
        StartMarkerIdRole,
        EndSampleRole,
        StartSampleRole,
        Mp3ExportedRole,
        Mp3ExportRunningRole,
        Mp3RenamableRole,
        WavSavedRole,
        WavRenamableRole,
    };
    static QHash<int, QByteArray> role_names() {
        return numbered_roles({"album", "artist", "durationText", "endText", "number", "startText", "title",
                               "endMarkerId", "startMarkerId", "endSample", "startSample", "mp3Exported",
                               "mp3ExportRunning", "mp3Renamable", "wavSaved", "wavRenamable"});
    }
    static QVariant field(const TitleRowData& row, int role) {
        switch (role) {
            case AlbumRole:
                return to_variant(row.album);
            case ArtistRole:
                return to_variant(row.artist);
            case DurationTextRole:
                return to_variant(row.duration_text);
            case EndTextRole:
                return to_variant(row.end_text);
            case NumberRole:
                return to_variant(row.number);
            case StartTextRole:
                return to_variant(row.start_text);
            case TitleRole:
                return to_variant(row.title);
            case EndMarkerIdRole:
                return to_variant(row.end_marker_id);
            case StartMarkerIdRole:
                return to_variant(row.start_marker_id);
            case EndSampleRole:
                return to_variant(row.end_sample);
            case StartSampleRole:
                return to_variant(row.start_sample);
            case Mp3ExportedRole:
                return to_variant(row.mp3_exported);
            case Mp3ExportRunningRole:
                return to_variant(row.mp3_export_running);
            case Mp3RenamableRole:
                return to_variant(row.mp3_renamable);
            case WavSavedRole:
                return to_variant(row.wav_saved);
            case WavRenamableRole:
                return to_variant(row.wav_renamable);
            default:
                return {};
        }
    }
};

template <>
struct RowTraits<TitleEditorPartData> {
    enum Role { ErrorsRole = Qt::UserRole + 1, HeadingRole, TextRole, BibleRole, HasListRole, SpellcheckRole };
    static QHash<int, QByteArray> role_names() {
        return numbered_roles({"errors", "heading", "text", "bible", "hasList", "spellcheck"});
    }
    static QVariant field(const TitleEditorPartData& row, int role) {
        switch (role) {
            case ErrorsRole:
                return to_variant(row.errors);
            case HeadingRole:
                return to_variant(row.heading);
            case TextRole:
                return to_variant(row.text);
            case BibleRole:
                return to_variant(row.bible);
            case HasListRole:
                return to_variant(row.has_list);
            case SpellcheckRole:
                return to_variant(row.spellcheck);
            default:
                return {};
        }
    }
};

template <>
struct RowTraits<DaytimeSegmentRowData> {
    enum Role { NameRole = Qt::UserRole + 1, SortRole, StartRole };
    static QHash<int, QByteArray> role_names() { return numbered_roles({"name", "sort", "start"}); }
    static QVariant field(const DaytimeSegmentRowData& row, int role) {
        switch (role) {
            case NameRole:
                return to_variant(row.name);
            case SortRole:
                return to_variant(row.sort);
            case StartRole:
                return to_variant(row.start);
            default:
                return {};
        }
    }
};

template <>
struct RowTraits<TitlePartRowData> {
    enum Role { HeadingRole = Qt::UserRole + 1, Id3LabelRole, ListNameRole, BibleRole, SpellcheckRole };
    static QHash<int, QByteArray> role_names() {
        return numbered_roles({"heading", "id3Label", "listName", "bible", "spellcheck"});
    }
    static QVariant field(const TitlePartRowData& row, int role) {
        switch (role) {
            case HeadingRole:
                return to_variant(row.heading);
            case Id3LabelRole:
                return to_variant(row.id3_label);
            case ListNameRole:
                return to_variant(row.list_name);
            case BibleRole:
                return to_variant(row.bible);
            case SpellcheckRole:
                return to_variant(row.spellcheck);
            default:
                return {};
        }
    }
};

template <>
struct RowTraits<QString> {
    static QHash<int, QByteArray> role_names() { return {{Qt::UserRole + 1, QByteArrayLiteral("name")}}; }
    static QVariant field(const QString& row, int role) {
        // Also answers the display role, which views outside QML ask for by default; QML itself
        // sees just "name".
        return role == Qt::UserRole + 1 || role == Qt::DisplayRole ? QVariant(row) : QVariant();
    }
};

template <class Row>
QVariant RowListModel<Row>::data(const QModelIndex& index, int role) const {
    // Unlike the counted models, a row out of range gives an empty variant here, since there is no
    // record to read.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
    return RowTraits<Row>::field(rows_[index.row()], role);
}

template <class Row>
QHash<int, QByteArray> RowListModel<Row>::roleNames() const {
    return RowTraits<Row>::role_names();
}

template <class Row>
void RowListModel<Row>::set_rows_list(QList<Row> rows) {
    // Equal lists end here without a signal, so callers may set the same rows again at no cost to
    // the views.
    if (rows == rows_) return;
    const qsizetype before = rows_.size();
    const qsizetype after = rows.size();
    const qsizetype common = std::min(before, after);
    // The rows both lists have: only those whose record differs change.
    qsizetype first_changed = -1;
    qsizetype last_changed = -1;
    // Must run before rows_ is overwritten, as the old records are needed. One span from the first
    // to the last difference is kept: if rows 1 and 4 differ, rows 1 to 4 are reported, the equal
    // ones between them too.
    for (qsizetype i = 0; i < common; ++i) {
        if (!(rows_[i] == rows[i])) {
            if (first_changed < 0) first_changed = i;
            last_changed = i;
        }
    }
    // Rows are matched by position, and the difference in length is always taken from the end.
    // Dropping the first of three distinct records thus removes row 2 and reports rows 0 to 1 as
    // changed.
    if (after < before) {
        beginRemoveRows(QModelIndex(), static_cast<int>(after), static_cast<int>(before) - 1);
        rows_ = std::move(rows);
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(QModelIndex(), static_cast<int>(before), static_cast<int>(after) - 1);
        rows_ = std::move(rows);
        endInsertRows();
    } else {
        rows_ = std::move(rows);
    }
    // Follows the end call so that views re-read the changed rows from a model whose row count is
    // settled.
    if (first_changed >= 0) {
        emit dataChanged(index(static_cast<int>(first_changed)), index(static_cast<int>(last_changed)));
    }
    if (after != before) emit rowsChanged();
}

// The members are defined in this file only, so a model of a further record type needs its
// RowTraits above and a line here.
template class RowListModel<TitleRowData>;
template class RowListModel<TitleEditorPartData>;
template class RowListModel<DaytimeSegmentRowData>;
template class RowListModel<TitlePartRowData>;
template class RowListModel<QString>;

// ---- title rows and their MP3 exports -------------------------------------------

void TitleListModel::set_rows(QList<TitleRowData> rows) {
    // The export set gets a writable view of the new rows before they are compared and stored, so
    // whatever it sets in them counts in the comparison and reaches the views. It has to come
    // first: after the move `rows` is empty.
    mp3_exports_.apply(std::span(rows.data(), static_cast<std::size_t>(rows.size())),
                       [](const TitleRowData& row) { return components::title_key(row); });
    set_rows_list(std::move(rows));
}

bool TitleListModel::begin_mp3_export(int row) {
    // Works on a copy, because set_rows_list finds changes by comparing with the stored rows;
    // edited in place, they would look equal and no view would be told. Here only this one row is
    // reported.
    QList<TitleRowData> rows = rows_list();
    if (row < 0 || row >= rows.size()) return false;
    // The export is entered under the title's key, not its row number. If the set refuses it, the
    // rows stay as they are and the caller gets false.
    if (!mp3_exports_.begin(components::title_key(rows[row]))) return false;
    rows[row].mp3_export_running = true;
    rows[row].mp3_exported = false;
    set_rows_list(std::move(rows));
    return true;
}

void TitleListModel::end_mp3_export(std::int64_t title_key, bool exported) {
    // The set is updated first and in any case, even when the title has left the list in the
    // meantime; otherwise its key would stay entered as running.
    mp3_exports_.end(title_key);
    QList<TitleRowData> rows = rows_list();
    const auto key_of = [](const TitleRowData& row) { return components::title_key(row); };
    // The row is looked up by key, since the rows may have been replaced or shifted since the
    // export began.
    const auto at = components::Mp3ExportSet::find_row(
        std::span<const TitleRowData>(rows.data(), static_cast<std::size_t>(rows.size())), key_of, title_key);
    if (!at) return;
    rows[static_cast<qsizetype>(*at)].mp3_export_running = false;
    rows[static_cast<qsizetype>(*at)].mp3_exported = exported;
    set_rows_list(std::move(rows));
}

}  // namespace tovu::rec::view_kit
