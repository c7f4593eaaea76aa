// The small rules of the live view: marker colours, the span of the detail
// view, the texts of the position and the health line, the marker hash, the
// window's sizes as the views use them, and where a playback stands in the
// recording.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run_state/view_state.hpp"
#include "tovu/dsp/renderer.hpp"
#include "tovu/settings/markers.hpp"

namespace tovu::rec::live_view {

// Colour of a marker type in every wave view (opaque).
dsp::Rgba marker_colour(settings::MarkerType type);
inline constexpr dsp::Rgba kSilenceBandColour{0xff, 0xeb, 0x3b, 0xff};

// Styles of the lanes: detail and live lanes (centre line) and the overview.
dsp::WaveformStyle lane_style(bool db_scale);
dsp::WaveformStyle overview_style(bool db_scale);

// A width in px as the views use it: below 201 counts as 200.
std::uint32_t effective_width(std::uint32_t width);

// Frames per pixel column of the detail view: ceil(10 · rate / width)
// rounded up to 1, 2 or 5 times a power of ten, shifted by the zoom step
// (left for z ≥ 0, right for z < 0), at least the work file's frames per peak
// and at least 1. The UI timer and the wheel handler both use this one rule,
// so a scroll step always matches the span shown.
std::uint64_t detail_frames_per_column(std::uint32_t sample_rate, std::uint32_t width, std::int32_t zoom,
                                       std::uint64_t work_samples_per_peak);

// "vm:vs / h:mm:ss", or "vm:vs / 0:ss" for a recording shorter than a minute.
std::string position_text(std::uint64_t view_start, std::uint64_t total, std::uint32_t sample_rate);

// "{} MiB" below 1 GiB, else "{:.1} GiB" with a decimal comma.
std::string format_free_space(std::uint64_t bytes);

// The counters of the capture's header that the health line shows.
struct HealthCounters {
    std::uint32_t write_errors = 0;
    // Write errors happened, but none since a check while the capture
    // recorded: the raw file was written again (also when the recording has
    // stopped since).
    bool writing_resumed = false;
    std::uint32_t stalls = 0;
    // Seconds in which the input device delivered fewer frames than its rate.
    std::uint32_t short_seconds = 0;
    std::uint32_t overrun_delta = 0;  // overruns since the first check
    bool recording = false;
    // The capture ended while it recorded: the local time it was found gone.
    std::optional<std::string> broke_off_at;
    // The capture runs without an input device: it records nothing.
    bool input_missing = false;
    // The capture records with a device open that is not at fault, but
    // nothing of it reaches the file.
    bool nothing_arrives = false;
    // Its input device is open but delivers nothing (stalled, ended, cannot
    // be opened again): a recording gets nothing of it.
    bool input_silent = false;
    std::string input_device;
    // Milliseconds of recording in which the device delivered nothing.
    std::uint32_t gap_ms = 0;
    // The capture records in another format than the one this run reads.
    // Capture channels and rate 0: not known.
    struct FormatChange {
        std::uint32_t capture_channels, capture_rate, read_channels, read_rate;
        // Playback, exports and analyses refuse the raw file (RawFormatGuard).
        bool refused = false;
    };
    std::optional<FormatChange> format_change;
    // The recording folder takes no files (read-only file system or no
    // write permission): write errors have that cause, not the disk space.
    bool folder_read_only = false;
    std::string folder;                       // the recording folder, for the text
    std::string folder_cause;                 // why it takes no files
    std::optional<std::uint64_t> free_bytes;  // none when unknown
    std::uint64_t bytes_per_second = 1;       // channels · rate · 4, at least 1
};
// What is true now, one line each: the recording broke off with the
// capture; no input device, or one that delivers nothing; failing writes;
// the capture records in another format; writing resumed after write
// errors; what the input device did not deliver (gaps, seconds with too
// few samples); overruns of the live view; little free space while
// recording. Empty when all is well.
std::string health_text(const HealthCounters& counters);

// A 64-bit hash of what the detail view shows of the markers (ids,
// positions, end positions, types and their order; not labels or comments).
std::uint64_t marker_hash(std::span<const settings::Marker> markers);

// A window length (px) as an unsigned count: rounded half away from zero,
// saturated; NaN gives 0.
std::uint32_t round_px(double value);

// Where a playback of `played` frames that began at `start_frame` stands in
// the recording, given the stretches it jumped over (ascending by start).
std::uint64_t playback_recording_position(std::uint64_t start_frame, std::uint64_t played,
                                          std::span<const run_state::SkipRange> skips);

// The detail view's new start while following a playback at `position`; none
// when the view stays. Once the play head reaches the last quarter, the view
// moves it back to a quarter, by at most half a view per tick, never past the
// end of the recording.
std::optional<std::uint64_t> follow_playback(std::uint64_t view_start, std::uint64_t span, std::uint64_t position,
                                             std::uint64_t view_limit);

// A real number of frames as the handlers use it: negative and NaN give 0,
// too large the largest value.
std::uint64_t frames_of(double value);

// a − b, or 0 when b is the larger.
inline std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// Folds (min, max) pairs into one pixel column: the smallest minimum and the
// largest maximum, not-a-number values left out; (0, 0) when nothing usable
// was added.
struct ColumnFold {
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    float lo = kInf, hi = -kInf;
    void add(const dsp::PeakPair& p) {
        if (p.min < lo) lo = p.min;
        if (p.max > hi) hi = p.max;
    }
    dsp::PeakPair column() const {
        if (lo == kInf) return {};
        return {lo, hi == -kInf ? lo : hi};
    }
};

}  // namespace tovu::rec::live_view
