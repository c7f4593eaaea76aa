// Frame analysis of one channel and the speech/song/music block features and
// decision rule built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu/dsp/fft.hpp"

namespace tovu::analysis {

inline constexpr std::size_t kFrameLen = 2048;
inline constexpr std::size_t kFrameHop = 1024;

// One element per analysed frame in each series. Frame j covers samples
// j·1024 … j·1024 + 2047 of the channel.
struct FrameFeatures {
    std::vector<float> rms;            // linear RMS of the raw frame
    std::vector<float> zcr;            // zero crossings / 2047
    std::vector<float> spectral_flux;  // positive flux against the previous frame
    std::vector<float> pitch_hz;       // dominant peak 60 Hz … 4 kHz, 0 when none
    std::vector<bool> pitch_steady;    // within 60 cents of the previous pitch

    std::size_t size() const { return rms.size(); }
};

// Cuts one channel into frames of 2048 samples at a hop of 1024 and analyses
// each complete frame. Owned by one analysis run (one thread at a time).
struct FrameAnalyzer {
    std::vector<float> window;   // Hann window, 2048 values
    std::vector<float> pending;  // samples not yet consumed by a full frame
    std::vector<float> work;     // windowed copy of the current frame
    FrameFeatures features;
    // Normalised magnitudes of the previous frame; empty at the start and after
    // a silent frame.
    std::vector<float> prev_spectrum;
    waveform::FftPlan fft_plan{kFrameLen};
    std::uint32_t sample_rate = 1;
    float prev_pitch_hz = 0.0f;
    std::vector<float> magnitudes;  // scratch for the current frame's spectrum
};

// A new analyzer for the given rate (0 taken as 1).
FrameAnalyzer new_frame_analyzer(std::uint32_t sample_rate);
// Appends the samples and analyses every complete frame.
void frame_analyzer_push(FrameAnalyzer& analyzer, std::span<const float> samples);
// The analyzer's results; pending samples of an incomplete frame are dropped.
FrameFeatures frame_analyzer_finish(FrameAnalyzer&& analyzer);

// Frames per second as the callers compute it: rate × 2^−10 in single
// precision.
float frames_per_second(std::uint32_t sample_rate);

struct BlockFeatures {
    float pause_ratio = 0.0f;
    float mod4hz = 0.0f;
    float zcr_sd = 0.0f;
    float flux = 0.0f;
    float tonality = 0.0f;
    float vibrato_cents = 0.0f;
    bool valid = false;  // false: too short or too quiet; all values 0
};

// Features of the frames [start, end) (clipped to the series) at `fps` frames
// per second.
BlockFeatures block_features(const FrameFeatures& features, std::size_t start, std::size_t end, float fps);

// (band energy, total energy) of the series' modulation spectrum: the total
// over 0.25 … 20 Hz, the band over lower_hz … 8 Hz.
std::pair<double, double> modulation_band_energy(std::span<const float> series, float rate, float lower_hz);

// What the segment detection keeps of a block's features.
struct BlockFeatureVector {
    std::uint32_t valid = 0;  // 1 or 0; the values are meaningless when 0
    float pause_ratio = 0.0f;
    float mod4hz = 0.0f;
    float tonality = 0.0f;
    float zcr_sd = 0.0f;
};

// Frames [first, last) that the 100 ms units [unit_start, unit_end) cover at
// `fps` frames per second, clipped to the analysed frames.
std::pair<std::size_t, std::size_t> block_frame_range(const FrameFeatures& features, std::size_t unit_start,
                                                      std::size_t unit_end, float fps);

// One entry per block of `block_units` (0 taken as 1) consecutive 100 ms
// units out of `total_units`; the last block may be shorter.
std::vector<BlockFeatureVector> classify_blocks(const FrameFeatures& features, std::size_t total_units,
                                                std::size_t block_units, float fps);

enum class BlockKind { Speech, Song, Music };

// The kind of a block with valid features.
BlockKind block_kind(const BlockFeatures& f);
// "Sprache", "Lied" or "Musik".
std::string_view block_kind_label(BlockKind kind);

}  // namespace tovu::analysis
