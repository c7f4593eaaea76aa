// One lane of the detail view: the (min, max) of each pixel column, gathered
// from the work peaks. The newest peaks are in the shared store; what the
// store no longer holds is read from the work peak file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "peaks/peak_file.hpp"
#include "tovu/dsp/renderer.hpp"

namespace tovu::rec::live_view {

struct LaneRequest {
    std::uint32_t channel = 0;
    std::uint64_t start = 0;  // first frame
    std::uint64_t frames_per_column = 1;
    std::uint32_t width = 0;  // columns
};

// The column pairs of a lane: from the store for the pairs it holds, from
// the file for older ones; pairs found nowhere are (0, 0).
std::vector<dsp::PeakPair> collect_lane_columns(const peaks::LockedPeakStore& store,
                                                const std::filesystem::path& work_peak_path,
                                                std::uint64_t work_samples_per_peak, const LaneRequest& request);

// The lane drawn into width × height with the lane style.
dsp::RgbaImage collect_channel_peaks(const peaks::LockedPeakStore& store, const std::filesystem::path& work_peak_path,
                                     std::uint64_t work_samples_per_peak, const LaneRequest& request,
                                     std::uint32_t height, bool db_scale);

}  // namespace tovu::rec::live_view
