// Playback of a sample buffer on an output device. Log target
// "tovu_audio_base::audio".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/audio/alsa_device.hpp"
#include "tovu/core/error.hpp"

namespace tovu::audio {

// What the threads that follow a playback read; shared between the player
// and the stream's callbacks, all atomics. The samples themselves belong to
// the stream's data callback: play_samples hands them over before the
// stream starts, and they go with the stream, so the callback never locks.
struct PlaybackState {
    std::atomic<std::uint64_t> position{0};  // next sample to hand to the device
    std::atomic<std::uint64_t> total{0};     // samples given to the last play_samples
    std::atomic<std::uint64_t> sample_rate{48000};
    std::atomic<std::uint64_t> channels{1};

    // Linear gain the data callback applies (1.0 at first); a gain below 0
    // or not a number is taken as 0.
    void set_volume(float gain) { volume_.store(gain >= 0.0f ? gain : 0.0f, std::memory_order_relaxed); }
    float volume() const { return volume_.load(std::memory_order_relaxed); }

    // The stream ended with an error (reported once from the device layer's
    // thread, without allocating: the text is cut to 255 bytes). play_samples
    // clears it before a new stream starts.
    void report_error(std::string_view text) noexcept;
    // The error of the current playback's stream, once one was reported.
    std::optional<std::string> error() const;
    void clear_error() noexcept;

private:
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> error_reported_{false};
    std::atomic<bool> error_ready_{false};
    char error_text_[256] = {};
    std::size_t error_length_ = 0;
};

// One per main program; its owner keeps it behind a mutex. A new player has
// no stream, no output device chosen, empty samples, rate 48000, one channel,
// volume 1.0 and is not playing.
struct AudioPlayer {
    std::optional<Stream> stream;  // releasing it ends the sound
    // The output device to play on, by display name or unique label; none or
    // blank: the default output device. The owner sets it from its settings
    // (settings::playback_device_name); the audio layer reads no settings.
    std::optional<std::string> output_device;
    // Shared with the stream's callbacks and the threads that follow the
    // playback; never null, never replaced.
    const std::shared_ptr<PlaybackState> state = std::make_shared<PlaybackState>();
    const std::shared_ptr<std::atomic<bool>> playing =
        std::make_shared<std::atomic<bool>>(false);  // until the samples run out
};

// Stops what plays, then plays samples[start..] (interleaved, `channels`
// per frame, at `sample_rate`) on the output device. The stream runs at the
// buffer's own rate and channel count; ALSA converts where the device needs
// it. Any failure leaves the player idle with `playing` false.
VoidResult play_samples(AudioPlayer& player, std::span<const float> samples, std::size_t start,
                        std::uint32_t sample_rate, std::uint16_t channels);

}  // namespace tovu::audio
