#include "tovu/dsp/loudness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tovu::loudness {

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

}  // namespace

double lufs_of_mean_square(double mean_square) {
    return 10.0 * std::log10(std::max(mean_square, 1e-12)) - 0.691;
}

KWeightedMeter k_weighted_meter_new(std::uint32_t sample_rate) {
    KWeightedMeter m;
    m.shelf = k_weighting_shelf(sample_rate);
    m.high_pass = k_weighting_high_pass(sample_rate);
    m.block_len = std::max<std::uint64_t>(samples_for(0.1, sample_rate), 1);
    return m;
}

void k_weighted_meter_push(KWeightedMeter& meter, std::span<const float> samples) {
    // Local copies keep the filter state in registers.
    Biquad shelf = meter.shelf;
    Biquad high_pass = meter.high_pass;
    push_block_mean_squares(samples, meter.block_len, meter.block_sum, meter.block_count, meter.block_mean_squares,
                            [&](float x) { return high_pass.process(shelf.process(x)); });
    meter.shelf = shelf;
    meter.high_pass = high_pass;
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
// True peak

namespace {

constexpr std::size_t kTaps = 24;  // taps per phase
constexpr std::size_t kHistory = kTaps - 1;
constexpr std::size_t kChunkFrames = 4096;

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

struct Interpolator {
    std::array<std::array<float, kTaps>, 3> phases{};  // phases 1, 2 and 3 of the fourfold oversampler
    float gain_bound = 1.0f;                           // largest Σ|g| over the phases, at least 1
};

// A 96-tap Kaiser-windowed (β = 6) sinc for fourfold oversampling, split into
// its phases; each phase is scaled to pass a constant at unit gain.
Interpolator make_interpolator() {
    constexpr int kLen = 96;
    std::array<float, kLen> h{};
    const double i0_beta = bessel_i0(6.0);
    for (int k = 0; k < kLen; ++k) {
        const double s = (k - 48) / 4.0;
        const double sinc = std::fabs(s) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * s) / (std::numbers::pi * s);
        const double r = 2.0 * k / kLen - 1.0;
        const double w = bessel_i0(6.0 * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0_beta;
        h[k] = static_cast<float>(sinc * w);
    }
    Interpolator ip;
    for (std::size_t p = 1; p <= 3; ++p) {
        auto& g = ip.phases[p - 1];
        float sum = 0.0f;
        for (std::size_t j = 0; j < kTaps; ++j) {
            g[j] = h[p + 4 * j];
            sum += g[j];
        }
        float abs_sum = 0.0f;
        for (float& t : g) {
            t /= sum;
            abs_sum += std::fabs(t);
        }
        ip.gain_bound = std::max(ip.gain_bound, abs_sum);
    }
    return ip;
}

float abs_peak(const float* x, std::size_t n) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]);
        // A value that is not a number never becomes the maximum.
        if (a > peak) peak = a;
    }
    return peak;
}

// Four lanes of single precision (SSE on x86-64, NEON on ARM).
typedef float Lanes __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 4;

Lanes load_lanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Lanes abs_lanes(Lanes v) {
    return v < 0.0f ? -v : v;
}

// Largest magnitude of the three interpolated phases at the block positions
// 0 … len − 1; block[−23 … −1] holds the history. Each output sums its taps
// in tap order, four outputs side by side.
float interpolated_peak(const Interpolator& ip, const float* block, std::size_t len) {
    const auto& g1 = ip.phases[0];
    const auto& g2 = ip.phases[1];
    const auto& g3 = ip.phases[2];
    Lanes best{0.0f, 0.0f, 0.0f, 0.0f};
    std::size_t i = 0;
    for (; i + kLanes <= len; i += kLanes) {
        Lanes y1{}, y2{}, y3{};
        for (std::size_t j = 0; j < kTaps; ++j) {
            const Lanes x = load_lanes(block + i - j);
            y1 += g1[j] * x;
            y2 += g2[j] * x;
            y3 += g3[j] * x;
        }
        // Comparisons with a value that is not a number are false: such a
        // value never becomes the maximum.
        for (const Lanes a : {abs_lanes(y1), abs_lanes(y2), abs_lanes(y3)}) best = a > best ? a : best;
    }
    float peak = std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
    for (; i < len; ++i) {
        for (const auto* g : {&g1, &g2, &g3}) {
            float y = 0.0f;
            for (std::size_t j = 0; j < kTaps; ++j) y += (*g)[j] * block[i - j];
            const float a = std::fabs(y);
            if (a > peak) peak = a;
        }
    }
    return peak;
}

}  // namespace

float measure_true_peak(std::span<const float> samples, unsigned channels, bool oversample) {
    const std::size_t c = channels == 0 ? 1 : channels;
    const std::size_t n = samples.size();
    if (n == 0) return 0.0f;
    const float sample_peak = abs_peak(samples.data(), n);
    const std::size_t frames = n / c;
    if (!oversample || frames < 32) return sample_peak;

    static const Interpolator ip = make_interpolator();
    std::vector<float> work(kHistory + kChunkFrames);
    float peak = sample_peak;

    for (std::size_t ch = 0; ch < c; ++ch) {
        std::fill_n(work.begin(), kHistory, 0.0f);
        for (std::size_t f0 = 0; f0 < frames; f0 += kChunkFrames) {
            const std::size_t len = std::min(kChunkFrames, frames - f0);
            const float* src = samples.data() + f0 * c + ch;
            float* block = work.data() + kHistory;
            for (std::size_t i = 0; i < len; ++i) block[i] = src[i * c];

            // No interpolated value can exceed the block's (and history's)
            // plain peak times the filter's gain bound.
            if (peak < abs_peak(work.data(), kHistory + len) * ip.gain_bound)
                peak = std::max(peak, interpolated_peak(ip, block, len));
            std::copy_n(work.begin() + static_cast<std::ptrdiff_t>(len), kHistory, work.begin());
        }
    }
    return peak;
}

// ---------------------------------------------------------------------------
// Integrated loudness

namespace {

// Filters the channels ch0 … ch0 + G − 1 together (independent filter chains
// interleave well) and records each channel's running sum of squared
// filtered samples at the given frame positions (ascending).
template <std::size_t G>
void running_sums_at(std::span<const float> samples, std::size_t channels, std::size_t ch0,
                     std::span<const std::size_t> positions, std::uint32_t sample_rate,
                     std::array<std::vector<double>*, G> out) {
    const Biquad shelf0 = k_weighting_shelf(sample_rate);
    const Biquad hp0 = k_weighting_high_pass(sample_rate);
    const double sa1 = shelf0.a1, sa2 = shelf0.a2, sb0 = shelf0.b0, sb1 = shelf0.b1, sb2 = shelf0.b2;
    const double ha1 = hp0.a1, ha2 = hp0.a2;
    std::array<double, G> s1{}, s2{}, h1{}, h2{}, sum{};

    const float* base = samples.data() + ch0;
    std::size_t frame = 0;
    for (std::size_t p = 0; p < positions.size(); ++p) {
        for (const std::size_t end = positions[p]; frame < end; ++frame) {
            const float* x = base + frame * channels;
            for (std::size_t g = 0; g < G; ++g) {
                const double xin = x[g];
                const double y1 = sb0 * xin + s1[g];
                s1[g] = sb1 * xin - sa1 * y1 + s2[g];
                s2[g] = sb2 * xin - sa2 * y1;
                // High pass with the numerator 1, −2, 1.
                const double y2 = y1 + h1[g];
                h1[g] = -2.0 * y1 - ha1 * y2 + h2[g];
                h2[g] = y1 - ha2 * y2;
                sum[g] += y2 * y2;
            }
        }
        for (std::size_t g = 0; g < G; ++g) (*out[g])[p] = sum[g];
    }
}

}  // namespace

float integrated_loudness(std::span<const float> samples, unsigned channels, std::uint32_t sample_rate) {
    const std::size_t c = channels == 0 ? 1 : channels;
    const std::size_t frames = samples.size() / c;
    const std::uint64_t block = samples_for(0.4, sample_rate);
    const std::uint64_t hop = samples_for(0.1, sample_rate);
    if (hop == 0 || block == 0 || block > frames) return -70.0f;
    const std::size_t blocks = static_cast<std::size_t>((frames - block) / hop + 1);

    // Block j covers frames j·hop … j·hop + block − 1. Only the running sums
    // at the block edges are needed, so those are all that is kept.
    std::vector<std::size_t> positions;
    positions.reserve(2 * blocks);
    std::vector<std::size_t> start_at(blocks), end_at(blocks);
    {
        std::size_t i = 0, k = 0;  // next block start / block end to place
        while (i < blocks || k < blocks) {
            const std::size_t a = i < blocks ? i * hop : SIZE_MAX;
            const std::size_t b = k < blocks ? k * hop + block : SIZE_MAX;
            const std::size_t pos = std::min(a, b);
            if (positions.empty() || positions.back() != pos) positions.push_back(pos);
            if (a == pos) start_at[i++] = positions.size() - 1;
            if (b == pos) end_at[k++] = positions.size() - 1;
        }
    }

    std::vector<double> z(blocks, 0.0);
    std::array<std::vector<double>, 4> sums;
    for (auto& s : sums) s.resize(positions.size());
    const double len = static_cast<double>(block);
    for (std::size_t ch0 = 0; ch0 < c; ch0 += 4) {
        const std::size_t group = std::min<std::size_t>(4, c - ch0);
        switch (group) {
            case 1:
                running_sums_at<1>(samples, c, ch0, positions, sample_rate, {&sums[0]});
                break;
            case 2:
                running_sums_at<2>(samples, c, ch0, positions, sample_rate, {&sums[0], &sums[1]});
                break;
            case 3:
                running_sums_at<3>(samples, c, ch0, positions, sample_rate, {&sums[0], &sums[1], &sums[2]});
                break;
            default:
                running_sums_at<4>(samples, c, ch0, positions, sample_rate, {&sums[0], &sums[1], &sums[2], &sums[3]});
                break;
        }
        for (std::size_t g = 0; g < group; ++g) {
            const auto& s = sums[g];
            for (std::size_t j = 0; j < blocks; ++j) z[j] += (s[end_at[j]] - s[start_at[j]]) / len;
        }
    }

    // Absolute gate at −70 LUFS, then the relative gate 10 LU below the
    // loudness of the blocks that passed it.
    double kept_sum = 0.0;
    std::size_t kept = 0;
    for (double v : z) {
        if (lufs_of_mean_square(v) > -70.0) {
            kept_sum += v;
            ++kept;
        }
    }
    if (kept == 0) return -70.0f;
    const double relative = lufs_of_mean_square(kept_sum / static_cast<double>(kept)) - 10.0;
    double gated_sum = 0.0;
    std::size_t gated = 0;
    for (double v : z) {
        const double l = lufs_of_mean_square(v);
        if (l > -70.0 && l > relative) {
            gated_sum += v;
            ++gated;
        }
    }
    if (gated == 0) return -70.0f;
    return static_cast<float>(lufs_of_mean_square(gated_sum / static_cast<double>(gated)));
}

}  // namespace tovu::loudness
