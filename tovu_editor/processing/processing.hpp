// Processing actions on a document: level and channel-layout changes that
// keep its length, each recorded as one undo step, and the statistics of
// the processing range. They work on the processing range: the normalised
// selection when it holds a frame, else the whole file. They compute only;
// settings and log writes are the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/document.hpp"
#include "kernels/kernels.hpp"
#include "ops/sample_ops.hpp"

namespace tovu::editor {

struct ProcessingRange {
    Frame start = 0;
    Frame end = 0;
    bool from_selection = false;
};
ProcessingRange processing_range(const Document& doc);

// Gain of `gain_db` on the channels of `target`. Returns the status text.
std::string apply_gain_action(Document& doc, float gain_db, ChannelTarget target);

// Subtracts each targeted channel's mean over the range. The status text
// names the largest |mean| over all channels.
std::string remove_dc_offset(Document& doc, ChannelTarget target);

// Both do nothing (no status) on a document with fewer than two channels.
std::optional<std::string> swap_channels(Document& doc);
std::optional<std::string> mono_sum(Document& doc);

// The outcome of a peak or true-peak normalisation. Silence (no sample
// above 0, or an empty range) is refused: `applied` false, the document
// unchanged. When applied, `log_message` and `log_detail` are the lines for
// the document's processing log (the caller writes them when the document
// has a file).
struct NormalizeOutcome {
    std::string status;
    bool applied = false;
    float gain_db = 0.0f;
    std::string log_message;
    std::string log_detail;
};
NormalizeOutcome peak_normalize(Document& doc, float target_db);
// As peak_normalize, with the library's accurate true peak as level.
NormalizeOutcome true_peak_normalize(Document& doc, float target_db);

// Peak, true peak, RMS, integrated loudness, clipping places and duration of
// the processing range, as the text of the statistics message box.
std::string loudness_statistics_text(const Document& doc);

// The time text of the statistics: "m:ss.mmm" of `frames` at `rate` (0
// counts as 1), in integer arithmetic.
std::string statistics_duration_text(Frame frames, std::uint32_t sample_rate);

// The fade of the toolbar: "Fade-in" / "Fade-out" and the curve's name
// ("Linear", "Logarithmisch", "Exponentiell", "S-Kurve", "Equal-Power").
const char* fade_label(bool fade_in);
const char* fade_curve_name(FadeCurve curve);

// The samples of the edit range (the normalised selection, nothing when it
// is empty), faded on the channels of `target`: what the preview plays.
std::optional<std::vector<float>> faded_selection(const Document& doc, FadeCurve curve, bool fade_in,
                                                  ChannelTarget target);

// Applies the fade to the edit range as one undo step; selection and cursor
// stay. Nothing without a selection.
std::optional<std::string> fade_selection(Document& doc, FadeCurve curve, bool fade_in, ChannelTarget target);

}  // namespace tovu::editor
