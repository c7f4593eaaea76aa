#include "scans/block_analysis.hpp"

#include <algorithm>
#include <cmath>

#include "scans/raw_reader.hpp"

namespace tovu::rec::scans {

std::uint64_t units_of_seconds(float seconds) {
    const float units = std::round(seconds / 0.1f);
    return std::max<std::uint64_t>(to_u64_sat(static_cast<double>(units)), 1);
}

BlockAnalysis::BlockAnalysis(std::uint32_t sample_rate, bool incremental)
    : rate_(sample_rate),
      incremental_(incremental),
      fps_(analysis::frames_per_second(sample_rate)),
      meter_(sample_rate),
      ms20_(sample_rate),
      analyzer_(sample_rate) {}

void BlockAnalysis::push(std::span<const float> samples) {
    if (samples.empty()) return;
    frames_ += samples.size();
    meter_.push(samples);
    ms20_.push(samples);
    analyzer_.push(samples);
}

void BlockAnalysis::update_series() {
    // Loudness value i needs the blocks i … i + 3; envelope value j the 20 ms
    // means j and j + 1.
    const std::size_t blocks = meter_.block_mean_squares().size();
    const std::size_t values = blocks >= 4 ? blocks - 3 : 0;
    if (!incremental_) loudness_.clear();
    if (values > loudness_.size()) {
        const auto fresh = loudness::momentary_loudness_series(meter_.block_mean_squares(), loudness_.size(), values - 1);
        loudness_.insert(loudness_.end(), fresh.begin(), fresh.end());
    }
    const std::size_t means = ms20_.mean_squares().size();
    const std::size_t env = means >= 2 ? means - 1 : 0;
    if (!incremental_) envelope_.clear();
    if (env > envelope_.size()) {
        const auto fresh = analysis::envelope_db(ms20_.mean_squares(), envelope_.size(), env - 1);
        envelope_.insert(envelope_.end(), fresh.begin(), fresh.end());
    }
}

const std::vector<analysis::BlockFeatureVector>& BlockAnalysis::block_vectors(std::uint64_t block_units) {
    const std::size_t total = loudness_.size();
    const std::size_t unit = static_cast<std::size_t>(std::max<std::uint64_t>(block_units, 1));
    if (!incremental_) {
        vectors_ = analysis::classify_blocks(analyzer_.features(), total, unit, fps_);
        return vectors_;
    }
    if (block_units != vectors_units_) {
        vectors_.clear();
        settled_vectors_ = 0;
        vectors_units_ = block_units;
    }
    // A block's vector is final once the block is whole and the frames it
    // covers exist; only the others are computed again.
    vectors_.resize(settled_vectors_);
    const analysis::FrameFeatures& ff = analyzer_.features();
    for (std::size_t d = settled_vectors_ * unit; d < total;) {
        const std::size_t e = total - d > unit ? d + unit : total;
        const auto [first, last] = analysis::block_frame_range(ff, d, e, fps_);
        const analysis::BlockFeatures bf = analysis::block_features(ff, first, last, fps_);
        vectors_.push_back({bf.valid ? 1u : 0u, bf.pause_ratio, bf.mod4hz, bf.tonality, bf.zcr_sd});
        const std::size_t unclipped_end = static_cast<std::size_t>(to_u64_sat(static_cast<float>(e) * 0.1f * fps_));
        if (e == d + unit && unclipped_end <= ff.size() && vectors_.size() == settled_vectors_ + 1) ++settled_vectors_;
        d = e;
    }
    return vectors_;
}

}  // namespace tovu::rec::scans
