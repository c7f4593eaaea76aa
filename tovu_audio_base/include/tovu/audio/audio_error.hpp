// AudioError, the error of the audio device side.
#pragma once

#include <expected>
#include <string>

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

}  // namespace tovu::audio
