// The waveform lane of one channel: frames per pixel column and the lane
// picture at any zoom level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "samples/sample_store.hpp"
#include "tovu/dsp/renderer.hpp"
#include "views/peak_pyramid.hpp"

namespace tovu::editor {

// Frames shown by one pixel column: ⌈frames / max(width, 1)⌉ (at least 1)
// shifted right by the zoom level (negative counts as 0), at least 1.
Frame frames_per_pixel(Frame frames, std::uint32_t width, std::int32_t zoom);

// The editor's lane colours: background (30, 30, 30), waveform
// (33, 150, 243), centre line (60, 60, 60), centre line on, linear scale.
dsp::WaveformStyle editor_wave_style();

// What a lane shows of a document.
struct LaneSource {
    const SampleStore& samples;
    std::size_t channels = 1;  // 0 counts as 1
    const PeakPyramid& peaks;
    Frame view_start = 0;
    std::int32_t zoom = 0;
    float vertical_zoom = 1.0f;
    // The length the zoom spreads over the width; the samples' own when
    // shorter (a file still loading: its columns past the samples are empty).
    Frame frames = 0;
};

// The lane picture of `channel` (width × height RGBA, row 0 on top). Up to
// 3 frames per pixel single samples are drawn and joined; from 4 to 1023
// the samples of each column are scanned; from 1024 on the pyramid gives the
// column's pairs from its first level whose bins make fewer than 4 per
// column. Columns whose peak reaches ±0.999 are marked in (244, 67, 54).
dsp::RgbaImage render_lane_image(const LaneSource& lane, std::uint32_t width, std::uint32_t height,
                                 const dsp::WaveformStyle& style, std::size_t channel);

// The overview's (minimum, maximum) pair of each of `width` columns over
// the whole file, read from the pyramid level that gives two to four bins
// per column (so its cost does not grow with the file); over all channels,
// (0, 0) for a column without frames or bins.
std::vector<dsp::PeakPair> overview_pairs(const PeakPyramid& peaks, Frame frames, std::uint32_t width);

}  // namespace tovu::editor
