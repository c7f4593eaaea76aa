/*
 * Turns keys and pointer gestures of the waveform area into cursor, selection, marker and view
 * changes of the active document, or into calls to processing and saving. Pointer positions become
 * frames through view metrics taken afresh at each event, so zoom and width may change between two
 * events. A drag is carried by three fields: whether one is running, its fixed end, and the marker
 * it holds. Release settles the result and clears the last two, while the running flag stays up
 * for the click that ends the drag or the next press. Most changes are written straight into the
 * document, without a redraw mark.
 */
#include "app/waveform_input.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "navigation/navigation.hpp"

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

// The keys the window names by a word, as characters no key types.
constexpr char32_t kKeyLeft = 0xF702;
constexpr char32_t kKeyRight = 0xF703;
constexpr char32_t kKeyPageUp = 0xF72C;
constexpr char32_t kKeyPageDown = 0xF72D;
constexpr char32_t kKeyHome = 0xF729;
constexpr char32_t kKeyEnd = 0xF72B;
constexpr char32_t kKeyDelete = 0xF728;
constexpr char32_t kKeyEscape = 0xF72F;

// The key a text stands for: a named key, else its first character (the
// tables hold only ASCII characters; any other first character is 0).
char32_t key_of(std::string_view text) {
    // Whole names are compared first, or a named key would be taken for the key of its first
    // letter.
    static constexpr std::pair<std::string_view, char32_t> named[] = {
        {key_text::left, kKeyLeft},          {key_text::right, kKeyRight},   {key_text::page_up, kKeyPageUp},
        {key_text::page_down, kKeyPageDown}, {key_text::home, kKeyHome},     {key_text::end, kKeyEnd},
        {key_text::del, kKeyDelete},         {key_text::escape, kKeyEscape},
    };
    for (const auto& [name, key] : named)
        if (text == name) return key;
    if (text.empty()) return 0;
    // A plain char may be signed, so a UTF-8 lead byte could come out negative; as unsigned, the
    // 0xC3 that begins an ä is simply above the ASCII range and gives 0.
    const auto c = static_cast<unsigned char>(text[0]);
    return c < 0x80 ? c : 0;
}

// A non-negative double to frames: negatives and NaN give 0, too large
// values the largest frame.
Frame saturating_frames(double v) {
    if (!(v > 0.0)) return 0;
    // The literal rounds to 2^64 as a double, so whatever passes this test fits the cast.
    if (v >= 18446744073709551615.0) return std::numeric_limits<Frame>::max();
    return static_cast<Frame>(v);
}

Frame saturating_add(Frame a, Frame b) {
    // Compares against the room that is left instead of adding first, because the sum itself would
    // wrap.
    return a > std::numeric_limits<Frame>::max() - b ? std::numeric_limits<Frame>::max() : a + b;
}

// The frame under a pointer x of the waveform area, not limited to the file.
Frame frame_under(const Document& doc, const ViewMetrics& m, float x) {
    // An x left of the area gives column 0, and so the view start. With a view start of 5000 and
    // 100 frames per pixel, x 12.7 is column 12 and frame 6200.
    const Frame column = saturating_frames(double(x));
    // Dividing the limit by the column finds an overflow before the multiplication; column 0 is
    // kept out of the division.
    const Frame offset = column != 0 && m.fpp > std::numeric_limits<Frame>::max() / column
                             ? std::numeric_limits<Frame>::max()
                             : m.fpp * column;
    return saturating_add(doc.view_start, offset);
}

Frame distance(Frame a, Frame b) {
    // Frames are unsigned, so the smaller one is always taken from the larger.
    return a > b ? a - b : b - a;
}

}  // namespace

WaveformInput::WaveformInput(EditorState& state, ProcessingActions& processing, SaveActions& saving)
    : state_(state), window_(state.window()), processing_(processing), saving_(saving) {}

void WaveformInput::install() {
    auto& w = window_;
    // The result tells the window whether the key was used.
    w.key_pressed.install([this](std::string text, bool ctrl, bool shift) { return key_pressed(text, ctrl, shift); });
    w.waveform_pressed.install([this] { waveform_pressed(); });
    w.waveform_clicked.install([this](float x) { waveform_clicked(x); });
    w.waveform_dragged.install([this](float p, float c) { waveform_dragged(p, c); });
    w.waveform_released.install([this] { waveform_released(); });
    w.marker_right_clicked.install([this](float x) { marker_right_clicked(x); });
    w.select_between_markers.install([this](float x) { select_between_markers(x); });
    w.waveform_wheel.install([this](float d, bool ctrl) { waveform_wheel(d, ctrl); });
    w.scrollbar_moved.install([this](float p) { scrollbar_moved(p); });
    w.play_stop_clicked_2.install([this] { processing_.play_toggle(); });
}

// Keys that need no view metrics are done in the first switches; those that move the cursor or
// view go on to the last one. True means the key was used.
bool WaveformInput::key_pressed(const std::string& text, bool ctrl, bool shift) {
    // While an overlay is shown, keys do nothing here and are reported as unused.
    if (window_.overlay_shown()) return false;
    char32_t c = key_of(text);
    if (c == 0) return false;
    if (ctrl) {
        // Ctrl+C may arrive as character 3, which becomes 99, the letter c; a capital C, 67,
        // becomes 99 in the next line.
        if (c >= 1 && c <= 26) c += 96;  // Ctrl+A … Ctrl+Z as control characters
        if (c >= U'A' && c <= U'Z') c += 32;
        switch (c) {
            case U'c':
                processing_.copy_action();
                return true;
            case U's':
                saving_.save_action();
                return true;
            case U'v':
                processing_.paste_action();
                return true;
            case U'x':
                processing_.cut_action();
                return true;
            case U'y':
                processing_.redo_action();
                return true;
            case U'z':
                processing_.undo_action();
                return true;
            case kKeyLeft:
                processing_.cursor_to_signal(true);
                return true;
            case kKeyRight:
                processing_.cursor_to_signal(false);
                return true;
            default:
                // With Ctrl held nothing falls through to the plain keys, so Ctrl+M does not set a
                // marker.
                return false;
        }
    }
    switch (c) {
        case U' ':
            processing_.play_toggle();
            return true;
        case U'+':
            processing_.zoom_step(1);
            return true;
        case U'-':
            processing_.zoom_step(-1);
            return true;
        case U',':
            processing_.jump_to_marker(false);
            return true;
        case U'.':
            processing_.jump_to_marker(true);
            return true;
        case U'0':
            processing_.silence_action();
            return true;
        case U'g':
            window_.show_spectrogram.set(!window_.show_spectrogram.get());
            return true;
        case U'l':
            window_.loop_enabled.set(!window_.loop_enabled.get());
            return true;
        case U'm':
            processing_.toggle_marker();
            return true;
        case kKeyDelete:
            processing_.delete_action();
            return true;
        case kKeyEscape:
            if (Document* doc = state_.documents().active()) doc->selection.reset();
            return true;
        // These need a document and its view metrics and are handled further down. A new key of
        // that kind must be listed in both switches, or the default case here turns it away.
        case U'f':
        case kKeyLeft:
        case kKeyRight:
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyHome:
        case kKeyEnd:
            break;
        default:
            return false;
    }
    Document* doc = state_.documents().active();
    // The key still counts as used when no document is open.
    if (!doc) return true;
    const float width = window_.waveform_width.get();
    const ViewMetrics m = view_metrics(*doc, width);
    // Three quarters of the view, so a quarter stays in sight: 100 frames per pixel at 800 pixels
    // give 60000 frames.
    const Frame page = (m.fpp * m.width * 3) / 4;
    // Shift moves by a single frame, otherwise the cursor moves by one pixel column.
    const Frame step = shift ? 1 : m.fpp;
    switch (c) {
        case U'f':
            doc->zoom = 0;
            doc->view_start = 0;
            break;
        case kKeyLeft:
            // Tested before subtracting, since an unsigned cursor would wrap below 0.
            doc->cursor = doc->cursor > step ? doc->cursor - step : 0;
            ensure_cursor_visible(*doc, width);
            break;
        case kKeyRight:
            // The limit is the frame count itself, so the cursor can stand just behind the last
            // frame.
            doc->cursor = std::min(saturating_add(doc->cursor, step), m.frames);
            ensure_cursor_visible(*doc, width);
            break;
        case kKeyPageUp:
            // Paging moves only the view; the cursor stays where it is, even out of sight.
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

// A press starts a gesture afresh: a drag let go outside the area ends with
// no click, and its mark must not swallow the next one.
void WaveformInput::waveform_pressed() {
    drag_active_ = false;
}

void WaveformInput::waveform_clicked(float x) {
    if (drag_active_) {  // the click that ends a drag changes nothing
        drag_active_ = false;
        return;
    }
    Document* doc = state_.documents().active();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    // A click in the empty area behind the file puts the cursor at its end.
    doc->cursor = std::min(frame_under(*doc, m, x), m.frames);
    doc->selection.reset();
}

// The first event past the threshold decides what is dragged: a marker near the press, otherwise a
// selection. Later events follow that choice until the release.
void WaveformInput::waveform_dragged(float press_x, float current_x) {
    // Less than 4 pixels still counts as a click. From a press at 100, 103 does nothing and 104
    // starts the drag; once it runs, going back to 101 still updates it.
    const bool near = std::fabs(current_x - press_x) < 4.0f;
    if (near && !drag_active_) return;
    // Read before the flag is set, because the first event of a drag must take the other path
    // below.
    const bool running = drag_active_;
    drag_active_ = true;
    Document* doc = state_.documents().active();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    const Frame p = frame_under(*doc, m, current_x);
    const Frame pc = std::min(p, m.frames);
    auto show_marker = [&] { window_.status_text.set("Marker → " + position_text(pc, doc->sample_rate)); };
    auto update_selection = [&] {
        // The fixed end is kept as a frame after the first event, so scrolling or zooming during
        // the drag does not shift it.
        const Frame anchor = std::min(drag_anchor_.value_or(frame_under(*doc, m, press_x)), m.frames);
        // The range is stored in ascending order whichever way the pointer goes: from anchor 5000,
        // frame 3000 gives 3000 to 5000, and frame 7000 gives 5000 to 7000.
        doc->selection = p < anchor ? FrameRange{pc, anchor} : FrameRange{anchor, pc};
        doc->cursor = anchor;
        dragged_marker_.reset();
        drag_anchor_ = anchor;
    };
    if (running) {
        if (dragged_marker_) {
            // Markers are not sorted while one is dragged, so the index keeps pointing at the same
            // one; the check covers a list that has become shorter meanwhile.
            if (*dragged_marker_ < doc->markers.size()) doc->markers[*dragged_marker_] = pc;
            show_marker();
        } else {
            update_selection();
        }
        return;
    }
    const Frame press = std::min(frame_under(*doc, m, press_x), m.frames);
    // Four pixel columns and one frame: at 100 frames per pixel, 401 frames either side.
    const Frame reach = 4 * m.fpp + 1;
    // The first marker in list order within reach is taken.
    for (std::size_t i = 0; i < doc->markers.size(); ++i) {
        if (distance(doc->markers[i], press) <= reach) {
            doc->markers[i] = pc;
            dragged_marker_ = i;
            show_marker();
            return;
        }
    }
    update_selection();
}

void WaveformInput::waveform_released() {
    drag_anchor_.reset();
    // Copied before the reset, so the gesture's state is cleared even when the method returns
    // early below.
    const auto marker = dragged_marker_;
    dragged_marker_.reset();
    // Finishing a marker move needs the editable document; snapping a selection works on the
    // active one.
    Document* doc = marker ? state_.editable_doc() : state_.documents().active();
    if (!doc) return;
    // A hundredth of a second, so 441 frames at 44100 Hz.
    const Frame reach = doc->sample_rate / 100;
    const bool snap = state_.config().snap_zero_crossing;
    if (marker) {
        if (snap && *marker < doc->markers.size())
            doc->markers[*marker] = nearest_zero_crossing(doc->samples, doc->ch(), doc->markers[*marker], reach);
        // A dragged marker may have passed others or landed on one. Sorting restores the ascending
        // order that select_between_markers() relies on, and equal neighbours become one.
        if (doc->markers.size() >= 2) {
            std::sort(doc->markers.begin(), doc->markers.end());
            doc->markers.erase(std::unique(doc->markers.begin(), doc->markers.end()), doc->markers.end());
        }
        return;
    }
    if (!snap || !doc->selection) return;
    const Frame lo = std::min(doc->selection->first, doc->selection->second);
    // The end is held within the file before its samples are searched.
    const Frame hi = std::min(std::max(doc->selection->first, doc->selection->second), doc->frames());
    if (lo >= hi) return;
    // The file's start and end are cut points of their own: a selection
    // that reaches them keeps them.
    const Frame slo = lo == 0 ? lo : nearest_zero_crossing(doc->samples, doc->ch(), lo, reach);
    const Frame shi = hi == doc->frames() ? hi : nearest_zero_crossing(doc->samples, doc->ch(), hi, reach);
    // When both ends would snap to the same frame or swap sides, the selection stays unsnapped:
    // 1000 to 1010 with both ends at 1004 is left alone.
    if (slo < shi) doc->selection = FrameRange{slo, shi};
}

// Deletes the marker nearest to the pointer, if one lies within the same reach as for dragging.
void WaveformInput::marker_right_clicked(float x) {
    Document* doc = state_.editable_doc();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    const Frame f = std::min(frame_under(*doc, m, x), m.frames);
    const Frame reach = 4 * m.fpp + 1;
    std::optional<std::size_t> nearest;
    for (std::size_t i = 0; i < doc->markers.size(); ++i) {
        const Frame d = distance(doc->markers[i], f);
        // The strict comparison keeps the earlier marker on a tie: with markers at 900 and 1100, a
        // click at 1000 takes 900.
        if (d <= reach && (!nearest || d < distance(doc->markers[*nearest], f))) nearest = i;
    }
    if (!nearest) return;
    // The position is read before the erase, since the status text still needs it.
    const Frame at = doc->markers[*nearest];
    doc->markers.erase(doc->markers.begin() + std::ptrdiff_t(*nearest));
    window_.status_text.set(fmt::format("Marker {} gelöscht", position_text(at, doc->sample_rate)));
}

void WaveformInput::select_between_markers(float x) {
    Document* doc = state_.documents().active();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    const Frame f = std::min(frame_under(*doc, m, x), m.frames);
    // The file's start and end serve as bounds where no marker lies on that side. With markers at
    // 1000, 5000 and 9000, a pointer at 6000 selects 5000 to 9000, and one at 500 selects 0 to
    // 1000.
    Frame left = 0;
    std::optional<Frame> right;
    for (const Frame mk : doc->markers) {
        // A marker exactly under the pointer is the left bound.
        if (mk <= f) left = std::max(left, mk);
        // The first marker beyond the pointer is taken, which is the nearest one only in an
        // ascending list.
        if (mk > f && !right) right = mk;
    }
    const Frame r = right.value_or(m.frames);
    // Nothing lies between the bounds in an empty file, or when the pointer and a marker are both
    // at the file's end.
    if (left >= r) return;
    doc->selection = FrameRange{left, r};
    doc->cursor = left;
    window_.status_text.set(
        fmt::format("Auswahl {} – {}", position_text(left, doc->sample_rate), position_text(r, doc->sample_rate)));
}

void WaveformInput::waveform_wheel(float delta, bool ctrl) {
    if (ctrl) {
        // Only the direction of the wheel counts, not how far it turned.
        processing_.zoom_step(delta > 0.0f ? 1 : -1);
        return;
    }
    Document* doc = state_.documents().active();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    // One event scrolls by 15 percent of the view, so 48000 visible frames move by about 7200.
    const Frame shift = saturating_frames(double(m.visible) * 0.15);
    if (delta > 0.0f)
        doc->view_start = doc->view_start > shift ? doc->view_start - shift : 0;
    else
        doc->view_start = saturating_add(doc->view_start, shift);
    // Both directions end here, so the view cannot run past its last start.
    doc->view_start = std::min(doc->view_start, m.last_start());
}

void WaveformInput::scrollbar_moved(float position) {
    Document* doc = state_.documents().active();
    if (!doc) return;
    const ViewMetrics m = view_metrics(*doc, window_.waveform_width.get());
    // NaN fails the comparison and gives 0, like a negative position; values above 1 count as 1.
    const double t = position > 0.0f ? std::min(double(position), 1.0) : 0.0;
    const Frame centre = saturating_frames(double(m.frames) * t);
    const Frame half = m.visible / 2;
    // Close to the start the centre is less than half a view in, so the view begins at 0 instead
    // of wrapping.
    doc->view_start = std::min(m.last_start(), centre > half ? centre - half : 0);
}

}  // namespace tovu::editor
