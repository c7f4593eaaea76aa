// The list models behind the window's repeated regions.
//
// Counted models (tiles, marker lines, bands, wave-view markers, marker rows)
// have as many rows as their count says (a negative count gives none); each
// column is a list the program replaces whole, and a row past a column's end
// reads as 0, "", a transparent colour or a null image. Row models (title rows,
// title-editor parts, managed list names, settings rows) have one row per
// element. Replacing a column or the rows changes only what differs, so views
// keep their delegates and scroll positions.
#pragma once

#include "view_kit/components/mp3_export_set.hpp"
#include "view_kit/window_rows.hpp"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace tovu::rec::view_kit {

// Base of the counted models: the row count is max(count, 0). A whole new list
// (count and columns) changes only the rows and values that differ, so the views
// keep their delegates.
class CountedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    // Number of rows (the count clamped at 0).
    Q_PROPERTY(int rows READ rows NOTIFY rowsChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    // The count as the program set it (may be negative).
    int count() const { return count_; }
    void set_count(int count);
    int rows() const { return std::max(count_, 0); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

signals:
    void rowsChanged();

protected:
    // Replaces one column and tells the views about the rows whose value it holds.
    template <class T>
    void replace_column(QList<T>& column, QList<T> value, int role);
    // Rows [first, first + removed) give way to `inserted` new ones: the
    // views are told of the rows removed or inserted at the end of that
    // range, `apply` changes the columns (to as many rows as the count then
    // says), and the rows both ranges share are reported as changed.
    void splice_rows(int first, int removed, int inserted, const std::function<void()>& apply);

    template <class T>
    static QVariant cell(const QList<T>& column, int row);

private:
    int count_ = 0;
};

// Tiles of one wave-view lane: image, left edge and width in px.
class TileListModel : public CountedListModel {
public:
    enum Role { ImageRole = Qt::UserRole + 1, XRole, WidthRole };
    using CountedListModel::CountedListModel;

    const QList<QImage>& images() const { return images_; }
    void set_images(QList<QImage> v) { replace_column(images_, std::move(v), ImageRole); }
    const QList<double>& x() const { return x_; }
    void set_x(QList<double> v) { replace_column(x_, std::move(v), XRole); }
    const QList<double>& width() const { return width_; }
    void set_width(QList<double> v) { replace_column(width_, std::move(v), WidthRole); }
    void replace(int count, QList<QImage> images, QList<double> x, QList<double> width);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QImage> images_;
    QList<double> x_;
    QList<double> width_;
};

// Marker lines of wave views A and B: x and colour.
class MarkLineListModel : public CountedListModel {
public:
    enum Role { XRole = Qt::UserRole + 1, ColorRole };
    using CountedListModel::CountedListModel;

    const QList<double>& x() const { return x_; }
    void set_x(QList<double> v) { replace_column(x_, std::move(v), XRole); }
    const QList<QColor>& colors() const { return colors_; }
    void set_colors(QList<QColor> v) { replace_column(colors_, std::move(v), ColorRole); }
    // Every line at once: as many rows as `x` has elements.
    void replace(QList<double> x, QList<QColor> colors);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<double> x_;
    QList<QColor> colors_;
};

// Silence bands of a wave view: left edge, right edge and colour.
class BandListModel : public CountedListModel {
public:
    enum Role { XRole = Qt::UserRole + 1, EndXRole, ColorRole };
    using CountedListModel::CountedListModel;

    const QList<double>& x() const { return x_; }
    void set_x(QList<double> v) { replace_column(x_, std::move(v), XRole); }
    const QList<double>& end_x() const { return end_x_; }
    void set_end_x(QList<double> v) { replace_column(end_x_, std::move(v), EndXRole); }
    const QList<QColor>& colors() const { return colors_; }
    void set_colors(QList<QColor> v) { replace_column(colors_, std::move(v), ColorRole); }
    // Every band at once: as many rows as `x` has elements.
    void replace(QList<double> x, QList<double> end_x, QList<QColor> colors);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<double> x_;
    QList<double> end_x_;
    QList<QColor> colors_;
};

// Markers shown in wave view C: x, type, id and colour.
class WaveMarkerListModel : public CountedListModel {
public:
    enum Role { XRole = Qt::UserRole + 1, TypeRole, IdRole, ColorRole };
    using CountedListModel::CountedListModel;

    const QList<double>& x() const { return x_; }
    void set_x(QList<double> v) { replace_column(x_, std::move(v), XRole); }
    const QList<int>& types() const { return types_; }
    void set_types(QList<int> v) { replace_column(types_, std::move(v), TypeRole); }
    const QList<int>& ids() const { return ids_; }
    void set_ids(QList<int> v) { replace_column(ids_, std::move(v), IdRole); }
    const QList<QColor>& colors() const { return colors_; }
    void set_colors(QList<QColor> v) { replace_column(colors_, std::move(v), ColorRole); }
    void replace(int count, QList<double> x, QList<int> types, QList<int> ids, QList<QColor> colors);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<double> x_;
    QList<int> types_;
    QList<int> ids_;
    QList<QColor> colors_;
};

// Rows of the marker page: id, type, label, time text and type name.
class MarkerListModel : public CountedListModel {
public:
    enum Role { IdRole = Qt::UserRole + 1, TypeRole, LabelRole, TimeRole, TypeNameRole };
    using CountedListModel::CountedListModel;

    const QList<int>& ids() const { return ids_; }
    void set_ids(QList<int> v) { replace_column(ids_, std::move(v), IdRole); }
    const QList<int>& types() const { return types_; }
    void set_types(QList<int> v) { replace_column(types_, std::move(v), TypeRole); }
    const QStringList& labels() const { return labels_; }
    void set_labels(QStringList v) { replace_column(labels_, std::move(v), LabelRole); }
    const QStringList& times() const { return times_; }
    void set_times(QStringList v) { replace_column(times_, std::move(v), TimeRole); }
    const QStringList& type_names() const { return type_names_; }
    void set_type_names(QStringList v) { replace_column(type_names_, std::move(v), TypeNameRole); }
    void replace(int count, QList<int> ids, QList<int> types, QStringList labels, QStringList times,
                 QStringList type_names);
    // Rows [first, first + removed) replaced by the given rows (each list as
    // long as the others); false, with nothing changed, when the rows to
    // replace are not all there (the lists were set as a whole with a count
    // other than their length) or the lists differ in length. Rows follow
    // their marker id: a marker in both the old and the new rows keeps its
    // row (changed in place), the others' rows are removed or inserted.
    bool splice(int first, int removed, QList<int> ids, QList<int> types, QStringList labels, QStringList times,
                QStringList type_names);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<int> ids_;
    QList<int> types_;
    QStringList labels_;
    QStringList times_;
    QStringList type_names_;
};

// Base of the row models: one row per element.
class RowListBase : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int rows READ rows NOTIFY rowsChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int rows() const { return rowCount(); }

signals:
    void rowsChanged();
};

template <class Row>
struct RowTraits;

// A row model over a list of records whose fields are its roles.
template <class Row>
class RowListModel : public RowListBase {
public:
    using RowListBase::RowListBase;

    const QList<Row>& rows_list() const { return rows_; }
    // Replaces the rows: rows present before and after get the new data, the tail
    // is inserted or removed.
    void set_rows_list(QList<Row> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> rows_;
};

// The title rows. Which titles have an MP3 export running is kept here by
// title identity (components::title_key: its start marker), not in the rows: every new set of rows
// takes `mp3_export_running` from that set, so a rebuild during an export
// keeps the spinner, and the end of an export finds its title's row wherever
// it stands now.
class TitleListModel : public RowListModel<TitleRowData> {
public:
    using RowListModel::RowListModel;
    const QList<TitleRowData>& rows() const { return rows_list(); }
    void set_rows(QList<TitleRowData> v);
    // An MP3 export of the title in row `row` starts: false (nothing changes)
    // when there is no such row or that title's export runs already.
    bool begin_mp3_export(int row);
    // The export of the title `title_key` (components::title_key of its row
    // at the start) ended; its row, if still listed, shows the result.
    void end_mp3_export(std::int64_t title_key, bool exported);
    bool mp3_export_running(std::int64_t title_key) const { return mp3_exports_.running(title_key); }

private:
    components::Mp3ExportSet mp3_exports_;
};

class EditorPartListModel : public RowListModel<TitleEditorPartData> {
public:
    using RowListModel::RowListModel;
    const QList<TitleEditorPartData>& rows() const { return rows_list(); }
    void set_rows(QList<TitleEditorPartData> v) { set_rows_list(std::move(v)); }
};

class DaytimeSegmentListModel : public RowListModel<DaytimeSegmentRowData> {
public:
    using RowListModel::RowListModel;
    const QList<DaytimeSegmentRowData>& rows() const { return rows_list(); }
    void set_rows(QList<DaytimeSegmentRowData> v) { set_rows_list(std::move(v)); }
};

class TitlePartListModel : public RowListModel<TitlePartRowData> {
public:
    using RowListModel::RowListModel;
    const QList<TitlePartRowData>& rows() const { return rows_list(); }
    void set_rows(QList<TitlePartRowData> v) { set_rows_list(std::move(v)); }
};

// Names (one role, `name`), for the list of managed lists.
class StringListModel : public RowListModel<QString> {
public:
    using RowListModel::RowListModel;
    const QStringList& strings() const { return rows_list(); }
    void set_strings(QStringList v) { set_rows_list(std::move(v)); }
};

}  // namespace tovu::rec::view_kit
