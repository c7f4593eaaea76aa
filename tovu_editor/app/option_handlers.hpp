// What the toolbar's option controls and view buttons decide: the texts of
// the choice lists read back into settings, the monitor gain, and the view
// and cursor steps of the active document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.hpp"
#include "tovu/settings/editor.hpp"

namespace tovu::editor {

// "48000 Hz" → 48000; every trailing " Hz" is dropped, then an unsigned
// 32-bit decimal number with an optional "+"; anything else ("Original") 0.
std::uint32_t save_rate_from_text(std::string_view text);
// The format list's texts, the library's labels of the four formats in
// order; save_format_from_text reads them back exactly (any other text is
// Original).
std::vector<std::string> save_format_labels();
settings::SaveFormat save_format_from_text(std::string_view text);
// "Links" 1, "Rechts" 2, anything else 0.
std::uint8_t channel_target_from_text(std::string_view text);
// 0 at −39.5 dB and below, else 10^(min(dB, 0)/20).
float monitor_gain_from_db(float db);

// ×/÷ 1.4142135 in 32-bit floats, held within [1, 64].
float vertical_zoom_in(float zoom);
float vertical_zoom_out(float zoom);

// One frame per pixel, centred on the cursor.
void zoom_one_to_one(Document& doc, float waveform_width);
// Cursor to the end, the view to the last page.
void cursor_to_end(Document& doc, float waveform_width);

}  // namespace tovu::editor
