/*
 * Turns a stretch of interleaved samples into what the output device gets and maps the player's
 * position back to a document frame. Rendering resamples first and mutes afterwards, so the muted
 * channels are exactly zero at the output rate. The rates and the channel count used for playing
 * are kept with the buffer, because the position mapping needs the same values.
 */
#include "playback/segment_playback.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "tovu/resample/resample.hpp"

namespace tovu::editor {

std::expected<std::vector<float>, std::string> render_playback_buffer(std::span<const float> samples,
                                                                      std::size_t channels, std::uint32_t sample_rate,
                                                                      std::uint32_t output_rate,
                                                                      std::optional<std::size_t> play_channel) {
    if (samples.empty()) return std::unexpected<std::string>("Nichts abzuspielen (Segment leer)");
    // Zero channels count as one, which keeps the frame loop's step below from being zero.
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    std::vector<float> buffer;
    if (output_rate == sample_rate) {
        buffer.assign(samples.begin(), samples.end());
    } else {
        auto converted = resample::resample_interleaved(samples, static_cast<unsigned>(ch), sample_rate, output_rate);
        if (!converted) return std::unexpected(converted.error().message());
        buffer = std::move(*converted);
    }
    // A channel index outside the document mutes nothing, so all channels are heard.
    if (play_channel && channels >= 2 && *play_channel < channels && buffer.size() >= ch) {
        for (std::size_t i = 0; i + ch <= buffer.size(); i += ch)
            for (std::size_t c = 0; c < ch; ++c)
                if (c != *play_channel) buffer[i + c] = 0.0f;
    }
    return buffer;
}

std::expected<PlayingSegment, std::string> render_segment(audio::AudioPlayer& player, std::span<const float> samples,
                                                          std::size_t channels, std::uint32_t sample_rate,
                                                          std::optional<std::uint32_t> output_rate,
                                                          std::optional<std::size_t> play_channel, Frame start,
                                                          Frame end) {
    const std::uint32_t out_rate = output_rate.value_or(sample_rate);
    auto buffer = render_playback_buffer(samples, channels, sample_rate, out_rate, play_channel);
    if (!buffer) return std::unexpected(std::move(buffer.error()));
    const auto ch = static_cast<std::uint16_t>(channels);
    // The player is given the buffer before it is moved into the result; after the move it would
    // be empty.
    if (auto r = audio::play_samples(player, *buffer, 0, out_rate, ch); !r) {
        // An error without a text of its own (no output device at all) is
        // said in its display form.
        const BaseError& e = r.error();
        return std::unexpected(
            fmt::format("Wiedergabe fehlgeschlagen: {}", e.message().empty() ? e.to_string() : e.message()));
    }
    return PlayingSegment{std::move(*buffer), start, end, sample_rate, out_rate, ch};
}

Frame playback_frame(std::uint64_t position, const PlayingSegment& segment) {
    // Integer division drops a partly played frame: position 15 on two channels is frame 7.
    Frame f = position / std::max<std::uint64_t>(segment.channels, 1);
    // The product is formed in 128 bits so that it cannot overflow. 480 output frames at 48000 Hz
    // from a 44100 Hz document give 480 * 44100 / 48000 = 441.
    if (segment.source_rate != segment.output_rate && segment.output_rate != 0)
        f = static_cast<Frame>(static_cast<unsigned __int128>(f) * segment.source_rate / segment.output_rate);
    // A position past the stretch is held at its end frame.
    return std::min(segment.start + f, segment.end);
}

}  // namespace tovu::editor
