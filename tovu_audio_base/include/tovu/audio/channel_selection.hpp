// The operator's channel selection: the channel list as typed and its
// label, and the picking of the selected channels out of the device's
// interleaved blocks, with the level of what was picked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::audio {

// Channel numbers the operator can select (device channels 0 to 63).
inline constexpr std::uint16_t kMaxSelectableChannel = 63;

// Parses a comma-separated channel list as the operator types it. Pieces
// are trimmed; a piece counts when it is an unsigned decimal number
// (optionally with one leading "+") below 64. Other pieces are skipped
// silently; order and repetitions are kept.
std::vector<std::uint16_t> parse_active_channels(std::string_view text);

// "Stereo (Gerät: 2 Kanäle, aktiv: 0, 1)": the layout ("Mono", "Stereo" or
// "<n> Kanäle"), the device's channel count and the selected numbers.
std::string channel_labels(std::span<const std::uint16_t> selection, std::uint16_t device_channels);

// Picks the selected channels out of interleaved device samples. The device
// channel of each incoming sample follows from a phase that is carried from
// block to block, so blocks need not end on a frame boundary.
//
// Output frames hold the selected channels in ascending device-channel
// order, each as often as it is selected. A selected channel the device
// does not have yields 0.0 at the end of each frame, so every frame keeps
// the size of the selection.
class ChannelPicker {
public:
    // Takes the current selection and the device's channel count (0 counts
    // as 1). The phase restarts at 0 when the channel count changes (blocks
    // of the device always begin with a whole frame).
    void configure(std::span<const std::uint16_t> selection, std::uint16_t device_channels);
    // Makes room for selections of up to `entries` entries on devices of up
    // to `device_channels` channels, so configure() then never allocates.
    void reserve(std::size_t entries, std::size_t device_channels);
    // Appends the selected samples of `block` to `out`.
    void pick(std::span<const float> block, std::vector<float>& out);

    // Samples per output frame: the number of selection entries.
    std::size_t frame_size() const { return frame_size_; }
    // Device channel of the next incoming sample.
    std::size_t phase() const { return phase_; }

private:
    void pick_one(float sample, std::vector<float>& out);

    std::vector<std::uint16_t> selection_;
    std::size_t device_channels_ = 1;
    std::size_t frame_size_ = 0;
    std::size_t phase_ = 0;
    std::vector<std::uint16_t> picks_;         // present channels, ascending, repeated as selected
    std::vector<std::uint16_t> multiplicity_;  // per device channel
    std::size_t missing_ = 0;                  // entries beyond the device's channels
    bool identity_ = false;                    // every device channel exactly once
    bool configured_ = false;
};

// The largest absolute value of the samples and `peak`; NaN changes nothing.
float peak_abs(std::span<const float> samples, float peak = 0.0f);

}  // namespace tovu::audio
