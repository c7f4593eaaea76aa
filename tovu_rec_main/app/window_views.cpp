#include "app/window_views.hpp"

#include "session/confirm.hpp"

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

window::TitleRowData to_window(const TitleRow& r) {
    window::TitleRowData d;
    d.album = q(r.album);
    d.artist = q(r.artist);
    d.duration_text = q(r.duration_text);
    d.end_text = q(r.end_text);
    d.number = q(r.number);
    d.start_text = q(r.start_text);
    d.title = q(r.title);
    d.end_marker_id = r.end_marker_id;
    d.start_marker_id = r.start_marker_id;
    d.end_sample = r.end_sample;
    d.start_sample = r.start_sample;
    d.mp3_exported = r.mp3_exported;
    d.mp3_export_running = r.mp3_export_running;
    d.mp3_renamable = r.mp3_renamable;
    d.wav_saved = r.wav_saved;
    d.wav_renamable = r.wav_renamable;
    return d;
}

TitleRow from_window(const window::TitleRowData& d) {
    TitleRow r;
    r.album = d.album.toStdString();
    r.artist = d.artist.toStdString();
    r.duration_text = d.duration_text.toStdString();
    r.end_text = d.end_text.toStdString();
    r.number = d.number.toStdString();
    r.start_text = d.start_text.toStdString();
    r.title = d.title.toStdString();
    r.end_marker_id = d.end_marker_id;
    r.start_marker_id = d.start_marker_id;
    r.end_sample = d.end_sample;
    r.start_sample = d.start_sample;
    r.mp3_exported = d.mp3_exported;
    r.mp3_export_running = d.mp3_export_running;
    r.mp3_renamable = d.mp3_renamable;
    r.wav_saved = d.wav_saved;
    r.wav_renamable = d.wav_renamable;
    return r;
}

}  // namespace

// ---- titles ----

WindowTitleView::WindowTitleView(window::MainWindow& window) : window_(window), alive_(window.window()) {}

void WindowTitleView::set_title_rows(std::vector<TitleRow> rows) {
    if (!alive_) return;
    QList<window::TitleRowData> list;
    list.reserve(qsizetype(rows.size()));
    for (const auto& r : rows) list.push_back(to_window(r));
    window_.set_title_rows(std::move(list));
}

std::vector<TitleRow> WindowTitleView::title_rows() {
    std::vector<TitleRow> out;
    if (!alive_) return out;
    for (const auto& d : window_.title_rows()) out.push_back(from_window(d));
    return out;
}

void WindowTitleView::set_title_row(std::size_t index, const TitleRow& row) {
    if (!alive_) return;
    QList<window::TitleRowData> list = window_.title_rows();
    if (index >= std::size_t(list.size())) return;
    list[qsizetype(index)] = to_window(row);
    window_.set_title_rows(std::move(list));
}

void WindowTitleView::set_title_status_text(const std::string& text) {
    if (alive_) window_.set_title_status_text(q(text));
}

void WindowTitleView::sync_title_editor() {
    // The title editor comes with its own handlers; nothing to follow yet.
}

// ---- markers ----

WindowMarkerView::WindowMarkerView(window::MainWindow& window, session::ConfirmDialog& confirm,
                                   std::function<void()> refresh_title_times)
    : window_(window),
      poster_(window.poster()),
      confirm_(confirm),
      refresh_title_times_(std::move(refresh_title_times)),
      alive_(window.window()) {}

void WindowMarkerView::post(std::function<void(MarkerView&)> fn) {
    std::weak_ptr<WindowMarkerView> weak = weak_from_this();
    poster_.post([weak, fn = std::move(fn)](window::MainWindow&) {
        if (auto self = weak.lock()) fn(*self);
    });
}

bool WindowMarkerView::window_exists() {
    return !alive_.isNull();
}

void WindowMarkerView::show_markers(const MarkerListModels& m) {
    if (!alive_) return;
    window_.set_markers(int(m.ids.size()), ints(m.ids), ints(m.types), strings(m.labels), strings(m.times),
                        strings(m.type_names));
    window_.set_start_marker_choices(strings(m.start_choices));
    window_.set_start_marker_choice_ids(ints(m.start_choice_ids));
    window_.set_end_marker_choices(strings(m.end_choices));
    window_.set_end_marker_choice_ids(ints(m.end_choice_ids));
    window_.set_undetermined_marker_id(m.undetermined_id);
    window_.set_undetermined_marker_time_text(q(m.undetermined_time_text));
    window_.set_marker_panel_shown(m.panel_shown);
    if (!m.panel_shown) window_.set_marker_move_by_click(false);
}

double WindowMarkerView::cursor_position() {
    return alive_ ? window_.cursor_position() : 0.0;
}
void WindowMarkerView::set_cursor_position(double samples) {
    if (alive_) window_.set_cursor_position(samples);
}
std::int32_t WindowMarkerView::selected_marker_id() {
    return alive_ ? window_.selected_marker_id() : -1;
}
void WindowMarkerView::set_selected_marker_id(std::int32_t id) {
    if (alive_) window_.set_selected_marker_id(id);
}
double WindowMarkerView::total_samples() {
    return alive_ ? window_.total_samples() : 0.0;
}
bool WindowMarkerView::playback_running() {
    return alive_ && window_.playback_running();
}
double WindowMarkerView::playback_position() {
    return alive_ ? window_.playback_position() : 0.0;
}
bool WindowMarkerView::marker_jump_immediately() {
    return alive_ && window_.marker_jump_immediately();
}
void WindowMarkerView::set_marker_status_text(const std::string& text) {
    if (alive_) window_.set_marker_status_text(q(text));
}
void WindowMarkerView::ask_confirmation(const std::string& title, const std::string& text,
                                        const std::string& accept_label, std::function<void()> accept) {
    if (alive_) confirm_.open(title, text, accept_label, std::move(accept));
}
void WindowMarkerView::play_from_cursor() {
    if (alive_) window_.invoke_on_play_from_cursor();
}
void WindowMarkerView::refresh_titles() {
    if (alive_) window_.invoke_on_refresh_titles();
}
void WindowMarkerView::refresh_title_times() {
    if (alive_ && refresh_title_times_) refresh_title_times_();
}

}  // namespace tovu::rec::app
