#include "tovu/dsp/classify.hpp"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "clones.hpp"
#include "parallel.hpp"
#include "tovu/dsp/fft.hpp"

// The lane helpers below are internal and inlined: the note that passing
// 32-byte vectors changes the calling convention does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tovu::dsp {

namespace {

constexpr float kNormFloor = 1e-9f;

// Truncates toward zero; negative values and values that are not numbers give
// 0, values beyond the range of size_t saturate.
std::size_t to_index(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= 0x1p63f) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(x);
}

constexpr std::size_t kBins = kFrameLen / 2 + 1;

// The Hann window, the same for every rate.
const std::array<float, kFrameLen>& hann_window() {
    static const std::array<float, kFrameLen> w = [] {
        std::array<float, kFrameLen> v{};
        const float two_pi = 2.0f * std::numbers::pi_v<float>;
        for (std::size_t i = 0; i < kFrameLen; ++i)
            v[i] = 0.5f * (1.0f - std::cos(two_pi * static_cast<float>(i) / static_cast<float>(kFrameLen - 1)));
        return v;
    }();
    return w;
}

// Eight floats, and four doubles: the lanes of the loops below. Each lane
// does the same operations in the same order on every processor.
typedef float Floats __attribute__((vector_size(32)));
typedef double Doubles __attribute__((vector_size(32)));
typedef std::int32_t Ints __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Floats load8(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store8(float* p, Floats v) {
    std::memcpy(p, &v, sizeof v);
}

// Adds the squares of the eight values, widened, to the two accumulators.
[[gnu::always_inline]] inline void add_squares(Floats v, Doubles& lo, Doubles& hi) {
    const Doubles a = __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), Doubles);
    const Doubles b = __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), Doubles);
    lo += a * a;
    hi += b * b;
}

double sum_of(Doubles lo, Doubles hi) {
    const Doubles s = lo + hi;
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// The loudest of the magnitudes [lo, hi) (the first of equals) at k, and
// whether it stands above four times their mean (at least kNormFloor), the
// mean summed in order in single precision. The sum in eight lanes differs
// from that by far less than a thousandth, so it decides all but the peaks
// within a thousandth of the threshold, which are summed again in order.
TOVU_AVX2_CLONES bool peak_stands_out(const float* mag, std::size_t lo, std::size_t hi, std::size_t& k) {
    const float count = static_cast<float>(hi - lo);
    Floats sums{}, highs = Floats{} + mag[lo];
    std::size_t i = lo;
    for (; i + 8 <= hi; i += 8) {
        const Floats v = load8(mag + i);
        sums += v;
        highs = v > highs ? v : highs;
    }
    float sum = (sums[0] + sums[1]) + (sums[2] + sums[3]) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    float high = highs[0];
    for (int l = 1; l < 8; ++l) high = std::max(high, highs[l]);
    for (; i < hi; ++i) {
        sum += mag[i];
        high = std::max(high, mag[i]);
    }
    if (std::isfinite(sum) && std::isfinite(high)) {
        const float threshold = 4.0f * std::max(sum / count, kNormFloor);
        const bool above = high > threshold * 1.001f;
        if (above || high < threshold * 0.999f) {
            k = lo;
            while (mag[k] != high) ++k;
            return above;
        }
    }
    // In order, as the threshold is defined; also where a value is not a number.
    sum = 0.0f;
    k = lo;
    for (i = lo; i < hi; ++i) {
        sum += mag[i];
        if (mag[i] > mag[k]) k = i;
    }
    const float mean = sum / static_cast<float>(hi - lo);
    return mag[k] > 4.0f * std::max(mean, kNormFloor);
}

// Pitch of the dominant spectral peak between 60 Hz and 4 kHz, 0 when there is
// none. `mag` holds the `bins` magnitudes of a 2048-point frame.
float frame_pitch(const float* mag, std::size_t bins, float bin_hz) {
    if (bins < 3) return 0.0f;
    const float lo_f = std::max(std::ceil(60.0f / bin_hz), 1.0f);
    const float hi_f = std::min(std::floor(4000.0f / bin_hz), static_cast<float>(bins - 2));
    if (!(lo_f < hi_f)) return 0.0f;
    const std::size_t lo = static_cast<std::size_t>(lo_f);
    const std::size_t hi = static_cast<std::size_t>(hi_f);

    std::size_t k = lo;
    if (!peak_stands_out(mag, lo, hi, k)) return 0.0f;

    const float a = mag[k - 1];
    const float b = mag[k];
    const float c = mag[k + 1];
    const float d = a - 2.0f * b + c;
    float delta = std::fabs(d) > 1e-9f ? 0.5f * (a - c) / d : 0.0f;
    delta = std::clamp(delta, -0.5f, 0.5f);
    return bin_hz * (static_cast<float>(k) + delta);
}

// Level, crossings and windowed copy of one frame: the loops without a
// spectrum, side by side in lanes, in one pass. `ahead`, when not null, is
// where the next frame's new hop of samples lies: it is fetched into the
// cache meanwhile, so that the next frame does not wait for memory.
double frame_energy_plain(const float* x, const float* window, float* windowed, std::size_t& crossings,
                          const float* ahead) {
    Doubles lo{}, hi{};
    // A crossing between i − 1 and i, i = 1 … 2047: each value's sign
    // compared with its predecessor's, which for the first lane of a step is
    // the last lane of the step before (and for the very first value, itself).
    Ints count{};
    const Floats zero{};
    Ints before = x[0] >= 0.0f ? Ints{} - 1 : Ints{};
    for (std::size_t i = 0; i < kFrameLen; i += 8) {
        // One cache line of the next hop every fourth step.
        if (ahead != nullptr && i % 32 == 0) __builtin_prefetch(ahead + i / 2);
        const Floats v = load8(x + i);
        add_squares(v, lo, hi);
        store8(windowed + i, v * load8(window + i));
        const Ints signs = v >= zero;
        count -= signs ^ __builtin_shufflevector(before, signs, 7, 8, 9, 10, 11, 12, 13, 14);
        before = signs;
    }
    std::size_t n = 0;
    for (std::size_t l = 0; l < 8; ++l) n += static_cast<std::size_t>(count[l]);
    crossings = n;
    return sum_of(lo, hi);
}

// The bins from `k` on that a step of eight does not fill, one at a time,
// added to the sum `s` of the steps before.
[[gnu::always_inline]] inline double flux_tail(const float* mag, float inverse_norm, float* prev, bool has_prev,
                                               std::size_t k, double s) {
    for (; k < kBins; ++k) {
        const float v = mag[k] * inverse_norm;
        const float d = has_prev ? v - prev[k] : 0.0f;
        if (d > 0.0f) s += static_cast<double>(d) * static_cast<double>(d);
        prev[k] = v;
    }
    return s;
}

// With the normalised spectrum S = mag · inverse_norm: Σ max(S − prev, 0)²
// when there is a previous spectrum, and S written over `prev`.
double flux_and_store_plain(const float* mag, float inverse_norm, float* prev, bool has_prev) {
    Doubles lo{}, hi{};
    const Floats zero{};
    std::size_t k = 0;
    for (; k + 8 <= kBins; k += 8) {
        const Floats v = load8(mag + k) * inverse_norm;
        if (has_prev) {
            const Floats d = v - load8(prev + k);
            add_squares(d > zero ? d : zero, lo, hi);
        }
        store8(prev + k, v);
    }
    return flux_tail(mag, inverse_norm, prev, has_prev, k, sum_of(lo, hi));
}

// The two loops above with AVX2 instructions, in an order the compiler
// keeps: four values widened in one step, the crossings counted in the bits
// of a mask. The same values come out (the same roundings in the same order;
// no fused multiply-add).
[[gnu::target("avx2")]] double frame_energy_avx2(const float* x, const float* window, float* windowed,
                                                 std::size_t& crossings, const float* ahead) {
    __m256d lo = _mm256_setzero_pd(), hi = _mm256_setzero_pd();
    const __m256 zero = _mm256_setzero_ps();
    // Bit l of a mask: value l of the step is not below zero. The first
    // value is compared with itself.
    unsigned before = x[0] >= 0.0f ? 1u : 0u;
    unsigned n = 0;
    for (std::size_t i = 0; i < kFrameLen; i += 8) {
        if (ahead != nullptr && i % 32 == 0) __builtin_prefetch(ahead + i / 2);
        const __m256 v = _mm256_loadu_ps(x + i);
        const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(x + i));
        const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(x + i + 4));
        lo = _mm256_add_pd(lo, _mm256_mul_pd(a, a));
        hi = _mm256_add_pd(hi, _mm256_mul_pd(b, b));
        _mm256_storeu_ps(windowed + i, _mm256_mul_ps(v, _mm256_loadu_ps(window + i)));
        const auto signs = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v, zero, _CMP_GE_OQ)));
        n += static_cast<unsigned>(__builtin_popcount((signs ^ (signs << 1 | before)) & 0xffu));
        before = signs >> 7;
    }
    crossings = n;
    return detail::sum_lanes(lo, hi);
}

[[gnu::target("avx2")]] double flux_and_store_avx2(const float* mag, float inverse_norm, float* prev, bool has_prev) {
    const __m256 inverse = _mm256_set1_ps(inverse_norm);
    const __m256 zero = _mm256_setzero_ps();
    __m256d lo = _mm256_setzero_pd(), hi = _mm256_setzero_pd();
    std::size_t k = 0;
    for (; k + 8 <= kBins; k += 8) {
        const __m256 v = _mm256_mul_ps(_mm256_loadu_ps(mag + k), inverse);
        if (has_prev) {
            // max(d, 0) gives 0 where d is not a number, as d > 0 ? d : 0.
            const __m256 d = _mm256_max_ps(_mm256_sub_ps(v, _mm256_loadu_ps(prev + k)), zero);
            const __m256d a = _mm256_cvtps_pd(_mm256_castps256_ps128(d));
            const __m256d b = _mm256_cvtps_pd(_mm256_extractf128_ps(d, 1));
            lo = _mm256_add_pd(lo, _mm256_mul_pd(a, a));
            hi = _mm256_add_pd(hi, _mm256_mul_pd(b, b));
        }
        _mm256_storeu_ps(prev + k, v);
    }
    return flux_tail(mag, inverse_norm, prev, has_prev, k, detail::sum_lanes(lo, hi));
}

double frame_energy(const float* x, const float* window, float* windowed, std::size_t& crossings, const float* ahead) {
    return detail::kHaveAvx2 ? frame_energy_avx2(x, window, windowed, crossings, ahead)
                             : frame_energy_plain(x, window, windowed, crossings, ahead);
}

double flux_and_store(const float* mag, float inverse_norm, float* prev, bool has_prev) {
    return detail::kHaveAvx2 ? flux_and_store_avx2(mag, inverse_norm, prev, has_prev)
                             : flux_and_store_plain(mag, inverse_norm, prev, has_prev);
}

}  // namespace

// One thread's FFT plan and scratch, and the state carried from frame to
// frame: the previous frame's normalised spectrum and pitch.
struct FrameAnalyzer::Kernel {
    explicit Kernel(std::uint32_t rate) : bin_hz(static_cast<float>(rate) * 0x1p-11f) {}

    // What one frame passes on to the next.
    struct Carried {
        std::array<float, kBins> prev_spectrum{};
        bool has_prev_spectrum = false;
        float prev_pitch_hz = 0.0f;
    };

    void reset() {
        carried.has_prev_spectrum = false;
        carried.prev_pitch_hz = 0.0f;
    }

    // Analyses the frame at x and appends its values to `out`; `ahead` as
    // for frame_energy.
    void analyse(const float* x, FrameFeatures& out, const float* ahead = nullptr) {
        const Values v = analyse(x, ahead);
        out.rms.push_back(v.rms);
        out.zcr.push_back(v.zcr);
        out.spectral_flux.push_back(v.flux);
        out.pitch_hz.push_back(v.pitch);
        out.pitch_steady.push_back(v.steady);
    }

    struct Values {
        float rms, zcr, flux, pitch;
        bool steady;
    };

    // Analyses the frame at x and gives its values.
    Values analyse(const float* x, const float* ahead = nullptr) {
        auto& [prev_spectrum, has_prev_spectrum, prev_pitch_hz] = carried;
        std::size_t crossings = 0;
        const double sq = frame_energy(x, hann_window().data(), plan.input(), crossings, ahead);
        const double norm_sq = dsp::magnitudes_of_input_and_squares(plan, magnitudes.data());
        const float* mag = magnitudes.data();

        const float pitch = frame_pitch(mag, kBins, bin_hz);
        const bool steady =
            pitch > 0.0f && prev_pitch_hz > 0.0f && std::fabs(1200.0f * std::log2(pitch / prev_pitch_hz)) < 60.0f;

        // Flux against the previous normalised spectrum.
        const double norm = std::sqrt(norm_sq);
        float flux = 0.0f;
        if (!(norm > static_cast<double>(kNormFloor))) {
            has_prev_spectrum = false;
        } else {
            const float inverse = 1.0f / static_cast<float>(norm);
            const double acc = flux_and_store(mag, inverse, prev_spectrum.data(), has_prev_spectrum);
            if (has_prev_spectrum) flux = static_cast<float>(std::sqrt(acc));
            has_prev_spectrum = true;
        }
        prev_pitch_hz = pitch;
        return {static_cast<float>(std::sqrt(sq / static_cast<double>(kFrameLen))),
                static_cast<float>(crossings) / static_cast<float>(kFrameLen - 1), flux, pitch, steady};
    }

    dsp::FftPlan plan{kFrameLen};
    std::array<float, kBins> magnitudes{};
    Carried carried;
    float bin_hz;
};

namespace {

// Frames each thread starts with at the least; shorter runs use fewer threads.
constexpr std::size_t kMinLaneFrames = 64;
// A thread that runs out of frames takes the later half of the frames
// another has left, when that is at least this many: each such stretch costs
// one more frame (its priming), so the last few frames are left where they are.
constexpr std::uint64_t kMinStealFrames = 4;
// Frame numbers within one run are packed in 32 bits; longer runs (more than
// a year of audio at 48 kHz) go in pieces.
constexpr std::size_t kMaxRunFrames = std::size_t{1} << 31;

// The samples that frame i + 1 adds to frame i of a run at `first`.
const float* next_hop(const float* first, std::size_t i) {
    return first + i * kFrameHop + kFrameLen;
}

// The frames [next, end) one thread has still to analyse, packed in one word
// so that its owner taking the next frame and another thread taking the later
// half can never both get the same frame. On its own cache line: the owner
// changes it for every frame.
struct alignas(64) Lane {
    std::atomic<std::uint64_t> range{0};

    static std::uint64_t pack(std::uint64_t next, std::uint64_t end) { return next << 32 | end; }
    static std::uint64_t next_of(std::uint64_t r) { return r >> 32; }
    static std::uint64_t end_of(std::uint64_t r) { return r & 0xffffffffu; }

    // The next frame of the range into `from`…`to`, or false when none is
    // left.
    bool take_next(std::uint64_t& from, std::uint64_t& to) {
        std::uint64_t r = range.load(std::memory_order_relaxed);
        while (next_of(r) < end_of(r)) {
            if (range.compare_exchange_weak(r, pack(next_of(r) + 1, end_of(r)), std::memory_order_relaxed)) {
                from = next_of(r);
                to = from + 1;
                return true;
            }
        }
        return false;
    }

    // All frames left into `from`…`to`, or false when none is left.
    bool take_all(std::uint64_t& from, std::uint64_t& to) {
        const std::uint64_t r = range.exchange(0, std::memory_order_relaxed);
        from = next_of(r);
        to = end_of(r);
        return from < to;
    }

    // Frames left.
    std::uint64_t left() const {
        const std::uint64_t r = range.load(std::memory_order_relaxed);
        return next_of(r) < end_of(r) ? end_of(r) - next_of(r) : 0;
    }

    // Cuts off the later half of the range into `from`…`to`; false when the
    // range has become too short meanwhile.
    bool give_half(std::uint64_t& from, std::uint64_t& to) {
        std::uint64_t r = range.load(std::memory_order_relaxed);
        while (next_of(r) + kMinStealFrames <= end_of(r)) {
            const std::uint64_t mid = next_of(r) + (end_of(r) - next_of(r) + 1) / 2;
            if (range.compare_exchange_weak(r, pack(next_of(r), mid), std::memory_order_relaxed)) {
                from = mid;
                to = end_of(r);
                return true;
            }
        }
        return false;
    }
};

// The kernel of the calling thread for lanes after the first, lent for one
// lane: made by the thread itself the first time (its memory the thread's
// own) and kept for the thread's later analyses, so that threads once
// started neither allocate nor wait on a lock; a thread that waited would
// often be woken on a processor that another thread of the analysis runs
// on. Empty when the kernel cannot be made, or is lent already (an
// analysis started from within a lane of another).
class ThreadKernel {
public:
    explicit ThreadKernel(std::uint32_t rate) {
        Slot& s = slot();
        if (s.lent) return;
        try {
            if (!s.kernel) s.kernel = std::make_unique<FrameAnalyzer::Kernel>(rate);
        } catch (const std::exception&) {
            return;
        }
        s.kernel->bin_hz = static_cast<float>(rate) * 0x1p-11f;
        s.lent = true;
        kernel_ = s.kernel.get();
    }
    ~ThreadKernel() {
        if (kernel_ != nullptr) slot().lent = false;
    }
    ThreadKernel(const ThreadKernel&) = delete;
    ThreadKernel& operator=(const ThreadKernel&) = delete;

    explicit operator bool() const { return kernel_ != nullptr; }
    FrameAnalyzer::Kernel& operator*() const { return *kernel_; }

private:
    struct Slot {
        std::unique_ptr<FrameAnalyzer::Kernel> kernel;
        bool lent = false;
    };
    static Slot& slot() {
        thread_local Slot s;
        return s;
    }

    FrameAnalyzer::Kernel* kernel_ = nullptr;
};

}  // namespace

FrameAnalyzer::FrameAnalyzer(std::uint32_t sample_rate, unsigned threads)
    : sample_rate_(sample_rate == 0 ? 1 : sample_rate), threads_(detail::resolve_threads(threads)) {
    pending_.reserve(kFrameLen);
    kernel_ = std::make_unique<Kernel>(sample_rate_);
}

FrameAnalyzer::~FrameAnalyzer() = default;
FrameAnalyzer::FrameAnalyzer(FrameAnalyzer&&) noexcept = default;
FrameAnalyzer& FrameAnalyzer::operator=(FrameAnalyzer&&) noexcept = default;

void FrameAnalyzer::push(std::span<const float> samples) {
    const std::size_t p = pending_.size();  // always below one frame
    const std::size_t total = p + samples.size();
    if (total < kFrameLen) {
        pending_.insert(pending_.end(), samples.begin(), samples.end());
        return;
    }
    const std::size_t frames = (total - kFrameLen) / kFrameHop + 1;

    // Frames that begin in the pending samples are put together first; the
    // others lie wholly in `samples` and are read in place.
    std::size_t j = 0;
    std::array<float, kFrameLen> joined;
    for (; j < frames && j * kFrameHop < p; ++j) {
        const std::size_t from_pending = p - j * kFrameHop;
        std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(j * kFrameHop), pending_.end(), joined.begin());
        std::copy_n(samples.begin(), kFrameLen - from_pending,
                    joined.begin() + static_cast<std::ptrdiff_t>(from_pending));
        kernel_->analyse(joined.data(), features_);
    }
    if (j < frames) analyse_run(samples.data() + (j * kFrameHop - p), frames - j);

    const std::size_t consumed = frames * kFrameHop;  // position of the next frame
    if (consumed >= p) {
        pending_.assign(samples.begin() + static_cast<std::ptrdiff_t>(consumed - p), samples.end());
    } else {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed));
        pending_.insert(pending_.end(), samples.begin(), samples.end());
    }
}

// Frames `first` + i·1024, i < count, all within the caller's samples.
void FrameAnalyzer::analyse_run(const float* first, std::size_t count) {
    while (count > kMaxRunFrames) {
        analyse_lanes(first, kMaxRunFrames);
        first += kMaxRunFrames * kFrameHop;
        count -= kMaxRunFrames;
    }
    analyse_lanes(first, count);
}

// Each thread starts with an equal share of the frames and, when done, takes
// the later half of what the busiest other thread has left, so that all
// finish together even when the machine slows some of them. A thread
// continues its own frames with the state it has; a frame it takes over is
// primed with the frame before it. Only the boundaries depend on the timing,
// the values do not.
void FrameAnalyzer::analyse_lanes(const float* first, std::size_t count) {
    const std::size_t lanes = std::min<std::size_t>(threads_, count / kMinLaneFrames);
    if (lanes <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            kernel_->analyse(first + i * kFrameHop, features_, i + 1 < count ? next_hop(first, i) : nullptr);
        return;
    }
    // The values are written in place; the flags, packed in bits, are
    // gathered per frame and appended afterwards.
    FrameFeatures& f = features_;
    const std::size_t base = f.size();
    f.rms.resize(base + count);
    f.zcr.resize(base + count);
    f.spectral_flux.resize(base + count);
    f.pitch_hz.resize(base + count);
    std::vector<std::uint8_t> steady(count);
    const std::unique_ptr<Lane[]> lane(new Lane[lanes]);
    for (std::size_t t = 0; t < lanes; ++t) lane[t].range.store(Lane::pack(count * t / lanes, count * (t + 1) / lanes));
    Kernel::Carried after_last;  // what the run's last frame passes on

    // Frames [from, to) with kernel k, which analysed the frames before
    // `done` last; gives the new `done`.
    auto analyse_range = [&](Kernel& k, std::uint64_t from, std::uint64_t to, std::uint64_t done) {
        if (from != done) {  // not where this kernel left off (never frame 0)
            k.reset();
            k.analyse(first + (from - 1) * kFrameHop);
        }
        for (std::uint64_t i = from; i < to; ++i) {
            const Kernel::Values v = k.analyse(first + i * kFrameHop, i + 1 < count ? next_hop(first, i) : nullptr);
            f.rms[base + i] = v.rms;
            f.zcr[base + i] = v.zcr;
            f.spectral_flux[base + i] = v.flux;
            f.pitch_hz[base + i] = v.pitch;
            steady[i] = v.steady;
        }
        if (to == count) after_last = k.carried;
        return to;
    };

    detail::parallel_for(lanes, threads_, [&](std::size_t t) {
        // Lane 0 begins at the run's first frame and so carries on from the
        // frames before the run; its kernel is the one that holds that state.
        // The other lanes start afresh, on the kernel of the thread.
        std::optional<ThreadKernel> borrowed;
        if (t != 0) {
            borrowed.emplace(sample_rate_);
            if (!*borrowed) return;  // its frames are left to the others
        }
        Kernel& k = t == 0 ? *kernel_ : **borrowed;
        Lane& own = lane[t];
        // The frame after the last one this kernel analysed.
        std::uint64_t done = t == 0 ? 0 : std::numeric_limits<std::uint64_t>::max();
        for (;;) {
            std::uint64_t from = 0, to = 0;
            while (own.take_next(from, to)) done = analyse_range(k, from, to, done);
            // Take over the later half of the largest share left.
            std::size_t victim = lanes;
            std::uint64_t most = 0;
            for (std::size_t u = 0; u < lanes; ++u) {
                const std::uint64_t n = lane[u].left();
                if (u != t && n >= kMinStealFrames && n > most) {
                    most = n;
                    victim = u;
                }
            }
            if (victim == lanes) return;
            if (lane[victim].give_half(from, to)) own.range.store(Lane::pack(from, to), std::memory_order_relaxed);
        }
    });
    // The few frames left by a thread that could not make its kernel (lane
    // 0's kernel always exists, so these never include frame 0).
    for (std::size_t u = 1; u < lanes; ++u) {
        std::uint64_t from = 0, to = 0;
        if (lane[u].take_all(from, to)) analyse_range(*kernel_, from, to, std::numeric_limits<std::uint64_t>::max());
    }
    f.pitch_steady.insert(f.pitch_steady.end(), steady.begin(), steady.end());
    // Lane 0's kernel may have gone on with frames it took over.
    kernel_->carried = after_last;
}

void FrameFeatures::append(const FrameFeatures& later) {
    rms.insert(rms.end(), later.rms.begin(), later.rms.end());
    zcr.insert(zcr.end(), later.zcr.begin(), later.zcr.end());
    spectral_flux.insert(spectral_flux.end(), later.spectral_flux.begin(), later.spectral_flux.end());
    pitch_hz.insert(pitch_hz.end(), later.pitch_hz.begin(), later.pitch_hz.end());
    pitch_steady.insert(pitch_steady.end(), later.pitch_steady.begin(), later.pitch_steady.end());
}

FrameFeatures FrameAnalyzer::take_features() noexcept {
    return std::exchange(features_, FrameFeatures{});
}

FrameFeatures FrameAnalyzer::finish() && {
    return std::move(features_);
}

FrameFeatures analyse_frames(std::span<const float> samples, std::uint32_t sample_rate, unsigned threads) {
    FrameAnalyzer analyzer(sample_rate, threads);
    analyzer.push(samples);
    return std::move(analyzer).finish();
}

float frames_per_second(std::uint32_t sample_rate) {
    return static_cast<float>(sample_rate) * 0x1p-10f;
}

std::pair<double, double> modulation_band_energy(std::span<const float> y, float rate, float lower_hz) {
    constexpr std::size_t kLen = 1024;
    if (y.size() < 8 || rate <= 0.0f) return {0.0, 0.0};
    double sum = 0.0;
    for (float v : y) sum += v;
    const float mean = static_cast<float>(sum / static_cast<double>(y.size()));
    std::vector<float> centred(std::min(y.size(), kLen));
    for (std::size_t i = 0; i < centred.size(); ++i) centred[i] = y[i] - mean;

    // One plan per thread, made on first use.
    thread_local dsp::FftPlan plan(kLen);
    thread_local std::vector<float> mag;
    dsp::fft_magnitude(plan, centred, mag);
    double band = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k <= kLen / 2; ++k) {
        const float f = static_cast<float>(k) * rate / static_cast<float>(kLen);
        const double e = static_cast<double>(mag[k]) * static_cast<double>(mag[k]);
        if (f >= 0.25f && f <= 20.0f) total += e;
        if (f >= lower_hz && f <= 8.0f) band += e;
    }
    return {band, total};
}

BlockFeatures block_features(const FrameFeatures& ff, std::size_t start, std::size_t end, float fps) {
    BlockFeatures out;
    end = std::min(end, ff.size());
    start = std::min(start, end);
    const std::size_t n = end - start;
    if (n < 8) return out;

    // Levels in dB; a level that is not a number counts as the floor so that
    // the sort below stays well defined.
    std::vector<float> db(n);
    for (std::size_t i = 0; i < n; ++i) db[i] = 20.0f * std::log10(std::fmax(std::fabs(ff.rms[start + i]), 1e-10f));
    std::vector<float> sorted = db;
    std::sort(sorted.begin(), sorted.end());
    const float p90 = sorted[std::min(n - 1, 9 * n / 10)];
    if (p90 < -55.0f) return out;
    const float threshold = std::max(p90 - 20.0f, -60.0f);

    // Modulation of the level envelope.
    double rms_sum = 0.0;
    for (std::size_t i = start; i < end; ++i) rms_sum += ff.rms[i];
    const float rms_mean = std::max(static_cast<float>(rms_sum / static_cast<double>(n)), kNormFloor);
    std::vector<float> series(n);
    for (std::size_t i = 0; i < n; ++i) series[i] = ff.rms[start + i] / rms_mean;
    {
        const auto [band, total] = modulation_band_energy(series, fps, 2.0f);
        out.mod4hz = total > 1e-12 ? static_cast<float>(std::sqrt(band / total)) : 0.0f;
    }

    // Statistics over the active frames.
    std::size_t active = 0;
    std::size_t steady = 0;
    double zcr_sum = 0.0;
    double flux_sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(db[i] >= threshold)) continue;
        ++active;
        zcr_sum += ff.zcr[start + i];
        flux_sum += ff.spectral_flux[start + i];
        if (ff.pitch_steady[start + i]) ++steady;
    }
    if (active > 0) {
        const double a = static_cast<double>(active);
        const float zcr_mean = static_cast<float>(zcr_sum / a);
        double var = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!(db[i] >= threshold)) continue;
            const double d = static_cast<double>(ff.zcr[start + i] - zcr_mean);
            var += d * d;
        }
        out.zcr_sd = static_cast<float>(std::sqrt(var / a));
        out.flux = static_cast<float>(flux_sum / a);
        out.tonality = static_cast<float>(steady) / static_cast<float>(active);
    }

    // Vibrato: modulation of the pitch in cents around the median voiced pitch.
    std::vector<float> voiced;
    for (std::size_t i = start; i < end; ++i) {
        if (ff.pitch_hz[i] > 0.0f) voiced.push_back(ff.pitch_hz[i]);
    }
    if (static_cast<float>(voiced.size()) / static_cast<float>(n) >= 0.4f) {
        std::sort(voiced.begin(), voiced.end());
        const float ref = voiced[voiced.size() / 2];
        for (std::size_t i = 0; i < n; ++i) {
            const float p = ff.pitch_hz[start + i];
            series[i] = p > 0.0f ? 1200.0f * std::log2(p / ref) : 0.0f;
        }
        const double band = modulation_band_energy(series, fps, 4.0f).first;
        out.vibrato_cents = static_cast<float>(std::sqrt(2.0 * band));
    }

    out.pause_ratio = 1.0f - static_cast<float>(active) / static_cast<float>(n);
    out.valid = true;
    return out;
}

std::pair<std::size_t, std::size_t> block_frame_range(const FrameFeatures& ff, std::size_t unit_start,
                                                      std::size_t unit_end, float fps) {
    const std::size_t end_frame = std::min(to_index(static_cast<float>(unit_end) * 0.1f * fps), ff.size());
    const std::size_t start_frame = std::min(to_index(static_cast<float>(unit_start) * 0.1f * fps), end_frame);
    return {start_frame, end_frame};
}

std::vector<BlockFeatureVector> classify_blocks(const FrameFeatures& ff, std::size_t total_units,
                                                std::size_t block_units, float fps) {
    std::vector<BlockFeatureVector> out;
    const std::size_t unit_step = block_units == 0 ? 1 : block_units;
    for (std::size_t d = 0; d < total_units;) {
        const std::size_t e = total_units - d > unit_step ? d + unit_step : total_units;
        const auto [start_frame, end_frame] = block_frame_range(ff, d, e, fps);
        const BlockFeatures bf = block_features(ff, start_frame, end_frame, fps);
        out.push_back({bf.valid ? 1u : 0u, bf.pause_ratio, bf.mod4hz, bf.tonality, bf.zcr_sd});
        d = e;
    }
    return out;
}

BlockKind block_kind(const BlockFeatures& f) {
    const float p = f.pause_ratio;
    const float m = f.mod4hz;
    const float t = f.tonality;
    const float v = f.vibrato_cents;
    if (p > 0.12f && (p > 0.28f || m > 0.45f)) {
        if (t < 0.55f) return BlockKind::Speech;
    } else if (m > 0.55f && t < 0.35f) {
        return BlockKind::Speech;
    }
    if (v > 18.0f || (p < 0.15f && m > 0.35f && t > 0.3f)) return BlockKind::Song;
    return BlockKind::Music;
}

std::string_view block_kind_label(BlockKind kind) {
    switch (kind) {
        case BlockKind::Speech:
            return "Sprache";
        case BlockKind::Song:
            return "Lied";
        case BlockKind::Music:
            return "Musik";
    }
    return "Musik";
}

}  // namespace tovu::dsp
