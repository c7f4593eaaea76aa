// The editor's clipboard and the edit actions that change a document's
// length or content: copy, cut, delete, paste, trim, silence, insert
// silence, pad or trim to the target time, undo and redo. Each changing
// action records exactly one undo step and returns its status text; nothing
// means the action found nothing to do and shows nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/document.hpp"

namespace tovu::editor {

// Samples copied from a document, with its format at the time.
struct SampleClipboard {
    SampleStore samples;  // interleaved, shares the document's blocks
    std::size_t channels = 1;
    std::uint32_t sample_rate = 0;
};

// The normalised selection when it holds a frame.
std::optional<FrameRange> edit_range(const Document& doc);

// ⌊ms × rate / 1000⌋ in 64-bit arithmetic.
Frame target_frames(std::uint32_t ms, std::uint32_t sample_rate);

// The samples of the edit range; nothing without one.
std::optional<SampleClipboard> copy_selection(const Document& doc);
// Deletes the edit range with a crossfade at the join; false without one.
bool delete_selection(Document& doc, std::string label, float crossfade_ms);

// The clipboard is left as it is when there is nothing to copy.
std::optional<std::string> copy_action(const Document& doc, std::optional<SampleClipboard>& clipboard);
std::optional<std::string> cut_action(Document& doc, std::optional<SampleClipboard>& clipboard, float crossfade_ms);
std::optional<std::string> delete_action(Document& doc, float crossfade_ms);

// Inserts the clipboard at the cursor, or in place of the selection,
// converted to the document's channels and rate and blended into the audio
// around it. A failed rate conversion changes nothing and says so.
std::optional<std::string> paste_clipboard(Document& doc, const SampleClipboard& clipboard, float crossfade_ms);

std::optional<std::string> trim_to_selection(Document& doc);
std::optional<std::string> silence_selection(Document& doc, float crossfade_ms);
std::optional<std::string> insert_silence(Document& doc, std::uint32_t pad_target_ms);
// Makes the stretch between the cursor and the start (or the end) exactly
// the target time long.
std::optional<std::string> pad_trim_to_target_time(Document& doc, std::uint32_t pad_target_ms, bool at_start);

// "Rückgängig: …" / "Wiederholt: …"; nothing when there was no step.
std::optional<std::string> undo_action(Document& doc);
std::optional<std::string> redo_action(Document& doc);

}  // namespace tovu::editor
