// The data of the detail view (wave view C) and the overview (wave view B),
// computed on the UI timer's thread and handed to the window whole.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "peaks/peak_file.hpp"
#include "tovu/dsp/renderer.hpp"
#include "tovu/settings/markers.hpp"

namespace tovu::rec::live_view {

struct DetailViewData {
    // Marker lines inside the view.
    std::vector<float> marker_x;
    std::vector<dsp::Rgba> marker_colours;
    std::vector<std::int32_t> marker_ids;    // low 32 bits of the id
    std::vector<std::int32_t> marker_types;  // MarkerType numbers
    // Silence bands reaching into the view (x values not clipped).
    std::vector<float> band_x;
    std::vector<float> band_end_x;
    std::vector<dsp::Rgba> band_colours;
    dsp::RgbaImage lane0, lane1;  // lane1 empty with one channel
    dsp::RgbaImage ruler;         // width × 24
    std::string position_text;
    std::uint64_t channels = 1;
    std::uint64_t view_start = 0;
    std::uint64_t span = 0;
    std::uint64_t view_end = 0;  // view_start + span
    std::uint32_t width = 0;
    std::uint32_t lane_height = 0;
    std::uint64_t total_frames = 0;
    float scroll_ratio = 0.0f;
};

struct OverviewMark {
    std::uint64_t position = 0;
    dsp::Rgba colour{};
};
struct OverviewBand {
    std::uint64_t start = 0, end = 0;
    dsp::Rgba colour{};
};

struct OverviewData {
    dsp::RgbaImage lane0, lane1;  // columns × 60
    std::vector<OverviewMark> marks;
    std::vector<OverviewBand> bands;
    dsp::RgbaImage ruler;             // overview width × 16
    std::uint64_t overview_span = 0;  // frames the whole width stands for
    std::uint64_t detail_start = 0;
    std::uint64_t detail_span = 0;
    std::uint64_t channels = 1;
    std::uint32_t columns = 0;
};

struct DetailRequest {
    std::uint64_t view_start = 0;
    std::uint64_t total = 0;
    std::uint64_t frames_per_pixel = 1;
    std::uint64_t span = 0;
    std::uint32_t width = 200;
    std::uint32_t lane_height = 140;  // clamped to 40 … 4000
    std::uint64_t channels = 1;
    std::uint32_t sample_rate = 48000;
    bool db_scale = false;
};

DetailViewData build_detail_view(const DetailRequest& request, const peaks::LockedPeakStore& work_peaks,
                                 const std::filesystem::path& work_peak_path, std::uint64_t work_samples_per_peak,
                                 std::span<const settings::Marker> markers);

// The overview's columns: groups of peaks folded once and kept; only the
// newest, unfinished group is folded again on every pass. All columns are
// built anew only when the recording has doubled past the width; the peaks
// the store no longer holds are then read from the overview peak file.
class OverviewColumns {
public:
    struct Pass {
        std::uint32_t width = 200;  // overview width in px (below 201 counts as 200)
        std::uint64_t total = 0;
        std::uint64_t channels = 1;
        std::uint32_t sample_rate = 48000;
        std::uint64_t detail_start = 0;
        std::uint64_t detail_span = 0;
        bool db_scale = false;
    };
    // None when the store holds no peak yet.
    // Peaks found neither in the store nor in the file count as missing.
    std::optional<OverviewData> pass(const Pass& p, const peaks::LockedPeakStore& overview_peaks,
                                     const std::filesystem::path& overview_peak_path,
                                     std::span<const settings::Marker> markers);
    // Forgets every column (a cleanup).
    void reset();

    std::uint32_t level() const { return level_; }
    std::size_t kept_columns() const { return columns_[0].size(); }

private:
    std::array<std::vector<dsp::PeakPair>, 2> columns_;
    std::uint64_t consumed_ = 0;
    std::uint32_t level_ = 0;
};

}  // namespace tovu::rec::live_view
