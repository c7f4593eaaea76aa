// Cursor, view and marker actions of a document: jumping between markers,
// setting and removing a marker at the cursor, the cursor to the first or
// last audible signal, and the zoom steps that keep an anchor in its pixel
// column. None of them records an undo step. The width is the waveform
// area's width in logical pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/document.hpp"

namespace tovu::editor {

// The view of a document at a width: frames per pixel at level 0 (h), at
// the current zoom (fpp) and the frames the width shows.
struct ViewMetrics {
    Frame frames = 0;
    Frame width = 1;
    Frame h = 1;
    Frame fpp = 1;
    Frame visible = 1;

    // The last view start that still fills the width (0 when all fits).
    Frame last_start() const { return frames > visible ? frames - visible : 0; }
};
ViewMetrics view_metrics(const Document& doc, float waveform_width);

// "m:ss.mmm" of a frame position.
std::string position_text(Frame frame, std::uint32_t sample_rate);

// Scrolls so that the cursor is visible, a quarter of the width from the
// left edge unless that would pass the end.
void ensure_cursor_visible(Document& doc, float waveform_width);

// Each returns its status text.
std::string jump_to_marker(Document& doc, float waveform_width, bool next);
std::string toggle_marker_at_cursor(Document& doc, float waveform_width);
std::string cursor_to_signal(Document& doc, float waveform_width, float silence_threshold_db, bool first);
// +1 zooms in, −1 out.
void zoom_step(Document& doc, float waveform_width, int direction);

// Settings of the loudness-block detection.
struct BlockDetectParams {
    float quiet_threshold_db = -50.0f;  // silence_detect_threshold_db
    float block_seconds = 10.0f;
    float merge_lu = 4.0f;
    float boundary_search_s = 5.0f;
};

// Sets markers at the boundaries between blocks of like loudness over the
// whole document (one pass, in chunks); markers near existing ones (half a
// second) are not added. Returns the status text.
std::string detect_loudness_blocks(Document& doc, const BlockDetectParams& params);

}  // namespace tovu::editor
