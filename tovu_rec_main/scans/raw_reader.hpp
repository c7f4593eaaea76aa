// Small pieces shared by the scans: the session's format, reading the frames
// of a raw file of interleaved 32-bit floats, and the number conversions of
// the scans.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <vector>

#include "session_format/session_format.hpp"

namespace tovu::rec::scans {

// The scans read the raw file in the session's format (SessionFormat), passed
// in by the caller: the capture's current settings may describe another
// recording.
using tovu::rec::SessionFormat;

// Channels of a frame (0 read as 1) and bytes of a frame.
inline std::uint32_t channels_of(const SessionFormat& f) {
    return std::max<std::uint32_t>(f.channels, 1);
}
inline std::uint64_t frame_bytes_of(const SessionFormat& f) {
    return 4 * std::uint64_t{channels_of(f)};
}
// The rate, at least 1.
inline std::uint32_t rate_of(const SessionFormat& f) {
    return std::max<std::uint32_t>(f.sample_rate, 1);
}

// A real number as an unsigned count: truncated toward zero; negative values
// and NaN give 0, values beyond the range the largest value.
inline std::uint64_t to_u64_sat(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// Takes the whole frames out of byte pieces of a raw file, as interleaved
// samples; the bytes of an unfinished frame wait for the next piece.
class WholeFrames {
public:
    explicit WholeFrames(std::uint32_t channels) : frame_bytes_(4 * std::uint64_t{channels == 0 ? 1 : channels}) {}

    // Puts the samples of the whole frames completed by `bytes` into `out`
    // (which is cleared first).
    void take(std::span<const unsigned char> bytes, std::vector<float>& out);

    std::uint64_t frame_bytes() const { return frame_bytes_; }
    std::uint64_t carry_bytes() const { return carry_.size(); }

private:
    std::uint64_t frame_bytes_;
    std::vector<unsigned char> carry_;
};

}  // namespace tovu::rec::scans
