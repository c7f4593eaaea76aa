// The waveform's pointer and key handlers, the save-as, export and play
// actions, and the edit and navigation actions the keys reach. Handlers run
// on the UI thread only, and only while the window is there.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <system_error>
#include <tuple>

#include <fmt/format.h>

#include "app/editor_app.hpp"
#include "navigation/navigation.hpp"
#include "processing/processing.hpp"
#include "tovu/audio/media_export.hpp"

namespace tovu::editor {

namespace {

// The keys the window names by a word, as characters no key types.
constexpr char32_t kKeyLeft = 0xF702;
// These values lie in Unicode's private use area, far above the ASCII range that key_of can return
// for typed text, so a named key and a character share one switch without colliding.
constexpr char32_t kKeyRight = 0xF703;
constexpr char32_t kKeyPageUp = 0xF72C;
constexpr char32_t kKeyPageDown = 0xF72D;
constexpr char32_t kKeyHome = 0xF729;
constexpr char32_t kKeyEnd = 0xF72B;
constexpr char32_t kKeyDelete = 0xF728;

// The key a text stands for: a named key, else its first character (the
// tables hold only ASCII characters; any other first character is 0).
char32_t key_of(std::string_view text) {
    static constexpr std::pair<std::string_view, char32_t> named[] = {
        {key_text::left, kKeyLeft},          {key_text::right, kKeyRight}, {key_text::page_up, kKeyPageUp},
        {key_text::page_down, kKeyPageDown}, {key_text::home, kKeyHome},   {key_text::end, kKeyEnd},
        {key_text::del, kKeyDelete},
    };
    // The whole text is compared with the names before its first byte is looked at, so a named key
    // is never reduced to a character.
    for (const auto& [name, key] : named)
        if (text == name) return key;
    if (text.empty()) return 0;
    // Plain char may be signed, so the byte is made unsigned first; otherwise a UTF-8 lead byte
    // could turn negative and pass the test below 0x80.
    const auto c = static_cast<unsigned char>(text[0]);
    return c < 0x80 ? c : 0;
}

// A non-negative double to frames: negatives and NaN give 0, too large
// values the largest frame.
Frame saturating_frames(double v) {
    // Written as a negated comparison because every comparison with NaN is false: v <= 0.0 would
    // let NaN through to the cast, where the result is undefined.
    if (!(v > 0.0)) return 0;
    // As a double this literal rounds to 2^64, the first value that no longer fits, so everything
    // that gets past this line can be cast.
    if (v >= 18446744073709551615.0) return std::numeric_limits<Frame>::max();
    return static_cast<Frame>(v);
}

Frame saturating_add(Frame a, Frame b) {
    // The test subtracts from the maximum instead of adding first, so the check itself cannot
    // overflow.
    return a > std::numeric_limits<Frame>::max() - b ? std::numeric_limits<Frame>::max() : a + b;
}

// The frame under a pointer x of the waveform area, not limited to the file.
Frame frame_under(const Document& doc, const ViewMetrics& m, float x) {
    // A pointer left of the area gives column 0 and so the view's first frame. With view_start
    // 1000, fpp 50 and x 20.7 the column is 20 and the result 1000 + 20 * 50 = 2000.
    const Frame column = saturating_frames(double(x));
    // Dividing the maximum by the column finds an overflow before the multiplication happens; the
    // test for column 0 keeps that division valid.
    const Frame offset = column != 0 && m.fpp > std::numeric_limits<Frame>::max() / column
                             ? std::numeric_limits<Frame>::max()
                             : m.fpp * column;
    return saturating_add(doc.view_start, offset);
}

Frame distance(Frame a, Frame b) {
    // The smaller value is taken from the larger, since an unsigned difference the other way round
    // would wrap to a huge distance.
    return a > b ? a - b : b - a;
}

// The list is built on the first call and handed out by reference. Its order matters:
// export_dialog drops the first entry, so WAV has to stay in front.
const std::vector<FileFilter>& chooser_filters() {
    static const std::vector<FileFilter> filters = {
        {"WAV-Dateien", {"wav", "wave"}}, {"MP3", {"mp3"}},   {"FLAC (verlustfrei)", {"flac"}},
        {"OGG Vorbis", {"ogg"}},          {"Opus", {"opus"}}, {"AAC (M4A)", {"m4a"}},
    };
    return filters;
}

}  // namespace

// Only reports whether a handler may proceed: the window still there, no quit requested, and the
// call made on the UI thread. Refusing is left to the caller.
bool EditorApp::handler_may_run() const {
    return !window_gone_ && !quit_requested_ && std::this_thread::get_id() == ui_thread_;
}

// Null when active is not a valid index, for example with no document open, so callers test the
// result. Code that may let other events run in between keeps the recovery_id and looks it up
// again with find, as the save-as and export dialogs do.
Document* EditorApp::active_doc() {
    return active < documents.size() ? &documents[active] : nullptr;
}

// The callbacks capture this, so the object has to stay at its address for as long as they can be
// called. The key callback also passes back whether the key was used.
void EditorApp::wire_waveform() {
    auto& w = window_;
    w.key_pressed.install([this](std::string text, bool ctrl, bool shift) { return key_pressed(text, ctrl, shift); });
    w.waveform_clicked.install([this](float x) { waveform_clicked(x); });
    w.waveform_dragged.install([this](float p, float c) { waveform_dragged(p, c); });
    w.waveform_released.install([this] { waveform_released(); });
    w.marker_right_clicked.install([this](float x) { marker_right_clicked(x); });
    w.select_between_markers.install([this](float x) { select_between_markers(x); });
    w.waveform_wheel.install([this](float d, bool ctrl) { waveform_wheel(d, ctrl); });
    w.scrollbar_moved.install([this](float p) { scrollbar_moved(p); });
    w.play_stop_clicked_2.install([this] { play_toggle(); });
}

// ---- keys ----

bool EditorApp::key_pressed(const std::string& text, bool ctrl, bool shift) {
    // While an overlay is shown no key reaches the document; false reports the key as not used.
    if (window_.overlay_shown()) return false;
    char32_t c = key_of(text);
    if (c == 0) return false;
    if (ctrl) {
        // For example 3 becomes 99, which is 'c'. The next line folds an upper-case 'C' (67) to
        // the same 99, so one case label covers all three forms.
        if (c >= 1 && c <= 26) c += 96;  // Ctrl+A … Ctrl+Z as control characters
        if (c >= U'A' && c <= U'Z') c += 32;
        switch (c) {
            case U'c':
                copy_action();
                return true;
            case U's':
                save_action();
                return true;
            case U'v':
                paste_action();
                return true;
            case U'x':
                cut_action();
                return true;
            case U'y':
                redo_action();
                return true;
            case U'z':
                undo_action();
                return true;
            case kKeyLeft:
                cursor_to_signal(true);
                return true;
            case kKeyRight:
                cursor_to_signal(false);
                return true;
            default:
                return false;
        }
    }
    switch (c) {
        case U' ':
            play_toggle();
            return true;
        case U'+':
            zoom_step(1);
            return true;
        case U'-':
            zoom_step(-1);
            return true;
        case U',':
            jump_to_marker(false);
            return true;
        case U'.':
            jump_to_marker(true);
            return true;
        case U'0':
            silence_action();
            return true;
        case U'g':
            window_.show_spectrogram.set(!window_.show_spectrogram.get());
            return true;
        case U'l':
            window_.loop_enabled.set(!window_.loop_enabled.get());
            return true;
        case U'm':
            toggle_marker();
            return true;
        case kKeyDelete:
            delete_action();
            return true;
        case U'f':
        case kKeyLeft:
        case kKeyRight:
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyHome:
        case kKeyEnd:
            // These keys need a document and its view metrics and are handled in the second
            // switch. A new key of that kind has to be listed here as well, or the default returns
            // before it is reached.
            break;
        default:
            return false;
    }
    Document* doc = active_doc();
    // The key belongs to the editor even when no document is open, so it still counts as used.
    if (!doc) return true;
    const float width = window_.waveform_width.get();
    const ViewMetrics m = view_metrics(*doc, width);
    // Three quarters of the area's width in frames, so a quarter of the old view stays visible.
    // With fpp 100 and width 800 a page is 60000 of 80000 frames.
    const Frame page = (m.fpp * m.width * 3) / 4;
    // Shift moves the cursor by a single frame; otherwise it moves by one column.
    const Frame step = shift ? 1 : m.fpp;
    switch (c) {
        case U'f':
            doc->zoom = 0;
            doc->view_start = 0;
            break;
        case kKeyLeft:
            // The comparison stops the cursor at 0 where a plain subtraction would wrap.
            doc->cursor = doc->cursor > step ? doc->cursor - step : 0;
            ensure_cursor_visible(*doc, width);
            break;
        case kKeyRight:
            doc->cursor = std::min(saturating_add(doc->cursor, step), m.frames);
            ensure_cursor_visible(*doc, width);
            break;
        case kKeyPageUp:
            // Paging back is also limited at the far end, so a view_start that lay beyond
            // last_start() is brought back into range.
            doc->view_start = std::min(doc->view_start > page ? doc->view_start - page : 0, m.last_start());
            break;
        case kKeyPageDown:
            doc->view_start = std::min(saturating_add(doc->view_start, page), m.last_start());
            break;
        case kKeyHome:
            doc->cursor = 0;
            doc->view_start = 0;
            break;
        case kKeyEnd:
            doc->cursor = m.frames;
            doc->view_start = m.last_start();
            break;
        default:
            break;
    }
    return true;
}

// ---- pointer ----

void EditorApp::waveform_clicked(float x) {
    // waveform_released leaves drag_active set, so a click that arrives after the release can
    // still be told from a plain one.
    if (drag_active) {  // the click that ends a drag changes nothing
        drag_active = false;
        return;
    }
    Document* doc = active_doc();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    doc->cursor = std::min(frame_under(*doc, m, x), m.frames);
    doc->selection.reset();
}

void EditorApp::waveform_dragged(float press_x, float current_x) {
    // Less than 4 units of movement does not start a drag, but a running drag follows even small
    // distances. Pressed at 100, a move to 103 is ignored, a move to 110 starts the drag, and
    // going back to 102 still updates it.
    const bool near = std::fabs(current_x - press_x) < 4.0f;
    if (near && !drag_active) return;
    // The old value is kept because the first event of a drag decides between marker and
    // selection, while later events only carry on with that choice.
    const bool running = drag_active;
    drag_active = true;
    Document* doc = active_doc();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    const Frame p = frame_under(*doc, m, current_x);
    const Frame pc = std::min(p, m.frames);
    auto show_marker = [&] { window_.status_text.set("Marker → " + position_text(pc, doc->sample_rate)); };
    auto update_selection = [&] {
        // The anchor is held as a frame after the first event, because press_x means another frame
        // once the view scrolls. With fpp 100, press_x 50 is frame 5000 at view_start 0 but 6000
        // at view_start 1000.
        const Frame anchor = std::min(drag_anchor.value_or(frame_under(*doc, m, press_x)), m.frames);
        // The anchor never exceeds m.frames, so p < anchor means that pc equals p, and the range
        // is ascending whichever way the pointer moves.
        doc->selection = p < anchor ? FrameRange{pc, anchor} : FrameRange{anchor, pc};
        doc->cursor = anchor;
        dragged_marker.reset();
        drag_anchor = anchor;
    };
    if (running) {
        if (dragged_marker) {
            // The index is checked on each event, since the marker list may have become shorter
            // since the drag began.
            if (*dragged_marker < doc->markers.size()) doc->markers[*dragged_marker] = pc;
            show_marker();
        } else {
            update_selection();
        }
        return;
    }
    const Frame press = std::min(frame_under(*doc, m, press_x), m.frames);
    // A marker is grabbed within four columns plus one frame, which is 41 frames at fpp 10. The
    // first marker in list order within reach is taken.
    const Frame reach = 4 * m.fpp + 1;
    for (std::size_t i = 0; i < doc->markers.size(); ++i) {
        if (distance(doc->markers[i], press) <= reach) {
            doc->markers[i] = pc;
            dragged_marker = i;
            show_marker();
            return;
        }
    }
    update_selection();
}

void EditorApp::waveform_released() {
    drag_anchor.reset();
    // The drag state is copied and cleared before any return, so a release without a usable
    // document leaves nothing behind for the next drag.
    const auto marker = dragged_marker;
    dragged_marker.reset();
    // Finishing a marker move changes the document's markers and asks for an editable document;
    // adjusting the selection needs just the active one.
    Document* doc = marker ? editable_doc() : active_doc();
    if (!doc) return;
    // A hundredth of the sample rate is 10 ms of audio, 441 frames at 44100 Hz. It limits how far
    // snapping may search.
    const Frame reach = doc->sample_rate / 100;
    const bool snap = config.snap_zero_crossing;
    if (marker) {
        // Snapping has to come before the sort, because the index refers to the list as it was
        // during the drag.
        if (snap && *marker < doc->markers.size())
            doc->markers[*marker] = nearest_zero_crossing(doc->samples, doc->ch(), doc->markers[*marker], reach);
        if (doc->markers.size() >= 2) {
            std::sort(doc->markers.begin(), doc->markers.end());
            // std::unique drops only neighbouring duplicates, hence the sort before it. Two
            // markers that end up on the same frame become one, and the ascending order is what
            // select_between_markers relies on.
            doc->markers.erase(std::unique(doc->markers.begin(), doc->markers.end()), doc->markers.end());
        }
        return;
    }
    if (!snap || !doc->selection) return;
    // The two ends are taken in either order. Only the upper one is limited to the file's length;
    // a selection lying wholly past the end fails the lo >= hi test below.
    const Frame lo = std::min(doc->selection->first, doc->selection->second);
    const Frame hi = std::min(std::max(doc->selection->first, doc->selection->second), doc->frames());
    if (lo >= hi) return;
    // The file's start and end are cut points of their own: a selection
    // that reaches them keeps them.
    const Frame slo = lo == 0 ? lo : nearest_zero_crossing(doc->samples, doc->ch(), lo, reach);
    const Frame shi = hi == doc->frames() ? hi : nearest_zero_crossing(doc->samples, doc->ch(), hi, reach);
    // Both ends of a short selection can snap to the same crossing or past each other. The
    // selection then stays as it was instead of becoming empty or reversed.
    if (slo < shi) doc->selection = FrameRange{slo, shi};
}

void EditorApp::marker_right_clicked(float x) {
    Document* doc = editable_doc();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    const Frame f = std::min(frame_under(*doc, m, x), m.frames);
    const Frame reach = 4 * m.fpp + 1;
    std::optional<std::size_t> nearest;
    for (std::size_t i = 0; i < doc->markers.size(); ++i) {
        const Frame d = distance(doc->markers[i], f);
        // The nearest marker within reach wins; at equal distance the earlier one in the list is
        // kept, because the comparison is strict.
        if (d <= reach && (!nearest || d < distance(doc->markers[*nearest], f))) nearest = i;
    }
    if (!nearest) return;
    // The position is read before the erase, as the message still needs it afterwards.
    const Frame at = doc->markers[*nearest];
    doc->markers.erase(doc->markers.begin() + std::ptrdiff_t(*nearest));
    window_.status_text.set(fmt::format("Marker {} gelöscht", position_text(at, doc->sample_rate)));
}

void EditorApp::select_between_markers(float x) {
    Document* doc = active_doc();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    const Frame f = std::min(frame_under(*doc, m, x), m.frames);
    // Without a marker on one side, the file's start or end stands in for it. With markers at 100,
    // 500 and 900, a click on frame 600 selects 500 to 900, one on 950 selects 900 to the end.
    Frame left = 0;
    std::optional<Frame> right;
    for (const Frame mk : doc->markers) {
        if (mk <= f) left = std::max(left, mk);
        // Takes the first marker beyond the click, which is the nearest one because the list is in
        // ascending order.
        if (mk > f && !right) right = mk;
    }
    const Frame r = right.value_or(m.frames);
    // Happens, for instance, when both the click and a marker are at the very end of the file:
    // there is nothing between them to select.
    if (left >= r) return;
    doc->selection = FrameRange{left, r};
    doc->cursor = left;
    window_.status_text.set(
        fmt::format("Auswahl {} – {}", position_text(left, doc->sample_rate), position_text(r, doc->sample_rate)));
}

void EditorApp::waveform_wheel(float delta, bool ctrl) {
    if (ctrl) {
        zoom_step(delta > 0.0f ? 1 : -1);
        return;
    }
    Document* doc = active_doc();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    // One wheel event scrolls by 15 percent of the visible frames, 1500 of 10000, regardless of
    // the size of delta.
    const Frame shift = saturating_frames(double(m.visible) * 0.15);
    if (delta > 0.0f)
        doc->view_start = doc->view_start > shift ? doc->view_start - shift : 0;
    else
        doc->view_start = saturating_add(doc->view_start, shift);
    doc->view_start = std::min(doc->view_start, m.last_start());
}

void EditorApp::scrollbar_moved(float position) {
    Document* doc = active_doc();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    // The comparison also turns NaN into 0, so t is always within 0 to 1.
    const double t = position > 0.0f ? std::min(double(position), 1.0) : 0.0;
    const Frame centre = saturating_frames(double(m.frames) * t);
    const Frame half = m.visible / 2;
    // The position names the middle of the view. With 10000 frames, 2000 of them visible, 0.5
    // gives centre 5000 and start 4000; near the edges the start is held between 0 and
    // last_start().
    doc->view_start = std::min(m.last_start(), centre > half ? centre - half : 0);
}

// ---- navigation and edit actions ----

void EditorApp::zoom_step(int direction) {
    // The qualification is needed: inside the class the bare name finds the member function, which
    // hides the free function of the same name.
    if (Document* doc = active_doc()) editor::zoom_step(*doc, window_.waveform_width.get(), direction);
}

void EditorApp::jump_to_marker(bool next) {
    if (Document* doc = active_doc())
        window_.status_text.set(editor::jump_to_marker(*doc, window_.waveform_width.get(), next));
}

void EditorApp::toggle_marker() {
    if (Document* doc = editable_doc())
        window_.status_text.set(toggle_marker_at_cursor(*doc, window_.waveform_width.get()));
}

void EditorApp::cursor_to_signal(bool first) {
    if (Document* doc = active_doc())
        window_.status_text.set(
            editor::cursor_to_signal(*doc, window_.waveform_width.get(), config.silence_threshold_db, first));
}

namespace {
// Runs an edit and shows its text if it returns one; without a text the previous status message
// stays.
template <class F>
void report(EditorWindow& window, F&& action) {
    if (auto text = action()) window.status_text.set(*text);
}
}  // namespace

void EditorApp::copy_action() {
    if (Document* doc = active_doc()) report(window_, [&] { return editor::copy_action(*doc, clipboard); });
}
void EditorApp::cut_action() {
    if (Document* doc = editable_doc())
        report(window_, [&] { return editor::cut_action(*doc, clipboard, config.crossfade_ms); });
}
void EditorApp::paste_action() {
    Document* doc = editable_doc();
    // With an empty clipboard nothing happens, and the status text is left alone.
    if (doc && clipboard) report(window_, [&] { return paste_clipboard(*doc, *clipboard, config.crossfade_ms); });
}
void EditorApp::delete_action() {
    if (Document* doc = editable_doc())
        report(window_, [&] { return editor::delete_action(*doc, config.crossfade_ms); });
}
void EditorApp::silence_action() {
    if (Document* doc = editable_doc()) report(window_, [&] { return silence_selection(*doc, config.crossfade_ms); });
}
void EditorApp::undo_action() {
    Document* doc = editable_doc();
    // While a step is read back, undo and redo wait for it.
    if (!doc || spilled_undo_) return;
    // With a job, the step is read by a worker and finished later in collect_spilled_undo. Without
    // one, the undo runs right here.
    auto job = prepare_spilled_undo(*doc);
    if (!job) {
        report(window_, [&] { return editor::undo_action(*doc); });
        return;
    }
    // The document is remembered by id, as it may be closed before the read ends. The mutex and
    // the result slot are shared pointers, so the worker's copy keeps them alive by itself.
    SpilledUndoRun run{doc->recovery_id, std::make_shared<std::mutex>(),
                       std::make_shared<std::optional<SpilledUndoResult>>()};
    spilled_undo_ = run;
    try {
        pool_.spawn("tovu-undo", [run, job = std::move(*job)]() mutable {
            // Both numbers are taken out before the job is moved away, because the bad_alloc
            // branch needs them to build its result.
            const std::uint64_t entry_id = job.read.entry_id, revision = job.revision;
            std::optional<SpilledUndoResult> result;
            try {
                result = run_spilled_undo(std::move(job));
            } catch (const std::bad_alloc&) {
                result =
                    SpilledUndoResult{entry_id, revision, std::unexpected(BaseError::io("zu wenig Speicher")), {}, {}};
            }
            // The lock covers only the hand-over of the result, not the read, so the UI thread
            // never waits for the disk here.
            std::lock_guard lock(*run.mutex);
            *run.result = std::move(result);
        });
    } catch (const std::system_error&) {
        // Without this reset, undo and redo would stay blocked, since no worker will ever deliver
        // a result.
        spilled_undo_.reset();  // no thread: the step is read here after all
        report(window_, [&] { return editor::undo_action(*doc); });
    }
}

void EditorApp::collect_spilled_undo() {
    if (!spilled_undo_) return;
    std::optional<SpilledUndoResult> result;
    {
        std::lock_guard lock(*spilled_undo_->mutex);
        result = std::move(*spilled_undo_->result);
    }
    // An empty slot means the worker is still busy; spilled_undo_ stays set and a later call looks
    // again.
    if (!result) return;
    const std::uint64_t id = spilled_undo_->recovery_id;
    // Cleared before the document is looked up, so a closed document does not keep undo blocked
    // for the others.
    spilled_undo_.reset();
    Document* doc = find(id);
    if (!doc) return;  // closed meanwhile
    std::optional<std::string> failure;
    if (!result->edits) {
        const auto top = doc->history.spilled_top();
        // A read error is kept for the message only if the entry that was read is still the top
        // one. The text is copied now because the result is moved into finish_prepared_undo below.
        if (top && top->entry_id == result->entry_id) failure = result->edits.error().message();
    }
    const auto label = finish_prepared_undo(*doc, std::move(*result));
    redraw = true;
    if (label)
        window_.status_text.set(fmt::format("Rückgängig: {}", *label));
    else if (failure)
        window_.status_text.set(
            fmt::format("Undo-Auslagerung nicht lesbar ({}) – ältere Historie verworfen", *failure));
    else
        window_.status_text.set("");
}

void EditorApp::redo_action() {
    if (spilled_undo_) return;
    if (Document* doc = editable_doc()) report(window_, [&] { return editor::redo_action(*doc); });
}

// ---- save as, export, play ----

void EditorApp::save_action() {
    Document* doc = editable_doc();
    // A running job blocks the save, with no message.
    if (job_) return;
    if (!doc) return;
    if (!doc->path) {
        window_.status_text.set("Kein Dateipfad – „Speichern unter“ nutzen");
        return;
    }
    start_save(doc->recovery_id, fs::path(*doc->path));
}

void EditorApp::save_as_dialog() {
    Document* doc = editable_doc();
    if (!doc || job_ || !chooser_) return;
    FileChooserRequest request{true, chooser_filters(), std::nullopt, {}};
    if (doc->path) {
        request.folder = doc->path->parent_path();
        request.proposed_name = doc->path->filename().string();
    }
    // The chooser may run the event loop: a load can finish or a tab close
    // meanwhile. The action stays with the document it was asked for.
    const std::uint64_t id = doc->recovery_id;
    const auto chosen = ask_chooser(request, "Speichern");
    // The state is tested again after the chooser closes: another job may have started, or the
    // document may be gone.
    if (!chosen || job_ || !find(id)) return;
    start_save(id, *chosen);
}

std::optional<fs::path> EditorApp::ask_chooser(const FileChooserRequest& request, const char* action) {
    // The chooser may outlive a replacement of chooser_ while it is open.
    auto chooser = chooser_;
    ChosenPath chosen = chooser->choose(request);
    if (chosen.path) return chosen.path;
    // No path and no failure text means the user cancelled; a failure text means the chooser could
    // not do its work.
    if (chosen.failure.empty())
        window_.status_text.set(fmt::format("{} abgebrochen", action));
    else
        window_.status_text.set(fmt::format("{} nicht möglich: {}", action, chosen.failure));
    return std::nullopt;
}

void EditorApp::export_dialog() {
    Document* doc = editable_doc();
    if (!doc || job_ || !chooser_) return;
    FileChooserRequest request{true, {chooser_filters().begin() + 1, chooser_filters().end()}, std::nullopt, {}};
    if (doc->path) {
        request.folder = doc->path->parent_path();
        const std::string name = doc->path->filename().string();
        const auto dot = name.rfind('.');
        // Only the last extension is cut: "take.v2.wav" gives "take.v2". A name without a dot, a
        // leading-dot name such as ".take", and ".." are kept whole.
        const std::string stem = dot == std::string::npos || dot == 0 || name == ".." ? name : name.substr(0, dot);
        request.proposed_name = stem + ".mp3";
    }
    const std::uint64_t id = doc->recovery_id;
    auto chosen = ask_chooser(request, "Export");
    if (!chosen || job_) return;
    // Looked up afresh by id, because the pointer from before the chooser may no longer be valid.
    doc = find(id);
    if (!doc) return;
    if (!audio::is_export_format_supported(*chosen)) {
        chosen->replace_extension("mp3");
        // The chooser asked about the name it showed, not about this one:
        // an existing file of the new name is replaced only when the
        // operator says so.
        std::error_code ec;
        // An error while checking counts as an existing file, so the question is asked when in
        // doubt.
        if (fs::exists(*chosen, ec) || ec) {
            // The export does not start here; the id and the changed path wait in the prompt for
            // the answer.
            pending_prompt = PendingPrompt{PendingPrompt::Kind::ExportOverwrite, id, {}, *chosen};
            show_message_box(fmt::format("{} gibt es schon. Ersetzen?", chosen->string()), "Ersetzen", "Abbrechen", "");
            return;
        }
    }
    start_export_job(*doc, *chosen);
}

void EditorApp::start_export_job(const Document& doc, const fs::path& target) {
    ExportJob job;
    job.samples = doc.samples;
    job.target = target;
    job.tag_source = doc.path;
    job.sample_rate = doc.sample_rate;
    job.channels = static_cast<std::uint16_t>(doc.ch());
    job.copy_tags = doc.source_compressed;
    // An encoder that hangs would otherwise hold the editor for good: the
    // export is cancelled like a save (the target stays as it was).
    show_progress(fmt::format("Exportiere: {} …", target.string()), true);
    job_ = RunningJob::of(RunningJob::Kind::Export, start_export(pool_, std::move(job)), true);
}

void EditorApp::stop_playback() {
    // The shared flag is cleared before the stream is released, and the loop settings are reset so
    // that they do not carry over to the next start.
    player.playing->store(false);
    player.stream.reset();
    playing = false;
    play_loop = false;
    play_loop_forced = false;
}

void EditorApp::play_toggle() {
    // Both flags must be set to count as playing. If the player's own flag has already dropped,
    // the key starts playback anew instead of stopping it.
    if (playing && player.playing->load()) {
        stop_playback();
        return;
    }
    Document* doc = editable_doc();
    if (!doc) return;
    const Frame frames = doc->frames();
    Frame s = std::min(doc->cursor, frames), e = frames;
    // Without an edit range, playback runs from the cursor to the end; a range replaces both
    // limits.
    if (auto range = edit_range(*doc)) std::tie(s, e) = *range;
    if (s >= e) {
        window_.status_text.set("Nichts abzuspielen (Segment leer)");
        return;
    }
    play_loop_forced = false;
    play_loop = window_.loop_enabled.get();
    // Samples are interleaved, so frame numbers are multiplied by the channel count. Frames 1000
    // to 3000 in stereo are 4000 values starting at value 2000.
    start_segment(*doc, doc->samples.copy(s * doc->ch(), (e - s) * doc->ch()), s, e);
}

bool EditorApp::start_segment(const Document& doc, std::span<const float> samples, Frame s, Frame e) {
    std::optional<std::size_t> channel;
    // Targets 1 and 2 pick channel 0 or 1, but only with at least two channels; otherwise channel
    // stays empty.
    if (doc.ch() >= 2 && channel_target == 1) channel = 0;
    if (doc.ch() >= 2 && channel_target == 2) channel = 1;
    // The device chosen last and the monitor volume apply from this start on.
    player.output_device = config.output_device;
    player.state->set_volume(monitor_gain);
    auto started = render_segment(player, samples, doc.ch(), doc.sample_rate, std::nullopt, channel, s, e);
    // On an error the function returns before playback, playing and playing_document are touched.
    if (!started) {
        window_.status_text.set(started.error());
        return false;
    }
    playback = std::move(*started);
    playing = true;
    playing_document = doc.recovery_id;
    return true;
}

void EditorApp::start_lufs_normalize(std::size_t preset_index) {
    if (preset_index >= config.loudness_presets.size()) return;
    const config::LoudnessPreset preset = config.loudness_presets[preset_index];
    Document* doc = editable_doc();
    if (!doc || job_) return;
    const ProcessingRange range = processing_range(*doc);
    const Frame s = range.start, e = range.end;
    LoudnessJob job;
    job.range = doc->samples.slice(s * doc->ch(), (e - s) * doc->ch());  // shares the blocks
    job.channels = doc->ch();
    job.sample_rate = doc->sample_rate;
    job.params.target_lufs = preset.target_lufs;
    job.params.ceiling_dbtp = preset.true_peak_db;
    job.params.compressor_enabled = preset.comp_enabled;
    job.params.threshold_floor_db = preset.comp_threshold_db;
    // Preset values below the usable range are raised to its edge: a ratio of 0.5 becomes 1, and
    // negative times or knee widths become 0.
    job.params.ratio = std::max(preset.comp_ratio, 1.0f);
    job.params.attack_ms = std::max(preset.comp_attack_ms, 0.0f);
    job.params.release_ms = std::max(preset.comp_release_ms, 0.0f);
    job.params.knee_db = std::max(preset.comp_knee_db, 0.0f);
    job.params.from_selection = range.from_selection;
    // The job carries the document's identity and frame limits rather than a pointer, so it does
    // not depend on the document staying open.
    job.document = identity_of(*doc);
    job.start = s;
    job.end = e;
    // The progress text reads job.params and therefore has to be built before the job is moved in
    // the next line.
    show_progress(lufs_progress_text(preset.name, range.from_selection, job.params), true);
    job_ = RunningJob::of(RunningJob::Kind::Loudness, start_loudness(pool_, std::move(job)), true);
}

}  // namespace tovu::editor
