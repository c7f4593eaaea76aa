// What the capture program's threads share. The audio thread owns the
// recording: idle, armed or recording, the raw file and its format, the
// selection it records and the header fields it writes. Everybody else only
// asks: the main program and the window send START, ARM-THRESHOLD and STOP
// through the shared-memory header (send_shm_command), and the window's
// other changes (channel selection, output format) go through `requests`,
// which the audio thread takes without ever waiting for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace tovu::verazed {

// The header's channel_mask of a selection: bit n for each entry n below 64.
inline std::uint64_t channel_mask_of(std::span<const std::uint16_t> selection) {
    std::uint64_t mask = 0;
    for (std::uint16_t ch : selection)
        if (ch < 64) mask |= std::uint64_t{1} << ch;
    return mask;
}

enum class CaptureMode : std::uint8_t { Idle, Armed, Recording };

// Changes for the audio thread. Any thread may post; the audio thread takes
// them with take(), which never waits (a change that comes while it is
// being posted is taken in the next cycle).
class CaptureRequests {
public:
    struct Pending {
        std::optional<std::vector<std::uint16_t>> selection;
        std::optional<std::uint8_t> output_format;  // 0 raw, 1 wav64
    };

    void set_selection(std::vector<std::uint16_t> selection);
    void set_output_format(std::uint8_t code);
    // The changes posted since the last call; none when there are none or
    // the poster holds the lock right now.
    std::optional<Pending> take();

private:
    std::mutex mutex_;
    Pending pending_;
    std::atomic<bool> any_{false};
};

struct CaptureShared {
    // The program runs; clearing it ends the audio thread within a cycle.
    std::atomic<bool> running{true};
    // Published by the audio thread after every change.
    std::atomic<CaptureMode> mode{CaptureMode::Idle};
    // Input level in percent of full scale, published about every 50 ms.
    std::atomic<float> level{0.0f};
    // Linear start threshold (the peak must exceed it): the window's slider
    // and the device watcher set it, the audio thread reads it.
    std::atomic<float> threshold_amplitude{0x1p-15f};
    // Channel count of the device that runs (for the window's labels).
    std::atomic<std::uint16_t> device_channels{2};
    // An input device is open (the test tone counts as one); whoever opens
    // one sets it, the audio thread shows it in the header.
    std::atomic<bool> input_open{true};
    CaptureRequests requests;
};

}  // namespace tovu::verazed
