/*
 * Turns a text list of channels into a selection, labels it, and applies it to interleaved device
 * audio. ChannelPicker::configure translates the selection into lookup tables, and pick uses them
 * on each block, carrying an unfinished device frame over to the next call. Selected channels that
 * the device lacks become silence, so the output frame keeps the length of the selection. peak_abs
 * measures a block independently of the picker.
 */
#include "tovu/audio/channel_selection.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

#include "tovu/core/text.hpp"

namespace tovu::audio {

std::vector<std::uint16_t> parse_active_channels(std::string_view text) {
    std::vector<std::uint16_t> out;
    for (;;) {
        const std::size_t comma = text.find(',');
        // For the last entry `comma` is npos, and substr then takes all the remaining text.
        const auto v = parse_decimal<std::uint16_t>(trim_unicode_space(text.substr(0, comma)));
        // Zero is accepted: channel numbers count from 0, as configure uses them directly as
        // indexes.
        if (v && *v <= kMaxSelectableChannel) out.push_back(*v);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::string channel_labels(std::span<const std::uint16_t> selection, std::uint16_t device_channels) {
    std::string layout = selection.size() == 2   ? std::string("Stereo")
                         : selection.size() == 1 ? std::string("Mono")
                                                 : fmt::format("{} Kanäle", selection.size());
    return fmt::format("{} (Gerät: {} Kanäle, aktiv: {})", layout, device_channels, fmt::join(selection, ", "));
}

void ChannelPicker::configure(std::span<const std::uint16_t> selection, std::uint16_t device_channels) {
    // At least one channel, because pick divides by this number and pick_one indexes multiplicity_
    // with the phase.
    const std::size_t dc = std::max<std::size_t>(device_channels, 1);
    if (configured_ && dc == device_channels_ && std::ranges::equal(selection, selection_)) return;
    // A different channel count makes the old place in the frame meaningless, so counting starts
    // anew.
    if (!configured_ || dc != device_channels_) phase_ = 0;
    configured_ = true;
    device_channels_ = dc;
    selection_.assign(selection.begin(), selection.end());
    frame_size_ = selection_.size();

    multiplicity_.assign(dc, 0);
    missing_ = 0;
    for (std::uint16_t ch : selection_) {
        // On a 2-channel device, selection {0, 5} counts channel 0 once and raises missing_ to 1:
        // each output frame is channel 0 followed by a zero.
        if (ch < dc)
            ++multiplicity_[ch];
        else
            ++missing_;
    }
    picks_.clear();
    for (std::size_t ch = 0; ch < dc; ++ch) picks_.insert(picks_.end(), multiplicity_[ch], std::uint16_t(ch));
    // The order of the selection does not matter here: {1, 0} on two channels is also a straight
    // copy, since picks_ is in device order.
    identity_ = missing_ == 0 && std::ranges::all_of(multiplicity_, [](std::uint16_t m) { return m == 1; });
}

// Only sets capacity aside; the current setup stays as it is. A later configure with no more
// entries and device channels than given here fills these vectors without allocating.
void ChannelPicker::reserve(std::size_t entries, std::size_t device_channels) {
    selection_.reserve(entries);
    picks_.reserve(entries);
    multiplicity_.reserve(device_channels);
}

void ChannelPicker::pick_one(float sample, std::vector<float>& out) {
    out.insert(out.end(), multiplicity_[phase_], sample);
    // The silent channels are added when the device frame ends, so each output frame closes with
    // them.
    if (phase_ + 1 == device_channels_) {
        out.insert(out.end(), missing_, 0.0f);
        phase_ = 0;
    } else {
        ++phase_;
    }
}

// Appends to `out` without clearing it. With two device channels and blocks of three samples, the
// first call copies one whole frame and leaves phase_ at 1; the second completes that frame with
// its first sample and then copies another whole one.
void ChannelPicker::pick(std::span<const float> block, std::vector<float>& out) {
    if (!configured_) configure({}, 1);
    std::size_t i = 0;
    const std::size_t n = block.size();
    const std::size_t dc = device_channels_;
    // The rest of a frame begun in the previous block.
    while (i < n && phase_ != 0) pick_one(block[i++], out);

    // Whole frames.
    const std::size_t frames = (n - i) / dc;
    if (frames > 0 && frame_size_ > 0) {
        const std::size_t start = out.size();
        // One resize up front keeps `dst` valid through the loops. They fill it exactly, as
        // frame_size_ equals the picks plus the missing channels.
        out.resize(start + frames * frame_size_);
        float* dst = out.data() + start;
        const float* src = block.data() + i;
        const std::uint16_t* picks = picks_.data();
        const std::size_t npicks = picks_.size();
        if (identity_) {
            // Every device channel once, in order: a straight copy.
            std::memcpy(dst, src, frames * dc * sizeof(float));
        } else {
            for (std::size_t f = 0; f < frames; ++f, src += dc) {
                for (std::size_t k = 0; k < npicks; ++k) *dst++ = src[picks[k]];
                for (std::size_t k = 0; k < missing_; ++k) *dst++ = 0.0f;
            }
        }
    }
    i += frames * dc;

    // The beginning of a frame that the next block completes.
    while (i < n) pick_one(block[i++], out);
}

float peak_abs(std::span<const float> samples, float peak) {
    // Eight independent lanes, so the compiler can keep them in one vector
    // register; "a > m ? a : m" is the processor's max, which skips NaN.
    constexpr std::size_t kLanes = 8;
    float m[kLanes];
    std::fill(std::begin(m), std::end(m), peak);
    const float* p = samples.data();
    // Of 19 samples, 16 go through the lanes and the last three are compared in lane 0.
    const std::size_t whole = samples.size() / kLanes * kLanes;
    for (std::size_t i = 0; i < whole; i += kLanes) {
        for (std::size_t l = 0; l < kLanes; ++l) {
            const float a = std::fabs(p[i + l]);
            m[l] = a > m[l] ? a : m[l];
        }
    }
    for (std::size_t i = whole; i < samples.size(); ++i) {
        const float a = std::fabs(p[i]);
        m[0] = a > m[0] ? a : m[0];
    }
    // Folds the lanes into one value; `peak` still holds the caller's starting value here, so the
    // result is never below it.
    for (std::size_t l = 0; l < kLanes; ++l) peak = m[l] > peak ? m[l] : peak;
    return peak;
}

}  // namespace tovu::audio
