// Frequency views of a document: the spectrogram picture of a lane (short-
// time spectra on a logarithmic axis from 20 Hz to the Nyquist frequency)
// and the averaged spectrum of the spectrum panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "samples/sample_store.hpp"
#include "tovu/dsp/fft.hpp"
#include "tovu/dsp/renderer.hpp"
#include "views/lane_image.hpp"

namespace tovu::editor {

inline constexpr std::size_t kSpectrogramFft = 1024;
inline constexpr std::size_t kSpectrumFft = 4096;
inline constexpr std::size_t kSpectrumHop = 2048;
inline constexpr std::size_t kSpectrumMaxBlocks = 128;

// Hann window of n entries: 0.5 × (1 − cos(2π·i / (n − 1))).
std::vector<float> hann_window(std::size_t n);

// Frequency of row boundary k of a spectrogram `height` rows high (rows at
// least 2): the Nyquist frequency at k = 0, 20 Hz at the last boundary.
float spectrogram_row_frequency(std::uint32_t sample_rate, std::uint32_t height, std::uint32_t k);

// The inclusive FFT bins (of 513) of each row, row 0 on top.
std::vector<std::pair<std::uint32_t, std::uint32_t>> spectrogram_row_bins(std::uint32_t sample_rate,
                                                                          std::uint32_t height);

// The colour of a level in dB (−90 … 0) on the five-stop map.
dsp::Rgba spectrogram_colour(float level_db);

// The spectrogram of `channel` for the lane's current view: one 1024-point
// spectrum per pixel column, from the frame the column starts at. Columns at
// or past the end of the file show −90 dB.
dsp::RgbaImage render_spectrogram_image(const LaneSource& lane, std::uint32_t sample_rate, std::uint32_t width,
                                        std::uint32_t height, std::size_t channel);

// Magnitudes (2049) of up to 4096 frames from `start` folded to their
// channel mean, zero past the end, times the window (at most its first
// 4096 entries). `plan` must be a 4096-point plan.
std::vector<float> compute_spectrum(dsp::FftPlan& plan, const SampleStore& samples, std::size_t channels,
                                    std::span<const float> window, Frame start);

// Blocks of the spectrum panel for a selection of `length` frames (≥ 1):
// min(⌊(length − 1) / 2048⌋, 127) + 1.
std::size_t spectrum_block_count(Frame length);

// The spectrum panel's magnitudes: over a selection (normalised, not empty)
// the root mean square of the blocks starting every 2048 frames from its
// start, else the single block at the cursor. `window` is the 4096-entry
// Hann window, `plan` a 4096-point plan.
std::vector<float> view_spectrum(dsp::FftPlan& plan, const SampleStore& samples, std::size_t channels,
                                 std::span<const float> window, std::optional<std::pair<Frame, Frame>> selection,
                                 Frame cursor);

// The spectrum panel's picture, `width` × 140: the levels of the bins
// (20·log10(m + 1e-10), −90 … 0 dB) as bars on a logarithmic frequency axis
// from 20 Hz to the Nyquist frequency, over grid lines at −20 … −80 dB and
// 100 Hz, 1 kHz and 10 kHz. Bin 0 is never shown.
dsp::RgbaImage render_spectrum_image(std::span<const float> magnitudes, std::uint32_t sample_rate, std::uint32_t width);

}  // namespace tovu::editor
