#include "tovu/dsp/peak_store.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "clones.hpp"
#include "parallel.hpp"

// The eight-lane helpers below are internal and inlined: the note that
// passing 32-byte vectors changes the calling convention does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tovu::dsp {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Eight lanes of single precision (see the true-peak code): the same
// operations in the same order on every processor.
typedef float Lanes __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 8;

// Lane l takes lane l + S where l mod 2S < S when that later value is
// strictly smaller (Min) or larger.
template <std::size_t S, bool Min>
[[gnu::always_inline]] inline Lanes fold_step(Lanes v) {
    Lanes r;
    if constexpr (S == 1)
        r = __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    else if constexpr (S == 2)
        r = __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    else
        r = __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    if constexpr (Min)
        return r < v ? r : v;
    else
        return r > v ? r : v;
}

// Folds the lanes that hold the same one of C channels (C dividing 8) into
// lanes 0 … C − 1, in lane order.
template <std::size_t C, bool Min>
[[gnu::always_inline]] inline Lanes fold_lanes(Lanes v) {
    if constexpr (C <= 1) v = fold_step<1, Min>(v);
    if constexpr (C <= 2) v = fold_step<2, Min>(v);
    if constexpr (C <= 4) v = fold_step<4, Min>(v);
    return v;
}

// Comparisons with a NaN are false, so it never replaces the minimum or the
// maximum.
template <std::size_t C>
[[gnu::always_inline]] inline void min_max_lanes(const float* x, std::size_t frames, float* lo, float* hi) {
    Lanes vlo[C], vhi[C];
    for (std::size_t k = 0; k < C; ++k) {
        vlo[k] = Lanes{} + kInf;
        vhi[k] = Lanes{} - kInf;
    }
    std::size_t f = 0;
    // Eight frames are C whole lane groups; lane l of group k holds channel
    // (8k + l) mod C.
    for (; f + kLanes <= frames; f += kLanes, x += kLanes * C) {
        for (std::size_t k = 0; k < C; ++k) {
            Lanes v;
            std::memcpy(&v, x + k * kLanes, sizeof v);
            vlo[k] = v < vlo[k] ? v : vlo[k];
            vhi[k] = v > vhi[k] ? v : vhi[k];
        }
    }
    if constexpr (kLanes % C == 0) {
        // Lane l holds channel l mod C in every group: fold the lanes of a
        // channel pairwise, an earlier lane before a later one, then the
        // groups in order. A later value wins only when it is strictly
        // smaller (larger), so among equal values (−0 and +0) the one the
        // lane-by-lane fold would keep is kept.
        Lanes alo = fold_lanes<C, true>(vlo[0]), ahi = fold_lanes<C, false>(vhi[0]);
        for (std::size_t k = 1; k < C; ++k) {
            const Lanes blo = fold_lanes<C, true>(vlo[k]), bhi = fold_lanes<C, false>(vhi[k]);
            alo = blo < alo ? blo : alo;
            ahi = bhi > ahi ? bhi : ahi;
        }
        for (std::size_t ch = 0; ch < C; ++ch) {
            lo[ch] = alo[ch] < lo[ch] ? alo[ch] : lo[ch];
            hi[ch] = ahi[ch] > hi[ch] ? ahi[ch] : hi[ch];
        }
    } else {
        for (std::size_t k = 0; k < C; ++k) {
            for (std::size_t l = 0; l < kLanes; ++l) {
                const std::size_t ch = (k * kLanes + l) % C;
                if (vlo[k][l] < lo[ch]) lo[ch] = vlo[k][l];
                if (vhi[k][l] > hi[ch]) hi[ch] = vhi[k][l];
            }
        }
    }
    for (; f < frames; ++f, x += C) {
        for (std::size_t ch = 0; ch < C; ++ch) {
            if (x[ch] < lo[ch]) lo[ch] = x[ch];
            if (x[ch] > hi[ch]) hi[ch] = x[ch];
        }
    }
}

// Per channel the smallest and largest sample of `frames` frames, folded
// into lo[] and hi[].
TOVU_AVX2_CLONES void min_max(const float* x, std::size_t channels, std::size_t frames, float* lo, float* hi) {
    switch (channels) {
        case 1:
            return min_max_lanes<1>(x, frames, lo, hi);
        case 2:
            return min_max_lanes<2>(x, frames, lo, hi);
        case 3:
            return min_max_lanes<3>(x, frames, lo, hi);
        case 4:
            return min_max_lanes<4>(x, frames, lo, hi);
        case 6:
            return min_max_lanes<6>(x, frames, lo, hi);
        case 8:
            return min_max_lanes<8>(x, frames, lo, hi);
        default:
            break;
    }
    for (std::size_t f = 0; f < frames; ++f, x += channels) {
        for (std::size_t ch = 0; ch < channels; ++ch) {
            if (x[ch] < lo[ch]) lo[ch] = x[ch];
            if (x[ch] > hi[ch]) hi[ch] = x[ch];
        }
    }
}

}  // namespace

void fold_min_max(const float* interleaved, std::size_t channel_count, std::size_t frames, float* lo, float* hi) {
    if (channel_count == 0 || frames == 0) return;
    min_max(interleaved, channel_count, frames, lo, hi);
}

std::vector<std::vector<PeakPair>> compute_peaks_all(std::span<const float> samples, std::size_t channel_count,
                                                     std::uint64_t frames_per_peak, unsigned threads) {
    std::vector<std::vector<PeakPair>> out(channel_count);
    if (channel_count == 0 || samples.empty() || frames_per_peak == 0) return out;
    const std::size_t c = channel_count;
    const std::size_t frames = samples.size() / c;
    const std::size_t f = static_cast<std::size_t>(std::min<std::uint64_t>(frames_per_peak, frames + 1));
    const std::size_t pairs = frames / f + (frames % f != 0);
    if (pairs == 0) return out;
    for (auto& list : out) list.resize(pairs);

    // Stretches of whole pairs of at least 1 Mi samples each.
    constexpr std::size_t kMinStretch = std::size_t{1} << 20;
    const std::size_t stretches = std::clamp<std::size_t>(
        samples.size() / kMinStretch, 1, std::min<std::size_t>(pairs, 4 * detail::resolve_threads(threads)));
    detail::parallel_for(stretches, threads, [&](std::size_t s) {
        std::vector<float> lo(c), hi(c);
        for (std::size_t i = pairs * s / stretches, end = pairs * (s + 1) / stretches; i < end; ++i) {
            const std::size_t first = i * f;
            std::fill(lo.begin(), lo.end(), kInf);
            std::fill(hi.begin(), hi.end(), -kInf);
            min_max(samples.data() + first * c, c, std::min(f, frames - first), lo.data(), hi.data());
            for (std::size_t ch = 0; ch < c; ++ch) out[ch][i] = lo[ch] == kInf ? PeakPair{} : PeakPair{lo[ch], hi[ch]};
        }
    });
    return out;
}

std::vector<PeakPair> compute_peaks(std::span<const float> samples, std::size_t channel_count, std::size_t channel,
                                    std::uint64_t frames_per_peak) {
    if (channel >= channel_count) return {};
    auto all = compute_peaks_all(samples, channel_count, frames_per_peak, 1);
    return std::move(all[channel]);
}

}  // namespace tovu::dsp
