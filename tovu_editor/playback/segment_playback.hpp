// What the output plays of a stretch of a document: the stretch at the
// output rate with all channels but a chosen one muted, handed to the
// library's player; and the document frame the player has reached.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "samples/sample_store.hpp"
#include "tovu/audio/playback.hpp"

namespace tovu::editor {

// The buffer to play: a copy of the samples at `output_rate` (resampled
// when it differs from `sample_rate`); with `play_channel` set on a
// document of two or more channels, every other channel is zero. Errors:
// "Nichts abzuspielen (Segment leer)" and the resampler's text.
std::expected<std::vector<float>, std::string> render_playback_buffer(std::span<const float> samples,
                                                                      std::size_t channels, std::uint32_t sample_rate,
                                                                      std::uint32_t output_rate,
                                                                      std::optional<std::size_t> play_channel);

// What is playing, for the view tick and a loop restart.
struct PlayingSegment {
    std::vector<float> buffer;
    Frame start = 0;
    Frame end = 0;
    std::uint32_t source_rate = 0;
    std::uint32_t output_rate = 0;
    std::uint16_t channels = 1;
};

// Renders the stretch [start, end) of a document (its samples given) and
// starts the player on it at `output_rate` (the document's rate when none).
// A failed start leaves the caller's previous segment as it is. Errors:
// those of render_playback_buffer and "Wiedergabe fehlgeschlagen: {}".
std::expected<PlayingSegment, std::string> render_segment(audio::AudioPlayer& player, std::span<const float> samples,
                                                          std::size_t channels, std::uint32_t sample_rate,
                                                          std::optional<std::uint32_t> output_rate,
                                                          std::optional<std::size_t> play_channel, Frame start,
                                                          Frame end);

// The document frame at the player's position (interleaved output samples).
Frame playback_frame(std::uint64_t position, const PlayingSegment& segment);

}  // namespace tovu::editor
