/*
 * Wires the window's view models to the program and holds their logic beyond plain properties:
 * panel and lane geometry, conversion from lane x to sample position, key handling and the rule
 * for showing the suggestion popup. An action emits a signal, and the lambda connected in the
 * model's constructor raises the matching handler slot. WaveCModel keeps no copy of view, playback
 * or marker state; it reads those models and acts through them. TitleModel drives SuggestionModel,
 * which watches the titles in turn once attach_titles has run.
 */
#include "window/region_models.hpp"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovu::rec::window {

namespace {

// Narrowest and widest the right panel can be dragged, and what it leaves the rest.
constexpr double kMinPanelWidth = 260.0;
constexpr double kLeftColumnReservedWidth = 760.0;
// Largest panel width the layout accepts (a program value beyond it is capped).
constexpr double kMaxPanelWidth = 100000.0;

// Keeps NaN and infinities out of the geometry below, where a single NaN would spread into each
// result computed from it.
double finite_or(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

}  // namespace

// ---- CaptureModel -------------------------------------------------------------------

CaptureModel::CaptureModel(QObject* parent) : QObject(parent) {
    // A slot may still be empty when its signal fires; raise then returns at once, so the markup
    // can emit before the program has installed its handlers.
    connect(this, &CaptureModel::startRecording, this, [this] { on_start_recording_.raise(); });
    connect(this, &CaptureModel::armRecording, this, [this] { on_arm_recording_.raise(); });
    connect(this, &CaptureModel::stopRecording, this, [this] { on_stop_recording_.raise(); });
    connect(this, &CaptureModel::startVerazedIdle, this, [this] { on_start_verazed_idle_.raise(); });
    connect(this, &CaptureModel::stopBackgroundProgram, this, [this] { on_stop_background_program_.raise(); });
    connect(this, &CaptureModel::deleteRecording, this, [this] { on_delete_recording_.raise(); });
    connect(this, &CaptureModel::openPastSession, this, [this] { on_open_past_session_.raise(); });
    connect(this, &CaptureModel::requestManualRefresh, this, [this] { on_request_manual_refresh_.raise(); });
    connect(this, &CaptureModel::requestDeviceChange, this, [this] { on_request_device_change_.raise(); });
    connect(this, &CaptureModel::detectSilence, this, [this] { on_detect_silence_.raise(); });
    connect(this, &CaptureModel::detectBlocks, this, [this] { on_detect_blocks_.raise(); });
    connect(this, &CaptureModel::setLiveBlockScan, this, [this](bool a0) { on_set_live_block_scan_.raise(a0); });
}

// ---- MeterModel ----------------------------------------------------------------------

MeterModel::MeterModel(QObject* parent) : QObject(parent) {}

// ---- ViewModel ------------------------------------------------------------------------

ViewModel::ViewModel(QObject* parent) : QObject(parent) {
    connect(this, &ViewModel::miscToggle, this, [this] { on_misc_toggle_.raise(); });
    connect(this, &ViewModel::waveScroll, this, [this](double a0) { on_wave_scroll_.raise(a0); });
    connect(this, &ViewModel::zoom, this, [this](double a0) { on_zoom_.raise(a0); });
    connect(this, &ViewModel::overviewScroll, this, [this](double a0) { on_overview_scroll_.raise(a0); });
    connect(this, &ViewModel::overviewClicked, this, [this](double a0) { on_overview_clicked_.raise(a0); });
    connect(this, &ViewModel::viewToggle, this, [this] { on_view_toggle_.raise(); });
    // wave_a_width() is computed from both values on each call and stored nowhere, so a change of
    // either one has to be announced here or bindings would keep the old width.
    connect(this, &ViewModel::right_panel_width_value_changed, this, &ViewModel::wave_width_changed);
    connect(this, &ViewModel::window_width_changed, this, &ViewModel::wave_width_changed);
}

void ViewModel::set_window_width(double width) {
    if (width == window_width_) return;
    window_width_ = width;
    emit window_width_changed();
}

void ViewModel::set_left_side_min_width(double width) {
    if (width == left_side_min_width_) return;
    left_side_min_width_ = width;
    emit left_side_min_width_changed();
}

// Turns the stored value into a usable width: NaN, negative values and minus infinity give 0, plus
// infinity and anything above the cap give 100000. The drag minimum isn't applied, so a program
// value of 100 stays 100.
double ViewModel::right_panel_width() const {
    const double r = right_panel_width_value();
    if (!std::isfinite(r) || r < 0.0) return std::isinf(r) && r > 0.0 ? kMaxPanelWidth : 0.0;
    return std::min(r, kMaxPanelWidth);
}

// With a 1400 px window and a 300 px panel this gives 1400 - 300 - 30 = 1070. It isn't held at 0:
// before the window has a width, the same panel gives -330.
double ViewModel::wave_a_width() const {
    return finite_or(window_width_, 0.0) - right_panel_width() - 30.0;
}

// Shares 100 among the channels and takes 1 off each lane: two channels give 49 each, one gives
// 99. A count of 0 is treated as 1, which avoids dividing by zero.
double ViewModel::lane_height_a() const {
    return 100.0 / std::max(static_cast<double>(wave_channel_count()), 1.0) - 1.0;
}

// The panel lies on the right, so moving the pointer left widens it: press at 10, pointer at -40,
// and a 300 px panel becomes 350. Each call starts from the current width, so the moves of
// successive calls add up.
void ViewModel::drag_splitter(double press_x, double pointer_x) {
    const double moved = finite_or(pointer_x, 0.0) - finite_or(press_x, 0.0);
    const double candidate = right_panel_width() - moved;
    // The left side keeps at least 760 px, and never less than its rows need.
    const double reserved = std::max(kLeftColumnReservedWidth, finite_or(left_side_min_width_, 0.0));
    // A 1400 px window allows 1400 - 760 = 640. At 900 px only 140 would be left, so the limit
    // rises to 260: in a narrow window the panel's minimum wins over the space reserved on the
    // left.
    const double upper = std::max(kMinPanelWidth, finite_or(window_width_, 0.0) - reserved);
    set_right_panel_width_value(std::max(kMinPanelWidth, std::min(candidate, upper)));
}

// The property changes before the action is raised, so a handler that reads the scale sees the new
// setting.
void ViewModel::toggle_scale() {
    set_wave_scale_db(!wave_scale_db());
    invoke_on_view_toggle();
}

// Returns the tab to show, from 0 to 4, or -1 when the movement is too small to count; exactly 2
// or -2 is still too small. Scrolling on past an end returns that end's tab, not -1.
int ViewModel::tab_after_wheel(int current_tab, double delta) const {
    if (delta < -2.0) return std::min(current_tab + 1, 4);
    if (delta > 2.0) return std::max(current_tab - 1, 0);
    return -1;
}

// ---- WaveAModel / WaveBModel ----------------------------------------------------------------

WaveAModel::WaveAModel(QObject* parent) : LaneModel(parent), marks_(new MarkLineListModel(this)) {}

WaveBModel::WaveBModel(QObject* parent) : LaneModel(parent), marks_(new MarkLineListModel(this)) {}

// ---- WaveCModel --------------------------------------------------------------------------------

WaveCModel::WaveCModel(ViewModel* view, PlaybackModel* playback, MarkerModel* markers, QObject* parent)
    : LaneModel(parent),
      view_(view),
      playback_(playback),
      marker_model_(markers),
      markers_(new WaveMarkerListModel(this)) {
    // The cursor and playhead lines are computed on demand from these properties, the playback
    // state and the lane width. Each input needs its connection here; one added to line_at without
    // it would leave the lines standing still. The models passed in must outlive this one.
    for (auto signal :
         {&ViewModel::view_start_changed, &ViewModel::total_samples_changed, &ViewModel::cursor_position_changed}) {
        connect(view_, signal, this, &WaveCModel::lines_changed);
    }
    connect(playback_, &PlaybackModel::playback_running_changed, this, &WaveCModel::lines_changed);
    connect(playback_, &PlaybackModel::playback_position_changed, this, &WaveCModel::lines_changed);
    connect(this, &WaveCModel::lane_width_changed, this, &WaveCModel::lines_changed);
    // wave_c_range_span() is derived from both ends, so a move of either end is announced as a
    // change of the range.
    connect(this, &WaveCModel::wave_c_range_start_changed, this, &WaveCModel::range_changed);
    connect(this, &WaveCModel::wave_c_range_end_changed, this, &WaveCModel::range_changed);
}

void WaveCModel::set_lane_width(double width) {
    if (width == lane_width_) return;
    lane_width_ = width;
    emit lane_width_changed();
}

// Writing the test as a negated comparison also turns away NaN, which a plain check for height <=
// 0 would let through.
void WaveCModel::set_wave_c_lane_height(double height) {
    // Only a changed height reaches the program; a lane not laid out yet (no
    // height) keeps the last one.
    if (height == lane_height_ || !(height > 0.0)) return;
    lane_height_ = height;
    emit wave_c_lane_height_changed();
}

// Whole samples between the range ends, with the fraction cut off: 1000 to 3500.7 gives 2500. An
// empty or reversed range gives 1, so the span can serve as a divisor unless an end is NaN.
int WaveCModel::wave_c_range_span() const {
    const double span = std::max(wave_c_range_end_value() - wave_c_range_start_value(), 1.0);
    // std::max returns its first argument when that is NaN, so NaN gets past the lower bound. It
    // has to be caught before the cast, as does a span beyond int, because converting either one
    // is undefined.
    if (std::isnan(span)) return 0;
    if (span >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(span);
}

components::PositionLine WaveCModel::line_at(double position) const {
    // The lane components' rule, so lane 0 and lane 1 draw their lines alike
    // (a line at the right end stays inside the lane).
    return components::position_line(position, view_->view_start(), view_->total_samples(), lane_width_);
}

bool WaveCModel::cursor_line_shown() const {
    return line_at(view_->cursor_position()).shown;
}
bool WaveCModel::playhead_line_shown() const {
    return playback_->playback_running() && line_at(playback_->playback_position()).shown;
}
double WaveCModel::cursor_line_x() const {
    return line_at(view_->cursor_position()).x;
}
// Gives a position even while playback is stopped; whether the line is drawn is decided by
// playhead_line_shown() alone.
double WaveCModel::playhead_line_x() const {
    return line_at(playback_->playback_position()).x;
}

// The fraction isn't limited to 0..1: x = 900 on a 600 px lane gives 1.5. A lane without a width,
// or an x that isn't finite, gives 0, the left edge.
double WaveCModel::ratio_at(double x) const {
    if (!(lane_width_ > 0.0) || !std::isfinite(x)) return 0.0;
    return x / lane_width_;
}

// total_samples() acts as the number of samples across the lane. With a view start of 48000, 96000
// samples and an 800 px lane, x = 200 gives 48000 + 0.25 * 96000 = 72000. A span that isn't finite
// yields the view start.
double WaveCModel::sample_at(double x) const {
    const double span = view_->total_samples();
    return view_->view_start() + ratio_at(x) * (std::isfinite(span) ? span : 0.0);
}

// In move mode with an undetermined marker, the click places that marker and leaves the cursor
// alone. If no such marker exists (a negative id), the click sets the cursor as usual and move
// mode stays on.
void WaveCModel::click(double x) {
    if (marker_model_->marker_move_by_click() && marker_model_->undetermined_marker_id() >= 0) {
        marker_model_->invoke_on_place_marker_at(marker_model_->undetermined_marker_id(), sample_at(x));
        // Ends the mode after one placement, so the next click moves the cursor again. The placing
        // handler has already run by then and still saw the mode switched on.
        marker_model_->set_marker_move_by_click(false);
        return;
    }
    view_->set_cursor_position(sample_at(x));
}

void WaveCModel::double_click() {
    if (playback_->playback_running()) {
        playback_->invoke_on_stop_playback();
    } else {
        playback_->invoke_on_play_from_cursor();
    }
}

// The probe goes first: its handler has finished before the menu is requested, so anything it sets
// is in place when the menu opens. The probe gets a fraction of the lane, the menu a sample
// position.
void WaveCModel::right_press(double x, double y) {
    marker_model_->invoke_on_marker_menu_probe(ratio_at(x));
    marker_model_->open_context_at(x, y, sample_at(x));
}

void WaveCModel::wheel(double delta, bool ctrl) {
    if (ctrl) {
        view_->invoke_on_zoom(delta);
    } else {
        view_->invoke_on_wave_scroll(delta);
    }
}

// While a marker is being moved by click, the cursor follows the pointer to preview the spot.
// Unlike click(), this doesn't ask whether an undetermined marker exists.
void WaveCModel::hover(double x) {
    if (marker_model_->marker_move_by_click()) view_->set_cursor_position(sample_at(x));
}

// ---- PlaybackModel ------------------------------------------------------------------------------

PlaybackModel::PlaybackModel(QObject* parent) : QObject(parent) {
    connect(this, &PlaybackModel::playFromCursor, this, [this] { on_play_from_cursor_.raise(); });
    connect(this, &PlaybackModel::stopPlayback, this, [this] { on_stop_playback_.raise(); });
    connect(this, &PlaybackModel::playbackVolumeChanged, this,
            [this](double a0) { on_playback_volume_changed_.raise(a0); });
    connect(this, &PlaybackModel::savePlaybackVolume, this, [this](double a0) { on_save_playback_volume_.raise(a0); });
}

// Whole decibels for display: -6.5 becomes "-7 dB", and NaN reads "0 dB". The clamp keeps the
// value within range of the integer cast, and the cast also removes the sign of a rounded -0.4,
// which gives "0 dB".
QString PlaybackModel::volume_text() const {
    const double db = finite_or(playback_volume(), 0.0);
    // std::round rounds halves away from zero.
    const auto whole = static_cast<long long>(std::round(std::clamp(db, -1.0e9, 1.0e9)));
    return QString::number(whole) + QStringLiteral(" dB");
}

// The property keeps decibels while the handler gets the linear amplitude factor: 0 dB gives 1.0,
// -20 dB gives 0.1. A value that isn't finite is sent as factor 1.0.
void PlaybackModel::move_volume(double db) {
    set_playback_volume(db);
    invoke_on_playback_volume_changed(std::pow(10.0, finite_or(db, 0.0) / 20.0));
}

// Saves the property's decibel value, not the linear factor that move_volume sends while the
// slider moves.
void PlaybackModel::release_volume() {
    invoke_on_save_playback_volume(playback_volume());
}

// ---- MarkerModel ---------------------------------------------------------------------------------

MarkerModel::MarkerModel(QObject* parent) : QObject(parent), rows_(new MarkerListModel(this)) {
    // QML passes sample positions as doubles; the start, end, pause and custom marker actions hand
    // them on as whole samples, so 48000.6 arrives as 48001.
    connect(this, &MarkerModel::addStartMarker, this,
            [this](double a0) { on_add_start_marker_.raise(to_sample_count(a0)); });
    connect(this, &MarkerModel::addEndMarker, this,
            [this](double a0) { on_add_end_marker_.raise(to_sample_count(a0)); });
    connect(this, &MarkerModel::addPauseStartMarker, this,
            [this](double a0) { on_add_pause_start_marker_.raise(to_sample_count(a0)); });
    connect(this, &MarkerModel::addPauseEndMarker, this,
            [this](double a0) { on_add_pause_end_marker_.raise(to_sample_count(a0)); });
    connect(this, &MarkerModel::addCustomMarker, this,
            [this](double a0, const QString& a1) { on_add_custom_marker_.raise(to_sample_count(a0), a1); });
    // From here on doubles pass through unrounded. They aren't all samples: the click and probe
    // actions carry a fraction of the lane's width.
    connect(this, &MarkerModel::addMarkerAtCursor, this, [this](double a0) { on_add_marker_at_cursor_.raise(a0); });
    connect(this, &MarkerModel::addMarkerAtClick, this, [this](double a0) { on_add_marker_at_click_.raise(a0); });
    connect(this, &MarkerModel::markerMenuProbe, this, [this](double a0) { on_marker_menu_probe_.raise(a0); });
    connect(this, &MarkerModel::addTypedMarker, this,
            [this](double a0, int a1) { on_add_typed_marker_.raise(a0, a1); });
    connect(this, &MarkerModel::placeMarkerAt, this, [this](int a0, double a1) { on_place_marker_at_.raise(a0, a1); });
    connect(this, &MarkerModel::markerDragBegin, this, [this](int a0) { on_marker_drag_begin_.raise(a0); });
    connect(this, &MarkerModel::markerDragEnd, this, [this](int a0) { on_marker_drag_end_.raise(a0); });
    connect(this, &MarkerModel::deleteMarker, this, [this](int a0) { on_delete_marker_.raise(a0); });
    connect(this, &MarkerModel::changeMarkerType, this,
            [this](int a0, int a1) { on_change_marker_type_.raise(a0, a1); });
    connect(this, &MarkerModel::selectMarker, this, [this](int a0) { on_select_marker_.raise(a0); });
    connect(this, &MarkerModel::setMarkerLabel, this,
            [this](int a0, const QString& a1) { on_set_marker_label_.raise(a0, a1); });
    connect(this, &MarkerModel::nextMarker, this, [this] { on_next_marker_.raise(); });
    connect(this, &MarkerModel::prevMarker, this, [this] { on_prev_marker_.raise(); });
    connect(this, &MarkerModel::jumpToSelectedMarker, this, [this] { on_jump_to_selected_marker_.raise(); });
    connect(this, &MarkerModel::snapMarkerToPause, this, [this](int a0) { on_snap_marker_to_pause_.raise(a0); });
    connect(this, &MarkerModel::convertBlockBoundary, this, [this](int a0) { on_convert_block_boundary_.raise(a0); });
    connect(this, &MarkerModel::convertBlockBoundaries, this, [this] { on_convert_block_boundaries_.raise(); });
    connect(this, &MarkerModel::stepBlockBoundary, this, [this](bool a0) { on_step_block_boundary_.raise(a0); });
    connect(this, &MarkerModel::deleteAllMarkers, this, [this] { on_delete_all_markers_.raise(); });
    connect(this, &MarkerModel::undoMarkerAction, this, [this] { on_undo_marker_action_.raise(); });
    connect(this, &MarkerModel::removeMarkerAtRow, this, [this](int a0) { on_remove_marker_at_row_.raise(a0); });
}

// All three values are stored before the first signal, so bindings are up to date when the menu is
// requested. Nothing is compared with the old values, so a second press on the same spot opens the
// menu again.
void MarkerModel::open_context_at(double x, double y, double sample) {
    context_menu_x_ = x;
    context_menu_y_ = y;
    context_sample_position_ = sample;
    emit context_changed();
    emit contextMenuRequested();
}

// Returns true when the key was used. M works without a selection; Delete and the digits need a
// selected marker and otherwise return false, which leaves the key to the caller.
bool MarkerModel::handle_key(int key, const QString& text) {
    if (text == QLatin1String("m") || text == QLatin1String("M")) {
        // A ratio, not a sample: 1.0 is what click_wave_a passes for a click on the lane's right
        // edge.
        invoke_on_add_marker_at_click(1.0);
        return true;
    }
    const int selected = selected_marker_id();
    if (key == Qt::Key_Delete || text == QString(QChar(0x7f))) {
        if (selected == -1) return false;
        invoke_on_delete_marker(selected);
        return true;
    }
    // The length test comes first, so empty text is never indexed. The digit itself is the new
    // type: "3" makes the selected marker type 3, a pause start.
    if (text.size() == 1 && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('4')) {
        if (selected == -1) return false;
        invoke_on_change_marker_type(selected, text[0].digitValue());
        return true;
    }
    return false;
}

// Passes on the fraction of the lane, so the handler has to turn it into a sample. A lane without
// a width counts as a click at its left edge.
void MarkerModel::click_wave_a(double x, double width) {
    const double ratio = width > 0.0 && std::isfinite(x) ? x / width : 0.0;
    invoke_on_add_marker_at_click(ratio);
}

QString MarkerModel::marker_type_icon(int type) const {
    static const char* const names[] = {"marker_undetermined", "marker_start",  "marker_end",     "marker_pause_start",
                                        "marker_pause_end",    "marker_custom", "marker_silence", "marker_block"};
    // The type is the index into the table: 5 gives marker_custom. 0, negative numbers and
    // anything above 7 fall back to the first entry, so a new type needs both a name and a higher
    // bound here.
    const char* name = type >= 1 && type <= 7 ? names[type] : names[0];
    return QStringLiteral("qrc:/qt/qml/TovuRecMain/qml/icons/%1.svg").arg(QLatin1String(name));
}

// ---- TitleModel ---------------------------------------------------------------------------------------

TitleModel::TitleModel(SuggestionModel* suggestions, QObject* parent)
    : QObject(parent),
      suggestions_(suggestions),
      rows_(new TitleListModel(this)),
      editor_parts_(new EditorPartListModel(this)) {
    connect(this, &TitleModel::addTitle, this, [this] { on_add_title_.raise(); });
    connect(this, &TitleModel::titlesFromMarkers, this, [this] { on_titles_from_markers_.raise(); });
    connect(this, &TitleModel::deleteTitle, this, [this](int a0) { on_delete_title_.raise(a0); });
    connect(this, &TitleModel::openFolder, this, [this] { on_open_folder_.raise(); });
    connect(this, &TitleModel::openTitleFolder, this, [this] { on_open_title_folder_.raise(); });
    connect(this, &TitleModel::externalExport, this, [this] { on_external_export_.raise(); });
    connect(this, &TitleModel::openTitleEditor, this, [this](int a0) { on_open_title_editor_.raise(a0); });
    connect(this, &TitleModel::saveTitleWav, this, [this](int a0) { on_save_title_wav_.raise(a0); });
    connect(this, &TitleModel::exportTitleMp3, this, [this](int a0) { on_export_title_mp3_.raise(a0); });
    connect(this, &TitleModel::openTitleInEditor, this, [this](int a0) { on_open_title_in_editor_.raise(a0); });
    connect(this, &TitleModel::retagTitle, this, [this](int a0) { on_retag_title_.raise(a0); });
    connect(this, &TitleModel::applyTitleEditor, this, [this](int a0) { on_apply_title_editor_.raise(a0); });
    connect(this, &TitleModel::refreshTitles, this, [this] { on_refresh_titles_.raise(); });
    connect(this, &TitleModel::titleEditorStartMarker, this,
            [this](int a0, int a1) { on_title_editor_start_marker_.raise(a0, a1); });
    connect(this, &TitleModel::titleEditorEndMarker, this,
            [this](int a0, int a1) { on_title_editor_end_marker_.raise(a0, a1); });
    connect(this, &TitleModel::albumTextChanged, this, [this](const QString& a0) { on_album_text_changed_.raise(a0); });
    connect(this, &TitleModel::applySpellingSuggestion, this,
            [this](const QString& a0, int a1, const QString& a2) { on_apply_spelling_suggestion_.raise(a0, a1, a2); });
}

void TitleModel::album_edited(const QString& text) {
    // Typing opens the suggestions again after Escape.
    suggestions_->set_suggestion_popup_open(true);
    invoke_on_album_text_changed(text);
    suggestions_->invoke_on_spellcheck_request(text);
    // Comes last because the handlers raised above may have replaced the suggestions; the
    // highlight then starts at the top of the new list.
    suggestions_->set_suggestion_highlight_index(0);
}

// Takes the highlighted spelling suggestion, provided the current suggestions belong to the album
// field and not to an editor part.
void TitleModel::album_accepted() {
    if (suggestions_->spelling_field_index() != kAlbumField) return;
    const QStringList& choices = suggestions_->spelling_suggestions_model();
    if (choices.isEmpty()) return;
    // The highlight can be left over from a longer list: index 4 with three choices takes row 2.
    // The upper bound is valid because an empty list has already returned.
    const qsizetype row = std::clamp<qsizetype>(suggestions_->suggestion_highlight_index(), 0, choices.size() - 1);
    invoke_on_apply_spelling_suggestion(suggestions_->spelling_word(), kAlbumField, choices[row]);
}

// Field and anchor are set before the popup opens, so it doesn't appear at the previous field
// first. Losing focus just closes it and leaves both values as they were.
void TitleModel::album_focus_changed(bool focused, double x, double bottom, double width) {
    if (focused) {
        suggestions_->set_suggestion_popup_field(kAlbumField);
        suggestions_->set_popup_anchor(x, bottom, width);
    }
    suggestions_->set_suggestion_popup_open(focused);
}

// ---- SuggestionModel ------------------------------------------------------------------------------------

SuggestionModel::SuggestionModel(QObject* parent) : QObject(parent) {
    connect(this, &SuggestionModel::takeBibleCompletion, this,
            [this](int a0, const QString& a1) { on_take_bible_completion_.raise(a0, a1); });
    connect(this, &SuggestionModel::takeListEntry, this,
            [this](int a0, const QString& a1) { on_take_list_entry_.raise(a0, a1); });
    connect(this, &SuggestionModel::suggestPartEntries, this,
            [this](int a0, const QString& a1) { on_suggest_part_entries_.raise(a0, a1); });
    connect(this, &SuggestionModel::spellcheckRequest, this,
            [this](const QString& a0) { on_spellcheck_request_.raise(a0); });
    connect(this, &SuggestionModel::spellcheckRequestPlain, this,
            [this](const QString& a0) { on_spellcheck_request_plain_.raise(a0); });
    connect(this, &SuggestionModel::requestSpellingSuggestions, this,
            [this](int a0, const QString& a1) { on_request_spelling_suggestions_.raise(a0, a1); });
    // These signals cover the inputs of popup_shown() that live in this model. popup_state_changed
    // also fires for highlight and anchor moves; recheck_popup ends early when the answer is the
    // same.
    for (auto signal :
         {&SuggestionModel::part_suggestions_index_changed, &SuggestionModel::suggestion_field_index_changed,
          &SuggestionModel::spelling_field_index_changed, &SuggestionModel::popup_state_changed}) {
        connect(this, signal, this, &SuggestionModel::recheck_popup);
    }
}

// TitleModel needs this model in its constructor, so the link back can be made only afterwards.
// Call it once: a second call would add connections without removing the first ones.
void SuggestionModel::attach_titles(TitleModel* titles) {
    titles_ = titles;
    connect(titles_, &TitleModel::album_spelling_errors_model_changed, this, &SuggestionModel::recheck_popup);
    QAbstractItemModel* parts = titles_->editor_parts_model_object();
    // An editor part's spelling errors sit in its row, so the popup may have to appear or go when
    // rows are replaced, added, removed or edited.
    connect(parts, &QAbstractItemModel::modelReset, this, &SuggestionModel::recheck_popup);
    connect(parts, &QAbstractItemModel::rowsInserted, this, &SuggestionModel::recheck_popup);
    connect(parts, &QAbstractItemModel::rowsRemoved, this, &SuggestionModel::recheck_popup);
    connect(parts, &QAbstractItemModel::dataChanged, this, &SuggestionModel::recheck_popup);
}

// Stores the index without checking it against a list. key_up bounds it from below, key_down from
// above, and album_accepted clamps it once more.
void SuggestionModel::set_suggestion_highlight_index(int index) {
    if (index == highlight_) return;
    highlight_ = index;
    emit popup_state_changed();
}

void SuggestionModel::set_suggestion_popup_field(int field) {
    if (field == popup_field_) return;
    popup_field_ = field;
    emit popup_state_changed();
}

void SuggestionModel::set_suggestion_popup_open(bool open) {
    if (open == popup_open_) return;
    popup_open_ = open;
    emit popup_state_changed();
}

void SuggestionModel::set_popup_anchor(double x, double y, double width) {
    if (x == popup_x_ && y == popup_y_ && width == popup_width_) return;
    popup_x_ = x;
    popup_y_ = y;
    popup_width_ = width;
    emit popup_state_changed();
}

bool SuggestionModel::popup_shown() const {
    // Only the field that has the focus shows its suggestions (never those of
    // another field), and not after Escape.
    if (popup_field_ < 0 || !popup_open_) return false;
    // Suggestions of any of the three kinds for the focused field are enough. Without them, the
    // popup still shows if that field has spelling errors.
    if (spelling_field_index() == popup_field_ || part_suggestions_index() == popup_field_ ||
        suggestion_field_index() == popup_field_)
        return true;
    if (titles_ == nullptr) return false;
    // The album field is settled before the row lookup, since its errors are kept apart from the
    // editor parts. A field number past the last part, such as 3 with three parts, shows nothing.
    if (popup_field_ == kAlbumField) return !titles_->album_spelling_errors_model().isEmpty();
    const auto& parts = titles_->editor_parts_model();
    if (popup_field_ >= parts.size()) return false;
    return !parts[popup_field_].errors.isEmpty();
}

// popup_shown_ remembers the last announced answer so that only real changes notify. It is stored
// before the signal, so a recheck started from inside that signal compares with the new answer.
void SuggestionModel::recheck_popup() {
    const bool shown = popup_shown();
    if (shown == popup_shown_) return;
    popup_shown_ = shown;
    emit popup_shown_changed();
}

// Returns false when no field has suggestions. At the top row the highlight stays at 0, but the
// key still counts as used.
bool SuggestionModel::key_up() {
    if (part_suggestions_index() < 0 && suggestion_field_index() < 0 && spelling_field_index() < 0) return false;
    set_suggestion_highlight_index(std::max(highlight_ - 1, 0));
    return true;
}

// Moves within the first list that has a field and entries, in the order part suggestions, list
// suggestions, spelling suggestions. Returns false when there is none.
bool SuggestionModel::key_down() {
    const QStringList* list = nullptr;
    if (part_suggestions_index() >= 0 && !part_suggestions_model().isEmpty()) {
        list = &part_suggestions_model();
    } else if (suggestion_field_index() >= 0 && !list_suggestions_model().isEmpty()) {
        list = &list_suggestions_model();
    } else if (spelling_field_index() >= 0 && !spelling_suggestions_model().isEmpty()) {
        list = &spelling_suggestions_model();
    }
    if (list == nullptr) return false;
    const int last = static_cast<int>(std::min<qsizetype>(list->size(), std::numeric_limits<int>::max())) - 1;
    // With three entries the last row is 2: a highlight of 1 moves to 2, 2 stays, and 7 left from
    // a longer list drops to 2. The test against the int maximum keeps the + 1 from overflowing.
    set_suggestion_highlight_index(
        std::min(highlight_ == std::numeric_limits<int>::max() ? highlight_ : highlight_ + 1, last));
    return true;
}

// ---- ConfirmModel, ListsModel, DaytimeModel ---------------------------------------------------------------

ConfirmModel::ConfirmModel(QObject* parent) : QObject(parent) {
    connect(this, &ConfirmModel::confirmAccept, this, [this] { on_confirm_accept_.raise(); });
    connect(this, &ConfirmModel::confirmCancel, this, [this] { on_confirm_cancel_.raise(); });
}

ListsModel::ListsModel(QObject* parent) : QObject(parent), names_(new StringListModel(this)) {
    // Row numbers are passed on without a check against the names, so the handlers have to cope
    // with a row that doesn't exist.
    connect(this, &ListsModel::selectList, this, [this](int a0) { on_select_list_.raise(a0); });
    connect(this, &ListsModel::createList, this, [this](const QString& a0) { on_create_list_.raise(a0); });
    connect(this, &ListsModel::renameList, this, [this](int a0, const QString& a1) { on_rename_list_.raise(a0, a1); });
    connect(this, &ListsModel::deleteList, this, [this](int a0) { on_delete_list_.raise(a0); });
    connect(this, &ListsModel::saveList, this, [this](int a0, const QString& a1) { on_save_list_.raise(a0, a1); });
    connect(this, &ListsModel::sortList, this, [this](int a0) { on_sort_list_.raise(a0); });
    connect(this, &ListsModel::importList, this, [this] { on_import_list_.raise(); });
    connect(this, &ListsModel::exportList, this, [this](int a0) { on_export_list_.raise(a0); });
    connect(this, &ListsModel::backupLists, this, [this] { on_backup_lists_.raise(); });
}

// The index is stored before the action, so the handler sees the new selection. The action is
// raised even when the row was already selected and the property doesn't change.
void ListsModel::select_row(int row) {
    set_selected_list_index(row);
    invoke_on_select_list(row);
}

DaytimeModel::DaytimeModel(QObject* parent) : QObject(parent) {
    // The text reaches the handler unchanged; this model neither checks nor stores it here.
    connect(this, &DaytimeModel::setDaytimeOverride, this,
            [this](const QString& a0) { on_set_daytime_override_.raise(a0); });
}

}  // namespace tovu::rec::window
