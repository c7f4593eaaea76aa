/*
 * Translates between the marker and title code, which uses standard strings and vectors, and the
 * Qt models of the main window. Before the views touch the window they test a guarded pointer to
 * it: once it is gone, setters do nothing and getters return an empty or neutral value. Title rows
 * travel in both directions through one field-by-field copy. Marker lists only go to the window,
 * as a slice of changed rows where it accepts one and otherwise whole. Work handed to post() runs
 * through the window's poster, and only if the view still exists by then.
 */
#include "app/window_views.hpp"

#include "close/confirm.hpp"
#include "view_kit/window_rows.hpp"

#include <type_traits>

namespace tovu::rec::app {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QStringList strings(const std::vector<std::string>& v) {
    QStringList out;
    out.reserve(qsizetype(v.size()));
    for (const auto& s : v) out.push_back(q(s));
    return out;
}

QList<int> ints(const std::vector<std::int32_t>& v) {
    return QList<int>(v.begin(), v.end());
}

// A title row's field in the other side's form: texts change form, numbers
// and flags stay.
QString field_value(const std::string& s) {
    return q(s);
}
std::string field_value(const QString& s) {
    return s.toStdString();
}
// Returns the type it was given. Should a field be narrower in one of the two row types, the
// assignment in copy_title_row would convert it silently; marker ids such as 5000000000 need more
// than 32 bits on both sides.
template <class T>
requires std::is_arithmetic_v<T> T field_value(T v) {
    return v;
}

// Every field of the title row copied between the program's rows and the
// window's.
template <class To, class From>
To copy_title_row(const From& from) {
    // A field that is not listed here keeps its default in the copy and is lost on the way through
    // the window, so a new field of the title row has to be added here. The type of each source
    // field picks the overload, which lets one body serve both directions.
    To to;
    to.album = field_value(from.album);
    to.artist = field_value(from.artist);
    to.duration_text = field_value(from.duration_text);
    to.end_text = field_value(from.end_text);
    to.number = field_value(from.number);
    to.start_text = field_value(from.start_text);
    to.title = field_value(from.title);
    to.end_marker_id = field_value(from.end_marker_id);
    to.start_marker_id = field_value(from.start_marker_id);
    to.end_sample = field_value(from.end_sample);
    to.start_sample = field_value(from.start_sample);
    to.mp3_exported = field_value(from.mp3_exported);
    to.mp3_export_running = field_value(from.mp3_export_running);
    to.mp3_renamable = field_value(from.mp3_renamable);
    to.wav_saved = field_value(from.wav_saved);
    to.wav_renamable = field_value(from.wav_renamable);
    return to;
}

view_kit::TitleRowData to_window(const TitleRow& r) {
    return copy_title_row<view_kit::TitleRowData>(r);
}

TitleRow from_window(const view_kit::TitleRowData& d) {
    return copy_title_row<TitleRow>(d);
}

}  // namespace

// ---- titles ----

WindowTitleView::WindowTitleView(window::MainWindow& window) : window_(window), alive_(window.window()) {}

void WindowTitleView::set_title_rows(std::vector<TitleRow> rows) {
    if (!alive_) return;
    QList<view_kit::TitleRowData> list;
    list.reserve(qsizetype(rows.size()));
    for (const auto& r : rows) list.push_back(to_window(r));
    window_.title_model().set_title_rows(std::move(list));
}

// A window that is gone looks the same to the caller as a window without titles.
std::vector<TitleRow> WindowTitleView::title_rows() {
    std::vector<TitleRow> out;
    if (!alive_) return out;
    for (const auto& d : window_.title_model().title_rows()) out.push_back(from_window(d));
    return out;
}

void WindowTitleView::set_title_row(std::size_t index, const TitleRow& row) {
    if (!alive_) return;
    // The model takes only whole lists here, so the rows are copied, one is exchanged and the list
    // is handed back.
    QList<view_kit::TitleRowData> list = window_.title_model().title_rows();
    // The window may show fewer rows than the caller knows of. With two rows, index 2 is ignored.
    if (index >= std::size_t(list.size())) return;
    list[qsizetype(index)] = to_window(row);
    window_.title_model().set_title_rows(std::move(list));
}

void WindowTitleView::set_title_status_text(const std::string& text) {
    if (alive_) window_.title_model().set_title_status_text(q(text));
}

void WindowTitleView::sync_title_editor() {
    // The follower is optional, and calling an empty std::function would throw.
    if (alive_ && follow_) follow_();
}

// ---- markers ----

WindowMarkerView::WindowMarkerView(window::MainWindow& window, close::ConfirmDialog& confirm,
                                   std::function<void()> refresh_title_times)
    : window_(window),
      poster_(window.poster()),
      confirm_(confirm),
      refresh_title_times_(std::move(refresh_title_times)),
      alive_(window.window()) {}

void WindowMarkerView::post(std::function<void(MarkerView&)> fn) {
    // Only a weak pointer goes into the queue, so waiting work does not keep the view alive. If
    // the view is destroyed first, `fn` is dropped; otherwise `self` holds the view until `fn`
    // returns.
    std::weak_ptr<WindowMarkerView> weak = weak_from_this();
    poster_.post([weak, fn = std::move(fn)](window::MainWindow&) {
        if (auto self = weak.lock()) fn(*self);
    });
}

bool WindowMarkerView::window_exists() {
    return !alive_.isNull();
}

// Only the rows that changed are handed over; the window keeps the others.
void WindowMarkerView::show_markers(const MarkerListModels& m, const MarkerListChange& change) {
    if (!alive_) return;
    // Cuts the new rows out of a full column: first = 2 and inserted = 1 give just element 2. It
    // is called only when rows changed, with the range that `change` states for these lists.
    const auto rows = [&](const auto& column) {
        const auto from = column.begin() + std::ptrdiff_t(change.first);
        return std::vector(from, from + std::ptrdiff_t(change.inserted));
    };
    // With `all` set the splice is not even tried. Otherwise changed rows are offered as a splice,
    // and if the window refuses it, the full lists replace what it shows. If no row changed, the
    // marker list is left alone.
    if (change.all ||
        (change.rows_changed() &&
         !window_.splice_markers(int(change.first), int(change.removed), ints(rows(m.ids)), ints(rows(m.types)),
                                 strings(rows(m.labels)), strings(rows(m.times)), strings(rows(m.type_names)))))
        window_.set_markers(int(m.ids.size()), ints(m.ids), ints(m.types), strings(m.labels), strings(m.times),
                            strings(m.type_names));
    // Texts and ids are parallel lists, matched by position, so they are replaced together.
    if (change.all || change.choices) {
        window_.title_model().set_start_marker_choices(strings(m.start_choices));
        window_.title_model().set_start_marker_choice_ids(ints(m.start_choice_ids));
        window_.title_model().set_end_marker_choices(strings(m.end_choices));
        window_.title_model().set_end_marker_choice_ids(ints(m.end_choice_ids));
    }
    if (change.all || change.panel) {
        window_.marker_model().set_undetermined_marker_id(m.undetermined_id);
        window_.marker_model().set_undetermined_marker_time_text(q(m.undetermined_time_text));
        window_.marker_model().set_marker_panel_shown(m.panel_shown);
    }
    // Runs on every call, whatever `change` says: a hidden panel must not leave moving by click
    // switched on.
    if (!m.panel_shown) window_.marker_model().set_marker_move_by_click(false);
}

double WindowMarkerView::cursor_position() {
    return alive_ ? window_.view_model().cursor_position() : 0.0;
}
void WindowMarkerView::set_cursor_position(double samples) {
    if (alive_) window_.view_model().set_cursor_position(samples);
}
std::int32_t WindowMarkerView::selected_marker_id() {
    // -1 is the answer once the window is gone.
    return alive_ ? window_.marker_model().selected_marker_id() : -1;
}
void WindowMarkerView::set_selected_marker_id(std::int32_t id) {
    if (alive_) window_.marker_model().set_selected_marker_id(id);
}
double WindowMarkerView::total_samples() {
    return alive_ ? window_.view_model().total_samples() : 0.0;
}
bool WindowMarkerView::playback_running() {
    return alive_ && window_.playback_model().playback_running();
}
double WindowMarkerView::playback_position() {
    return alive_ ? window_.playback_model().playback_position() : 0.0;
}
bool WindowMarkerView::marker_jump_immediately() {
    return alive_ && window_.marker_model().marker_jump_immediately();
}
void WindowMarkerView::set_marker_status_text(const std::string& text) {
    if (alive_) window_.marker_model().set_marker_status_text(q(text));
}
void WindowMarkerView::ask_confirmation(const std::string& title, const std::string& text,
                                        const std::string& accept_label, std::function<void()> accept) {
    // Without a window no question is asked, and `accept` is dropped without being called.
    if (alive_) confirm_.open(title, text, accept_label, std::move(accept));
}
void WindowMarkerView::play_from_cursor() {
    if (alive_) window_.playback_model().playFromCursor();
}
void WindowMarkerView::refresh_titles() {
    if (alive_) window_.title_model().refreshTitles();
}
void WindowMarkerView::refresh_title_times() {
    if (alive_ && refresh_title_times_) refresh_title_times_();
}

}  // namespace tovu::rec::app
