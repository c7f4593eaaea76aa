/*
 * Polls the chunk buffer for new samples, judges them quiet or loud window by window and adds
 * markers for silences that have ended. The state built at the start moves into
 * run_silence_marker, which hands it to silence_marker_pass each round. Its tracker and sample
 * positions carry over, so a silence may span many passes.
 */
#include "scans/silence_marker.hpp"

#include <algorithm>
#include <cmath>

#include "tovu/core/log.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::scans {

namespace {

constexpr const char* kTarget = "tovu_rec_main::silence_marker";
constexpr auto kPeriod = std::chrono::milliseconds(100);
constexpr auto kReloadEvery = std::chrono::seconds(2);

}  // namespace

SilenceMarkerState new_silence_marker_state(std::shared_ptr<const dsp::ChunkBuffer> chunk_buffer,
                                            std::shared_ptr<const std::atomic<std::uint64_t>> total_frames,
                                            std::shared_ptr<MarkerPort> markers, const SessionFormat& format) {
    const std::uint32_t sample_rate = format.sample_rate;
    SilenceMarkerState s;
    s.chunk_buffer = std::move(chunk_buffer);
    s.total_frames = std::move(total_frames);
    s.markers = std::move(markers);
    s.format = format;
    s.settings = load_silence_settings(sample_rate);
    // Unlike the first load, which falls back to defaults, a failed reload returns nothing and the
    // settings in force stay.
    s.reload = [sample_rate]() -> std::optional<SilenceSettings> {
        auto c = settings::load_verazed_config();
        if (!c) return std::nullopt;
        return silence_settings_from(*c, sample_rate);
    };
    s.last_reload = std::chrono::steady_clock::now();
    return s;
}

std::uint32_t silence_marker_pass(SilenceMarkerState& s, std::chrono::steady_clock::time_point now) {
    const std::uint64_t ch = channels_of(s.format);
    const std::uint32_t rate = s.format.sample_rate;
    const dsp::ChunkBuffer& buf = *s.chunk_buffer;
    const std::uint64_t total = buf.written_bytes.load() / 4;
    // Samples before the origin belong to an earlier recording: a new one
    // starts the analysis afresh at its first sample.
    const std::uint64_t origin = buf.origin_bytes.load() / 4;
    // The origin is loaded after the total and may already lie past it; the next pass sees both.
    if (origin > total) return 0;
    if (origin != s.origin) {
        s.origin = origin;
        s.consumed = origin;
        s.tracker = SilenceTracker{};
    }
    // Whole frames only: the reader appends pieces that need not end on a
    // frame, and a position inside a frame would shift the channels.
    const std::uint64_t whole = origin + (total - origin) / ch * ch;
    if (whole <= s.consumed) return 0;
    // Samples older than the buffer holds are gone; go on with the oldest
    // whole frame still there.
    const std::uint64_t capacity = buf.capacity_samples() / ch * ch;
    if (whole - s.consumed > capacity) s.consumed = whole - capacity;
    s.consumed = std::max(s.consumed, origin);

    const std::vector<float> copied = dsp::chunk_buffer_latest(buf, 4 * s.consumed, whole - s.consumed);
    const std::uint64_t frames = copied.size() / ch;

    const std::uint64_t frames_total = s.total_frames->load();
    // The buffer's newest frame is the recording's newest frame.
    const std::uint64_t buffered_frames = (whole - origin) / ch;
    // Markers count frames from the start of the recording, not of the buffer. With 100000 frames
    // recorded, 30000 of them appended since the origin and 25000 of those analysed, the new part
    // starts at 95000.
    const std::uint64_t base =
        (frames_total > buffered_frames ? frames_total - buffered_frames : 0) + (s.consumed - origin) / ch;

    const std::uint64_t w = silence_window_len(rate);
    // Half a second: at 48000 Hz, a Silence marker less than 24000 frames from the new start
    // prevents a second one.
    const std::uint64_t tolerance = rate / 2;
    std::uint32_t added = 0;
    std::vector<float> sums(ch);
    // The last window of a pass may be short: at 48000 Hz, 1000 new frames give windows of 480,
    // 480 and 40. Dividing by v - u keeps their levels comparable.
    for (std::uint64_t u = 0; u < frames; u += w) {
        const std::uint64_t v = std::min<std::uint64_t>(u + w, frames);
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::uint64_t i = u; i < v; ++i)
            for (std::uint64_t c = 0; c < ch; ++c) {
                const float x = copied[i * ch + c];
                sums[c] += x * x;
            }
        // Quiet only when every channel is.
        bool quiet = true;
        for (const float sum : sums)
            quiet = quiet && std::sqrt(sum / static_cast<float>(v - u)) <= s.settings.threshold;
        const auto region = s.tracker.feed(quiet, base + u, v - u, s.settings);
        // The lead times shorten a region at both ends and can use it up: silence from 48000 to
        // 96000 with leads of 30000 and 24000 gives 78000 to 72000, so no marker.
        if (!region || region->start >= region->end) continue;
        const double secs = static_cast<double>(region->end - region->start) / static_cast<double>(rate_of(s.format));
        log::info(kTarget, "Stille-Region erkannt: {}..{} ({}s)", region->start, region->end, secs);
        if (add_silence_marker(*s.markers, region->start, region->end, rate, tolerance)) ++added;
    }
    s.consumed = whole;

    if (now - s.last_reload >= kReloadEvery) {
        // Set before loading, so a failed load is tried again after the full interval and not on
        // each pass.
        s.last_reload = now;
        if (s.reload) {
            if (auto fresh = s.reload()) s.settings = *fresh;
        }
    }
    return added;
}

// A silence still open when the loop ends gets no marker here, since a region is reported only at
// a loud window.
void run_silence_marker(SilenceMarkerState state, std::stop_token stop) {
    while (ui::sleep_for(stop, kPeriod)) silence_marker_pass(state, std::chrono::steady_clock::now());
    log::info(kTarget, "Silence-Marker-Thread beendet");
}

}  // namespace tovu::rec::scans
