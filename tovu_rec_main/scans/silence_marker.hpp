// The live silence markers (module "silence_marker"): every 100 ms the
// samples the shared-memory reader appended to the chunk buffer go through
// the silence-region rule, and a Silence marker is added as soon as a silent
// stretch has ended. The settings are read again every 2 s.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "scans/marker_port.hpp"
#include "scans/silence_scan.hpp"
#include "tovu/dsp/chunk_buffer.hpp"

namespace tovu::rec::scans {

struct SilenceMarkerState {
    std::shared_ptr<const dsp::ChunkBuffer> chunk_buffer;
    std::shared_ptr<const std::atomic<std::uint64_t>> total_frames;
    std::shared_ptr<MarkerPort> markers;
    SessionFormat format{48000, 2};  // the recording's frames in the buffer
    SilenceSettings settings;
    // Loads the settings anew; nothing keeps the previous ones. Defaults to
    // load_silence_settings with the lead values of verazed_config.json.
    std::function<std::optional<SilenceSettings>()> reload;

    SilenceTracker tracker;
    std::uint64_t consumed = 0;  // interleaved samples of the buffer analysed so far (whole frames)
    std::uint64_t origin = 0;    // the buffer's sample where the current recording begins
    std::chrono::steady_clock::time_point last_reload = std::chrono::steady_clock::now();
};

// The state the start-up builds (settings from verazed_config.json).
SilenceMarkerState new_silence_marker_state(std::shared_ptr<const dsp::ChunkBuffer> chunk_buffer,
                                            std::shared_ptr<const std::atomic<std::uint64_t>> total_frames,
                                            std::shared_ptr<MarkerPort> markers, const SessionFormat& format);

// One pass over what was appended since the last one. Returns the number of
// markers added.
std::uint32_t silence_marker_pass(SilenceMarkerState& state, std::chrono::steady_clock::time_point now);

// Job body: one pass every 100 ms until `stop` is requested (woken at once).
void run_silence_marker(SilenceMarkerState state, std::stop_token stop);

}  // namespace tovu::rec::scans
