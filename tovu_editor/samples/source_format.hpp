// The format of an audio file as the editor loaded it.
#pragma once

#include <cstdint>

namespace tovu::editor {

// Format of the file as it was loaded.
struct SourceFormat {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits_per_sample = 0;
    bool is_float = false;
    // The speaker positions of the channels as the file gave them
    // (audio::WavFormat::channel_mask; 0 for none): they weigh the channels'
    // loudness, and a save of as many channels writes them again.
    std::uint32_t channel_mask = 0;
    bool operator==(const SourceFormat&) const = default;
};

}  // namespace tovu::editor
