#include "scans/block_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scans/raw_reader.hpp"

namespace tovu::rec::scans {

namespace {

// The mean of the two channels of `n` stereo frames, eight at a time.
#if defined(__SANITIZE_THREAD__)
#define TOVU_MEAN_CLONES
#else
#define TOVU_MEAN_CLONES __attribute__((target_clones("avx2", "default")))
#endif
TOVU_MEAN_CLONES void stereo_mean(const float* x, std::size_t n, float* out) {
    typedef float f8 __attribute__((vector_size(32)));
    std::size_t f = 0;
    for (; f + 8 <= n; f += 8) {
        f8 a, b;
        std::memcpy(&a, x + 2 * f, sizeof a);
        std::memcpy(&b, x + 2 * f + 8, sizeof b);
        const f8 left = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
        const f8 right = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
        const f8 mean = (left + right) * 0.5f;
        std::memcpy(out + f, &mean, sizeof mean);
    }
    for (; f < n; ++f) out[f] = (x[2 * f] + x[2 * f + 1]) * 0.5f;
}

// The mean of the `c` channels of `n` frames (c > 1). The mean of equal
// channels is that channel, bit for bit.
void channel_mean(const float* x, std::size_t n, std::size_t c, float* out) {
    if (c == 2) {
        stereo_mean(x, n, out);
        return;
    }
    const float count = static_cast<float>(c);
    for (std::size_t f = 0; f < n; ++f) {
        float sum = 0.0f;
        for (std::size_t ch = 0; ch < c; ++ch) sum += x[f * c + ch];
        out[f] = sum / count;
    }
}

// Keeps of the frames only `skip` … `skip` + `keep` − 1 (as many as there
// are).
void keep_frames(dsp::FrameFeatures& f, std::size_t skip, std::size_t keep) {
    auto cut = [&](auto& v) {
        v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(skip, v.size())));
        if (v.size() > keep) v.resize(keep);
    };
    cut(f.rms), cut(f.zcr), cut(f.spectral_flux), cut(f.pitch_hz), cut(f.pitch_steady);
}

}  // namespace

std::uint64_t units_of_seconds(float seconds) {
    const float units = std::round(seconds / 0.1f);
    return std::max<std::uint64_t>(to_u64_sat(static_cast<double>(units)), 1);
}

void BlockAnalysis::MemoryEnvelope::read(std::size_t first, std::span<float> out) const {
    std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(first), out.size(), out.begin());
}

BlockAnalysis::BlockAnalysis(std::uint32_t sample_rate, std::uint32_t channels, bool incremental, unsigned threads)
    : rate_(sample_rate),
      channels_(std::max<std::uint32_t>(channels, 1)),
      incremental_(incremental),
      fps_(dsp::frames_per_second(sample_rate)),
      meter_(channels_, sample_rate, threads, true),
      ms20_(sample_rate, channels_),
      analyzer_(sample_rate, threads) {}

void BlockAnalysis::push(std::span<const float> frames) {
    const std::size_t c = channels_;
    const std::size_t n = frames.size() / c;
    if (n == 0) return;
    frames = frames.first(n * c);
    frames_ += n;
    meter_.push(frames);
    ms20_.push(frames);
    const std::span<const double> means = ms20_.mean_squares();
    means_.insert(means_.end(), means.begin(), means.end());
    ms20_.drop_first(means.size());
    if (c == 1) {
        analyzer_.push(frames);
    } else {
        mean_.resize(n);
        channel_mean(frames.data(), n, c, mean_.data());
        analyzer_.push(mean_);
    }
    if (incremental_) frame_history_.append(analyzer_.take_features());
}

Result<std::size_t> BlockAnalysis::push_slices(const SliceSource& for_each, dsp::SliceOptions o) {
    const std::uint64_t c = channels_;
    const std::uint64_t segment = std::max<std::uint64_t>(meter_.segment_frames(), 1);
    const std::uint64_t warm = meter_.warm_up_frames();
    const std::uint64_t block = ms20_.block_len();
    const std::uint64_t hop = dsp::kFrameHop;
    const std::uint64_t len = dsp::kFrameLen;
    if (!incremental_ || frames_ > 0) {  // pushed, then, slice after slice
        o.channels = channels_;
        o.lead_frames = o.trail_frames = 0;
        o.threads = 1;
        return for_each(o, [&](const dsp::FileSlice& s) { push(s.samples); });
    }
    // Slices of whole segments, as many as the meter filters side by side
    // (twelve channels' worth), at least 64 frames; with the warm-up before
    // a slice or the frame that primes its first frame, and the frames that
    // complete its last frame and 20 ms block.
    o.channels = channels_;
    o.slice_frames = segment * std::max<std::uint64_t>((12 + c - 1) / c, (64 + segment - 1) / segment);
    o.lead_frames = std::max(warm, len);
    o.trail_frames = std::max(len, block);

    // What a slice adds to the series.
    struct Values {
        std::vector<double> sums;  // the meter's, of the slice's segments
        std::uint64_t frames = 0;
        std::vector<double> means;  // 20 ms mean squares
        dsp::FrameFeatures features;
    };
    dsp::SlicesInOrder<Values> in_order([&](const Values& v) {
        meter_.take_stretch_sums(v.sums, v.frames);
        means_.insert(means_.end(), v.means.begin(), v.means.end());
        frame_history_.append(v.features);
        frames_ += v.frames;
    });
    return for_each(o, [&](const dsp::FileSlice& s) {
        const std::uint64_t from = s.first_frame - s.lead;  // the first frame of s.samples
        const std::uint64_t to = from + s.samples.size() / c;
        const std::uint64_t first = s.first_frame;
        const std::uint64_t end = first + s.frames;
        const auto frames = [&](std::uint64_t a, std::uint64_t b) {
            return s.samples.subspan(static_cast<std::size_t>((a - from) * c), static_cast<std::size_t>((b - a) * c));
        };
        Values v;
        v.frames = s.frames;
        v.sums = meter_.stretch_sums(frames(first - std::min(first, warm), end), first);
        // The 20 ms blocks that start in the slice, each whole in one push.
        const std::uint64_t b0 = (first + block - 1) / block * block;
        const std::uint64_t b1 = std::min((end + block - 1) / block, to / block) * block;
        if (b1 > b0) {
            dsp::MeanSquareBlocks ms(rate_, channels_);
            ms.push(frames(b0, b1));
            v.means = std::move(ms).take_mean_squares();
        }
        // The frames that start in the slice, after the one before them.
        const std::uint64_t j0 = (first + hop - 1) / hop;
        const std::uint64_t j1 = (end + hop - 1) / hop;
        const std::uint64_t a = (j0 > 0 ? j0 - 1 : 0) * hop;
        const std::uint64_t b = std::min(to, (j1 > 0 ? j1 - 1 : 0) * hop + len);
        if (j1 > j0 && b > a) {
            dsp::FrameAnalyzer an(rate_, 1);
            const std::span<const float> x = frames(a, b);
            if (c == 1) {
                an.push(x);
            } else {
                std::vector<float> mean(static_cast<std::size_t>(b - a));
                channel_mean(x.data(), mean.size(), c, mean.data());
                an.push(mean);
            }
            v.features = an.take_features();
            keep_frames(v.features, j0 > 0 ? 1 : 0, static_cast<std::size_t>(j1 - j0));
        }
        in_order.put(s.index, std::move(v));
    });
}

void BlockAnalysis::finish() {
    meter_.finish();
}

void BlockAnalysis::update_series() {
    // Loudness value i needs the blocks i … i + 3; envelope value j the 20 ms
    // means j and j + 1.
    meter_.filter_whole_segments();
    if (!incremental_) {
        const std::size_t blocks = meter_.step_mean_squares().size();
        loudness_ = blocks >= 4 ? dsp::momentary_loudness_series(meter_.step_mean_squares(), 0, blocks - 4)
                                : std::vector<float>{};
        const std::size_t means = means_.size();
        envelope_.values = means >= 2 ? dsp::envelope_db(means_, 0, means - 2) : std::vector<float>{};
        return;
    }
    // Only the new values are made; of the meters' lists only the entries
    // the next values need are kept.
    const auto ms = meter_.step_mean_squares();
    const std::uint64_t blocks = blocks_dropped_ + ms.size();
    const std::uint64_t values = blocks >= 4 ? blocks - 3 : 0;
    const std::uint64_t made = tracker_.momentary().size();
    if (values > made) {
        tracker_.push(dsp::momentary_loudness_series(ms, static_cast<std::size_t>(made - blocks_dropped_),
                                                     static_cast<std::size_t>(values - 1 - blocks_dropped_)));
    }
    if (ms.size() > 3) {
        const std::size_t drop = ms.size() - 3;
        meter_.drop_first_steps(drop);
        blocks_dropped_ += drop;
    }
    const std::span<const double> means = means_;
    const std::uint64_t all_means = means_dropped_ + means.size();
    const std::uint64_t env = all_means >= 2 ? all_means - 1 : 0;
    const std::uint64_t have = envelope_history_.size();
    if (env > have) {
        envelope_history_.append(dsp::envelope_db(means, static_cast<std::size_t>(have - means_dropped_),
                                                  static_cast<std::size_t>(env - 1 - means_dropped_)));
    }
    if (means.size() > 1) {
        const std::size_t drop = means.size() - 1;
        means_.erase(means_.begin(), means_.begin() + static_cast<std::ptrdiff_t>(drop));
        means_dropped_ += drop;
    }
}

void BlockAnalysis::set_file_folder(const std::filesystem::path& folder) {
    if (!incremental_) return;
    envelope_history_.set_file_folder(folder);
    frame_history_.set_file_folder(folder);
}

void BlockAnalysis::trim_memory(double keep_seconds) {
    if (!incremental_) return;
    // Moved out in batches: when twice the time to keep is in memory, all
    // but the time to keep goes.
    const std::uint64_t keep_env = to_u64_sat(std::max(keep_seconds, 0.0) * 50.0);
    const std::uint64_t keep_frames = to_u64_sat(std::max(keep_seconds, 0.0) * static_cast<double>(fps_));
    const std::uint64_t env = envelope_history_.size();
    const std::uint64_t ff = frame_history_.size();
    if (env - envelope_history_.in_file() > 2 * keep_env) envelope_history_.move_out_before(env - keep_env);
    if (ff - frame_history_.in_file() > 2 * keep_frames) frame_history_.move_out_before(ff - keep_frames);
}

const dsp::EnvelopeReader& BlockAnalysis::envelope() const {
    if (incremental_) return envelope_history_;
    return envelope_;
}

std::uint64_t BlockAnalysis::feature_frames() const {
    return incremental_ ? frame_history_.size() : analyzer_.features().size();
}

std::pair<std::uint64_t, std::uint64_t> BlockAnalysis::frame_range(std::uint64_t unit_start,
                                                                   std::uint64_t unit_end) const {
    const std::uint64_t total = feature_frames();
    const std::uint64_t last = std::min(to_u64_sat(static_cast<float>(unit_end) * 0.1f * fps_), total);
    const std::uint64_t first = std::min(to_u64_sat(static_cast<float>(unit_start) * 0.1f * fps_), last);
    return {first, last};
}

dsp::BlockFeatures BlockAnalysis::block_features_of(std::uint64_t first, std::uint64_t last) const {
    if (!incremental_) return dsp::block_features(analyzer_.features(), first, last, fps_);
    last = std::min(last, frame_history_.size());
    first = std::min(first, last);
    const dsp::FrameFeatures part = frame_history_.read(first, last);
    return dsp::block_features(part, 0, part.size(), fps_);
}

const std::vector<dsp::BlockFeatureVector>& BlockAnalysis::block_vectors(std::uint64_t block_units) {
    const std::size_t total = loudness().size();
    const std::size_t unit = static_cast<std::size_t>(std::max<std::uint64_t>(block_units, 1));
    if (!incremental_) {
        vectors_ = dsp::classify_blocks(analyzer_.features(), total, unit, fps_);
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
    const std::uint64_t frames = feature_frames();
    for (std::size_t d = settled_vectors_ * unit; d < total;) {
        const std::size_t e = total - d > unit ? d + unit : total;
        const auto [first, last] = frame_range(d, e);
        const dsp::BlockFeatures bf = block_features_of(first, last);
        vectors_.push_back({bf.valid ? 1u : 0u, bf.pause_ratio, bf.mod4hz, bf.tonality, bf.zcr_sd});
        const std::uint64_t unclipped_end = to_u64_sat(static_cast<float>(e) * 0.1f * fps_);
        if (e == d + unit && unclipped_end <= frames && vectors_.size() == settled_vectors_ + 1) ++settled_vectors_;
        d = e;
    }
    return vectors_;
}

}  // namespace tovu::rec::scans
