// Playback of a sample buffer on an output device, the output and input
// device lists, the rule that tells devices of equal names apart, and
// AudioError, the error of the audio device side. Log target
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
#include <string_view>
#include <vector>

#include "tovu_audio_base/audio_device.hpp"
#include "tovu_audio_base/error.hpp"

namespace tovu::audio {

class AudioError {
public:
    enum class Kind { NoDevice, Stream, Other };

    static AudioError no_device() { return AudioError(Kind::NoDevice, {}); }
    static AudioError stream(std::string text) { return AudioError(Kind::Stream, std::move(text)); }
    static AudioError other(std::string text) { return AudioError(Kind::Other, std::move(text)); }

    Kind kind() const { return kind_; }
    // The carried text (empty for NoDevice).
    const std::string& message() const { return message_; }
    // "Kein Audio-Eingabegerät gefunden", "Stream-Fehler: {}" or "Audio-Fehler: {}".
    std::string to_string() const;

    bool operator==(const AudioError&) const = default;

private:
    AudioError(Kind k, std::string m) : kind_(k), message_(std::move(m)) {}
    Kind kind_;
    std::string message_;
};

template <class T>
using AudioResult = std::expected<T, AudioError>;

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
    std::optional<std::string> output_device;  // overrides the settings' device
    std::shared_ptr<PlaybackState> state;
    std::shared_ptr<std::atomic<bool>> playing;  // until the samples run out
};

// No stream, no device override, empty samples, rate 48000, one channel,
// volume 1.0, not playing.
AudioPlayer new_audio_player();

// Stops what plays, then plays samples[start..] (interleaved, `channels`
// per frame, at `sample_rate`) on the output device. The stream runs at the
// buffer's own rate and channel count; ALSA converts where the device needs
// it. Any failure leaves the player idle with `playing` false.
std::expected<void, AudioError> play_samples(AudioPlayer& player, std::span<const float> samples, std::size_t start,
                                             std::uint32_t sample_rate, std::uint16_t channels);

struct OutputDevice {
    Device device;
    StreamConfig config;  // the device's default output configuration
};

// The device named `name` (or, when none is given, the one in the main
// program's settings); the default output device when the name is empty or
// matches no device.
AudioResult<OutputDevice> find_output_device(const std::optional<std::string>& name);

// Labels of the devices that can play; empty when they cannot be listed.
std::vector<std::string> list_output_device_labels();

struct InputDeviceInfo {
    std::string label;
    std::string alsa_id;
    std::vector<std::uint32_t> sample_rates;  // one entry; 0 when unreadable
    std::uint16_t channels = 0;               // 0 when unreadable
    bool operator==(const InputDeviceInfo&) const = default;
};

// The devices that can record, labelled, with their default input
// configuration. Fails (Audio case) when the devices cannot be listed.
Result<std::vector<InputDeviceInfo>> list_input_device_names();

// The device's name, or "Unbekannt".
std::string device_display_name(const Device& device);
// The device's ALSA identifier; an identifier of the form Device("…") gives
// only the text inside.
std::string device_alsa_id(const Device& device);
// The display name, or with `with_id` "Name (alsa-id)".
std::string device_unique_label(const Device& device, bool with_id);
// True when `name` is the display name or the label with identifier.
bool device_matches_name(const Device& device, std::string_view name);
// Labels for a list of devices: with identifier exactly for the devices whose
// display name occurs more than once in the list; order kept.
std::vector<std::string> unique_device_labels(const std::vector<Device>& devices);

}  // namespace tovu::audio
