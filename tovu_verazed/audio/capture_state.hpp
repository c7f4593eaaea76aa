// What the capture program's threads share. The audio thread owns the
// recording: idle, armed or recording, the raw file and its format, the
// selection it records and the header fields it writes. Everybody else only
// asks: the main program and the window send START, ARM-THRESHOLD and STOP
// through the shared-memory header (send_shm_command), and the window's
// other changes (channel selection, output format) go through `requests`,
// which the audio thread takes without ever waiting for it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "audio/audio_events.hpp"
#include "tovu/audio/audio_shm.hpp"

namespace tovu::verazed {

// The header's channel_mask of a selection: bit n for each entry n below 64.
inline std::uint64_t channel_mask_of(std::span<const std::uint16_t> selection) {
    std::uint64_t mask = 0;
    for (std::uint16_t ch : selection)
        if (ch < 64) mask |= std::uint64_t{1} << ch;
    return mask;
}

enum class CaptureMode : std::uint8_t { Idle, Armed, Recording };

// Most entries a channel selection sent to the audio thread keeps.
inline constexpr std::size_t kMaxSelectionEntries = 256;

// Changes for the audio thread. Any thread may post (posters wait for each
// other, never for the audio thread); the audio thread takes them with
// take(), which never waits, locks or allocates: the posters publish the
// latest wish in one of three fixed slots and hand it over by swapping an
// atomic index, so a change posted while the thread takes is taken in the
// next cycle.
class CaptureRequests {
public:
    // What changed since the last take(). The selection stays valid until
    // the next take().
    struct Pending {
        std::optional<std::span<const std::uint16_t>> selection;
        std::optional<std::uint8_t> output_format;  // 0 raw, 1 wav64
    };

    // A selection longer than kMaxSelectionEntries keeps its first entries.
    void set_selection(std::vector<std::uint16_t> selection);
    void set_output_format(std::uint8_t code);
    // The changes posted since the last call; none when there are none.
    std::optional<Pending> take() noexcept;

private:
    struct Slot {
        std::uint64_t selection_serial = 0;
        std::size_t selection_count = 0;
        std::array<std::uint16_t, kMaxSelectionEntries> selection{};
        std::uint64_t format_serial = 0;
        std::uint8_t output_format = 0;
    };
    static constexpr std::uint8_t kIndex = 3;
    static constexpr std::uint8_t kFresh = 4;

    void publish();

    // Posters, under the mutex.
    std::mutex mutex_;
    Slot desired_;
    std::uint8_t back_ = 0;
    // Shared: the slot handed over last, and whether the audio thread has
    // taken it.
    std::atomic<std::uint8_t> middle_{1};
    std::array<Slot, 3> slots_{};
    // The audio thread's.
    std::uint8_t front_ = 2;
    std::uint64_t taken_selection_ = 0;
    std::uint64_t taken_format_ = 0;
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
    // What is wrong with the input device (the audio thread's; the header
    // names the device).
    std::atomic<audio::InputFault> input_fault{audio::InputFault::None};
    // Length of the raw file's timeline in milliseconds (what is recorded,
    // a continued file included), published every cycle.
    std::atomic<std::uint64_t> recorded_ms{0};
    // Seconds of the current (or last) recording in which the device
    // delivered fewer frames than its rate (the header's short_seconds).
    std::atomic<std::uint32_t> short_seconds{0};
    // Milliseconds of the current (or last) recording the device delivered
    // nothing in (the header's gap_ms).
    std::atomic<std::uint32_t> gap_ms{0};
    CaptureRequests requests;
    // What the audio thread has to say, until a thread that may log says it.
    AudioEvents events;
};

}  // namespace tovu::verazed
