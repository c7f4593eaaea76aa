// Playback of a sample buffer on an output device. Log target
// "tovu_audio_base::audio".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovu/audio/alsa_device.hpp"
#include "tovu/core/error.hpp"

namespace tovu::audio {

// What a playback stream reads; shared between the player and the stream's
// data callback.
struct PlaybackState {
    std::mutex mutex;
    std::vector<float> samples;              // interleaved; guarded by `mutex`
    std::atomic<std::uint64_t> position{0};  // next sample to hand to the device
    std::atomic<std::uint64_t> total{0};     // samples given to the last play_samples
    std::atomic<std::uint64_t> sample_rate{48000};
    std::atomic<std::uint64_t> channels{1};
    std::atomic<float> volume{1.0f};  // linear gain; never set below 0
};

// One per main program; its owner keeps it behind a mutex.
struct AudioPlayer {
    std::optional<Stream> stream;              // releasing it ends the sound
    // The output device to play on, by display name or unique label; none or
    // blank: the default output device. The owner sets it from its settings
    // (config::playback_device_name); the audio layer reads no settings.
    std::optional<std::string> output_device;
    std::shared_ptr<PlaybackState> state;
    std::shared_ptr<std::atomic<bool>> playing;  // until the samples run out
};

// No stream, no output device chosen, empty samples, rate 48000, one channel,
// volume 1.0, not playing.
AudioPlayer new_audio_player();

// Stops what plays, then plays samples[start..] (interleaved, `channels`
// per frame, at `sample_rate`) on the output device. The stream runs at the
// buffer's own rate and channel count; ALSA converts where the device needs
// it. Any failure leaves the player idle with `playing` false.
VoidResult play_samples(AudioPlayer& player, std::span<const float> samples, std::size_t start,
                        std::uint32_t sample_rate, std::uint16_t channels);

}  // namespace tovu::audio
