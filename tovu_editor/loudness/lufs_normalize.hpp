// Loudness normalisation of a range: a gain to the target integrated
// loudness under a true-peak ceiling, either capped (no compressor) or with
// compressor and a look-ahead limiter that raise the level step by step.
// Runs on a worker thread over a snapshot of the range; the caller passes a
// note function that shows each step and answers false to cancel.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "samples/sample_store.hpp"

namespace tovu::editor {

struct LufsParams {
    float target_lufs = -16.0f;
    float ceiling_dbtp = -1.0f;
    bool compressor_enabled = false;
    float threshold_floor_db = -30.0f;  // the lowest threshold the compressor may get
    float ratio = 1.0f;                 // at least 1
    float attack_ms = 0.0f;             // these three at least 0
    float release_ms = 0.0f;
    float knee_db = 0.0f;
    bool from_selection = false;  // the range is the selection: the result line says "Auswahl"
};

// How close to the target the result counts as reached, in LU: the
// repetitions aim at half of it where the material allows.
inline constexpr float kLufsTolerance = 0.1f;

struct LufsOutcome {
    std::vector<float> samples;  // the processed range, as long as the input
    std::vector<std::string> report;
};

// Shows a progress line; false: the job is cancelled.
using LufsNote = std::function<bool(const std::string&)>;

// The last report line is the measured result ("Ergebnis: …", "Ergebnis
// (Auswahl): …"), followed by "Ziel verfehlt: … statt … LUFS" when the result
// is more than kLufsTolerance away from the target.
// Errors: "Abgebrochen" (a note answered false), "Signal zu leise für eine
// LUFS-Messung". `channel_weights` weigh the channels' loudness
// (dsp::bs1770_channel_weights; none: every channel 1.0).
std::expected<LufsOutcome, std::string> lufs_normalize(const SampleStore& range, std::size_t channels,
                                                       std::uint32_t sample_rate, const LufsParams& params,
                                                       const LufsNote& note,
                                                       std::span<const double> channel_weights = {});

// The progress overlay's text when a normalisation starts: preset name,
// " (Auswahl)" for a selection, target, ceiling and ", ohne Kompressor".
std::string lufs_progress_text(const std::string& preset_name, bool from_selection, const LufsParams& params);

// Look-ahead of the limiter in frames: 2 ms, rounded, at least 1.
std::size_t limiter_look_ahead(std::uint32_t sample_rate);

// One limiter pass over `buf` in place: per-frame gains under the linear
// ceiling, their minimum over the look-ahead window (a monotonic queue),
// instant attack and exponential release with factor `release`. Returns the
// number of frames whose own gain was below 1.
std::size_t limiter_pass(std::vector<float>& buf, std::size_t channels, float ceiling, std::size_t look_ahead,
                         float release);

}  // namespace tovu::editor
