#include "tovu/dsp/loudness.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <span>

#include "block_mean_squares.hpp"
#include "clones.hpp"
#include "exact_true_peak.hpp"
#include "frame_carry.hpp"
#include "parallel.hpp"

// The eight-lane helpers below are internal and inlined: the note that
// passing 32-byte vectors changes the calling convention does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tovu::dsp {

namespace {

// π·f0 of the two K-weighting stages.
constexpr double kShelfPiF0 = 5284.078578647628;  // f0 = 1681.974450955533 Hz
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfVh = 1.5848647011308556;  // +3.999843853973347 dB
constexpr double kShelfVb = 1.2587209302325617;
constexpr double kHighPassPiF0 = 119.8061151453059;  // f0 = 38.13547087602444 Hz
constexpr double kHighPassQ = 0.5003270373238773;

double effective_rate(std::uint32_t sample_rate) {
    return sample_rate == 0 ? 1.0 : static_cast<double>(sample_rate);
}

// Whole number of samples for a duration (halves away from zero).
std::uint64_t samples_for(double seconds, std::uint32_t sample_rate) {
    return static_cast<std::uint64_t>(std::round(seconds * effective_rate(sample_rate)));
}

}  // namespace

Biquad k_weighting_shelf(std::uint32_t sample_rate) {
    const double k = std::tan(kShelfPiF0 / effective_rate(sample_rate));
    const double kq = k / kShelfQ;
    const double k2 = k * k;
    const double a0 = 1.0 + kq + k2;
    Biquad s;
    s.b0 = (kShelfVh + kShelfVb * kq + k2) / a0;
    s.b1 = 2.0 * (k2 - kShelfVh) / a0;
    s.b2 = (kShelfVh - kShelfVb * kq + k2) / a0;
    s.a1 = 2.0 * (k2 - 1.0) / a0;
    s.a2 = (1.0 - kq + k2) / a0;
    return s;
}

Biquad k_weighting_high_pass(std::uint32_t sample_rate) {
    const double k = std::tan(kHighPassPiF0 / effective_rate(sample_rate));
    const double kq = k / kHighPassQ;
    const double k2 = k * k;
    const double a0 = 1.0 + kq + k2;
    Biquad s;
    // The numerator stays 1, −2, 1: the stage's gain is left as designed.
    s.b0 = 1.0;
    s.b1 = -2.0;
    s.b2 = 1.0;
    s.a1 = 2.0 * (k2 - 1.0) / a0;
    s.a2 = (1.0 - kq + k2) / a0;
    return s;
}

double lufs_of_mean_square(double mean_square) {
    return 10.0 * std::log10(std::max(mean_square, 1e-12)) - 0.691;
}

KWeightedMeter::KWeightedMeter(std::uint32_t sample_rate, unsigned channels)
    : shelf_(channels == 0 ? 1 : channels, k_weighting_shelf(sample_rate)),
      high_pass_(channels == 0 ? 1 : channels, k_weighting_high_pass(sample_rate)),
      block_len_(std::max<std::uint64_t>(samples_for(0.1, sample_rate), 1)) {}

void KWeightedMeter::drop_first(std::size_t count) noexcept {
    detail::drop_first_mean_squares(mean_squares_, count);
}

void KWeightedMeter::push(std::span<const float> samples) {
    const std::size_t c = shelf_.size();
    if (c == 1) {
        push_frames(samples.data(), samples.size());
        return;
    }
    detail::push_whole_frames(samples, c, carry_,
                              [this](const float* x, std::size_t frames) { push_frames(x, frames); });
}

void KWeightedMeter::push_frames(const float* x, std::size_t frames) {
    const std::size_t c = shelf_.size();
    if (c == 1) {
        // Local copies keep the filter state in registers.
        Biquad shelf = shelf_[0];
        Biquad high_pass = high_pass_[0];
        detail::push_block_mean_squares(std::span<const float>(x, frames), block_len_, block_sum_, block_count_,
                                        mean_squares_, [&](float v) { return high_pass.process(shelf.process(v)); });
        shelf_[0] = shelf;
        high_pass_[0] = high_pass;
        return;
    }
    // The channels of a frame one after the other: their filters are
    // independent, so the processor works on them side by side.
    double sum = block_sum_;
    std::uint64_t count = block_count_;
    std::size_t f = 0;
    while (f < frames) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(block_len_ - count, frames - f));
        if (c == 2) {
            Biquad s0 = shelf_[0], s1 = shelf_[1], h0 = high_pass_[0], h1 = high_pass_[1];
            for (const std::size_t end = f + take; f < end; ++f) {
                const double y0 = h0.process(s0.process(x[2 * f]));
                const double y1 = h1.process(s1.process(x[2 * f + 1]));
                sum += y0 * y0;
                sum += y1 * y1;
            }
            shelf_[0] = s0, shelf_[1] = s1, high_pass_[0] = h0, high_pass_[1] = h1;
        } else {
            for (const std::size_t end = f + take; f < end; ++f) {
                for (std::size_t ch = 0; ch < c; ++ch) {
                    const double y = high_pass_[ch].process(shelf_[ch].process(x[f * c + ch]));
                    sum += y * y;
                }
            }
        }
        count += take;
        if (count == block_len_) {
            mean_squares_.push_back(sum / static_cast<double>(block_len_));
            sum = 0.0;
            count = 0;
        }
    }
    block_sum_ = sum;
    block_count_ = count;
}

std::vector<float> windowed_levels(std::span<const double> ms, std::size_t window, std::size_t first, std::size_t last,
                                   float (*level)(double mean)) {
    std::vector<float> out;
    if (window == 0 || ms.size() < window || first > last) return out;
    last = std::min(last, ms.size() - window);
    if (first > last) return out;
    out.reserve(last - first + 1);
    const double scale = 1.0 / static_cast<double>(window);
    for (std::size_t i = first; i <= last; ++i) {
        double sum = ms[i];
        for (std::size_t j = 1; j < window; ++j) sum += ms[i + j];
        const float l = level(sum * scale);
        // A value that is not a number fails the comparison and becomes −70.
        out.push_back(l >= -70.0f ? l : -70.0f);
    }
    return out;
}

std::vector<float> momentary_loudness_series(std::span<const double> ms, std::size_t first, std::size_t last) {
    return windowed_levels(ms, 4, first, last, [](double m) { return static_cast<float>(lufs_of_mean_square(m)); });
}

// ---------------------------------------------------------------------------
// Sample peak

namespace {

// Eight lanes of single precision: two SSE registers on the baseline
// processor, one AVX register where the AVX2 clone runs. Every lane does the
// same operations in the same order on both, so results never depend on the
// processor. No FMA: a fused multiply-add would round differently. The
// helpers must be inlined into the cloned loops: called out of line, the AVX2
// clone would hand a vector to the plain helper in the other convention.
typedef float Lanes __attribute__((vector_size(32)));
typedef std::int32_t IntLanes __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 8;

[[gnu::always_inline]] inline Lanes load_lanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline Lanes broadcast(float x) {
    return Lanes{} + x;
}

[[gnu::always_inline]] inline Lanes abs_lanes(Lanes v) {
    return reinterpret_cast<Lanes>(reinterpret_cast<IntLanes>(v) & 0x7fffffff);
}

// Comparisons with a value that is not a number are false: such a value
// never becomes the maximum.
[[gnu::always_inline]] inline Lanes max_lanes(Lanes a, Lanes m) {
    return a > m ? a : m;
}

// How many lanes of a comparison's result are true.
[[gnu::always_inline]] inline std::uint64_t count_lanes(IntLanes mask) {
    const IntLanes ones = mask & 1;
    return static_cast<std::uint64_t>(((ones[0] + ones[1]) + (ones[2] + ones[3])) +
                                      ((ones[4] + ones[5]) + (ones[6] + ones[7])));
}

// Whether any lane of a comparison's result is true.
[[gnu::always_inline]] inline bool any_lane(IntLanes mask) {
    typedef std::int64_t Quads __attribute__((vector_size(32)));
    const Quads q = reinterpret_cast<Quads>(mask);
    return ((q[0] | q[1]) | (q[2] | q[3])) != 0;
}

[[gnu::always_inline]] inline float max_of_lanes(Lanes v, float m) {
    for (std::size_t l = 0; l < kLanes; ++l) m = v[l] > m ? v[l] : m;
    return m;
}

TOVU_AVX2_CLONES float abs_peak(const float* x, std::size_t n, float floor) {
    Lanes m0 = broadcast(floor), m1 = m0, m2 = m0, m3 = m0;
    std::size_t i = 0;
    for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
        m0 = max_lanes(abs_lanes(load_lanes(x + i)), m0);
        m1 = max_lanes(abs_lanes(load_lanes(x + i + kLanes)), m1);
        m2 = max_lanes(abs_lanes(load_lanes(x + i + 2 * kLanes)), m2);
        m3 = max_lanes(abs_lanes(load_lanes(x + i + 3 * kLanes)), m3);
    }
    for (; i + kLanes <= n; i += kLanes) m0 = max_lanes(abs_lanes(load_lanes(x + i)), m0);
    float m = max_of_lanes(max_lanes(max_lanes(m0, m1), max_lanes(m2, m3)), floor);
    for (; i < n; ++i) {
        const float a = std::fabs(x[i]);
        m = a > m ? a : m;
    }
    return m;
}

}  // namespace

float sample_peak(std::span<const float> samples, float floor) {
    return abs_peak(samples.data(), samples.size(), floor);
}

// ---------------------------------------------------------------------------
// True peak

namespace {

constexpr std::size_t kTaps = 48;  // taps per phase
constexpr std::size_t kHistory = kTaps - 1;
constexpr std::size_t kChunkFrames = 4096;
constexpr std::size_t kChannelWork = kHistory + kChunkFrames;
constexpr std::size_t kMinOversampleFrames = detail::kMinTruePeakFrames;
// The gain bound is a bound of exact arithmetic; a sum of 48 rounded
// products may exceed it by a few units in the last place. The margin keeps
// a skipped chunk from ever holding a larger value, so the result does not
// depend on the order in which chunks are filtered.
constexpr float kBoundMargin = 1.0f + 0x1p-16f;

// Modified Bessel function of the first kind, order 0, by its power series.
double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int j = 1; j <= 31; ++j) {
        const double q = x / (2.0 * j);
        term *= q * q;
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

constexpr std::size_t kHalfTaps = kTaps / 2;

// Phase 2 is symmetric and phase 3 is phase 1 reversed (the prototype is
// symmetric about its centre), so every output folds its window: with
// u_j = x[n − j] + x[n − 47 + j] and v_j = x[n − j] − x[n − 47 + j] (j < 24),
// phase 2 is Σ g2[j]·u_j, and phases 1 and 3 are (S ± D)/2 with
// S = Σ (g1[j] + g1[47 − j])·u_j and D = Σ (g1[j] − g1[47 − j])·v_j; the
// larger of their magnitudes is (|S| + |D|)/2.
// The first folded tap of the screen for smooth material (see
// Interpolator::smooth_tail_bound).
constexpr std::size_t kSmoothFrom = kHalfTaps - 5;
// The same for a chunk of smooth material whose samples come near the
// largest value (steady tones): three folded taps, the central six of each
// phase. Its reach is larger, yet there nearly every crest is looked at
// anyway, and the screen lets through no more runs than the five taps do,
// in fewer operations per output (with two taps the runs it lets through
// double); on music, whose crests mostly lie well below the largest value,
// it would let through ten times as many runs.
constexpr std::size_t kSteadyFrom = kHalfTaps - 3;

struct Interpolator {
    std::array<float, kHalfTaps> mid{};   // g2[j]
    std::array<float, kHalfTaps> sum{};   // g1[j] + g1[47 − j]
    std::array<float, kHalfTaps> diff{};  // g1[j] − g1[47 − j]
    // The same in every lane, ready for the vector loop.
    std::array<Lanes, kHalfTaps> mid_lanes{}, sum_lanes{}, diff_lanes{};
    // The folded taps in runs of eight for one output at a time: the first
    // three runs weigh x[n − 23 … n] (the taps 23 … 0), the last three
    // x[n − 47 … n − 24] (the taps 0 … 23).
    std::array<Lanes, 6> sum_runs{}, diff_runs{}, mid_runs{};
    float gain_bound = 1.0f;  // largest Σ|g| over the phases, at least 1
    // Largest Σ|g| over a phase's taps outside its central 24 (the folded
    // taps below kCoreFrom): how far an output can lie from its core sum,
    // per unit of the largest sample magnitude.
    float tail_bound = 0.0f;
    // The same outside the central 12 taps (the folded taps below kNarrowFrom).
    float narrow_tail_bound = 0.0f;
    // The same outside the central 10 taps (the folded taps below kScreenFrom).
    float screen_tail_bound = 0.0f;
    // For smooth material: the folded taps kSmoothFrom … 23 with the outer
    // taps' sums moved onto the first two (see make_interpolator), and how
    // far an output can lie from their sum per unit of the largest second
    // difference of the samples in its window.
    std::array<Lanes, kHalfTaps - kSmoothFrom> smooth_sum_lanes{}, smooth_diff_lanes{}, smooth_mid_lanes{};
    float smooth_tail_bound = 0.0f;
    // The same from kSteadyFrom on.
    std::array<Lanes, kHalfTaps - kSteadyFrom> steady_sum_lanes{}, steady_diff_lanes{}, steady_mid_lanes{};
    float steady_tail_bound = 0.0f;
};

// The folded taps from here on are the 24 central ones.
constexpr std::size_t kCoreFrom = kHalfTaps / 2;
constexpr std::size_t kNarrowFrom = kHalfTaps - 6;
constexpr std::size_t kScreenFrom = kHalfTaps - 5;

// A 192-tap Kaiser-windowed (β = 7) sinc for fourfold oversampling, its
// cut-off at 0.975 of the input's Nyquist frequency, split into its phases;
// each phase is scaled to pass a constant at unit gain. Content up to about
// 21 kHz at 48 kHz passes unchanged, and the true peak of full-band material
// (white noise, sawtooth chords) lies within a few hundredths of a dB of a
// 16-fold very-high-quality resampler's; a shorter filter loses the band
// near Nyquist and reads such material low (by 0.36 dB with 24 taps).
Interpolator make_interpolator() {
    constexpr int kLen = 4 * static_cast<int>(kTaps);
    constexpr double kCutoff = 0.975;
    constexpr double kBeta = 7.0;
    std::array<float, kLen> h{};
    const double i0_beta = bessel_i0(kBeta);
    for (int k = 0; k < kLen; ++k) {
        const double s = kCutoff * (k - kLen / 2) / 4.0;
        const double sinc = std::fabs(s) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * s) / (std::numbers::pi * s);
        const double r = 2.0 * k / kLen - 1.0;
        const double w = bessel_i0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0_beta;
        h[static_cast<std::size_t>(k)] = static_cast<float>(sinc * w);
    }
    Interpolator ip;
    std::array<std::array<float, kTaps>, 3> phases{};
    for (std::size_t p = 1; p <= 3; ++p) {
        auto& g = phases[p - 1];
        float sum = 0.0f;
        for (std::size_t j = 0; j < kTaps; ++j) {
            g[j] = h[p + 4 * j];
            sum += g[j];
        }
        float abs_sum = 0.0f, tail = 0.0f, narrow = 0.0f, screen = 0.0f;
        for (std::size_t j = 0; j < kTaps; ++j) {
            g[j] /= sum;
            abs_sum += std::fabs(g[j]);
            if (j < kCoreFrom || kHistory - j < kCoreFrom) tail += std::fabs(g[j]);
            if (j < kNarrowFrom || kHistory - j < kNarrowFrom) narrow += std::fabs(g[j]);
            if (j < kScreenFrom || kHistory - j < kScreenFrom) screen += std::fabs(g[j]);
        }
        ip.gain_bound = std::max(ip.gain_bound, abs_sum);
        ip.tail_bound = std::max(ip.tail_bound, tail);
        ip.narrow_tail_bound = std::max(ip.narrow_tail_bound, narrow);
        ip.screen_tail_bound = std::max(ip.screen_tail_bound, screen);
    }
    for (std::size_t j = 0; j < kHalfTaps; ++j) {
        ip.mid[j] = phases[1][j];
        ip.sum[j] = phases[0][j] + phases[0][kHistory - j];
        ip.diff[j] = phases[0][j] - phases[0][kHistory - j];
        for (std::size_t l = 0; l < kLanes; ++l) {
            ip.mid_lanes[j][l] = ip.mid[j];
            ip.sum_lanes[j][l] = ip.sum[j];
            ip.diff_lanes[j][l] = ip.diff[j];
        }
        const std::size_t near = (kHalfTaps - 1 - j) / kLanes, near_lane = (kHalfTaps - 1 - j) % kLanes;
        ip.sum_runs[near][near_lane] = ip.sum[j];
        ip.diff_runs[near][near_lane] = ip.diff[j];
        ip.mid_runs[near][near_lane] = ip.mid[j];
        ip.sum_runs[3 + j / kLanes][j % kLanes] = ip.sum[j];
        ip.diff_runs[3 + j / kLanes][j % kLanes] = -ip.diff[j];
        ip.mid_runs[3 + j / kLanes][j % kLanes] = ip.mid[j];
    }
    // A folded sum over the taps c_j (j = 0 … 23) of u_j = x[n − j] +
    // x[n − 47 + j] (or the difference): summed by parts twice over its
    // outer taps j < K = From + 2 (From = kSmoothFrom or kSteadyFrom), with S_j = c_0 + … + c_j and
    // T_j = S_0 + … + S_j,
    //   Σ_{j<K} c_j·u_j = (S_{K−1} − T_{K−2})·u_{K−1} + T_{K−2}·u_{K−2}
    //                     + Σ_{j<K−2} T_j·(u_{j+2} − 2·u_{j+1} + u_j).
    // The first two terms go onto the taps K − 1 and K − 2; each second
    // difference of u is at most twice the largest second difference D of
    // the samples, so the rest is at most 2·D·Σ|T_j|. The outer phases are
    // (s ± d)/2: they lie within D·(Σ|T| of the sums + Σ|T| of the
    // differences) of their smooth sums, the middle one within 2·D·Σ|T|.
    // For a smooth signal D is far below the samples' peak, and so is that
    // reach: the smooth sums screen tones far more closely than the central
    // taps alone.
    const auto smooth = [&]<std::size_t From>(const std::array<float, kHalfTaps>& c,
                                              std::array<Lanes, kHalfTaps - From>& out) {
        constexpr std::size_t kOuter = From + 2;
        double partial = 0.0, twice = 0.0, bound = 0.0;
        std::array<double, kOuter> sums{}, twices{};
        for (std::size_t j = 0; j < kOuter; ++j) {
            partial += c[j];
            twice += partial;
            sums[j] = partial;
            twices[j] = twice;
            if (j + 2 < kOuter) bound += std::fabs(twice);
        }
        std::array<float, kHalfTaps - From> taps{};
        taps[0] = static_cast<float>(twices[kOuter - 2]);
        taps[1] = static_cast<float>(sums[kOuter - 1] - twices[kOuter - 2]);
        for (std::size_t j = kOuter; j < kHalfTaps; ++j) taps[j - From] = c[j];
        for (std::size_t j = 0; j < taps.size(); ++j)
            for (std::size_t l = 0; l < kLanes; ++l) out[j][l] = taps[j];
        return bound;
    };
    const double b_sum = smooth.operator()<kSmoothFrom>(ip.sum, ip.smooth_sum_lanes);
    const double b_diff = smooth.operator()<kSmoothFrom>(ip.diff, ip.smooth_diff_lanes);
    const double b_mid = smooth.operator()<kSmoothFrom>(ip.mid, ip.smooth_mid_lanes);
    ip.smooth_tail_bound = static_cast<float>(std::max(b_sum + b_diff, 2.0 * b_mid) * (1.0 + 1e-6));
    const double s_sum = smooth.operator()<kSteadyFrom>(ip.sum, ip.steady_sum_lanes);
    const double s_diff = smooth.operator()<kSteadyFrom>(ip.diff, ip.steady_diff_lanes);
    const double s_mid = smooth.operator()<kSteadyFrom>(ip.mid, ip.steady_mid_lanes);
    ip.steady_tail_bound = static_cast<float>(std::max(s_sum + s_diff, 2.0 * s_mid) * (1.0 + 1e-6));
    return ip;
}

const Interpolator& interpolator() {
    static const Interpolator ip = make_interpolator();
    return ip;
}

// The folded sums of a run of eight outputs from block + i, over the folded
// taps From … 23.
struct Folded8 {
    Lanes s{}, d{}, m{};
};

template <std::size_t From>
[[gnu::always_inline]] inline Folded8 folded_sums8(const Interpolator& ip, const float* block, std::size_t i) {
    Folded8 r;
#pragma GCC unroll 24
    for (std::size_t j = From; j < kHalfTaps; ++j) {
        const Lanes a = load_lanes(block + i - j), b = load_lanes(block + i - kHistory + j);
        const Lanes u = a + b, v = a - b;
        r.s += ip.sum_lanes[j] * u;
        r.d += ip.diff_lanes[j] * v;
        r.m += ip.mid_lanes[j] * u;
    }
    return r;
}

// The same for two runs of eight outputs, from block + i and block + i + 8.
struct Folded16 {
    Lanes s0{}, d0{}, m0{}, s1{}, d1{}, m1{};
};

template <std::size_t From>
[[gnu::always_inline]] inline Folded16 folded_sums16(const Interpolator& ip, const float* block, std::size_t i) {
    const Folded8 a = folded_sums8<From>(ip, block, i), b = folded_sums8<From>(ip, block, i + kLanes);
    return {a.s, a.d, a.m, b.s, b.d, b.m};
}

// The three interpolated values between output i − 1 and i, in time order,
// by the taps in runs of eight (as scalar_phases, but for the rounding).
[[gnu::always_inline]] inline std::array<float, 3> lane_phases(const Interpolator& ip, const float* block,
                                                               std::size_t i) {
    Lanes s{}, d{}, m{};
#pragma GCC unroll 6
    for (std::size_t r = 0; r < 6; ++r) {
        const float* from = r < 3 ? block + i - (kHalfTaps - 1) + r * kLanes : block + i - kHistory + (r - 3) * kLanes;
        const Lanes x = load_lanes(from);
        s += ip.sum_runs[r] * x;
        d += ip.diff_runs[r] * x;
        m += ip.mid_runs[r] * x;
    }
    const auto total = [](Lanes v) __attribute__((always_inline)) {
        return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
    };
    const float ss = total(s), dd = total(d);
    return {(ss + dd) * 0.5f, total(m), (ss - dd) * 0.5f};
}

// Per output of the two runs, the larger magnitude of its phases.
[[gnu::always_inline]] inline Lanes phase_peak(Lanes s, Lanes d, Lanes m) {
    return max_lanes(abs_lanes(m), (abs_lanes(s) + abs_lanes(d)) * 0.5f);
}

// The largest magnitude of the interpolated values of two runs of eight
// outputs, at least `best` (per lane).
[[gnu::always_inline]] inline Lanes folded_peak16(const Interpolator& ip, const float* block, std::size_t i,
                                                  Lanes best) {
    const Folded16 f = folded_sums16<0>(ip, block, i);
    best = max_lanes(phase_peak(f.s0, f.d0, f.m0), best);
    return max_lanes(phase_peak(f.s1, f.d1, f.m1), best);
}

// The largest magnitude of the core sums (the central 24 taps of each phase)
// of two runs of eight outputs, from block + i and block + i + 8.
[[gnu::always_inline]] inline float core_peak16(const Interpolator& ip, const float* block, std::size_t i) {
    const Folded16 f = folded_sums16<kCoreFrom>(ip, block, i);
    return max_of_lanes(max_lanes(phase_peak(f.s0, f.d0, f.m0), phase_peak(f.s1, f.d1, f.m1)), 0.0f);
}

// The three interpolated values between output i − 1 and i, in time order.
[[gnu::always_inline]] inline std::array<float, 3> scalar_phases(const Interpolator& ip, const float* block,
                                                                 std::size_t i) {
    float s = 0.0f, d = 0.0f, m = 0.0f;
    for (std::size_t j = 0; j < kHalfTaps; ++j) {
        const float a = block[i - j], b = block[i - kHistory + j];
        const float u = a + b, v = a - b;
        s += ip.sum[j] * u;
        d += ip.diff[j] * v;
        m += ip.mid[j] * u;
    }
    return {(s + d) * 0.5f, m, (s - d) * 0.5f};
}

// The largest of the four interpolated values between output i − 1 and i,
// one output at a time (the tail of a block the lanes do not fill): the
// outer two are (s ± d) / 2, so the larger of them is (|s| + |d|) / 2.
[[gnu::always_inline]] inline float scalar_phase_peak(const Interpolator& ip, const float* block, std::size_t i) {
    const auto [early, mid, late] = scalar_phases(ip, block, i);
    return std::max({std::fabs(early), std::fabs(mid), std::fabs(late)});
}

// Largest magnitude of the three interpolated phases at the block positions
// 0 … len − 1 that exceed `floor` (`floor` itself when none does);
// block[−47 … −1] holds the history. An output lies within `reach` of its
// core sum, so a run of sixteen whose core sums all stay more than `reach`
// below the peak so far is passed over: most of a recording lies well below
// its peak, even dense noise. Every output computed is computed alike
// (sixteen, then one at a time), so its value does not depend on where a
// block begins, nor the result on which runs are passed over.
TOVU_WIDE_CLONES float interpolated_peak(const Interpolator& ip, const float* block, std::size_t len, float floor,
                                         float reach) {
    float peak = floor;
    std::size_t i = 0;
    for (; i + 2 * kLanes <= len; i += 2 * kLanes) {
        if (core_peak16(ip, block, i) + reach < peak) continue;
        peak = max_of_lanes(folded_peak16(ip, block, i, Lanes{}), peak);
    }
    for (; i < len; ++i) peak = std::max(peak, scalar_phase_peak(ip, block, i));
    return peak;
}

// How far an output can lie from its core sum when no sample of its window
// exceeds `plain` in magnitude: the tails' bound, and room for the rounding
// of the two sums (each of at most 48 rounded products, far below 2^−16 of
// their magnitudes' sum).
float reach_of(const Interpolator& ip, float plain, float tail_bound) {
    return (tail_bound + ip.gain_bound * 0x1p-16f) * plain * kBoundMargin;
}

float reach_of(const Interpolator& ip, float plain) {
    return reach_of(ip, plain, ip.tail_bound);
}

// dst[ch·stride + i] = src[i·c + ch] for i < n and every channel ch: the
// channels of interleaved frames side by side, in one pass over the frames
// (a large buffer is read from memory once, not once per channel). Stereo
// splits sixteen values at a time.
TOVU_AVX2_CLONES void deinterleave(float* dst, std::size_t stride, const float* src, std::size_t n, std::size_t c) {
    if (c == 1) {
        std::memcpy(dst, src, n * sizeof(float));
        return;
    }
    std::size_t i = 0;
    if (c == 2) {
        for (; i + kLanes <= n; i += kLanes) {
            const Lanes a = load_lanes(src + 2 * i), b = load_lanes(src + 2 * i + kLanes);
            const Lanes even = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
            const Lanes odd = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
            std::memcpy(dst + i, &even, sizeof even);
            std::memcpy(dst + stride + i, &odd, sizeof odd);
        }
    }
    for (; i < n; ++i)
        for (std::size_t ch = 0; ch < c; ++ch) dst[ch * stride + i] = src[i * c + ch];
}

// Filters one chunk of a channel held in `work` (history, then `len`
// samples) unless its plain peak shows that no interpolated value in it can
// exceed `running`; returns the new running peak and moves the chunk's last
// samples into the history. With `samples`, the chunk's own samples (not
// the history) count towards the result as well.
float filter_chunk_in(float* work, std::size_t len, float running, bool samples = false) {
    const Interpolator& ip = interpolator();
    const float own = abs_peak(work + kHistory, len, 0.0f);
    const float plain = abs_peak(work, kHistory, own);
    if (samples) running = std::max(running, own);
    if (running < plain * ip.gain_bound * kBoundMargin)
        running = std::max(running, interpolated_peak(ip, work + kHistory, len, running, reach_of(ip, plain)));
    std::copy_n(work + len, kHistory, work);
    return running;
}

// Filters the frames of interleaved `x` (c channels) chunk by chunk, the
// chunks split into stretches on `threads` threads, every channel of a chunk
// taken apart in one pass; each stretch is primed with the 47 samples before
// it, taken from `x` or, before its first frame, from `history` (47 per
// channel; zeros when null). Returns the largest of `running` and the
// interpolated values found, with `samples` also of the frames' samples.
float filter_chunks(const float* x, std::size_t c, std::size_t frames, const float* history, float running,
                    unsigned threads, bool samples = false) {
    const std::size_t chunks = (frames + kChunkFrames - 1) / kChunkFrames;
    if (chunks == 0) return running;
    const std::size_t slices = threads <= 1 ? 1 : std::clamp<std::size_t>(4 * std::size_t{threads}, 1, chunks);
    std::vector<float> results(slices, running);
    detail::parallel_for(slices, threads, [&](std::size_t slice) {
        const std::size_t first_chunk = chunks * slice / slices, end_chunk = chunks * (slice + 1) / slices;
        std::vector<float> work(c * kChannelWork, 0.0f);
        const std::size_t first_frame = first_chunk * kChunkFrames;
        for (std::size_t ch = 0; ch < c; ++ch) {
            for (std::size_t i = 0; i < kHistory; ++i) {
                if (first_frame + i >= kHistory)
                    work[ch * kChannelWork + i] = x[(first_frame + i - kHistory) * c + ch];
                else if (history != nullptr)
                    work[ch * kChannelWork + i] = history[ch * kHistory + first_frame + i];
            }
        }
        float peak = running;
        for (std::size_t k = first_chunk; k < end_chunk; ++k) {
            const std::size_t f0 = k * kChunkFrames;
            const std::size_t len = std::min(kChunkFrames, frames - f0);
            deinterleave(work.data() + kHistory, kChannelWork, x + f0 * c, len, c);
            for (std::size_t ch = 0; ch < c; ++ch)
                peak = filter_chunk_in(work.data() + ch * kChannelWork, len, peak, samples);
        }
        results[slice] = peak;
    });
    return *std::max_element(results.begin(), results.end());
}

// The value between two samples: a Kaiser-windowed sinc of 2·kRefineHalf
// taps with the band of a very-high-quality resampler: the signal passes up
// to 0.913 of Nyquist and is gone at Nyquist. The cut-off lies in the middle
// of that transition (0.9565), and β = 17.4 makes 256 taps span it exactly
// (a Kaiser window of about 167 dB). The peaks of full-band material, such
// as white noise at full scale, hang on the band's edge: the 128 taps with
// their cut-off at 0.96 used before read 20-second stretches of white noise
// up to 0.13 dB off the 16-fold peak, these within 0.031 dB. Evaluated at
// kRefinePhases points per sample; each phase passes a constant at unit gain.
constexpr std::size_t kRefineHalf = 128;
constexpr std::size_t kRefineTaps = 2 * kRefineHalf;
constexpr std::size_t kRefinePhases = 32;
static_assert(kRefineHalf - 1 == detail::kExactPeakLead && kRefineHalf == detail::kExactPeakTrail);

struct Refiner {
    // taps[m][j] weighs the sample j − (kRefineHalf − 1) frames from the left
    // one, for the point m / kRefinePhases of the way to the right one.
    std::array<std::array<float, kRefineTaps>, kRefinePhases + 1> taps{};
    // The largest Σ|taps| of a point (2.85, at the middle), with room for the
    // points between those held: at 4097 points from one sample to the next
    // it rises 0.04 % above the largest of these 33.
    float gain = 0.0f;
};

Refiner make_refiner() {
    constexpr double kCutoff = 0.9565;
    constexpr double kBeta = 17.4;
    const double i0_beta = bessel_i0(kBeta);
    Refiner rf;
    for (std::size_t m = 0; m <= kRefinePhases; ++m) {
        std::array<double, kRefineTaps> h{};
        double sum = 0.0;
        for (std::size_t j = 0; j < kRefineTaps; ++j) {
            // Time from the sample to the point, in samples.
            const double t =
                static_cast<double>(m) / kRefinePhases + static_cast<double>(kRefineHalf - 1) - static_cast<double>(j);
            const double s = kCutoff * t;
            const double sinc = std::fabs(s) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * s) / (std::numbers::pi * s);
            const double r = t / static_cast<double>(kRefineHalf);
            const double w = bessel_i0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0_beta;
            h[j] = sinc * w;
            sum += h[j];
        }
        double magnitudes = 0.0;
        for (std::size_t j = 0; j < kRefineTaps; ++j) {
            rf.taps[m][j] = static_cast<float>(h[j] / sum);
            magnitudes += std::fabs(h[j] / sum);
        }
        rf.gain = std::max(rf.gain, static_cast<float>(magnitudes * 1.01));
    }
    return rf;
}

const Refiner& refiner() {
    static const Refiner rf = make_refiner();
    return rf;
}

// How far the fine interpolation may rise above the fourfold grid of an
// interval (its samples and the three values between them) on smooth
// material, per unit of the largest second difference D of the samples in
// the window and per unit of their peak: at every point of the grid the fine
// value lies within `grid_*` of the grid's (the two filters, and the fine
// one at a sample against the sample itself, agree to their second
// differences), and between the points the fine interpolation bends by at
// most `bend_*` (its second derivative; the top of a crest lies within an
// eighth of a sample of a point, where it falls by at most bend / 128).
// Each difference of two kernels k_o is summed by parts twice: with K1 and
// K2 its running sums from the first tap on, Σ k_o·x_o = K1_end·x_end −
// K2_{end−1}·(x_end − x_{end−1}) + Σ K2_o·(x_{o+2} − 2·x_{o+1} + x_o); both
// kernels pass a constant and a ramp alike, so K1_end and K2_{end−1} are
// nearly nought and the sum is at most Σ|K2|·D.
struct SmoothRise {
    float grid_d2 = 0.0f, grid_plain = 0.0f;
    float bend_d2 = 0.0f, bend_plain = 0.0f;
};

// The fine kernel at the point τ (0 … 1 from the first sample) as
// make_refiner defines it, in double precision: out[j] weighs the sample
// j − 127 frames from the first.
void fine_kernel(double tau, std::span<double, kRefineTaps> out) {
    const double i0_beta = bessel_i0(17.4);
    double sum = 0.0;
    for (std::size_t j = 0; j < kRefineTaps; ++j) {
        const double t = tau + static_cast<double>(kRefineHalf - 1) - static_cast<double>(j);
        const double s = 0.9565 * t;
        const double sinc = std::fabs(s) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * s) / (std::numbers::pi * s);
        const double q = t / static_cast<double>(kRefineHalf);
        out[j] = sinc * bessel_i0(17.4 * std::sqrt(std::max(0.0, 1.0 - q * q))) / i0_beta;
        sum += out[j];
    }
    for (double& v : out) v /= sum;
}

// The bound of Σ k_o·x_o over a kernel of taps from offset −127 on: per D
// (first) and per the samples' peak (second).
std::pair<double, double> summed_by_parts(std::span<const double> k) {
    double k1 = 0.0, k2 = 0.0, per_d = 0.0, k2_before_end = 0.0;
    for (std::size_t o = 0; o < k.size(); ++o) {
        k1 += k[o];
        k2 += k1;
        if (o + 2 < k.size()) per_d += std::fabs(k2);
        if (o + 2 == k.size()) k2_before_end = k2;
    }
    return {per_d, std::fabs(k1) + 2.0 * std::fabs(k2_before_end)};
}

// Per point of an interval's fourfold grid (its first sample, the three
// values between, its last sample), the fine kernel less the grid's: over
// offsets −127 … 128 from the interval's first sample, the weights of the
// difference between the fine interpolation and the grid value there. The
// fourfold values are p1 = Σ g1[k]·x[t + 24 − k], p3 the same with g1
// reversed, p2 with g2; g1[k] = (sum + diff)/2 of the folded taps,
// g1[47 − k] = (sum − diff)/2.
std::array<std::array<double, kRefineTaps>, 5> fine_less_grid_kernels() {
    const Interpolator& ip = interpolator();
    const Refiner& rf = refiner();
    constexpr int kFirst = -static_cast<int>(kRefineHalf - 1);
    std::array<std::array<double, kTaps>, 3> four{};
    for (std::size_t j = 0; j < kHalfTaps; ++j) {
        four[0][j] = 0.5 * (static_cast<double>(ip.sum[j]) + ip.diff[j]);
        four[0][kHistory - j] = 0.5 * (static_cast<double>(ip.sum[j]) - ip.diff[j]);
        four[1][j] = four[1][kHistory - j] = ip.mid[j];
    }
    for (std::size_t k = 0; k < kTaps; ++k) four[2][k] = four[0][kHistory - k];
    std::array<std::array<double, kRefineTaps>, 5> out{};
    for (std::size_t point = 0; point <= 4; ++point) {
        std::array<double, kRefineTaps>& e = out[point];
        const auto& fine = rf.taps[point * kRefinePhases / 4];
        for (std::size_t o = 0; o < kRefineTaps; ++o) e[o] = fine[o];
        if (point == 0 || point == 4) {
            e[static_cast<std::size_t>(-kFirst) + point / 4] -= 1.0;  // the sample itself
        } else {
            for (std::size_t k = 0; k < kTaps; ++k)
                e[static_cast<std::size_t>(24 - static_cast<int>(k) - kFirst)] -= four[point - 1][k];
        }
    }
    return out;
}

SmoothRise make_smooth_rise() {
    SmoothRise r;
    constexpr std::size_t kWindow = kRefineTaps;  // offsets −127 … 128 from the interval's first sample
    double grid_d = 0.0, grid_p = 0.0;
    for (const auto& e : fine_less_grid_kernels()) {
        const auto [d, p] = summed_by_parts(e);
        grid_d = std::max(grid_d, d);
        grid_p = std::max(grid_p, p);
    }
    // The fine kernel as a function of the point τ (0 … 1 from the first
    // sample), and its second derivative by central differences.
    const auto kernel = [](double tau, std::array<double, kWindow>& out) { fine_kernel(tau, out); };
    double bend_d = 0.0, bend_p = 0.0;
    constexpr double kStep = 1e-3;
    for (int m = 0; m <= 64; ++m) {
        const double tau = m / 64.0;
        std::array<double, kWindow> lo{}, mid{}, hi{}, second{};
        kernel(tau - kStep, lo);
        kernel(tau, mid);
        kernel(tau + kStep, hi);
        for (std::size_t o = 0; o < kWindow; ++o) second[o] = (hi[o] - 2.0 * mid[o] + lo[o]) / (kStep * kStep);
        const auto [d, p] = summed_by_parts(second);
        bend_d = std::max(bend_d, d);
        bend_p = std::max(bend_p, p);
    }
    // Room for the points between those looked at, the differences'
    // rounding, and the float sums of both filters.
    r.grid_d2 = static_cast<float>(grid_d * 1.01);
    r.grid_plain = static_cast<float>(grid_p * 1.01 + 1e-5);
    r.bend_d2 = static_cast<float>(bend_d * 1.1);
    r.bend_plain = static_cast<float>(bend_p * 1.1 + 1e-4);
    return r;
}

const SmoothRise& smooth_rise() {
    static const SmoothRise r = make_smooth_rise();
    return r;
}

// An estimate of the fine interpolation from the fourfold grid alone, for a
// crest the grid does not outline as a steady tone: the fine values at the
// eleven points an eighth of a sample apart from −1/8 to 9/8 of the interval
// (where the fine measurement would look) are read as the grid values at the
// grid's points, and halfway between two as the eight-point Lagrange
// interpolation of the grid around them. The grid runs four times the rate
// and the content lies below its eighth: the interpolation's own error is
// some 10⁻⁵ of the peak. The filters differ near Nyquist, though, where the
// fourfold band ends sooner: there an estimate may lie far from the fine
// value (by up to 0.7 dB). How far is bounded by the content of that band:
// with l a low pass (49 taps, the band's edge at 0.8 of Nyquist) and
// h = δ − l its complement, the difference e between the fine kernel and the
// estimate's (both linear in the samples) gives
//   Σ e_o·x_o = Σ e_o·(h∗x)_o + Σ (e∗l)_o·x_o,
// at most per_high·max|h∗x| + per_plain·max|x| over the window. Both filters
// pass the band below 0.8 of Nyquist unchanged, so e∗l is nearly nought
// (per_plain about 3·10⁻⁴), and a signal without content near Nyquist (tones
// up to 19 kHz at 48 kHz, chords, most music) has h∗x nearly nought as well.
constexpr std::size_t kLowHalf = 24;

// For a kernel e linear in the samples and the low pass l: Σ|e| and
// Σ|(e∗l)| over the whole convolution, the most Σ e_o·x_o gives per
// max|h∗x| and per max|x| (h = δ − l).
std::pair<double, double> band_split_weights(std::span<const double> e, std::span<const double> low) {
    double high = 0.0, plain = 0.0;
    for (const double w : e) high += std::fabs(w);
    for (std::size_t o = 0; o + 1 < e.size() + low.size(); ++o) {
        double v = 0.0;
        for (std::size_t k = 0; k < low.size(); ++k) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(o) - static_cast<std::ptrdiff_t>(k);
            if (at >= 0 && at < static_cast<std::ptrdiff_t>(e.size())) v += low[k] * e[static_cast<std::size_t>(at)];
        }
        plain += std::fabs(v);
    }
    return {high, plain};
}

struct GridEstimate {
    std::array<Lanes, kLowHalf + 1> low_lanes{};  // l_0 … l_24, the same in every lane
    float per_high = 0.0f, per_plain = 0.0f;
};

// The eight-point Lagrange weights of the value halfway between the fourth
// and fifth of eight equally spaced values, over 2048.
constexpr std::array<float, 8> kHalfway = {-5.0f, 49.0f, -245.0f, 1225.0f, 1225.0f, -245.0f, 49.0f, -5.0f};

GridEstimate make_grid_estimate() {
    const Interpolator& ip = interpolator();
    GridEstimate ge;
    // The low pass: a Kaiser-windowed (β = 8) sinc with its cut-off at 0.8
    // of Nyquist, unit gain at 0 Hz; it passes up to 0.7 of Nyquist within
    // 2·10⁻⁴ and is gone (within 10⁻⁴) from 0.9 on.
    std::array<double, 2 * kLowHalf + 1> low{};
    double low_sum = 0.0;
    for (int k = -static_cast<int>(kLowHalf); k <= static_cast<int>(kLowHalf); ++k) {
        const double s = 0.8 * k;
        const double sinc = k == 0 ? 1.0 : std::sin(std::numbers::pi * s) / (std::numbers::pi * s);
        const double r = static_cast<double>(k) / (kLowHalf + 1);
        low[static_cast<std::size_t>(k + static_cast<int>(kLowHalf))] =
            sinc * bessel_i0(8.0 * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(8.0);
        low_sum += low[static_cast<std::size_t>(k + static_cast<int>(kLowHalf))];
    }
    for (double& v : low) v /= low_sum;
    for (std::size_t k = 0; k <= kLowHalf; ++k) ge.low_lanes[k] = broadcast(static_cast<float>(low[kLowHalf + k]));
    // Kernels over the offsets −160 … 160 from the interval's first sample.
    constexpr int kOrigin = 160;
    constexpr std::size_t kSpan = 2 * kOrigin + 1;
    using Kernel = std::array<double, kSpan>;
    std::array<std::array<double, kTaps>, 3> four{};
    for (std::size_t j = 0; j < kHalfTaps; ++j) {
        four[0][j] = 0.5 * (static_cast<double>(ip.sum[j]) + ip.diff[j]);
        four[0][kHistory - j] = 0.5 * (static_cast<double>(ip.sum[j]) - ip.diff[j]);
        four[1][j] = four[1][kHistory - j] = ip.mid[j];
    }
    for (std::size_t k = 0; k < kTaps; ++k) four[2][k] = four[0][kHistory - k];
    // Grid point i (a quarter of a sample each, 0 the interval's first
    // sample): a sample, or a fourfold value, Σ g[k]·x[q + 24 − k].
    const auto add_grid = [&](int i, double weight, Kernel& out) {
        const int q = i >= 0 ? i / 4 : -((3 - i) / 4), r = i - 4 * q;
        if (r == 0) {
            out[static_cast<std::size_t>(kOrigin + q)] += weight;
            return;
        }
        for (std::size_t k = 0; k < kTaps; ++k)
            out[static_cast<std::size_t>(kOrigin + q + 24 - static_cast<int>(k))] +=
                weight * four[static_cast<std::size_t>(r - 1)][k];
    };
    double per_high = 0.0, per_plain = 0.0;
    for (int n = -1; n <= 9; ++n) {
        // The fine value as refined_value takes it: from the sample before
        // or after for the points beyond the interval.
        const int shift = n < 0 ? -1 : n > 8 ? 1 : 0;
        std::array<double, kRefineTaps> fine{};
        fine_kernel(n / 8.0 - shift, fine);
        Kernel e{};
        for (std::size_t j = 0; j < kRefineTaps; ++j)
            e[static_cast<std::size_t>(kOrigin + shift + static_cast<int>(j) - static_cast<int>(kRefineHalf - 1))] =
                fine[j];
        if (n % 2 == 0) {
            add_grid(n / 2, -1.0, e);
        } else {
            const int before = (n - 1) / 2;  // the grid point before (n − 1 is even)
            for (int i = 0; i < 8; ++i) add_grid(before - 3 + i, -kHalfway[static_cast<std::size_t>(i)] / 2048.0, e);
        }
        const auto [high, plain] = band_split_weights(e, low);
        per_high = std::max(per_high, high);
        per_plain = std::max(per_plain, plain);
    }
    // Room for the float sums: of the fine filter (256 products in sixteen
    // sums), of the fourfold values and the interpolation between them, and
    // of the low pass, each far below 10⁻⁵ of the samples' peak.
    ge.per_high = static_cast<float>(per_high * 1.01);
    ge.per_plain = static_cast<float>(per_plain * 1.01 + 2e-5);
    return ge;
}

const GridEstimate& grid_estimate() {
    static const GridEstimate ge = make_grid_estimate();
    return ge;
}

// How far the fine interpolation may lie from the fourfold grid at the
// grid's points, by the content near Nyquist: SmoothRise bounds it by the
// samples' second differences, which for a tone near the top of the band
// (9 kHz and 15 kHz at 48 kHz) are as large as the samples themselves, so
// that every crest within an eighth of the largest value is looked at. With
// the low pass l of GridEstimate and h = δ − l, the difference e between the
// fine kernel and the grid's at a point (the sample itself at either end,
// the fourfold phase between) gives Σ e_o·x_o = Σ e_o·(h∗x)_o +
// Σ (e∗l)_o·x_o, at most per_high·max|h∗x| + per_plain·max|x| over the
// window; both filters pass the band below 0.8 of Nyquist alike, so e∗l is
// small, and for content below that band so is h∗x.
struct GridRise {
    float per_high = 0.0f, per_plain = 0.0f;
};

GridRise make_grid_rise() {
    const GridEstimate& ge = grid_estimate();
    // The low pass as high_band_peak applies it.
    std::array<double, 2 * kLowHalf + 1> low{};
    for (std::size_t k = 0; k <= kLowHalf; ++k) low[kLowHalf + k] = low[kLowHalf - k] = ge.low_lanes[k][0];
    double per_high = 0.0, per_plain = 0.0;
    for (const auto& e : fine_less_grid_kernels()) {
        const auto [high, plain] = band_split_weights(e, low);
        per_high = std::max(per_high, high);
        per_plain = std::max(per_plain, plain);
    }
    // Room for the float sums of both filters and of the low pass, as in
    // SmoothRise and GridEstimate.
    GridRise r;
    r.per_high = static_cast<float>(per_high * 1.01);
    r.per_plain = static_cast<float>(per_plain * 1.01 + 2e-5);
    return r;
}

const GridRise& grid_rise() {
    static const GridRise r = make_grid_rise();
    return r;
}

// The largest |x[i] − (l∗x)[i]| for i in 0 … n − 1, reading x[−24 … n + 23];
// infinite when a value is not a number or infinite.
TOVU_WIDE_CLONES float high_band_peak(const GridEstimate& ge, const float* x, std::size_t n) {
    Lanes m{}, all{};
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const Lanes c = load_lanes(x + i);
        Lanes acc = ge.low_lanes[0] * c;
#pragma GCC unroll 24
        for (std::size_t k = 1; k <= kLowHalf; ++k)
            acc += ge.low_lanes[k] * (load_lanes(x + i - k) + load_lanes(x + i + k));
        const Lanes h = c - acc;
        m = max_lanes(abs_lanes(h), m);
        all += h;
    }
    float peak = max_of_lanes(m, 0.0f), sum = 0.0f;
    for (std::size_t l = 0; l < kLanes; ++l) sum += all[l];
    for (; i < n; ++i) {
        float acc = ge.low_lanes[0][0] * x[i];
        for (std::size_t k = 1; k <= kLowHalf; ++k) acc += ge.low_lanes[k][0] * (x[i - k] + x[i + k]);
        const float h = x[i] - acc;
        peak = std::fabs(h) > peak ? std::fabs(h) : peak;
        sum += h;
    }
    return std::isfinite(sum) ? peak : std::numeric_limits<float>::infinity();
}

// The fine interpolation's value m / kRefinePhases of the way from at[0] to
// at[1] (m from −kRefinePhases to 2·kRefinePhases), from at[−127 … 128]
// (at[−128 …] for m below 0, at[… 129] for m above kRefinePhases).
[[gnu::always_inline]] inline float refined_value(const Refiner& rf, const float* at, int m) {
    constexpr int kPhases = static_cast<int>(kRefinePhases);
    if (m < 0) at -= 1, m += kPhases;
    if (m > kPhases) at += 1, m -= kPhases;
    const float* w = at - (kRefineHalf - 1);
    const float* g = rf.taps[static_cast<std::size_t>(m)].data();
    Lanes acc0{}, acc1{};
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kRefineTaps; j += 2 * kLanes) {
        acc0 += load_lanes(g + j) * load_lanes(w + j);
        acc1 += load_lanes(g + j + kLanes) * load_lanes(w + j + kLanes);
    }
    const Lanes acc = acc0 + acc1;
    return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
}

// The top of a crest from values v[0 … count − 1] an eighth of a sample
// apart: the vertex of the parabola through the largest of them and its
// neighbours (over that spacing the parabola reads a crest of the band's
// highest tone at most 0.004 dB low), at least the largest.
[[gnu::always_inline]] inline float crest_of_points(const float* v, int count) {
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (std::fabs(v[i]) > std::fabs(v[best])) best = i;
    const int mid = std::clamp(best, 1, count - 2);
    float a = v[mid - 1], b = v[mid], c = v[mid + 1];
    const float top = std::fabs(v[best]);
    if (b < 0.0f) a = -a, b = -b, c = -c;
    const float bend = 2.0f * b - a - c;
    if (!(bend > 0.0f) || a > b || c > b) return top;
    const float slope = c - a;
    return std::max(top, b + slope * slope / (8.0f * bend));
}

// The top of a crest from the fine interpolation at `count` points an eighth
// of a sample apart, the first `first` / kRefinePhases of the way from at[0]
// to at[1].
TOVU_WIDE_CLONES float refined_crest(const Refiner& rf, const float* at, int first, int count) {
    constexpr int kEighth = static_cast<int>(kRefinePhases) / 8;
    std::array<float, 11> v{};
    for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = refined_value(rf, at, first + i * kEighth);
    return crest_of_points(v.data(), count);
}

// Where the fourfold value comes within this factor of the largest value, the
// place is measured finely. The fine interpolation passes no content above
// Nyquist (half the rate); a point of the fourfold grid lies within an eighth
// of a sample of the top of any peak, and a signal of that band falls from
// its peak P by at most (2π·0.5)²·P/2 times the squared distance there, so
// the grid reads the peak at no less than 1 − (2π·0.5/8)²/2 = 0.923 of its
// height. The rest leaves room for the difference between the fourfold and
// the fine filters near Nyquist.
constexpr float kRefineMargin = 0.88f;

// A place is measured finely only when the crest its fourfold values outline
// would raise the largest value measured finely so far by more than this
// factor (0.01 dB).
// On steady material nearly every crest comes near the largest value; each is
// read from its fourfold values instead of the fine interpolation, so the
// work does not grow with how many crests there are. What this can leave
// out: a crest whose outline reads it no more than 0.01 dB above the largest
// value, and the outline's own error (nought for a steady tone, a few
// thousandths of a dB on full-band noise).
constexpr float kRaiseFactor = 1.00115f;

// How far the outline on the fourfold grid may read an irregular crest low
// on any material: the fourfold filter passes content above 0.44 of the rate
// weaker than the fine one (full-band noise, the ringing of an abrupt start
// or end), as far as the fourfold values may lie below the fine peak anyway.
// A crest that would not raise the fine value even so is taken as read; one
// that might is estimated from the grid (GridEstimate), with a bound far
// closer where the content near Nyquist is small, and measured finely only
// when the estimate cannot rule it out.
//
// What the result may lose against the fine interpolation over every
// interval: a crest taken as read, regular or estimated, lies at most the
// raise factor (0.01 dB) above the largest value measured finely (an
// estimate counts with its whole error bound, so that error adds nothing);
// an interval passed over as a repeat of one so taken at most 0.00013 dB
// above that (kRepeatShare); and the fine interpolation itself lies within
// 0.031 dB of the 16-fold peak on full-band noise, within a few thousandths
// on tones. Together 0.042 dB at most, inside kTruePeakToleranceDb (0.05 dB).
constexpr float kOutlineDoubt = 1.0f / kRefineMargin;

// The height of the crest outlined by the equally spaced grid values a, b, c
// (|b| when b is not the largest of them): the larger of the vertex of the
// parabola through them and, for a crest as sharp as a tone above a third of
// the rate, the amplitude of the sinusoid through them (exact for a steady
// tone at any frequency below Nyquist; the parabola reads such a crest low,
// and a flatter one, a chord of lower tones, is what the parabola reads well
// and the sinusoid may read high). Not a number when a value is not one.
// `before` and `after` are the grid values beyond a and c (not a number
// where not known): the outline counts as regular when the sinusoid through
// a, b, c continues to them, as a steady tone's does, and its cosine (of the
// tone's step from one grid value to the next) is at least `cosine_floor`.
struct Outline {
    float height = 0.0f;
    bool regular = false;
};
[[gnu::always_inline]] inline Outline crest_height(float a, float b, float c, float before, float after,
                                                   float cosine_floor) {
    if (std::isnan(a + b + c)) return {a + b + c, false};
    if (b < 0.0f) a = -a, b = -b, c = -c, before = -before, after = -after;
    // The values rise past b: the crest lies beyond them.
    if (a > b || c > b) return {b, true};
    float best = b;
    const float bend = 2.0f * b - a - c;
    if (!(bend > 0.0f)) return {best, false};
    const float slope = c - a;
    best = std::max(best, b + slope * slope / (8.0f * bend));
    const float cosine = (a + c) / (2.0f * b);
    if (cosine > -1.0f && cosine < 0.89f) {
        const float q = slope / (2.0f * std::sqrt(1.0f - cosine * cosine));
        best = std::max(best, std::sqrt(b * b + q * q));
    }
    // A sinusoid's values follow y[n + 1] = 2·cos·y[n] − y[n − 1].
    const float stray = std::max(std::isnan(before) ? 0.0f : std::fabs(before - (2.0f * cosine * a - b)),
                                 std::isnan(after) ? 0.0f : std::fabs(after - (2.0f * cosine * c - b)));
    const bool known = !std::isnan(before) || !std::isnan(after);
    return {best, known && stray <= 1e-3f * b && cosine >= cosine_floor};
}

// The crest of the interval from base[0] to base[1] whose fourfold values are
// p1, p2, p3: the index of its largest grid value (0 … 4), the height
// outlined by it and its neighbours (the samples around it when it is a
// sample), and whether the outline is a steady tone's below 0.43 of the rate.
struct IntervalCrest {
    int at = 0;
    float height = 0.0f;
    bool regular = false;
};
// Whether the fourfold values p1, p2, p3 between base[0] and base[1] lie on
// the sinusoid through the samples around them, `cosine` the cosine of its
// step from one sample to the next. The samples of a steady tone stay a
// tone's up to its last one, but near an abrupt end (or any change) the values
// between them ring away from it, and a crest may rise there above the
// samples' outline (by 0.2 dB at a quarter of the rate): such a crest is not
// read from the samples. A value halfway between two of the sinusoid's values
// is their sum over twice the cosine of half the step.
[[gnu::always_inline]] inline bool follows_samples(const float* base, float cosine, float p1, float p2, float p3) {
    const float half = std::sqrt(0.5f * (1.0f + cosine)), quarter = std::sqrt(0.5f * (1.0f + half));
    const float mid = (base[0] + base[1]) / (2.0f * half);
    const float first = (base[0] + mid) / (2.0f * quarter), third = (mid + base[1]) / (2.0f * quarter);
    const float stray = std::max({std::fabs(p1 - first), std::fabs(p2 - mid), std::fabs(p3 - third)});
    // Not a number fails.
    return stray <= 1e-3f * std::max(std::fabs(base[0]), std::fabs(base[1]));
}

[[gnu::always_inline]] inline IntervalCrest interval_crest(const float* base, float p1, float p2, float p3) {
    constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
    const float g[5] = {base[0], p1, p2, p3, base[1]};
    int k = 0;
    for (int j = 1; j < 5; ++j)
        if (std::fabs(g[j]) > std::fabs(g[k])) k = j;
    // A tone at 0.43 of the rate steps by cos 0.78 on the fourfold grid and
    // by cos −0.90 on the samples'.
    constexpr float kGridFloor = 0.78f, kSampleFloor = -0.90f;
    Outline o;
    switch (k) {
        case 0:
            o = crest_height(base[-1], base[0], base[1], base[-2], base[2], kSampleFloor);
            if (o.regular) o.regular = follows_samples(base, (base[-1] + base[1]) / (2.0f * base[0]), p1, p2, p3);
            break;
        case 4:
            o = crest_height(base[0], base[1], base[2], base[-1], base[3], kSampleFloor);
            if (o.regular) o.regular = follows_samples(base, (base[0] + base[2]) / (2.0f * base[1]), p1, p2, p3);
            break;
        case 1:
            o = crest_height(g[0], g[1], g[2], kUnknown, g[3], kGridFloor);
            break;
        case 3:
            o = crest_height(g[2], g[3], g[4], g[1], kUnknown, kGridFloor);
            break;
        default:
            o = crest_height(g[1], g[2], g[3], g[0], g[4], kGridFloor);
            break;
    }
    return {k, o.height, o.regular};
}

[[gnu::always_inline]] inline Lanes pick(IntLanes mask, Lanes yes, Lanes no) {
    return reinterpret_cast<Lanes>((mask & reinterpret_cast<IntLanes>(yes)) | (~mask & reinterpret_cast<IntLanes>(no)));
}

// The square roots of the lanes, two SSE halves at a time (correctly
// rounded, as std::sqrt is). The halves are taken apart and put together in
// registers: through memory, each would wait for the store before it.
[[gnu::always_inline]] inline Lanes sqrt_lanes(Lanes v) {
    const __m128 lo = _mm_sqrt_ps(__builtin_shufflevector(v, v, 0, 1, 2, 3));
    const __m128 hi = _mm_sqrt_ps(__builtin_shufflevector(v, v, 4, 5, 6, 7));
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// The lanes of eight intervals side by side whose crests interval_crest
// outlines at or below `raise` (an irregular one with kOutlineDoubt on its
// height): g[0 … 9] the grid from base[−2] to base[3] of each interval
// (base[−2], base[−1], base[0], p1, p2, p3, base[1], base[2], base[3]; g[3]
// to g[5] the fourfold values). The same arithmetic in the same order as
// interval_crest and crest_height, so a lane it passes over is one that
// take() would pass over after outlining it; where a value is not finite,
// or a test rounds the other way in doubt, the lane is left for take().
[[gnu::always_inline]] inline IntLanes outline_drops(const std::array<Lanes, 9>& g, float raise) {
    const Lanes inf = broadcast(std::numeric_limits<float>::infinity());
    IntLanes finite = abs_lanes(g[0]) < inf;
    for (std::size_t n = 1; n < g.size(); ++n) finite &= abs_lanes(g[n]) < inf;
    const Lanes xm2 = g[0], xm = g[1], x0 = g[2], p1 = g[3], p2 = g[4], p3 = g[5], x1 = g[6], x2 = g[7], x3 = g[8];
    // The largest magnitude of the interval's grid, the first of equal ones.
    IntLanes k{};
    Lanes top = abs_lanes(x0);
    const std::array<Lanes, 4> inner = {p1, p2, p3, x1};
    for (std::size_t j = 0; j < inner.size(); ++j) {
        const IntLanes larger = abs_lanes(inner[j]) > top;
        top = pick(larger, abs_lanes(inner[j]), top);
        k = (larger & static_cast<std::int32_t>(j + 1)) | (~larger & k);
    }
    const IntLanes k0 = k == 0, k1 = k == 1, k2 = k == 2, k3 = k == 3, k4 = k == 4;
    // The three values around the largest and those beyond them, as
    // interval_crest hands them to crest_height.
    Lanes a = pick(k0, xm, pick(k4 | k1, x0, pick(k2, p1, p2)));
    Lanes b = pick(k0, x0, pick(k4, x1, pick(k1, p1, pick(k2, p2, p3))));
    Lanes c = pick(k0, x1, pick(k4, x2, pick(k1, p2, pick(k2, p3, x1))));
    Lanes before = pick(k0, xm2, pick(k4, xm, pick(k2, x0, p1)));
    Lanes after = pick(k0, x2, pick(k4, x3, pick(k1, p3, x1)));
    const IntLanes before_known = ~k1, after_known = ~k3;
    const IntLanes at_sample = k0 | k4;
    const Lanes cosine_floor = pick(at_sample, broadcast(-0.90f), broadcast(0.78f));
    // crest_height, its values turned to a positive crest.
    const IntLanes negative = b < 0.0f;
    a = pick(negative, -a, a);
    b = pick(negative, -b, b);
    c = pick(negative, -c, c);
    before = pick(negative, -before, before);
    after = pick(negative, -after, after);
    const IntLanes beyond = (a > b) | (c > b);
    const Lanes bend = 2.0f * b - a - c;
    const IntLanes bent = bend > 0.0f;
    const Lanes slope = c - a;
    Lanes best = max_lanes(b + slope * slope / (8.0f * pick(bent, bend, broadcast(1.0f))), b);
    const Lanes cosine = (a + c) / (2.0f * b);
    const IntLanes sinusoid = (cosine > -1.0f) & (cosine < 0.89f);
    const Lanes tolerance = 1e-3f * b;
    const IntLanes steady = (~before_known | (abs_lanes(before - (2.0f * cosine * a - b)) <= tolerance)) &
                            (~after_known | (abs_lanes(after - (2.0f * cosine * c - b)) <= tolerance)) &
                            (cosine >= cosine_floor);
    // follows_samples, where the largest value is a sample. Square roots
    // and quotients that are not numbers fail the comparisons, as they do
    // there.
    const Lanes sample_cosine = pick(k0, xm + x1, x0 + x2) / (2.0f * pick(k0, x0, x1));
    const Lanes half = sqrt_lanes(0.5f * (1.0f + sample_cosine));
    const Lanes quarter = sqrt_lanes(0.5f * (1.0f + half));
    const Lanes mid = (x0 + x1) / (2.0f * half);
    const Lanes first = (x0 + mid) / (2.0f * quarter), third = (mid + x1) / (2.0f * quarter);
    const Lanes near = 1e-3f * max_lanes(abs_lanes(x1), abs_lanes(x0));
    const IntLanes follows =
        (abs_lanes(p1 - first) <= near) & (abs_lanes(p2 - mid) <= near) & (abs_lanes(p3 - third) <= near);
    const IntLanes regular = (beyond | (bent & steady)) & (~at_sample | follows);
    const IntLanes outlined = bent & ~beyond;
    const Lanes height = pick(outlined, best, b);
    const Lanes doubted = pick(regular, height, height * kOutlineDoubt);
    // The sinusoid's amplitude √(b² + q²), q = slope / (2·√(1 − cosine²)),
    // by its square, with no square root: against a limit 2^−19 below the
    // raise (over the doubt for an irregular crest), far more than the few
    // units in the last place by which the square and the outline's
    // roundings may differ, so no crest is passed over that the outline
    // reads above the raise.
    const float limit = raise * 0x1.ffffcp-1f;
    const Lanes limits = pick(regular, broadcast(limit), broadcast(limit * kRefineMargin));
    const Lanes amplitude = b * b + slope * slope / (4.0f * (1.0f - cosine * cosine));
    const IntLanes below = ~(sinusoid & outlined) | (amplitude <= limits * limits);
    return finite & below & (doubted <= broadcast(raise));
}

// The most refined_crest can read from the values v[0 … 10] an eighth of a
// sample apart, for eight intervals side by side: the largest magnitude of
// the parabola through any three neighbours within half a spacing of the
// middle one. Infinite where a value is not a number or infinite.
[[gnu::always_inline]] inline Lanes crest_top_of_points(const std::array<Lanes, 11>& v) {
    // The largest of the candidates in four maxima side by side, not one
    // after the other: each candidate waits only for its own. A candidate
    // that is not a number never enters a maximum (the comparison is false),
    // so the four together give what one would.
    std::array<Lanes, 4> tops{};
    Lanes all{};
#pragma GCC unroll 11
    for (std::size_t n = 0; n < v.size(); ++n) {
        tops[n % 4] = max_lanes(abs_lanes(v[n]), tops[n % 4]);
        all += v[n];
    }
#pragma GCC unroll 9
    for (std::size_t n = 1; n + 1 < v.size(); ++n) {
        // P(u) = b + slope·u + curve·u² through (−1, a), (0, b), (1, c).
        const Lanes a = v[n - 1], b = v[n], c = v[n + 1];
        const Lanes slope = 0.5f * (c - a), curve = 0.5f * (a + c) - b;
        Lanes& top = tops[(n + 3) % 4];
        top = max_lanes(abs_lanes(b - 0.5f * slope + 0.25f * curve), top);
        top = max_lanes(abs_lanes(b + 0.5f * slope + 0.25f * curve), top);
        const Lanes vertex = abs_lanes(b - slope * slope / (4.0f * curve));
        top = abs_lanes(slope) < abs_lanes(curve) ? max_lanes(vertex, top) : top;
    }
    const Lanes top = max_lanes(max_lanes(tops[0], tops[1]), max_lanes(tops[2], tops[3]));
    const Lanes inf = broadcast(std::numeric_limits<float>::infinity());
    return abs_lanes(all) < inf ? top : inf;
}

// Whether crest_top_of_points(v) stays within `limit`, per lane, by the
// same candidates but without a quotient: a parabola's vertex b −
// slope²/(4·curve) lies within ±limit where slope² ≤ 4·|curve|·(limit ∓ b),
// the sign that of the curve. False where a value is not a number.
[[gnu::always_inline]] inline IntLanes crest_top_within(const std::array<Lanes, 11>& v, Lanes limit) {
    IntLanes within = abs_lanes(v[0]) <= limit;
#pragma GCC unroll 10
    for (std::size_t n = 1; n < v.size(); ++n) within &= abs_lanes(v[n]) <= limit;
#pragma GCC unroll 9
    for (std::size_t n = 1; n + 1 < v.size(); ++n) {
        const Lanes a = v[n - 1], b = v[n], c = v[n + 1];
        const Lanes slope = 0.5f * (c - a), curve = 0.5f * (a + c) - b;
        within &= abs_lanes(b - 0.5f * slope + 0.25f * curve) <= limit;
        within &= abs_lanes(b + 0.5f * slope + 0.25f * curve) <= limit;
        const Lanes toward = pick(curve < 0.0f, limit - b, limit + b);
        within &= ~(abs_lanes(slope) < abs_lanes(curve)) | (slope * slope <= 4.0f * abs_lanes(curve) * toward);
    }
    return within;
}

// The most the fine measurement of an interval's crest (refined_crest over
// the eleven points from −1/8 to 9/8) can read, but for the estimate's error,
// for eight intervals side by side: g[0 … 12] the grid from the sample before
// each interval to the sample after it (the interval's first sample g[4]).
// That measurement reads the largest of its values or the vertex of the
// parabola through the largest and its neighbours, which lies within half a
// spacing of the largest; the largest magnitude of the parabola through the
// estimates of any three neighbours within half a spacing of the middle one
// bounds either, once it is raised by 1.25 times the estimates' error (on
// that stretch a parabola weighs its three values by at most 1.25 in sum).
// Infinite where a value is not a number or infinite.
[[gnu::always_inline]] inline Lanes estimated_crest_top(const std::array<Lanes, 13>& g) {
    std::array<Lanes, 11> v;
#pragma GCC unroll 11
    for (std::size_t n = 0; n < v.size(); ++n) {
        if (n % 2 == 1) {
            v[n] = g[n / 2 + 4];  // a grid point
        } else {
            Lanes acc = kHalfway[0] * g[n / 2];
#pragma GCC unroll 7
            for (std::size_t k = 1; k < 8; ++k) acc += kHalfway[k] * g[n / 2 + k];
            v[n] = acc * (1.0f / 2048.0f);
        }
    }
    return crest_top_of_points(v);
}

// The content near Nyquist is measured at the chunk's frames from
// kHighBandLead before its first to kHighBandLead after its last (the low
// pass reads 24 further, the frames held); the estimate's error reads it from
// 128 frames before an interval's first sample to 129 after, so the crests of
// the intervals from kEstimateMargin to len − kEstimateMargin − 1 may be
// estimated.
constexpr std::size_t kHighBandLead = kRefineHalf - 1 - kLowHalf;
constexpr std::size_t kEstimateMargin = kRefineHalf - kHighBandLead;

// The magnitudes of the fourfold sums over the central 10 taps of each
// phase, of the first n outputs (n a multiple of eight) from block, the
// largest of the three phases per output; with Samples, at least the
// magnitudes of the output's two samples (base). One pass without branches
// over a chunk: it screens every output, and is most of the work on dense
// material. On the way it asks for `ahead_lines` cache lines from `ahead`
// (samples the next chunk takes apart), one per eight outputs: they come
// from memory while the arithmetic runs, and the next chunk finds them in
// the cache.
template <bool Samples, std::size_t From>
[[gnu::always_inline]] inline void screen_outputs(const std::array<Lanes, kHalfTaps - From>& sum_lanes,
                                                  const std::array<Lanes, kHalfTaps - From>& diff_lanes,
                                                  const std::array<Lanes, kHalfTaps - From>& mid_lanes,
                                                  const float* base, const float* block, std::size_t n, float* out,
                                                  const char* ahead, std::size_t ahead_lines) {
    // The taps copied apart from the interpolator, which the compiler cannot
    // tell from `out`: so they stay in registers across the stores.
    constexpr std::size_t kScreenTaps = kHalfTaps - From;
    std::array<Lanes, kScreenTaps> g_sum, g_diff, g_mid;
    for (std::size_t j = 0; j < kScreenTaps; ++j) {
        g_sum[j] = sum_lanes[j];
        g_diff[j] = diff_lanes[j];
        g_mid[j] = mid_lanes[j];
    }
    for (std::size_t i = 0; i < n; i += kLanes) {
        if (i / kLanes < ahead_lines) _mm_prefetch(ahead + i / kLanes * 64, _MM_HINT_T0);
        // The sums start from their first products, not from zero: one
        // addition fewer for each.
        Lanes a = load_lanes(block + i - From), b = load_lanes(block + i - kHistory + From);
        Lanes s = g_sum[0] * (a + b), d = g_diff[0] * (a - b), m = g_mid[0] * (a + b);
#pragma GCC unroll 8
        for (std::size_t j = 1; j < kScreenTaps; ++j) {
            a = load_lanes(block + i - From - j);
            b = load_lanes(block + i - kHistory + From + j);
            const Lanes u = a + b, w = a - b;
            s += g_sum[j] * u;
            d += g_diff[j] * w;
            m += g_mid[j] * u;
        }
        Lanes v = phase_peak(s, d, m);
        if constexpr (Samples)
            v = max_lanes(max_lanes(abs_lanes(load_lanes(base + i)), abs_lanes(load_lanes(base + i + 1))), v);
        std::memcpy(out + i, &v, sizeof v);
    }
}

// The largest |x[i + 1] − 2·x[i] + x[i − 1]| for i in 1 … n − 2 (not a
// number passed over).
[[gnu::always_inline]] inline float largest_second_difference(const float* x, std::size_t n) {
    Lanes m{};
    std::size_t i = 1;
    for (; i + kLanes + 1 <= n; i += kLanes) {
        const Lanes d = load_lanes(x + i + 1) - 2.0f * load_lanes(x + i) + load_lanes(x + i - 1);
        m = max_lanes(abs_lanes(d), m);
    }
    float r = max_of_lanes(m, 0.0f);
    for (; i + 1 < n; ++i) {
        const float d = std::fabs(x[i + 1] - 2.0f * x[i] + x[i - 1]);
        r = d > r ? d : r;
    }
    return r;
}

// The content near Nyquist measured around a crest covers the windows of
// this many intervals from it; after kLocalHighMeasures such measurements a
// chunk measures the whole of it.
constexpr std::size_t kLocalHigh = 256;
constexpr unsigned kLocalHighMeasures = 4;
constexpr unsigned kWholeHighAsks = 16;

// Outputs screened together: a group is looked at further only when one of
// its outputs may come near the threshold.
constexpr std::size_t kScreenGroup = 4 * kLanes;
static_assert(kChunkFrames % kScreenGroup == 0);

// Repeats. A steady signal made digitally (test tones, two tones whose
// frequencies divide the rate, a level held) often repeats itself after a
// whole number q of samples, up to the rounding of its values: there nearly
// every crest comes near the largest value, and each would be estimated or
// measured on its own. Where |x[n] − x[n − q]| ≤ ε over a stretch, the fine
// interpolation of the interval from t and that of the interval from t − q
// differ at every point by at most G·ε (the fine kernel is linear in the
// samples; G its largest Σ|k| at any point of an interval, Refiner::gain),
// and those of t and t − k·q by at most k·G·ε (through t − q, t − 2q, … in
// turn). So once the intervals of one repeat are measured as usual, each
// later one lies within k·G·ε of one of them; it is passed over when k·G·ε
// stays below kRepeatShare of the largest value so far (0.00013 dB), which
// the result then may lose on top of what the measurement of the first
// repeat may.
constexpr float kRepeatShare = 0x1p-16f;
// Repeats looked for: up to 1024 samples (a tone of 47 Hz and up at 48 kHz
// that divides the rate).
constexpr std::size_t kMaxRepeat = 1024;
// A repeat shorter than this is stretched to a multiple of itself at least
// this long: k then stays at most 16 in a chunk, and ε may be a few units in
// the last place of the samples (float tones rounded each on its own).
constexpr std::size_t kLongRepeat = 256;

// The largest |x[n] − x[n − q]| for n from `from` to `to` − 1; infinite when
// a value is not a number or infinite.
[[gnu::always_inline]] inline float repeat_error(const float* x, std::size_t q, std::ptrdiff_t from,
                                                 std::ptrdiff_t to) {
    const auto back = static_cast<std::ptrdiff_t>(q);
    Lanes m{}, all{};
    std::ptrdiff_t n = from;
    for (; n + static_cast<std::ptrdiff_t>(kLanes) <= to; n += kLanes) {
        const Lanes d = load_lanes(x + n) - load_lanes(x + n - back);
        m = max_lanes(abs_lanes(d), m);
        all += d;
    }
    float peak = max_of_lanes(m, 0.0f), sum = 0.0f;
    for (std::size_t l = 0; l < kLanes; ++l) sum += all[l];
    for (; n < to; ++n) {
        const float d = x[n] - x[n - back];
        peak = std::fabs(d) > peak ? std::fabs(d) : peak;
        sum += d;
    }
    return std::isfinite(sum) ? peak : std::numeric_limits<float>::infinity();
}

// The smallest q from `first` to `last` for which the 16 samples from x[0]
// equal those q before within `tolerance`; 0 when there is none.
[[gnu::always_inline]] inline std::size_t probe_repeat(const float* x, std::size_t first, std::size_t last,
                                                       float tolerance) {
    const Lanes a = load_lanes(x), b = load_lanes(x + kLanes), limit = broadcast(tolerance);
    for (std::size_t q = first; q <= last; ++q) {
        const IntLanes near =
            (abs_lanes(a - load_lanes(x - q)) <= limit) & (abs_lanes(b - load_lanes(x + kLanes - q)) <= limit);
        if (!any_lane(~near)) return q;
    }
    return 0;
}

// Steady tones that do not repeat. Where the samples follow one sinusoid,
// r_j = x_j − 2c·x_{j+1} + x_{j+2} stays near nought (c the cosine of its
// step from one sample to the next), and every interval's fine
// interpolation is bounded from its two samples alone. The fine kernel k at
// a point of the interval from x_0 to x_1 splits into
//   k_o = w_o + K_o − 2c·K_{o−1} + K_{o−2},
// w nought but at offsets 0 and 1 (K found by that recurrence from either end
// of the kernel towards them), so that Σ k_o·x_o = w_0·x_0 + w_1·x_1 +
// Σ K_j·r_j. The fine filter passes the sinusoid of step c, so w_0·x_0 +
// w_1·x_1 is, but for some parts in 10⁸ (δ), the value of the sinusoid of
// that step through x_0 and x_1, at most its amplitude R:
//   R²·(1 − c²) = (x_1 − x_0)² + 2·(1 − c)·x_0·x_1.
// So every fine value of the interval lies within R + δ·max(|x_0|, |x_1|) +
// Σ|K|·max|r|, the largest |r| over the interpolation's window. Σ|K| is
// largest at the middle of the interval: 0.55 for tones up to 1 kHz at
// 48 kHz, 1.6 at 15 kHz, 4 at 19 kHz, 19 at 21.9 kHz; over 1024 points of an
// interval it rises 0.03 % above the largest at its ends, quarters and
// middle, where δ is taken as well (below 2·10⁻⁷ up to 21.9 kHz; above the
// fine filter's band, where it does not pass the tone, far more). A float tone's r is a few units in the last place of
// its samples, a 16-bit tone's a few of its steps: with the largest value measured finely once, every interval of such
// a chunk is passed over.
struct ToneSplit {
    float gain = 0.0f;   // Σ|K| at its largest, with room
    float delta = 0.0f;  // δ at its largest, with room
};

// The fine kernel f (f[j] weighs offset j − 127) split by the filter a
// (a[0] = a[m] = 1, m = M − 1 of 2 or 4): f_o = w_o + Σ_i a_i·K_{o−i}, w
// nought but at the m offsets from 1 − m/2 on (K found from either end of
// the kernel towards them, nought outside −127 … 128 − m). Σ|K| and w.
template <std::size_t M>
std::pair<double, std::array<double, M - 1>> split_kernel(const std::array<double, kRefineTaps>& f,
                                                          const std::array<double, M>& a) {
    constexpr int m = static_cast<int>(M) - 1, lo = 1 - m / 2, hi = m / 2;
    std::array<double, kRefineTaps + M> big_k{};
    const auto at = [&](int o) -> double& { return big_k[static_cast<std::size_t>(o + 127 + m)]; };
    const auto tap = [&](int o) { return f[static_cast<std::size_t>(o + 127)]; };
    const auto folded = [&](int o, int from) {
        double sum = 0.0;
        for (int i = from; i <= m; ++i) sum += a[static_cast<std::size_t>(i)] * at(o - i);
        return sum;
    };
    for (int o = -127; o < lo; ++o) at(o) = tap(o) - folded(o, 1);
    for (int o = 128; o > hi; --o) at(o - m) = tap(o) - (folded(o, 0) - at(o - m));
    std::array<double, M - 1> w{};
    for (int o = lo; o <= hi; ++o) w[static_cast<std::size_t>(o - lo)] = tap(o) - folded(o, 0);
    double sum = 0.0;
    for (const double v : big_k) sum += std::fabs(v);
    return {sum, w};
}

ToneSplit tone_split(float cosine) {
    static const auto kernels = [] {
        std::array<std::array<double, kRefineTaps>, 5> k{};
        for (std::size_t n = 0; n < k.size(); ++n) fine_kernel(0.25 * static_cast<double>(n), k[n]);
        return k;
    }();
    const double c = cosine, step = std::acos(c), s = std::sin(step);
    double gain = 0.0, delta = 0.0;
    for (std::size_t n = 0; n < kernels.size(); ++n) {
        const auto [sum, w] = split_kernel<3>(kernels[n], {1.0, -2.0 * c, 1.0});
        const double w0 = w[0], w1 = w[1];
        const double tau = 0.25 * static_cast<double>(n);
        const double s0 = std::sin(step * (1.0 - tau)) / s, s1 = std::sin(step * tau) / s;
        gain = std::max(gain, sum);
        delta = std::max(delta, std::fabs(w0 - s0) + std::fabs(w1 - s1));
    }
    return {static_cast<float>(gain * 1.01), static_cast<float>(std::max(2.0 * delta, 0x1p-20))};
}

// The cosine c for which x[j] + x[j + 2] = 2c·x[j + 1] fits x[0 … n − 1]
// best (least squares); 2 where none lies strictly between −1 and 1.
[[gnu::always_inline]] inline float tone_cosine(const float* x, std::size_t n) {
    std::array<double, 4> num{}, den{};
    std::size_t j = 0;
    for (; j + 4 + 2 <= n; j += 4)
        for (std::size_t l = 0; l < 4; ++l) {
            const double m = x[j + l + 1];
            num[l] += m * (static_cast<double>(x[j + l]) + static_cast<double>(x[j + l + 2]));
            den[l] += m * m;
        }
    for (; j + 2 < n; ++j) {
        const double m = x[j + 1];
        num[0] += m * (static_cast<double>(x[j]) + static_cast<double>(x[j + 2]));
        den[0] += m * m;
    }
    const double c = ((num[0] + num[1]) + (num[2] + num[3])) / (2.0 * ((den[0] + den[1]) + (den[2] + den[3])));
    return std::isfinite(c) && std::fabs(c) < 1.0 ? static_cast<float>(c) : 2.0f;
}

// The largest |x[j] − 2c·x[j + 1] + x[j + 2]| for j in 0 … n − 3; infinite
// when a value is not a number or infinite.
[[gnu::always_inline]] inline float tone_residual(const float* x, std::size_t n, float cosine) {
    const Lanes twice = broadcast(2.0f * cosine);
    Lanes m{}, all{};
    std::size_t j = 0;
    for (; j + kLanes + 2 <= n; j += kLanes) {
        const Lanes r = (load_lanes(x + j) + load_lanes(x + j + 2)) - twice * load_lanes(x + j + 1);
        m = max_lanes(abs_lanes(r), m);
        all += r;
    }
    float peak = max_of_lanes(m, 0.0f), sum = 0.0f;
    for (std::size_t l = 0; l < kLanes; ++l) sum += all[l];
    for (; j + 2 < n; ++j) {
        const float r = (x[j] + x[j + 2]) - 2.0f * cosine * x[j + 1];
        peak = std::fabs(r) > peak ? std::fabs(r) : peak;
        sum += r;
    }
    return std::isfinite(sum) ? peak : std::numeric_limits<float>::infinity();
}

// Where no interval can be passed over: every one of the `groups` groups
// open (with `again`, those open before stay so); how many are.
inline std::size_t all_open(std::array<bool, kChunkFrames / kScreenGroup + 1>& open, std::size_t groups, bool again) {
    const auto end = open.begin() + static_cast<std::ptrdiff_t>(groups);
    if (!again) std::fill(open.begin(), end, true);
    return static_cast<std::size_t>(std::count(open.begin(), end, true));
}

// The groups of kScreenGroup intervals 0 … len − 1 (the last one shorter)
// that hold an interval whose sinusoid of step `cosine` through its samples
// may exceed `limit`; `open[g]` for group g, and how many. `again`: only
// the groups open before are looked at (the limit has risen). Where that
// sinusoid has no crest inside the interval, it lies between the two
// samples; otherwise within its amplitude. Its slope at x_0 has the sign of
// x_1 − c·x_0, at x_1 the sign of c·x_1 − x_0 (for a step between nought and
// half a turn), so it has a crest inside where (x_1 − c·x_0)·(x_0 − c·x_1) is
// positive. (The amplitude through two samples near a zero crossing reads
// their noise many times over: 1/step times, 8 for 997 Hz at 48 kHz.) The
// squares are taken with room for their roundings: those of the products and
// sums, each within 2^−24 of the magnitudes' sum; the slopes' signs count
// only where they stand clear of theirs.
[[gnu::always_inline]] inline std::size_t tone_open_groups(const float* base, std::size_t len, float cosine,
                                                           float limit,
                                                           std::array<bool, kChunkFrames / kScreenGroup + 1>& open,
                                                           bool again) {
    const std::size_t groups = (len + kScreenGroup - 1) / kScreenGroup;
    if (!(limit > 0.0f)) {
        return all_open(open, groups, again);
    }
    const auto one_less = static_cast<double>(1.0f - cosine), one_more = static_cast<double>(1.0f + cosine);
    const auto lim = static_cast<double>(limit);
    const float bound = std::nextafter(static_cast<float>(lim * lim * one_less * one_more), 0.0f);
    const float k = 2.0f * (1.0f - cosine);
    const float apart = (1.0f - cosine) * (1.0f + cosine) * (1.0f + 0x1p-20f);
    const Lanes c = broadcast(cosine);
    // Beyond the amplitude's bound (not a number fails), and of those, the
    // intervals the sinusoid through whose samples lies between them
    // (looked at only where a group holds an interval of the first kind:
    // a float tone has few).
    const auto over = [&](Lanes x0, Lanes x1) __attribute__((always_inline)) {
        const Lanes d = x1 - x0, dd = d * d, p = k * (x0 * x1);
        return ~((dd + p) + 0x1p-22f * (dd + abs_lanes(p)) <= broadcast(bound));
    };
    const auto held = [&](Lanes x0, Lanes x1) __attribute__((always_inline)) {
        const Lanes rise = x1 - c * x0, fall = x0 - c * x1, clear = 0x1p-21f * (abs_lanes(x0) + abs_lanes(x1));
        const IntLanes between = ((rise > clear) & (fall < -clear)) | ((rise < -clear) & (fall > clear));
        return between & (max_lanes(x0 * x0, x1 * x1) * apart <= broadcast(bound));
    };
    std::size_t count = 0, g = 0, i = 0;
    for (; i + kScreenGroup <= len; i += kScreenGroup, ++g) {
        if (again && !open[g]) continue;
        IntLanes bad{};
#pragma GCC unroll 4
        for (std::size_t h = 0; h < kScreenGroup; h += kLanes)
            bad |= over(load_lanes(base + i + h), load_lanes(base + i + h + 1));
        if (any_lane(bad)) {
            bad = IntLanes{};
#pragma GCC unroll 4
            for (std::size_t h = 0; h < kScreenGroup; h += kLanes) {
                const Lanes x0 = load_lanes(base + i + h), x1 = load_lanes(base + i + h + 1);
                bad |= over(x0, x1) & ~held(x0, x1);
            }
        }
        open[g] = any_lane(bad);
        count += open[g] ? 1 : 0;
    }
    if (i < len && !(again && !open[g])) {
        // The last group, shorter, lane by lane.
        IntLanes bad{};
        for (; i < len; ++i) {
            const Lanes x0 = broadcast(base[i]), x1 = broadcast(base[i + 1]);
            bad |= over(x0, x1) & ~held(x0, x1);
        }
        open[g] = any_lane(bad);
        count += open[g] ? 1 : 0;
    }
    return count;
}

// Two steady tones. The same with r_j = x_j + a1·x_{j+1} + a2·x_{j+2} +
// a1·x_{j+3} + x_{j+4}, nought for two sinusoids of steps c and d (a1 =
// −2·(c + d), a2 = 2 + 4·c·d): the fine kernel at a point splits into
//   k_o = w_o + K_o + a1·K_{o−1} + a2·K_{o−2} + a1·K_{o−3} + K_{o−4},
// w nought but at offsets −1 … 2, so that the fine value there is
// Σ w_o·x_o + Σ K_j·r_j, within Σ|K|·max|r| of what the four samples around
// the interval give. Taken at the eleven points refined_crest reads (an
// eighth of a sample apart from −1/8 to 9/8), w gives those values but for
// that bound, and crest_top_of_points what refined_crest can read from them.
// Σ|K| is 0.53 for 9001 Hz and 15001 Hz at 48 kHz, 0.13 for 997 Hz and
// 1499 Hz, 22 for 19 kHz and 21 kHz; Σ|w| (W) up to 1.5, 1.25 and 25.
struct PairSplit {
    std::array<std::array<float, 4>, 11> w{};  // per point, the weights of x_−1 … x_2
    float gain = 0.0f;                         // Σ|K| at its largest, with room
    float spread = 0.0f;                       // W at its largest
    // Per sample, the largest weight of its in the values' half second
    // differences (of the float weights, the same at every point).
    std::array<float, 4> bends{};
    // The two tones through the four samples around an interval, each
    // u_i(τ) = α_i·cos(ω_i·(τ − ½)) + β_i·sin(ω_i·(τ − ½)): from the sums
    // s = x_0 + x_1, S = x_−1 + x_2 and the differences d = x_1 − x_0,
    // D = x_2 − x_−1, α_1 = p0·s + p1·S, α_2 = p2·s + p3·S, β_1 = p4·d + p5·D,
    // β_2 = p6·d + p7·D. Their sum lies within the amplitudes R_1 + R_2 at
    // every point; a parabola through three of its values an eighth of a
    // sample apart reads it at most (R_1·ω_1³ + R_2·ω_2³)/8192 higher within
    // half a spacing of the middle one (the interpolation's error: the third
    // derivative's largest magnitude times h³/16). `over` holds
    // 1 + ω_i³/8192, with room; `apart` the most the fine values lie from the
    // tones' beyond `gain`·max|r| (times the parabola's 1.25), and the
    // roundings of α and β, per the samples' peak. `parts` is false where the
    // filter's tones are not two distinct ones strictly inside the band.
    bool parts = false;
    std::array<float, 8> part{};
    std::array<float, 2> over{};
    float apart = 0.0f;
};

PairSplit pair_split(float a1, float a2) {
    static const auto kernels = [] {
        std::array<std::array<double, kRefineTaps>, 11> k{};
        for (std::size_t n = 0; n < k.size(); ++n) fine_kernel(0.125 * static_cast<double>(n) - 0.125, k[n]);
        return k;
    }();
    const double b1 = a1, b2 = a2;
    PairSplit split;
    double gain = 0.0, spread = 0.0;
    std::array<std::array<double, 4>, 11> exact{};
    for (std::size_t n = 0; n < kernels.size(); ++n) {
        const auto [sum, w] = split_kernel<5>(kernels[n], {1.0, b1, b2, b1, 1.0});
        exact[n] = w;
        double weights = 0.0;
        for (std::size_t k = 0; k < w.size(); ++k) {
            split.w[n][k] = static_cast<float>(w[k]);
            weights += std::fabs(w[k]);
        }
        gain = std::max(gain, sum);
        spread = std::max(spread, weights);
    }
    // The weights rounded to floats move a value by at most 2^−24 of W times
    // the samples' peak: within the room the caller leaves for roundings.
    split.gain = static_cast<float>(gain * (1.0 + 0x1p-10));
    split.spread = static_cast<float>(spread);
    for (std::size_t k = 0; k < 4; ++k) {
        double most = 0.0;
        for (std::size_t n = 1; n + 1 < split.w.size(); ++n)
            most = std::max(most, std::fabs(0.5 * (static_cast<double>(split.w[n - 1][k]) + split.w[n + 1][k]) -
                                            static_cast<double>(split.w[n][k])));
        split.bends[k] = static_cast<float>(most * (1.0 + 0x1p-20));
    }
    // The tones' cosines c and d: a1 = −2·(c + d), a2 = 2 + 4·c·d.
    const double sum = -0.5 * b1, product = 0.25 * (b2 - 2.0), disc = sum * sum - 4.0 * product;
    if (!(disc > 1e-6)) return split;
    const double c = 0.5 * (sum + std::sqrt(disc)), d = 0.5 * (sum - std::sqrt(disc));
    if (!(c < 1.0 - 1e-9 && d > -1.0 + 1e-9)) return split;
    const std::array<double, 2> step = {std::acos(c), std::acos(d)};
    const double c1 = std::cos(0.5 * step[0]), c2 = std::cos(0.5 * step[1]), c3 = std::cos(1.5 * step[0]),
                 c4 = std::cos(1.5 * step[1]);
    const double s1 = std::sin(0.5 * step[0]), s2 = std::sin(0.5 * step[1]), s3 = std::sin(1.5 * step[0]),
                 s4 = std::sin(1.5 * step[1]);
    const double even = 2.0 * (c1 * c4 - c2 * c3), odd = 2.0 * (s1 * s4 - s2 * s3);
    if (!(std::fabs(even) > 1e-6 && std::fabs(odd) > 1e-6)) return split;
    const std::array<double, 8> p = {c4 / even, -c2 / even, -c3 / even, c1 / even,
                                     s4 / odd,  -s2 / odd,  -s3 / odd,  s1 / odd};
    // The tones' weights of x_−1 … x_2 at each of the eleven points, against
    // the split's.
    double apart = 0.0;
    for (std::size_t n = 0; n < kernels.size(); ++n) {
        const double from_middle = 0.125 * static_cast<double>(n) - 0.125 - 0.5;
        const std::array<double, 2> cs = {std::cos(step[0] * from_middle), std::cos(step[1] * from_middle)},
                                    sn = {std::sin(step[0] * from_middle), std::sin(step[1] * from_middle)};
        // Per unit of s, S, d, D.
        const double of_s = p[0] * cs[0] + p[2] * cs[1], of_big_s = p[1] * cs[0] + p[3] * cs[1];
        const double of_d = p[4] * sn[0] + p[6] * sn[1], of_big_d = p[5] * sn[0] + p[7] * sn[1];
        const std::array<double, 4> tones = {of_big_s - of_big_d, of_s - of_d, of_s + of_d, of_big_s + of_big_d};
        double off = 0.0;
        for (std::size_t k = 0; k < 4; ++k) off += std::fabs(exact[n][k] - tones[k]);
        apart = std::max(apart, off);
    }
    double rows = 0.0;
    for (std::size_t k = 0; k < 8; k += 2) rows = std::max(rows, std::fabs(p[k]) + std::fabs(p[k + 1]));
    for (std::size_t k = 0; k < 8; ++k) split.part[k] = static_cast<float>(p[k]);
    for (std::size_t i = 0; i < 2; ++i)
        split.over[i] = static_cast<float>((1.0 + step[i] * step[i] * step[i] / 8000.0) * (1.0 + 0x1p-18));
    // The sums and differences within 2^−23 of twice the peak, α and β then
    // within 2^−21 of `rows` times it, the float weights within 2^−24 of
    // theirs.
    split.apart = static_cast<float>(1.25 * apart + 0x1p-18 * rows);
    split.parts = true;
    return split;
}

// The a1 and a2 for which r_j fits x[0 … n − 1] best (least squares); not
// numbers where the fit is not determined.
[[gnu::always_inline]] inline std::pair<float, float> pair_coefficients(const float* x, std::size_t n) {
    double uu = 0.0, uv = 0.0, vv = 0.0, su = 0.0, sv = 0.0;
    for (std::size_t j = 0; j + 4 < n; ++j) {
        const double s = static_cast<double>(x[j]) + x[j + 4], u = static_cast<double>(x[j + 1]) + x[j + 3],
                     v = x[j + 2];
        uu += u * u, uv += u * v, vv += v * v, su += s * u, sv += s * v;
    }
    const double det = uu * vv - uv * uv;
    if (!(std::fabs(det) > 1e-12 * uu * vv)) return {std::nanf(""), std::nanf("")};
    const double a1 = (-su * vv + sv * uv) / det, a2 = (-sv * uu + su * uv) / det;
    return {static_cast<float>(a1), static_cast<float>(a2)};
}

// The coefficients on a grid of 2^−16: the fits of one steady pair over the
// chunks of a file then mostly agree to the bit, and so their splits (the
// residual grows by at most 3·2^−17 of the samples' peak).
inline std::pair<float, float> rounded_pair(std::pair<float, float> a) {
    return {std::round(a.first * 0x1p16f) * 0x1p-16f, std::round(a.second * 0x1p16f) * 0x1p-16f};
}

// pair_split(a1, a2), the last one of the thread kept: a steady pair's
// stretches ask for the same one.
const PairSplit& last_pair_split(float a1, float a2) {
    struct Last {
        float a1 = std::numeric_limits<float>::quiet_NaN(), a2 = 0.0f;
        PairSplit split;
    };
    thread_local Last last;
    if (!(last.a1 == a1 && last.a2 == a2)) last.split = pair_split(a1, a2), last.a1 = a1, last.a2 = a2;
    return last.split;
}

// The largest |r_j| for j in 0 … n − 5; infinite when a value is not a
// number or infinite.
[[gnu::always_inline]] inline float pair_residual(const float* x, std::size_t n, float a1, float a2) {
    const Lanes b1 = broadcast(a1), b2 = broadcast(a2);
    Lanes m{}, all{};
    std::size_t j = 0;
    for (; j + kLanes + 4 <= n; j += kLanes) {
        const Lanes r = (load_lanes(x + j) + load_lanes(x + j + 4)) +
                        b1 * (load_lanes(x + j + 1) + load_lanes(x + j + 3)) + b2 * load_lanes(x + j + 2);
        m = max_lanes(abs_lanes(r), m);
        all += r;
    }
    float peak = max_of_lanes(m, 0.0f), sum = 0.0f;
    for (std::size_t l = 0; l < kLanes; ++l) sum += all[l];
    for (; j + 4 < n; ++j) {
        const float r = (x[j] + x[j + 4]) + a1 * (x[j + 1] + x[j + 3]) + a2 * x[j + 2];
        peak = std::fabs(r) > peak ? std::fabs(r) : peak;
        sum += r;
    }
    return std::isfinite(sum) ? peak : std::numeric_limits<float>::infinity();
}

// The groups of kScreenGroup intervals 0 … len − 1 (the last one shorter)
// that hold an interval whose crest, read from its four samples, may exceed
// `limit` once raised by 1.25 times `bound`; `open[g]` for group g, and how
// many (`again` as for tone_open_groups; `plain` the samples' peak). First
// by the largest of the eleven values and the largest half second
// difference q of three neighbours: a parabola through three reads within
// |q|/4 of the larger of two of them within half a spacing of the middle
// one, and its vertex there within |q|/4 of the middle one (smooth crests
// bend little); then, where that may exceed the limit, as
// crest_top_of_points reads them. Before either, q is bounded from the four
// samples (the weights of each in q at its largest, PairSplit::bends), and
// with it the values at the odd points from those at the even ones: most
// intervals lie so far below the limit that six values and that bound pass
// them. Each value is within 1.5·2^−23 of W times the samples' peak of its
// exact sum, which 2^−22 of it covers.
[[gnu::always_inline]] inline std::size_t pair_open_groups(const float* base, std::size_t len, const PairSplit& split,
                                                           float limit, float bound, float plain,
                                                           std::array<bool, kChunkFrames / kScreenGroup + 1>& open,
                                                           bool again) {
    const std::size_t groups = (len + kScreenGroup - 1) / kScreenGroup;
    const float reach = limit - 1.25f * bound;
    // (Samples beyond 2^100 could overflow the values.)
    if (!(reach > 0.0f) || !(plain <= 0x1p100f)) {
        return all_open(open, groups, again);
    }
    std::array<std::array<Lanes, 4>, 11> w;
    for (std::size_t n = 0; n < w.size(); ++n)
        for (std::size_t k = 0; k < 4; ++k) w[n][k] = broadcast(split.w[n][k]);
    const Lanes second = broadcast(reach);
    // Whether any of the eight intervals from i may exceed the limit; the
    // lanes past `len` count as passed.
    const Lanes b0 = broadcast(0.25f * split.bends[0]), b1 = broadcast(0.25f * split.bends[1]),
                b2 = broadcast(0.25f * split.bends[2]), b3 = broadcast(0.25f * split.bends[3]);
    const Lanes rounding = broadcast(0x1p-22f * split.spread * plain);
    // Before all, where the filter's tones are two: the amplitudes of those
    // through the four samples (see PairSplit::part), so that a steady pair
    // of tones is passed over at a fraction of the work. Not where that
    // cannot pass a steady pair whose amplitudes come within the raise of
    // the limit (tones near Nyquist, whose parabolas may read high by more).
    float amplitudes = split.parts ? reach - split.apart * plain : -1.0f;
    if (std::max(split.over[0], split.over[1]) * (limit / kRaiseFactor) > amplitudes) amplitudes = -1.0f;
    const Lanes p0 = broadcast(split.part[0]), p1 = broadcast(split.part[1]), p2 = broadcast(split.part[2]),
                p3 = broadcast(split.part[3]), p4 = broadcast(split.part[4]), p5 = broadcast(split.part[5]),
                p6 = broadcast(split.part[6]), p7 = broadcast(split.part[7]);
    const Lanes over1 = broadcast(split.over[0]), over2 = broadcast(split.over[1]);
    const Lanes within = broadcast(amplitudes);
    const auto fails = [&](std::size_t i) __attribute__((always_inline)) {
        const Lanes xm = load_lanes(base + i - 1), x0 = load_lanes(base + i), x1 = load_lanes(base + i + 1),
                    x2 = load_lanes(base + i + 2);
        if (amplitudes > 0.0f) {
            const Lanes sa = x0 + x1, sb = xm + x2, da = x1 - x0, db = x2 - xm;
            const Lanes alpha1 = p0 * sa + p1 * sb, alpha2 = p2 * sa + p3 * sb;
            const Lanes beta1 = p4 * da + p5 * db, beta2 = p6 * da + p7 * db;
            const Lanes r1 = sqrt_lanes(alpha1 * alpha1 + beta1 * beta1),
                        r2 = sqrt_lanes(alpha2 * alpha2 + beta2 * beta2);
            // Not a number fails; lanes past `len` pass.
            IntLanes held = over1 * r1 + over2 * r2 <= within;
            if (i + kLanes > len)
                for (std::size_t l = 0; l < kLanes; ++l) held[l] = i + l < len ? held[l] : -1;
            if (!any_lane(~held)) return false;
        }
        std::array<Lanes, 11> v;
        Lanes top{};
#pragma GCC unroll 6
        for (std::size_t n = 0; n < v.size(); n += 2) {
            v[n] = (w[n][0] * xm + w[n][1] * x0) + (w[n][2] * x1 + w[n][3] * x2);
            top = max_lanes(abs_lanes(v[n]), top);
        }
        IntLanes inside = IntLanes{} - 1;
        if (i + kLanes > len)
            for (std::size_t l = 0; l < kLanes; ++l) inside[l] = i + l < len ? -1 : 0;
        // The values' half second differences bounded from the samples
        // first: most intervals lie well below the limit. A value between
        // two lies within four times that of their larger.
        const Lanes bent =
            ((b0 * abs_lanes(xm) + b1 * abs_lanes(x0)) + (b2 * abs_lanes(x1) + b3 * abs_lanes(x2))) + rounding;
        // Not a number fails.
        IntLanes near = inside & ~(top + 5.0f * bent <= second);
        if (!any_lane(near)) return false;
#pragma GCC unroll 5
        for (std::size_t n = 1; n < v.size(); n += 2) {
            v[n] = (w[n][0] * xm + w[n][1] * x0) + (w[n][2] * x1 + w[n][3] * x2);
            top = max_lanes(abs_lanes(v[n]), top);
        }
        near &= ~(top + bent <= second);
        if (!any_lane(near)) return false;
        Lanes bend{};
#pragma GCC unroll 9
        for (std::size_t n = 2; n < v.size(); ++n)
            bend = max_lanes(abs_lanes(0.5f * (v[n - 2] + v[n]) - v[n - 1]), bend);
        // A sample that is not a number, or is infinite, leaves `bent` so:
        // such an interval fails.
        near &= ~((top + 0.25f * bend <= second) & (bent < broadcast(std::numeric_limits<float>::infinity())));
        if (!any_lane(near)) return false;
        return any_lane(near & ~crest_top_within(v, second));
    };
    std::size_t count = 0, g = 0;
    for (std::size_t i = 0; i < len; i += kScreenGroup, ++g) {
        if (again && !open[g]) continue;
        bool bad = false;
        for (std::size_t h = i; h < std::min(i + kScreenGroup, len); h += kLanes) bad = bad || fails(h);
        open[g] = bad;
        count += bad ? 1 : 0;
    }
    return count;
}

// What one channel's chunk leaves the next: whether it computed many outputs
// in full (where looking for a repeat pays), and the repeat a chunk was last
// read with, kept while the chunks stay busy and checked before any search
// (where one chunk differs, as at a single crest, the next may well repeat
// again). After a search that finds none, the next 15 chunks look for none.
// A stretch's first chunk looks for one as well (files are measured in
// stretches of 32 chunks: that chunk measured as usual would cost as much as
// all the others), without a pause when it finds none. Where the content
// near Nyquist was measured for the closer rise and did not give it (a tone
// near Nyquist), the next 15 chunks do not measure it for that. Where more
// than kWholeHighAsks crests of a chunk were estimated, the next measures its
// content near Nyquist over the whole of it at once.
struct RepeatHint {
    std::size_t repeat = 0;
    bool busy = false;
    bool whole_high = false;
    bool first = true;
    unsigned pause = 0;
    unsigned rise_pause = 0;
    // The step of the steady tone the channel's chunks follow (2 where they
    // follow none), and its split.
    float tone = 2.0f;
    ToneSplit tone_split;
    // The same of two tones, looked for only after a chunk that computed at
    // least half its outputs in full (`heavy`): where fewer are, that costs
    // less than reading each interval from its four samples.
    bool heavy = false;
    bool pair = false;
    float pair_a1 = 0.0f, pair_a2 = 0.0f;
    PairSplit pair_split;
};

// One channel of one chunk: base[0 … len] the frames of the chunk and the
// one after it, with kRefineHalf − 1 before and kRefineHalf after. Returns
// the largest value found, at least `peak`; `fine` is the largest value
// measured finely so far, which a crest must raise to be measured. `hint`
// is what the channel's chunk before left, and is left for the next. `work`
// counts what was done.
TOVU_WIDE_CLONES float exact_chunk_peak(const Interpolator& ip, const Refiner& rf, const float* base, std::size_t len,
                                        float peak, float& fine, std::atomic<float>& floor, const char* ahead,
                                        std::size_t ahead_lines, RepeatHint& hint, detail::TruePeakWork& work,
                                        const std::function<float()>& stretch_top) {
    const float* const start = base - (kRefineHalf - 1);
    const std::size_t all = len + kRefineTaps - 1;
    const float plain = abs_peak(start, all, 0.0f);
    peak = std::max(peak, abs_peak(base, len, 0.0f));
    detail::raise_floor(floor, peak);
    float running = std::max(peak, floor.load(std::memory_order_relaxed));
    // No value of the chunk can come near the largest so far.
    if (plain * ip.gain_bound * kBoundMargin < kRefineMargin * running) return peak;
    // The fourfold outputs of the interval from frame t sit at block[t]:
    // their windows end 24 frames on.
    const float* const block = base + kHalfTaps;
    // An interval is looked at further when its grid comes within `rise`
    // of the largest value so far: the most the fine interpolation can rise
    // above it, on smooth material far less than on any.
    const float bends = largest_second_difference(start, all);
    const SmoothRise& sr = smooth_rise();
    const float smooth = (sr.grid_d2 + sr.bend_d2 / 128.0f) * bends + (sr.grid_plain + sr.bend_plain / 128.0f) * plain;
    const auto threshold_of = [&](float value) { return std::max(kRefineMargin * value, value - smooth); };
    const GridEstimate& ge = grid_estimate();
    // The content near Nyquist, once measured, and the intervals [high_from,
    // high_to) whose estimates' windows it covers.
    float high = -1.0f;
    std::size_t high_from = 0, high_to = 0;
    // The same over the whole chunk, measured up front for the closer rise
    // below (negative where not).
    float chunk_high = -1.0f;
    // The rise by the content near Nyquist (GridRise), where that is the
    // closer one: for the intervals whose windows the measured content
    // covers, the same as those whose crests may be estimated (negative
    // where not used).
    float close_rise = -1.0f;
    // A repeat of the chunk and the intervals measured as usual with it (see
    // below; none measured as usual without one).
    std::size_t repeat = 0, repeat_from = 0, repeat_to = 0;
    // The content near Nyquist in the windows of the estimates' errors: of
    // every interval the estimates may read, or with a repeat of those
    // measured, from 128 frames before the first one's first frame to 129
    // after the last one's (the low pass reads 24 further, all held).
    // Where few crests need it (music, noise: one or two a chunk), it is
    // measured around the first that does, over the windows of the next
    // kLocalHigh intervals; where more do, over the whole chunk (see
    // RepeatHint).
    unsigned local_measures = 0, high_asks = 0;
    const auto content_near_nyquist = [&](std::size_t t) __attribute__((always_inline)) {
        ++high_asks;
        if (high >= 0.0f && t >= high_from && t < high_to) return high;
        if (repeat != 0) {
            high_from = repeat_from, high_to = repeat_to;
            high = high_band_peak(ge, base + repeat_from - kRefineHalf, repeat_to - repeat_from + 2 * kRefineHalf + 1);
        } else if (chunk_high >= 0.0f || hint.whole_high || local_measures == kLocalHighMeasures) {
            high_from = kEstimateMargin, high_to = len - kEstimateMargin;
            high =
                chunk_high >= 0.0f ? chunk_high : high_band_peak(ge, base - kHighBandLead, len + 2 * kHighBandLead + 1);
        } else {
            ++local_measures;
            high_from = t, high_to = std::min(t + kLocalHigh, len - kEstimateMargin);
            high = high_band_peak(ge, base + high_from - kRefineHalf, high_to - high_from + 2 * kRefineHalf + 1);
        }
        return high;
    };
    // Whether the content measured covers the windows of the intervals from
    // i to i + n − 1.
    const auto high_covers = [&](std::size_t i, std::size_t n) __attribute__((always_inline)) {
        return high >= 0.0f && i >= high_from && i + n <= high_to;
    };
    // The threshold of the interval from frame t, and of a group of `count`
    // from t: the closer one where the content near Nyquist covers all of
    // them.
    const auto covered = [&](std::size_t t, std::size_t count) __attribute__((always_inline)) {
        return close_rise >= 0.0f && t >= kEstimateMargin && t + count + kEstimateMargin <= len;
    };
    const auto threshold_at = [&](std::size_t t, float value, std::size_t count = 1) __attribute__((always_inline)) {
        return covered(t, count) ? std::max(kRefineMargin * value, value - close_rise) : threshold_of(value);
    };
    // With `estimate` kAskEstimate, an irregular crest that could be read
    // from its estimate is left for the caller, which returns with the
    // estimate (true returned); infinite, it is measured finely.
    constexpr float kAskEstimate = -1.0f;
    const auto take = [&](std::size_t t, float p1, float p2, float p3, float estimate) {
        const float near =
            std::max({std::fabs(p1), std::fabs(p2), std::fabs(p3), std::fabs(base[t]), std::fabs(base[t + 1])});
        if (!(near >= threshold_at(t, running))) return false;
        // A crest that cannot raise the largest value measured finely by
        // more than the factor is taken as read. (Not the largest sample:
        // the samples may lie well below every crest, as they do for a
        // steady tone at a quarter of the rate.)
        if (estimate == kAskEstimate) ++work.outlined;
        const IntervalCrest crest = interval_crest(base + t, p1, p2, p3);
        if (crest.height * (crest.regular ? 1.0f : kOutlineDoubt) <= kRaiseFactor * fine) return false;
        // An irregular crest is read from its estimate on the fourfold grid
        // when that, with its error, cannot raise the fine value by more than
        // the factor either; the content near Nyquist that bounds the error
        // is measured once per chunk, when first needed.
        if (!crest.regular && t >= kEstimateMargin && t + kEstimateMargin + 1 <= len) {
            if (estimate == kAskEstimate) return true;
            const float raise = kRaiseFactor * fine;
            if (estimate + 1.25f * ge.per_plain * plain <= raise) {
                const float near_nyquist = content_near_nyquist(t);
                ++work.estimated;
                if (estimate + 1.25f * (ge.per_high * near_nyquist + ge.per_plain * plain) <= raise) return false;
            }
        }
        ++work.refined;
        // At the chunk's first frame the points lie after it: the frame
        // before is not held (the chunk before measures that side).
        const int m = crest.at * static_cast<int>(kRefinePhases / 4);
        // The top of a crest the grid outlines well lies within an eighth of
        // a sample of its largest grid point; an irregular crest's anywhere
        // in the interval, and the points reach an eighth beyond each end,
        // so that one at either end lies between two of them (the parabola
        // through the last three reads a crest beyond them low).
        constexpr int kEighth = static_cast<int>(kRefinePhases / 8);
        const float v = crest.regular
                            ? refined_crest(rf, base + t, t == 0 ? std::max(m, kEighth) - kEighth : m - kEighth, 3)
                            : (t == 0 ? refined_crest(rf, base, 0, 10) : refined_crest(rf, base + t, -kEighth, 11));
        fine = std::max(fine, v);
        if (v > peak) {
            peak = v;
            detail::raise_floor(floor, v);
        }
        running = std::max(running, floor.load(std::memory_order_relaxed));
        return false;
    };
    // The threshold only rises: samples below it now never count.
    const bool samples_may_count = plain >= kRefineMargin * running;
    // The lanes of a run of eight from i whose crests may be estimated.
    const auto inside = [&](std::size_t i) __attribute__((always_inline)) {
        IntLanes r;
        for (std::size_t l = 0; l < kLanes; ++l)
            r[l] = i + l >= kEstimateMargin && i + l + kEstimateMargin + 1 <= len ? -1 : 0;
        return r;
    };
    // A run of eight from i, screened by its central 10 taps: all of its
    // taps. (Narrower sums between the two would pass over few runs the
    // screen lets through, on steady and on dense material alike.)
    std::size_t runs = 0;
    const auto run = [&](std::size_t i, float threshold) __attribute__((always_inline)) {
        ++runs;
        work.full_outputs += kLanes;
        const Folded8 f = folded_sums8<0>(ip, block, i);
        const Lanes p1 = (f.s + f.d) * 0.5f, p3 = (f.s - f.d) * 0.5f;
        // Side by side first, what take() would pass over: an interval below
        // the threshold, and one whose largest grid value is a sample with a
        // larger neighbour of its sign (the crest lies beyond) that cannot
        // raise the fine value. Comparisons with a value that is not a number
        // are false: such an interval goes to take().
        const Lanes x0 = load_lanes(base + i), x1 = load_lanes(base + i + 1);
        const Lanes xm = load_lanes(base + i - 1), x2 = load_lanes(base + i + 2);
        const Lanes a0 = abs_lanes(x0), a1 = abs_lanes(x1);
        const Lanes inner = max_lanes(max_lanes(abs_lanes(p1), abs_lanes(f.m)), abs_lanes(p3));
        const Lanes near = max_lanes(max_lanes(inner, a0), a1);
        const Lanes raise = broadcast(kRaiseFactor * fine);
        const IntLanes edge0 = (a0 >= inner) & (a0 >= a1) & ((xm * x0 > x0 * x0) | (x1 * x0 > x0 * x0)) & (a0 <= raise);
        const IntLanes edge4 = (a1 > inner) & (a1 > a0) & ((x0 * x1 > x1 * x1) | (x2 * x1 > x1 * x1)) & (a1 <= raise);
        const IntLanes passed = (near >= broadcast(threshold)) & ~(edge0 | edge4);
        if (!any_lane(passed)) return;
        // The estimates of the eight intervals at once: the grid beyond them
        // from their neighbours' lanes, and beyond the run from the
        // intervals before and after it.
        const auto estimates = [&]() __attribute__((always_inline)) {
            const auto before = lane_phases(ip, block, i - 1), after = lane_phases(ip, block, i + kLanes);
            // The lanes moved one on, the value of the run's neighbour coming in.
            const auto earlier = [](Lanes v, float first) __attribute__((always_inline)) {
                return __builtin_shufflevector(v, broadcast(first), 8, 0, 1, 2, 3, 4, 5, 6);
            };
            const auto later = [](Lanes v, float last) __attribute__((always_inline)) {
                return __builtin_shufflevector(v, broadcast(last), 1, 2, 3, 4, 5, 6, 7, 8);
            };
            const std::array<Lanes, 13> g = {
                xm, earlier(p1, before[0]), earlier(f.m, before[1]), earlier(p3, before[2]), x0, p1, f.m, p3,
                x1, later(p1, after[0]),    later(f.m, after[1]),    later(p3, after[2]),    x2};
            return estimated_crest_top(g);
        };
        IntLanes todo = passed;
        Lanes top = broadcast(std::numeric_limits<float>::infinity());
        bool estimated = false;
        // Once the content near Nyquist is measured over the run's windows
        // and known to be small, every crest of the run its estimate shows
        // cannot raise the fine value by more than the factor is read so,
        // without outlining it.
        if (high_covers(i, kLanes)) {
            const float reach = 1.25f * (ge.per_high * high + ge.per_plain * plain), raised = kRaiseFactor * fine;
            if (reach < raised - fine) {
                top = estimates();
                estimated = true;
                const IntLanes read = inside(i) & (top + reach <= broadcast(raised));
                work.estimated += count_lanes(passed & read);
                todo = passed & ~read;
                if (!any_lane(todo)) return;
            }
        }
        // The crests take() would outline and pass over, eight at once: on
        // steady material nearly every crest that comes near the largest
        // value ends here. Not once the chunk has irregular crests (its
        // content near Nyquist measured): the few that the estimates leave
        // are mostly measured finely, and outlining them side by side first
        // would only add to the work.
        if (high < 0.0f) {
            const IntLanes read =
                todo & outline_drops({load_lanes(base + i - 2), xm, x0, p1, f.m, p3, x1, x2, load_lanes(base + i + 3)},
                                     kRaiseFactor * fine);
            work.outlined += count_lanes(read);
            todo &= ~read;
            if (!any_lane(todo)) return;
        }
        IntLanes asked{};
        for (std::size_t l = 0; l < kLanes; ++l)
            if (todo[l] != 0 && take(i + l, p1[l], f.m[l], p3[l], kAskEstimate)) asked[l] = -1;
        if (!any_lane(asked)) return;
        if (!estimated) top = estimates();
        for (std::size_t l = 0; l < kLanes; ++l)
            if (asked[l] != 0) take(i + l, p1[l], f.m[l], p3[l], top[l]);
    };
    // The groups of the chunk screened first: by their central 10 taps, or
    // where the samples' second differences bound the rest more closely
    // (smooth material, tones), by the smooth sums; by the steady ones where
    // the chunk's samples also come within the threshold.
    const std::size_t screened = len / kScreenGroup * kScreenGroup;
    // With `repeat` found, the intervals of one repeat (rounded up to whole
    // groups), from the chunk's second group on, are measured as usual, and
    // every other interval of the chunk lies within the share of one of
    // them (see kRepeatShare). The interpolation over the interval from t
    // reads the frames from t − 127 to t + 128, all held for every interval
    // of a chunk; the estimates of the measured ones read their windows
    // whole, away from the chunk's ends.
    const auto repeats_within = [&](std::size_t q) __attribute__((always_inline)) {
        const std::size_t from = kScreenGroup, to = from + (q + kScreenGroup - 1) / kScreenGroup * kScreenGroup;
        static_assert(kScreenGroup >= kEstimateMargin);
        if (screened != len || to >= len) return false;
        // Every interval within (len − from) / q + 1 repeats of a measured
        // one, each pair of windows compared from the frame q − 127 on.
        const float error =
            repeat_error(base, q, static_cast<std::ptrdiff_t>(q) - static_cast<std::ptrdiff_t>(kRefineHalf - 1),
                         static_cast<std::ptrdiff_t>(len + kRefineHalf));
        const auto steps = static_cast<float>((len - from) / q + 1);
        if (!(steps * rf.gain * error <= kRepeatShare * running)) return false;
        repeat = q, repeat_from = from, repeat_to = to;
        return true;
    };
    // A repeat q as it is, or stretched to a multiple of it.
    const auto repeats = [&](std::size_t q) __attribute__((always_inline)) {
        return repeats_within(q) || (q < kLongRepeat && repeats_within((kLongRepeat + q - 1) / q * q));
    };
    bool searched = false;
    if (!(hint.repeat != 0 && repeats_within(hint.repeat)) && (hint.busy || hint.first) && hint.pause == 0) {
        // Probed at the chunk's middle, within the stretched repeat's
        // tolerance (each found is checked over the chunk), a few at most.
        searched = true;
        const std::size_t at = len / 2 > kLanes ? len / 2 - kLanes : 0;
        const std::size_t last = std::min(kMaxRepeat, at + kRefineHalf - 1);
        const float tolerance = kRepeatShare * running / (rf.gain * static_cast<float>(kChunkFrames / kLongRepeat + 1));
        std::size_t q = 0;
        for (int tries = 0; tries < 4; ++tries) {
            q = probe_repeat(base + at, q + 1, last, tolerance);
            if (q == 0 || repeats(q)) break;
        }
    }
    if (repeat != 0) {
        hint.repeat = repeat;
        work.repeated += len - (repeat_to - repeat_from);
    }
    if (searched && repeat == 0 && !hint.first)
        hint.pause = 15;
    else if (!searched && hint.pause > 0)
        --hint.pause;
    // One steady tone or two (see ToneSplit, PairSplit): where the bound of
    // every interval stays within the raise of the largest value measured
    // finely, the chunk is done; the groups of intervals whose bound may not
    // are looked at as usual. The tones of the chunk before are checked
    // first; others are looked for where that chunk was busy and this one
    // does not repeat, two tones where it was heavy (or where the chunk is a
    // stretch's first), first over the chunk's first 128 frames (noise and
    // music end there, at little cost).
    std::array<bool, kChunkFrames / kScreenGroup + 1> tone_open{};
    bool tone = false;
    if (repeat == 0 && (hint.tone < 1.0f || hint.pair || hint.heavy || hint.busy || hint.first)) {
        // The share of the raise the bound beyond the tones may take: up to
        // 85 % of it (a 16-bit tone's dither takes some 75 % at -20 dBFS);
        // the rest is room for their level to vary and for the fine
        // measurement of a crest. The more it takes, the more groups of
        // intervals go the usual way.
        const float room = 0x1p-10f * plain;
        constexpr std::size_t kQuick = 128;
        const auto beyond = [&](const ToneSplit& split, float r) {
            return split.gain * (r + 0x1p-19f * plain) + (split.delta + 0x1p-18f) * plain;
        };
        // Of two tones, with room for the roundings of the residual and of
        // the values from the four samples.
        const auto pair_beyond = [&](const PairSplit& split, float a1, float a2, float r) {
            const float rounding = 0x1p-21f * (2.0f + 2.0f * std::fabs(a1) + std::fabs(a2)) * plain;
            return split.gain * (r + rounding) + (0x1p-21f * split.spread + 0x1p-18f) * plain;
        };
        float residual = std::numeric_limits<float>::infinity();
        if (hint.tone < 1.0f) residual = tone_residual(start, all, hint.tone);
        if (!(hint.tone < 1.0f && beyond(hint.tone_split, residual) <= room) && !hint.pair) {
            hint.tone = 2.0f;
            const float quick = tone_cosine(start, kQuick);
            constexpr float kLeastGain = 0.5f;
            if (quick < 1.0f && kLeastGain * tone_residual(start, kQuick, quick) <= room) {
                const float cosine = tone_cosine(start, all);
                if (cosine < 1.0f) residual = tone_residual(start, all, cosine);
                if (cosine < 1.0f && kLeastGain * residual <= room) {
                    const ToneSplit split = tone_split(cosine);
                    if (beyond(split, residual) <= room) hint.tone = cosine, hint.tone_split = split;
                }
            }
        }
        if (hint.tone >= 1.0f && (hint.pair || hint.heavy || hint.first)) {
            if (hint.pair) residual = pair_residual(start, all, hint.pair_a1, hint.pair_a2);
            if (!(hint.pair && pair_beyond(hint.pair_split, hint.pair_a1, hint.pair_a2, residual) <= room)) {
                hint.pair = false;
                const auto [q1, q2] = pair_coefficients(start, kQuick);
                constexpr float kLeastGain = 0.1f;
                if (std::isfinite(q1 + q2) && kLeastGain * pair_residual(start, kQuick, q1, q2) <= room) {
                    const auto [a1, a2] = rounded_pair(pair_coefficients(start, all));
                    if (std::isfinite(a1 + a2)) residual = pair_residual(start, all, a1, a2);
                    if (std::isfinite(a1 + a2) && kLeastGain * residual <= room) {
                        const PairSplit& split = last_pair_split(a1, a2);
                        if (pair_beyond(split, a1, a2, residual) <= room)
                            hint.pair = true, hint.pair_a1 = a1, hint.pair_a2 = a2, hint.pair_split = split;
                    }
                }
            }
        }
        if (hint.tone < 1.0f || hint.pair) {
            const bool single = hint.tone < 1.0f;
            const float bound = single ? beyond(hint.tone_split, residual)
                                       : pair_beyond(hint.pair_split, hint.pair_a1, hint.pair_a2, residual);
            const auto open_groups = [&](bool again) __attribute__((always_inline)) {
                const float raise = kRaiseFactor * fine;
                return single ? tone_open_groups(base, len, hint.tone, raise - bound, tone_open, again)
                              : pair_open_groups(base, len, hint.pair_split, raise, bound, plain, tone_open, again);
            };
            std::size_t open = open_groups(false);
            // A value measured finely: the groups are looked at again when
            // it raised the fine value.
            const auto measured = [&](float v, float before) __attribute__((always_inline)) {
                fine = std::max(fine, v);
                if (v > peak) {
                    peak = v;
                    detail::raise_floor(floor, v);
                }
                running = std::max(running, floor.load(std::memory_order_relaxed));
                if (fine > before) open = open_groups(true);
            };
            if (open > 0 && len > 1) {
                // Measured finely on either side of the chunk's largest
                // sample: for a tone, its crest lies in one of the two
                // intervals.
                const float top = abs_peak(base + 1, len - 1, 0.0f);
                std::size_t at = 1;
                while (at + 1 < len && !(std::fabs(base[at]) >= top)) ++at;
                constexpr int kEighth = static_cast<int>(kRefinePhases / 8);
                const float before = fine;
                float v = 0.0f;
                for (std::size_t t = std::max<std::size_t>(at - 1, 1); t <= at; ++t) {
                    ++work.refined;
                    v = std::max(v, refined_crest(rf, base + t, -kEighth, 11));
                }
                measured(v, before);
            }
            // Still open: the largest value measured so far lies below the
            // crests of the stretch's louder parts (its first chunks). The
            // crest at the stretch's largest sample, measured once, is
            // nearer them.
            if (open > 0 && stretch_top) measured(stretch_top(), fine);
            if (open == 0) {
                hint.busy = true;
                hint.first = false;
                return peak;
            }
            tone = true;
        }
    }
    // Where the samples' second differences bound the rise loosely (high
    // tones), the content near Nyquist is measured once for the chunk and
    // bounds it instead, when that is closer: the fine interpolation at the
    // grid's points by GridRise, between them bending as SmoothRise bounds
    // it. Only without a repeat (with one, the estimates measure the content
    // of the repeat alone), and only where the loose rise lets through
    // crests well below the largest value (by more than 2 %) and the chunk
    // before was busy: on lower tones, and on music, where few chunks come
    // near the largest value, the measurement would cost more than the
    // crests it spares.
    if (hint.rise_pause > 0) {
        --hint.rise_pause;
    } else if (repeat == 0 && hint.busy && smooth > 0.02f * running) {
        const GridRise& gr = grid_rise();
        const float bend = (sr.bend_d2 * bends + sr.bend_plain * plain) / 128.0f;
        const float fixed = gr.per_plain * plain + bend;
        if (fixed < 0.5f * smooth) {
            chunk_high = high_band_peak(ge, base - kHighBandLead, len + 2 * kHighBandLead + 1);
            const float rise = (fixed + gr.per_high * chunk_high) * kBoundMargin;
            if (rise < 0.5f * smooth)
                close_rise = rise;
            else
                hint.rise_pause = 15;
        }
    }
    alignas(32) std::array<float, kChunkFrames> screen;
    // The outputs of the chunk, or with a repeat those measured; the
    // samples the next chunk adds are asked for on the way, or after those
    // the screen leaves out.
    const auto screen_parts = [&]<bool Samples, std::size_t From>(
        const std::array<Lanes, kHalfTaps - From>& sum_lanes, const std::array<Lanes, kHalfTaps - From>& diff_lanes,
        const std::array<Lanes, kHalfTaps - From>& mid_lanes) __attribute__((always_inline)) {
        if (repeat == 0) {
            screen_outputs<Samples, From>(sum_lanes, diff_lanes, mid_lanes, base, block, screened, screen.data(), ahead,
                                          ahead_lines);
            return;
        }
        const std::size_t n = repeat_to - repeat_from, lines = std::min(ahead_lines, n / kLanes);
        screen_outputs<Samples, From>(sum_lanes, diff_lanes, mid_lanes, base + repeat_from, block + repeat_from, n,
                                      screen.data() + repeat_from, ahead, lines);
        for (std::size_t l = lines; l < ahead_lines; ++l) _mm_prefetch(ahead + l * 64, _MM_HINT_T0);
    };
    float screen_reach = reach_of(ip, plain, ip.screen_tail_bound);
    const float smooth_reach = (ip.smooth_tail_bound * bends + ip.gain_bound * 0x1p-16f * plain) * kBoundMargin;
    const float steady_reach = (ip.steady_tail_bound * bends + ip.gain_bound * 0x1p-16f * plain) * kBoundMargin;
    if (steady_reach < 0.5f * screen_reach && plain >= threshold_of(running)) {
        screen_reach = steady_reach;
        if (samples_may_count)
            screen_parts.template operator()<true, kSteadyFrom>(ip.steady_sum_lanes, ip.steady_diff_lanes,
                                                                ip.steady_mid_lanes);
        else
            screen_parts.template operator()<false, kSteadyFrom>(ip.steady_sum_lanes, ip.steady_diff_lanes,
                                                                 ip.steady_mid_lanes);
    } else if (smooth_reach < 0.5f * screen_reach) {
        screen_reach = smooth_reach;
        if (samples_may_count)
            screen_parts.template operator()<true, kSmoothFrom>(ip.smooth_sum_lanes, ip.smooth_diff_lanes,
                                                                ip.smooth_mid_lanes);
        else
            screen_parts.template operator()<false, kSmoothFrom>(ip.smooth_sum_lanes, ip.smooth_diff_lanes,
                                                                 ip.smooth_mid_lanes);
    } else {
        const auto tail = [&](const std::array<Lanes, kHalfTaps>& all_taps) {
            std::array<Lanes, kHalfTaps - kScreenFrom> t;
            std::copy(all_taps.begin() + kScreenFrom, all_taps.end(), t.begin());
            return t;
        };
        const auto g_sum = tail(ip.sum_lanes), g_diff = tail(ip.diff_lanes), g_mid = tail(ip.mid_lanes);
        if (samples_may_count)
            screen_parts.template operator()<true, kScreenFrom>(g_sum, g_diff, g_mid);
        else
            screen_parts.template operator()<false, kScreenFrom>(g_sum, g_diff, g_mid);
    }
    std::size_t i = 0;
    for (; i < screened; i += kScreenGroup) {
        if (repeat != 0 && (i < repeat_from || i >= repeat_to)) continue;
        if (tone && !tone_open[i / kScreenGroup]) continue;
        const float threshold = threshold_at(i, running, kScreenGroup);
        // From zero: a value that is not a number drops out of the group's
        // largest, and cannot hide its lane's other values.
        Lanes near{};
#pragma GCC unroll 4
        for (std::size_t h = 0; h < kScreenGroup; h += kLanes)
            near = max_lanes(load_lanes(screen.data() + i + h), near);
        if (!any_lane(near + screen_reach >= broadcast(threshold))) continue;
        for (std::size_t h = i; h < i + kScreenGroup; h += kLanes)
            if (any_lane(load_lanes(screen.data() + h) + screen_reach >= broadcast(threshold))) run(h, threshold);
    }
    if (tone && !tone_open[screened / kScreenGroup]) i = len;
    for (; i + kLanes <= len; i += kLanes) run(i, threshold_at(i, running, kLanes));
    for (; i < len; ++i) {
        const auto [p1, p2, p3] = scalar_phases(ip, block, i);
        take(i, p1, p2, p3, std::numeric_limits<float>::infinity());
    }
    hint.busy = repeat != 0 || runs * kLanes * 8 >= len;
    hint.heavy = repeat == 0 && runs * kLanes * 2 >= len;
    hint.whole_high = high_asks > kWholeHighAsks;
    if (!hint.busy) hint.repeat = 0;
    hint.first = false;
    return peak;
}

}  // namespace

float measure_true_peak(std::span<const float> samples, unsigned channels, bool oversample, unsigned threads) {
    const std::size_t c = channels == 0 ? 1 : channels;
    const std::size_t n = samples.size();
    if (n == 0) return 0.0f;
    threads = detail::resolve_threads(threads);
    const std::size_t frames = n / c;

    if (oversample && frames >= kMinOversampleFrames) {
        // The sample peak is taken on the way, while a chunk is in the cache.
        // The samples of a partial last frame count as samples.
        const float tail = abs_peak(samples.data() + frames * c, n - frames * c, 0.0f);
        return filter_chunks(samples.data(), c, frames, nullptr, tail, threads, true);
    }

    // The sample peak, in stretches of at least 4 Mi samples per thread.
    constexpr std::size_t kMinStretch = std::size_t{1} << 22;
    const std::size_t stretches = std::clamp<std::size_t>(n / kMinStretch, 1, threads);
    std::vector<float> peaks(stretches, 0.0f);
    detail::parallel_for(stretches, threads, [&](std::size_t s) {
        const std::size_t a = n * s / stretches, b = n * (s + 1) / stretches;
        peaks[s] = abs_peak(samples.data() + a, b - a, 0.0f);
    });
    return *std::max_element(peaks.begin(), peaks.end());
}

float exact_true_peak(std::span<const float> samples, unsigned channels, unsigned threads) {
    const std::size_t c = channels == 0 ? 1 : channels;
    const std::size_t frames = samples.size() / c;
    if (frames < kMinOversampleFrames) return measure_true_peak(samples, channels, false, threads);
    threads = detail::resolve_threads(threads);
    // Stretches side by side, each measuring finely only near the largest
    // value found by any; the samples of a partial last frame count as
    // samples.
    std::atomic<float> floor{abs_peak(samples.data() + frames * c, samples.size() - frames * c, 0.0f)};
    const std::size_t chunks = (frames + kChunkFrames - 1) / kChunkFrames;
    const std::size_t stretches = threads <= 1 ? 1 : std::clamp<std::size_t>(4 * std::size_t{threads}, 1, chunks);
    detail::parallel_for(stretches, threads, [&](std::size_t s) {
        const std::size_t from = chunks * s / stretches * kChunkFrames;
        const std::size_t to = std::min(frames, chunks * (s + 1) / stretches * kChunkFrames);
        detail::exact_true_peak_of_stretch(samples.data(), c, 0, frames, from, to, floor);
    });
    return floor.load();
}

namespace {

// Frames an ExactTruePeakMeter measures at once: 64 chunks.
constexpr std::size_t kExactStretchFrames = 64 * kChunkFrames;

}  // namespace

ExactTruePeakMeter::ExactTruePeakMeter(unsigned channels, unsigned threads)
    : channels_(channels == 0 ? 1 : channels), threads_(detail::resolve_threads(threads)) {}

void ExactTruePeakMeter::push(std::span<const float> samples) {
    const std::size_t c = channels_;
    detail::push_whole_frames(samples, c, carry_,
                              [this](const float* x, std::size_t frames) { take_frames(x, frames); });
}

void ExactTruePeakMeter::take_frames(const float* x, std::size_t frames) {
    const std::size_t c = channels_;
    pending_.insert(pending_.end(), x, x + frames * c);
    frames_ += frames;
    // A stretch is measured once the frames its measurement reads after it
    // are here.
    while (frames_ >= measured_ + kExactStretchFrames + detail::kExactPeakTrail) {
        const std::uint64_t to = measured_ + kExactStretchFrames;
        peak_ = std::max(peak_, measure(to, peak_));
        measured_ = to;
        // Keep the lead of the next stretch.
        const std::uint64_t keep_from = measured_ - std::min<std::uint64_t>(measured_, detail::kExactPeakLead);
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>((keep_from - pending_first_) * c));
        pending_first_ = keep_from;
    }
}

float ExactTruePeakMeter::measure(std::uint64_t to, float floor) const {
    const std::size_t c = channels_;
    const std::size_t held = pending_.size() / c;
    std::atomic<float> shared{floor};
    const std::size_t chunks = static_cast<std::size_t>((to - measured_ + kChunkFrames - 1) / kChunkFrames);
    const std::size_t parts = threads_ <= 1 ? 1 : std::clamp<std::size_t>(chunks, 1, 4 * std::size_t{threads_});
    detail::parallel_for(parts, threads_, [&](std::size_t part) {
        const std::uint64_t from = measured_ + chunks * part / parts * kChunkFrames;
        const std::uint64_t end = std::min<std::uint64_t>(to, measured_ + chunks * (part + 1) / parts * kChunkFrames);
        if (end > from) detail::exact_true_peak_of_stretch(pending_.data(), c, pending_first_, held, from, end, shared);
    });
    return shared.load();
}

float ExactTruePeakMeter::peak() const {
    const float tail = abs_peak(carry_.data(), carry_.size(), 0.0f);
    if (frames_ < detail::kMinTruePeakFrames) return std::max(tail, abs_peak(pending_.data(), pending_.size(), 0.0f));
    // The frames not measured yet, with silence after the last.
    return std::max({peak_, tail, frames_ > measured_ ? measure(frames_, peak_) : peak_});
}

namespace detail {

float exact_true_peak_of_stretch(const float* x, std::size_t channels, std::uint64_t x_first, std::size_t x_frames,
                                 std::uint64_t from, std::uint64_t to, std::atomic<float>& floor, TruePeakWork* work) {
    const std::size_t c = channels == 0 ? 1 : channels;
    const Interpolator& ip = interpolator();
    const Refiner& rf = refiner();
    constexpr std::size_t kLead = kRefineHalf - 1;
    // One frame more than the measurement reads after a chunk, kept silent:
    // the fine points beyond the chunk's last interval (an eighth of a sample
    // past its end) weigh it with the window's last tap.
    const std::size_t stride = kLead + kChunkFrames + kRefineHalf + 1;
    std::vector<float> buffer(c * stride);
    const std::uint64_t x_end = x_first + x_frames;
    float peak = 0.0f;
    float fine = 0.0f;
    TruePeakWork done;
    std::vector<RepeatHint> hints(c);
    // Frames t0 − 127 … t0 + len + 127 of every channel of the chunk from
    // t0 into `into`; silence where x holds none. The frames held.
    const auto fill = [&](std::vector<float>& into, std::uint64_t t0, std::size_t len) {
        const std::uint64_t want_from = t0 - std::min<std::uint64_t>(t0, kLead);
        const std::uint64_t want_to = t0 + len + kRefineHalf;
        const std::uint64_t have_from = std::max(want_from, x_first), have_to = std::min(want_to, x_end);
        const std::size_t front = static_cast<std::size_t>(kLead - (t0 - have_from));
        const std::size_t used = static_cast<std::size_t>(kLead + len + kRefineHalf + 1);
        const std::size_t got = have_to > have_from ? static_cast<std::size_t>(have_to - have_from) : 0;
        if (got > 0) deinterleave(into.data() + front, stride, x + (have_from - x_first) * c, got, c);
        for (std::size_t ch = 0; ch < c; ++ch) {
            float* w = into.data() + ch * stride;
            std::fill(w, w + front, 0.0f);
            std::fill(w + front + got, w + used, 0.0f);
        }
        return have_to;
    };
    // The crest at the stretch's largest sample, measured finely once when a
    // steady chunk asks for it: the two intervals beside that sample, as the
    // chunk holding them measures them.
    std::optional<float> top_crest;
    std::vector<float> top_buffer;
    const std::function<float()> stretch_top = [&] {
        if (top_crest) return *top_crest;
        top_crest = 0.0f;
        const std::uint64_t end = std::min(to, x_end);
        if (end <= from || from < x_first) return *top_crest;
        const float* const first = x + (from - x_first) * c;
        const auto n = static_cast<std::size_t>(end - from) * c;
        const float top = abs_peak(first, n, 0.0f);
        if (!(top > 0.0f) || !std::isfinite(top)) return *top_crest;
        std::size_t at = 0;
        while (at + 1 < n && !(std::fabs(first[at]) >= top)) ++at;
        const std::uint64_t t = from + at / c;
        const std::size_t ch = at % c;
        const std::uint64_t t0 = from + (t - from) / kChunkFrames * kChunkFrames;
        const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkFrames, to - t0));
        top_buffer.resize(c * stride);
        fill(top_buffer, t0, len);
        const float* const base = top_buffer.data() + ch * stride + kLead;
        constexpr int kEighth = static_cast<int>(kRefinePhases / 8);
        const auto local = static_cast<std::size_t>(t - t0);
        float v = 0.0f;
        for (std::size_t u = local == 0 ? 0 : local - 1; u <= local && u < len; ++u) {
            ++done.refined;
            v = std::max(v, u == 0 ? refined_crest(rf, base, 0, 10) : refined_crest(rf, base + u, -kEighth, 11));
        }
        top_crest = v;
        return v;
    };
    for (std::uint64_t t0 = from; t0 < to; t0 += kChunkFrames) {
        const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkFrames, to - t0));
        const std::uint64_t have_to = fill(buffer, t0, len);
        // The samples the next chunk adds, asked for from memory while this
        // one is screened, a share of them during each channel.
        const std::uint64_t next_to = std::min<std::uint64_t>(have_to + kChunkFrames, x_end);
        const char* const ahead = reinterpret_cast<const char*>(x + (have_to - x_first) * c);
        const std::size_t ahead_lines = have_to < next_to ? (next_to - have_to) * c * sizeof(float) / 64 + 1 : 0;
        for (std::size_t ch = 0; ch < c; ++ch) {
            float* w = buffer.data() + ch * stride;
            const std::size_t first_line = ahead_lines * ch / c, end_line = ahead_lines * (ch + 1) / c;
            peak = exact_chunk_peak(ip, rf, w + kLead, len, peak, fine, floor, ahead + first_line * 64,
                                    end_line - first_line, hints[ch], done, stretch_top);
        }
    }
    if (work != nullptr) {
        work->full_outputs += done.full_outputs;
        work->outlined += done.outlined;
        work->refined += done.refined;
        work->estimated += done.estimated;
        work->repeated += done.repeated;
    }
    return peak;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Integrated loudness

namespace {

// Four streams of double precision side by side: two SSE registers on the
// baseline processor, one AVX register where the AVX2 clone runs; every lane
// does the same operations in the same order on both (no fused
// multiply-add), so the sums never depend on the processor.
typedef double Doubles4 __attribute__((vector_size(32)));
constexpr std::size_t kStreamLanes = 4;
constexpr std::size_t kMaxStreams = 3 * kStreamLanes;  // streams filtered at once

struct KCoeffs {
    double sb0, sb1, sb2, sa1, sa2, ha1, ha2;
};

template <std::size_t V>
struct StreamState {
    Doubles4 s1[V]{}, s2[V]{}, h1[V]{}, h2[V]{};
};

// Runs the K-weighting filters of 4·V streams over the frames from … from +
// n − 1 (stream i reads src[i][f·stride]); with `Sum`, sum[v] receives the
// squared outputs of vector v. The state stays in registers for the run.
template <std::size_t V, bool Sum>
[[gnu::always_inline]] inline void run_streams(const float* const* src, std::size_t stride, std::size_t from,
                                               std::size_t n, const KCoeffs& k, StreamState<V>& st, Doubles4* sum) {
    const Doubles4 sb0 = Doubles4{} + k.sb0, sb1 = Doubles4{} + k.sb1, sb2 = Doubles4{} + k.sb2,
                   sa1 = Doubles4{} + k.sa1, sa2 = Doubles4{} + k.sa2, ha1 = Doubles4{} + k.ha1,
                   ha2 = Doubles4{} + k.ha2;
    Doubles4 s1[V], s2[V], h1[V], h2[V], acc[V];
#pragma GCC unroll 4
    for (std::size_t v = 0; v < V; ++v) {
        s1[v] = st.s1[v];
        s2[v] = st.s2[v];
        h1[v] = st.h1[v];
        h2[v] = st.h2[v];
        acc[v] = Doubles4{};
    }
    for (std::size_t f = from; f < from + n; ++f) {
        const std::size_t at = f * stride;
#pragma GCC unroll 4
        for (std::size_t v = 0; v < V; ++v) {
            Doubles4 x;
#pragma GCC unroll 4
            for (std::size_t l = 0; l < kStreamLanes; ++l) x[l] = src[v * kStreamLanes + l][at];
            // Shelf, then the high pass with the numerator 1, −2, 1 (transposed
            // direct form II).
            const Doubles4 y1 = sb0 * x + s1[v];
            s1[v] = (sb1 * x + s2[v]) - sa1 * y1;
            s2[v] = sb2 * x - sa2 * y1;
            const Doubles4 y2 = y1 + h1[v];
            h1[v] = (h2[v] - 2.0 * y1) - ha1 * y2;
            h2[v] = y1 - ha2 * y2;
            if constexpr (Sum) acc[v] += y2 * y2;
        }
    }
#pragma GCC unroll 4
    for (std::size_t v = 0; v < V; ++v) {
        st.s1[v] = s1[v];
        st.s2[v] = s2[v];
        st.h1[v] = h1[v];
        st.h2[v] = h2[v];
        if constexpr (Sum) sum[v] = acc[v];
    }
}

// From rest: `warm` frames unmeasured, then `pieces` pieces alternately
// len_a and len_b frames long; out[p·4V + i] is the sum of squares of stream
// i over piece p.
template <std::size_t V>
[[gnu::always_inline]] inline void filter_streams_v(const float* const* src, std::size_t stride, std::size_t warm,
                                                    std::size_t pieces, std::size_t len_a, std::size_t len_b,
                                                    const KCoeffs& k, double* out) {
    StreamState<V> st;
    run_streams<V, false>(src, stride, 0, warm, k, st, nullptr);
    std::size_t f = warm;
    for (std::size_t p = 0; p < pieces; ++p) {
        const std::size_t len = p % 2 == 0 ? len_a : len_b;
        Doubles4 sum[V];
        run_streams<V, true>(src, stride, f, len, k, st, sum);
        std::memcpy(out + p * V * kStreamLanes, sum, sizeof sum);
        f += len;
    }
}

TOVU_WIDE_CLONES void filter_streams(const float* const* src, std::size_t stride, std::size_t vectors, std::size_t warm,
                                     std::size_t pieces, std::size_t len_a, std::size_t len_b, const KCoeffs& k,
                                     double* out) {
    if (vectors >= 3)
        filter_streams_v<3>(src, stride, warm, pieces, len_a, len_b, k, out);
    else if (vectors == 2)
        filter_streams_v<2>(src, stride, warm, pieces, len_a, len_b, k, out);
    else
        filter_streams_v<1>(src, stride, warm, pieces, len_a, len_b, k, out);
}

// Largest magnitude of a section's poles (not a number when undefined).
double pole_radius(const Biquad& b) {
    const double disc = b.a1 * b.a1 - 4.0 * b.a2;
    if (disc < 0.0) return std::sqrt(b.a2);
    const double r = std::sqrt(disc);
    return std::max(std::fabs(-b.a1 + r), std::fabs(-b.a1 - r)) / 2.0;
}

}  // namespace

IntegratedLoudnessMeter::IntegratedLoudnessMeter(unsigned channels, std::uint32_t sample_rate, unsigned threads,
                                                 bool keep_steps)
    : channels_(channels == 0 ? 1 : channels),
      threads_(detail::resolve_threads(threads)),
      keep_steps_(keep_steps),
      block_(samples_for(0.4, sample_rate)),
      hop_(samples_for(0.1, sample_rate)),
      shelf_(k_weighting_shelf(sample_rate)),
      high_pass_(k_weighting_high_pass(sample_rate)) {
    if (hop_ == 0 || block_ == 0) return;
    piece_a_ = block_ % hop_;
    // A filter started from rest long enough for its slowest pole to decay
    // by e^−45 reaches the segment with an error below 1e−15 of the signal
    // (the high pass's double pole adds a factor of the length), under the
    // rounding of the sums; a filter that does not decay warms up for 250 ms.
    const double rho = std::max(pole_radius(shelf_), pole_radius(high_pass_));
    warm_ = rho >= 0.0 && rho < 1.0 ? static_cast<std::uint64_t>(std::ceil(45.0 / -std::log(rho)))
                                    : samples_for(0.25, sample_rate);
    // Segments of at least twelve warm-ups.
    steps_ = std::max<std::uint64_t>(1, (12 * warm_ + hop_ - 1) / hop_);
    segment_ = steps_ * hop_;
    group_ = (kMaxStreams + channels_ - 1) / channels_;
}

void IntegratedLoudnessMeter::push(std::span<const float> samples) {
    if (closed_) return;
    const std::size_t c = channels_;
    detail::push_whole_frames(samples, c, carry_,
                              [this](const float* x, std::size_t frames) { take_frames(x, frames); });
}

std::size_t IntegratedLoudnessMeter::pieces_within(std::uint64_t len) const {
    std::uint64_t pos = 0;
    std::size_t p = 0;
    while (p < 2 * steps_) {
        const std::uint64_t piece = p % 2 == 0 ? piece_a_ : hop_ - piece_a_;
        if (pos + piece > len) break;
        pos += piece;
        ++p;
    }
    return p;
}

void IntegratedLoudnessMeter::filter_segments(std::span<const float* const> runs, std::uint64_t first,
                                              std::uint64_t last_len, double* out) const {
    const std::size_t c = channels_;
    const std::size_t n = runs.size();
    // Segments of one length and warm-up go together: segment 0 (no
    // warm-up) and a shorter last one on their own.
    struct Group {
        std::size_t at, count;
    };
    std::vector<Group> groups;
    std::size_t i = 0;
    if (first == 0 && n > 0) groups.push_back({i++, 1});
    const std::size_t whole_end = last_len < segment_ ? n - 1 : n;
    while (i < whole_end) {
        const std::size_t count = std::min<std::size_t>(group_, whole_end - i);
        groups.push_back({i, count});
        i += count;
    }
    if (i < n) groups.push_back({i, n - i});

    const KCoeffs k{shelf_.b0, shelf_.b1, shelf_.b2, shelf_.a1, shelf_.a2, high_pass_.a1, high_pass_.a2};
    const std::size_t per_segment = 2 * steps_ * c;
    detail::parallel_for(groups.size(), threads_, [&](std::size_t g) {
        const Group grp = groups[g];
        const bool last = grp.at + grp.count == n;
        const std::size_t pieces = pieces_within(last ? last_len : segment_);
        const std::size_t warm = first + grp.at == 0 ? 0 : warm_;
        const std::size_t streams = grp.count * c;
        std::vector<double> sums(pieces * kMaxStreams);
        for (std::size_t s0 = 0; s0 < streams; s0 += kMaxStreams) {
            const std::size_t ns = std::min(kMaxStreams, streams - s0);
            const std::size_t vectors = (ns + kStreamLanes - 1) / kStreamLanes;
            // Lanes past the last stream repeat it.
            std::array<const float*, kMaxStreams> src{};
            for (std::size_t j = 0; j < vectors * kStreamLanes; ++j) {
                const std::size_t s = s0 + std::min(j, ns - 1);
                src[j] = runs[grp.at + s / c] + s % c;
            }
            filter_streams(src.data(), c, vectors, warm, pieces, piece_a_, hop_ - piece_a_, k, sums.data());
            for (std::size_t j = 0; j < ns; ++j) {
                const std::size_t s = s0 + j;
                double* dst = out + (grp.at + s / c) * per_segment + s % c;
                for (std::size_t p = 0; p < pieces; ++p) dst[p * c] = sums[p * vectors * kStreamLanes + j];
            }
        }
    });
}

// Block j covers frames j·hop … j·hop + block − 1: the steps j … j + q − 1
// (q = block / hop) and the first piece of step j + q.
std::uint64_t IntegratedLoudnessMeter::add_blocks(std::span<const double> steps, std::uint64_t base, std::uint64_t next,
                                                  std::uint64_t covered, std::vector<double>& energies) const {
    const std::size_t c = channels_;
    const std::uint64_t q = block_ / hop_;
    const double len = static_cast<double>(block_);
    for (; next * hop_ + block_ <= covered; ++next) {
        const double* at = steps.data() + (next - base) * 2 * c;
        double z = 0.0;
        for (std::size_t ch = 0; ch < c; ++ch) {
            double sum = 0.0;
            for (std::uint64_t s = 0; s < q; ++s) {
                sum += at[s * 2 * c + ch];
                sum += at[s * 2 * c + c + ch];
            }
            if (piece_a_ > 0) sum += at[q * 2 * c + ch];
            z += ch < weights_.size() ? weights_[ch] * (sum / len) : sum / len;
        }
        energies.push_back(z);
    }
    return next;
}

void IntegratedLoudnessMeter::take_frames(const float* x, std::size_t frames) {
    if (hop_ == 0 || block_ == 0 || frames == 0) {
        frame_ += frames;
        return;
    }
    const std::size_t c = channels_;
    const std::uint64_t end = frame_ + frames;
    const std::uint64_t first = segments_done_;
    const std::uint64_t complete = end / segment_;
    // Small pushes gather until a group (two on more threads) can be filtered.
    if (complete - first < group_ * std::min(threads_, 2u)) {
        pending_.insert(pending_.end(), x, x + frames * c);
        frame_ = end;
        return;
    }
    const auto run_start = [&](std::uint64_t seg) { return seg == 0 ? 0 : seg * segment_ - warm_; };
    // pending_ holds the frames from the first segment's run start on; runs
    // that begin before this push read from there, completed from `x`.
    const std::uint64_t pending_start = run_start(first);
    std::uint64_t from_x = first;
    while (from_x < complete && run_start(from_x) < frame_) ++from_x;
    const std::uint64_t appended_end = std::max(frame_, from_x * segment_);
    pending_.insert(pending_.end(), x, x + (appended_end - frame_) * c);

    std::vector<const float*> runs(complete - first);
    for (std::uint64_t seg = first; seg < complete; ++seg) {
        const std::uint64_t at = run_start(seg);
        runs[seg - first] = at < frame_ ? pending_.data() + (at - pending_start) * c : x + (at - frame_) * c;
    }
    const std::size_t old = steps_sums_.size();
    steps_sums_.resize(old + runs.size() * 2 * steps_ * c, 0.0);
    filter_segments(runs, first, segment_, steps_sums_.data() + old);
    commit_sums(old, complete * segment_);

    // Keep the frames from the next run's start on.
    const std::uint64_t next_start = run_start(complete);
    if (next_start < appended_end) {
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>((next_start - pending_start) * c));
        pending_.insert(pending_.end(), x + (appended_end - frame_) * c, x + frames * c);
    } else {
        pending_.assign(x + (next_start - frame_) * c, x + frames * c);
    }
    segments_done_ = complete;
    frame_ = end;
}

std::vector<double> IntegratedLoudnessMeter::stretch_sums(std::span<const float> frames,
                                                          std::uint64_t first_frame) const {
    if (hop_ == 0 || block_ == 0) return {};
    const std::size_t c = channels_;
    const std::uint64_t from = first_frame - std::min(first_frame, warm_);
    const std::uint64_t end = from + frames.size() / c;
    if (end <= first_frame) return {};
    const std::uint64_t first = first_frame / segment_;
    const std::uint64_t last = (end - 1) / segment_;
    const auto run_start = [&](std::uint64_t seg) { return seg == 0 ? 0 : seg * segment_ - warm_; };
    std::vector<const float*> runs(last - first + 1);
    for (std::uint64_t seg = first; seg <= last; ++seg) runs[seg - first] = frames.data() + (run_start(seg) - from) * c;
    std::vector<double> sums(runs.size() * 2 * steps_ * c, 0.0);
    filter_segments(runs, first, end - last * segment_, sums.data());
    return sums;
}

void IntegratedLoudnessMeter::take_stretch_sums(std::span<const double> sums, std::uint64_t frames) {
    if (hop_ == 0 || block_ == 0 || frames == 0) {
        frame_ += frames;
        return;
    }
    const std::uint64_t end = frame_ + frames;
    const std::size_t old = steps_sums_.size();
    steps_sums_.insert(steps_sums_.end(), sums.begin(), sums.end());
    commit_sums(old, end);
    // A stretch that ends inside a segment ends the stream: its sums count,
    // nothing is left to filter.
    segments_done_ = (end + segment_ - 1) / segment_;
    frame_ = end;
}

void IntegratedLoudnessMeter::commit_sums(std::size_t old, std::uint64_t covered) {
    const std::size_t c = channels_;
    if (keep_steps_) {
        // The steps that end by `covered`, of the sums from `old` on.
        const std::uint64_t first_step = steps_base_ + old / (2 * c);
        const std::uint64_t last_step =
            std::min<std::uint64_t>(steps_base_ + steps_sums_.size() / (2 * c), covered / hop_);
        const double len = static_cast<double>(hop_);
        for (std::uint64_t j = std::max(first_step, steps_kept_); j < last_step; ++j) {
            const double* at = steps_sums_.data() + (j - steps_base_) * 2 * c;
            double sum = 0.0;
            for (std::size_t ch = 0; ch < c; ++ch)
                sum += ch < weights_.size() ? weights_[ch] * (at[ch] + at[c + ch]) : at[ch] + at[c + ch];
            step_mean_squares_.push_back(sum / len);
        }
        steps_kept_ = std::max(steps_kept_, last_step);
    }
    blocks_ = add_blocks(steps_sums_, steps_base_, blocks_, covered, energies_);
    steps_sums_.erase(steps_sums_.begin(),
                      steps_sums_.begin() + static_cast<std::ptrdiff_t>((blocks_ - steps_base_) * 2 * c));
    steps_base_ = blocks_;
}

void IntegratedLoudnessMeter::filter_pending(bool to_the_end) {
    if (hop_ == 0 || block_ == 0 || closed_) return;
    const std::size_t c = channels_;
    const std::uint64_t first = segments_done_;
    const std::uint64_t whole = frame_ / segment_;
    const std::uint64_t last = to_the_end && frame_ > whole * segment_ ? whole + 1 : whole;
    if (last > first) {
        const auto run_start = [&](std::uint64_t seg) { return seg == 0 ? 0 : seg * segment_ - warm_; };
        const std::uint64_t pending_start = run_start(first);
        std::vector<const float*> runs(last - first);
        for (std::uint64_t seg = first; seg < last; ++seg)
            runs[seg - first] = pending_.data() + (run_start(seg) - pending_start) * c;
        const std::size_t old = steps_sums_.size();
        steps_sums_.resize(old + runs.size() * 2 * steps_ * c, 0.0);
        filter_segments(runs, first, last > whole ? frame_ - whole * segment_ : segment_, steps_sums_.data() + old);
        commit_sums(old, last > whole ? frame_ : whole * segment_);
        segments_done_ = last;
        if (last > whole) {
            pending_.clear();
        } else {
            const std::uint64_t next_start = run_start(last);
            pending_.erase(pending_.begin(),
                           pending_.begin() + static_cast<std::ptrdiff_t>((next_start - pending_start) * c));
        }
    }
    closed_ = to_the_end;
}

void IntegratedLoudnessMeter::filter_whole_segments() {
    filter_pending(false);
}

void IntegratedLoudnessMeter::finish() {
    filter_pending(true);
}

void IntegratedLoudnessMeter::drop_first_steps(std::size_t count) noexcept {
    detail::drop_first_mean_squares(step_mean_squares_, count);
}

float IntegratedLoudnessMeter::lufs() const {
    // The frames since the last filtered segment count as they stand.
    std::vector<double> recent;
    if (hop_ > 0 && block_ > 0 && frame_ > segments_done_ * segment_) {
        const std::size_t c = channels_;
        const std::uint64_t first = segments_done_;
        const std::uint64_t last = (frame_ - 1) / segment_;
        const auto run_start = [&](std::uint64_t seg) { return seg == 0 ? 0 : seg * segment_ - warm_; };
        std::vector<const float*> runs(last - first + 1);
        for (std::uint64_t seg = first; seg <= last; ++seg)
            runs[seg - first] = pending_.data() + (run_start(seg) - run_start(first)) * c;
        std::vector<double> steps(steps_sums_);
        const std::size_t old = steps.size();
        steps.resize(old + runs.size() * 2 * steps_ * c, 0.0);
        filter_segments(runs, first, frame_ - last * segment_, steps.data() + old);
        add_blocks(steps, steps_base_, blocks_, frame_, recent);
    }
    const auto each = [&](auto&& fn) {
        for (double v : energies_) fn(v);
        for (double v : recent) fn(v);
    };

    // Absolute gate at −70 LUFS, then the relative gate 10 LU below the
    // loudness of the blocks that passed it.
    double kept_sum = 0.0;
    std::size_t kept = 0;
    each([&](double v) {
        if (lufs_of_mean_square(v) > -70.0) {
            kept_sum += v;
            ++kept;
        }
    });
    if (kept == 0) return -70.0f;
    const double relative = lufs_of_mean_square(kept_sum / static_cast<double>(kept)) - 10.0;
    double gated_sum = 0.0;
    std::size_t gated = 0;
    each([&](double v) {
        const double l = lufs_of_mean_square(v);
        if (l > -70.0 && l > relative) {
            gated_sum += v;
            ++gated;
        }
    });
    if (gated == 0) return -70.0f;
    return static_cast<float>(lufs_of_mean_square(gated_sum / static_cast<double>(gated)));
}

float integrated_loudness(std::span<const float> samples, unsigned channels, std::uint32_t sample_rate,
                          unsigned threads, std::span<const double> weights) {
    IntegratedLoudnessMeter meter(channels, sample_rate, threads);
    meter.set_channel_weights(weights);
    meter.push(samples);
    return meter.lufs();
}

void IntegratedLoudnessMeter::set_channel_weights(std::span<const double> weights) {
    weights_.assign(weights.begin(),
                    weights.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(weights.size(), channels_)));
    // All 1.0 is the same as none: the sums stay as they are, bit for bit.
    if (std::all_of(weights_.begin(), weights_.end(), [](double w) { return w == 1.0; })) weights_.clear();
}

std::vector<double> bs1770_channel_weights(unsigned channels, std::uint32_t channel_mask) {
    constexpr double kSurround = 1.41;
    std::vector<double> w(channels, 1.0);
    if (channel_mask == 0) {
        // L, R, C, Ls, Rs or L, R, C, LFE, Ls, Rs.
        if (channels == 5) w[3] = w[4] = kSurround;
        if (channels == 6) w[3] = 0.0, w[4] = w[5] = kSurround;
        return w;
    }
    constexpr std::uint32_t kLfe = 1u << 3;
    constexpr std::uint32_t kSurrounds = (1u << 4) | (1u << 5) | (1u << 9) | (1u << 10);
    unsigned ch = 0;
    for (unsigned bit = 0; bit < 32 && ch < channels; ++bit) {
        const std::uint32_t position = std::uint32_t{1} << bit;
        if ((channel_mask & position) == 0) continue;
        if (position == kLfe) w[ch] = 0.0;
        if ((position & kSurrounds) != 0) w[ch] = kSurround;
        ++ch;
    }
    return w;
}

}  // namespace tovu::dsp
