// The format of a session's recording (session.raw): its rate, channel count
// and sample format. Decided once per session at start-up, from the capture's
// shared-memory header while a capture records, else from the session's
// session_format.json, and handed by value to whatever reads the audio or
// turns positions into times.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovu::rec {

// session.raw holds 32-bit little-endian floats, one per channel and frame.
enum class SampleFormat : std::uint8_t { Float32Le };

struct SessionFormat {
    std::uint32_t sample_rate = 48000;
    std::uint16_t channels = 1;
    SampleFormat sample_format = SampleFormat::Float32Le;

    std::size_t bytes_per_sample() const { return 4; }
    std::size_t bytes_per_frame() const { return bytes_per_sample() * channels; }
    bool operator==(const SessionFormat&) const = default;
};

}  // namespace tovu::rec
