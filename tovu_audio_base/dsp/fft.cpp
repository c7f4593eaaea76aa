#include "tovu/dsp/fft.hpp"

#include <fftw3.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "clones.hpp"

// The lane helpers below are internal and inlined: the note that passing
// 32-byte vectors changes the calling convention does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tovu::dsp {

namespace {

// FFTW's planner keeps global state: making and destroying plans must be
// serialised. Executing a plan on its own arrays needs no lock.
std::mutex& planner_mutex() {
    static std::mutex m;
    return m;
}

// Plans are made once and then lent out: FFTW executes a plan on any arrays
// aligned like the ones it was made with (fftwf_malloc'ed), so making an
// FftPlan costs only its buffers and, after the first few, no planning. Each
// plan is lent to one FftPlan at a time: a plan executed by several threads
// at once runs at a fraction of its speed on each. The plans stay for the
// process; a handful of lengths are ever used, and at most one plan per
// FftPlan alive at the same time.
std::unordered_map<std::size_t, std::vector<fftwf_plan>>& free_plans() {
    static auto* plans = new std::unordered_map<std::size_t, std::vector<fftwf_plan>>;
    return *plans;
}

// Wisdom for the frame analysis's 2048-point transform, found once by FFTW's
// exhaustive search: a radix-8 real step over 4 × 64-point complex passes.
// FFTW's own estimate picks a radix-2 real step whose strided loop costs
// about a third more time. Under this FFTW build (the header's hashes must
// match) every plan of that size follows it, so the rounding is the same on
// every run; elsewhere, or where the processor lacks a step it names, FFTW
// drops it and estimates as before.
constexpr const char* kFrameWisdom =
    "(fftw-3.3.10 fftwf_wisdom #x9e7d4dee #xdb14fed1 #x34bf76a4 #xeb6e8fdf\n"
    "  (fftwf_codelet_r2cfII_8 2 #x1040 #x1040 #x0 #x9b71d905 #x7d7faf81 #x09c45860 #x2a522386)\n"
    "  (fftwf_codelet_hc2cfdftv_8_sse2 0 #x1040 #x1040 #x0 #xc447d79d #x3bb36c12 #x2e7c8386 #xc241521c)\n"
    "  (fftwf_codelet_t2fv_4_avx 0 #x1040 #x1040 #x0 #xb0bde699 #x3baa1ac0 #xdbbed5b2 #x3b1456c3)\n"
    "  (fftwf_codelet_r2cf_8 2 #x1040 #x1040 #x0 #xa8e723ad #x5577b756 #x19ace181 #xf0b6f4b2)\n"
    "  (fftwf_dft_vrank_geq1_register 0 #x1040 #x1040 #x0 #x1d5f8951 #x83ff8a7f #x97795bcc #x27178c7e)\n"
    "  (fftwf_codelet_n2fv_64_avx 0 #x1040 #x1040 #x0 #xdae94766 #xa548e347 #x8a9a261b #xff2066cd)\n"
    ")\n";

fftwf_plan borrow_plan(std::size_t n) {
    std::lock_guard lock(planner_mutex());
    // Before the first plan, so that every plan of the process sees it.
    static const bool wisdom_taken [[maybe_unused]] = fftwf_import_wisdom_from_string(kFrameWisdom) != 0;
    auto& spare = free_plans()[n];
    if (!spare.empty()) {
        fftwf_plan plan = spare.back();
        spare.pop_back();
        return plan;
    }
    auto* in = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
    auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
    fftwf_plan plan = nullptr;
    if (in != nullptr && out != nullptr) {
        // Estimated (or taken from the wisdom above), never measured: the
        // same plan, and so the same rounding, on every run.
        plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    }
    fftwf_free(in);
    fftwf_free(out);
    return plan;
}

void return_plan(std::size_t n, fftwf_plan plan) {
    std::lock_guard lock(planner_mutex());
    free_plans()[n].push_back(plan);
}

}  // namespace

FftPlan::FftPlan(std::size_t n) : n_(n) {
    if (n < 2 || n > static_cast<std::size_t>(INT_MAX)) throw std::invalid_argument("unsupported FFT length");
    in_ = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
    out_ = static_cast<float*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
    if (in_ == nullptr || out_ == nullptr) {
        release();
        throw std::bad_alloc();
    }
    std::fill(in_, in_ + n, 0.0f);
    std::fill(out_, out_ + 2 * (n / 2 + 1), 0.0f);
    plan_ = borrow_plan(n);
    if (plan_ == nullptr) {
        release();
        throw std::runtime_error("FFT plan could not be made");
    }
}

FftPlan::~FftPlan() {
    release();
}

FftPlan::FftPlan(FftPlan&& other) noexcept
    : n_(std::exchange(other.n_, 0)),
      in_(std::exchange(other.in_, nullptr)),
      out_(std::exchange(other.out_, nullptr)),
      plan_(std::exchange(other.plan_, nullptr)) {}

FftPlan& FftPlan::operator=(FftPlan&& other) noexcept {
    if (this != &other) {
        release();
        n_ = std::exchange(other.n_, 0);
        in_ = std::exchange(other.in_, nullptr);
        out_ = std::exchange(other.out_, nullptr);
        plan_ = std::exchange(other.plan_, nullptr);
    }
    return *this;
}

void FftPlan::release() noexcept {
    if (plan_ != nullptr) {
        return_plan(n_, static_cast<fftwf_plan>(plan_));
        plan_ = nullptr;
    }
    if (in_ != nullptr) {
        fftwf_free(in_);
        in_ = nullptr;
    }
    if (out_ != nullptr) {
        fftwf_free(out_);
        out_ = nullptr;
    }
}

void FftPlan::execute() {
    if (plan_ == nullptr) return;
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), in_, reinterpret_cast<fftwf_complex*>(out_));
}

namespace {

typedef float Floats __attribute__((vector_size(32)));
typedef double Doubles __attribute__((vector_size(32)));

// |re + i·im| of eight bins at `bins` (interleaved pairs): the squares
// summed in double precision (exactly, but for one rounding), then the root
// of that sum taken in single precision, eight lanes at a time. Within one
// unit in the last place of the correctly rounded hypotenuse.
[[gnu::always_inline]] inline Floats hypot8(const float* bins) {
    Floats v0, v1;
    std::memcpy(&v0, bins, sizeof v0);
    std::memcpy(&v1, bins + 8, sizeof v1);
    const Doubles re0 = __builtin_convertvector(__builtin_shufflevector(v0, v0, 0, 2, 4, 6), Doubles);
    const Doubles im0 = __builtin_convertvector(__builtin_shufflevector(v0, v0, 1, 3, 5, 7), Doubles);
    const Doubles re1 = __builtin_convertvector(__builtin_shufflevector(v1, v1, 0, 2, 4, 6), Doubles);
    const Doubles im1 = __builtin_convertvector(__builtin_shufflevector(v1, v1, 1, 3, 5, 7), Doubles);
    typedef float Floats4 __attribute__((vector_size(16)));
    const Floats4 a = __builtin_convertvector(re0 * re0 + im0 * im0, Floats4);
    const Floats4 b = __builtin_convertvector(re1 * re1 + im1 * im1, Floats4);
    Floats r = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
    for (int l = 0; l < 8; ++l) r[l] = __builtin_sqrtf(r[l]);
    return r;
}

float hypot1(float re, float im) {
    const double sq = static_cast<double>(re) * re + static_cast<double>(im) * im;
    return std::sqrt(static_cast<float>(sq));
}

// The bins from `k` on that a step of eight does not fill, one at a time,
// divided by `scale` as below; with `Squares`, their squares added to `sum`.
template <bool Squares>
[[gnu::always_inline]] inline double magnitudes_tail(const float* bins, std::size_t k, std::size_t count, float scale,
                                                     bool exact, float* out, double sum) {
    const float inverse = 1.0f / scale;
    for (; k < count; ++k) {
        const float m = hypot1(bins[2 * k], bins[2 * k + 1]);
        out[k] = exact ? m * inverse : m / scale;
        if constexpr (Squares) sum += static_cast<double>(out[k]) * static_cast<double>(out[k]);
    }
    return sum;
}

// The magnitudes of `count` bins divided by `scale`; a power of two has an
// exact reciprocal, so multiplying by it gives the quotient. With `Squares`,
// also gives Σ out[k]² in double precision: lanes 0–3 and 4–7 of each eight
// bins summed apart, then the lanes, then the bins beyond the last eight.
template <bool Squares>
[[gnu::always_inline]] inline double scaled_magnitudes_impl(const float* bins, std::size_t count, float scale,
                                                            float* out) {
    const bool exact = std::bit_ceil(static_cast<unsigned>(scale)) == static_cast<unsigned>(scale);
    const float inverse = 1.0f / scale;
    Doubles lo{}, hi{};
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const Floats m = hypot8(bins + 2 * k);
        const Floats q = exact ? m * inverse : m / scale;
        std::memcpy(out + k, &q, sizeof q);
        if constexpr (Squares) {
            const Doubles a = __builtin_convertvector(__builtin_shufflevector(q, q, 0, 1, 2, 3), Doubles);
            const Doubles b = __builtin_convertvector(__builtin_shufflevector(q, q, 4, 5, 6, 7), Doubles);
            lo += a * a;
            hi += b * b;
        }
    }
    double sum = 0.0;
    if constexpr (Squares) {
        const Doubles l = lo + hi;
        sum = (l[0] + l[1]) + (l[2] + l[3]);
    }
    return magnitudes_tail<Squares>(bins, k, count, scale, exact, out, sum);
}

double scaled_magnitudes_plain(const float* bins, std::size_t count, float scale, float* out, bool squares) {
    return squares ? scaled_magnitudes_impl<true>(bins, count, scale, out)
                   : scaled_magnitudes_impl<false>(bins, count, scale, out);
}

// The same steps with AVX2 instructions, in an order the compiler keeps: each
// four values widened in one step, re² + im² of neighbouring pairs added
// across, the magnitudes put back in order after the roots. Every value and
// the sum come out as above (the same roundings; no fused multiply-add).
template <bool Squares, bool Exact>
[[gnu::target("avx2")]] double scaled_magnitudes_avx2_impl(const float* bins, std::size_t count, float scale,
                                                           float* out) {
    const __m256 inverse = _mm256_set1_ps(1.0f / scale);
    const __m256 divisor = _mm256_set1_ps(scale);
    __m256d lo = _mm256_setzero_pd(), hi = _mm256_setzero_pd();
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const float* p = bins + 2 * k;
        const __m256d d0 = _mm256_cvtps_pd(_mm_loadu_ps(p));
        const __m256d d1 = _mm256_cvtps_pd(_mm_loadu_ps(p + 4));
        const __m256d d2 = _mm256_cvtps_pd(_mm_loadu_ps(p + 8));
        const __m256d d3 = _mm256_cvtps_pd(_mm_loadu_ps(p + 12));
        // Bins 0, 2, 1, 3 and 4, 6, 5, 7.
        const __m256d a = _mm256_hadd_pd(_mm256_mul_pd(d0, d0), _mm256_mul_pd(d1, d1));
        const __m256d b = _mm256_hadd_pd(_mm256_mul_pd(d2, d2), _mm256_mul_pd(d3, d3));
        const __m256 r = _mm256_sqrt_ps(_mm256_set_m128(_mm256_cvtpd_ps(b), _mm256_cvtpd_ps(a)));
        const __m256 m = _mm256_permute_ps(r, 0xd8);
        const __m256 q = Exact ? _mm256_mul_ps(m, inverse) : _mm256_div_ps(m, divisor);
        _mm256_storeu_ps(out + k, q);
        if constexpr (Squares) {
            const __m256d x = _mm256_cvtps_pd(_mm256_castps256_ps128(q));
            const __m256d y = _mm256_cvtps_pd(_mm256_extractf128_ps(q, 1));
            lo = _mm256_add_pd(lo, _mm256_mul_pd(x, x));
            hi = _mm256_add_pd(hi, _mm256_mul_pd(y, y));
        }
    }
    const double sum = Squares ? detail::sum_lanes(lo, hi) : 0.0;
    return magnitudes_tail<Squares>(bins, k, count, scale, Exact, out, sum);
}

[[gnu::target("avx2")]] double scaled_magnitudes_avx2(const float* bins, std::size_t count, float scale, float* out,
                                                      bool squares) {
    const bool exact = std::bit_ceil(static_cast<unsigned>(scale)) == static_cast<unsigned>(scale);
    if (exact) {
        return squares ? scaled_magnitudes_avx2_impl<true, true>(bins, count, scale, out)
                       : scaled_magnitudes_avx2_impl<false, true>(bins, count, scale, out);
    }
    return squares ? scaled_magnitudes_avx2_impl<true, false>(bins, count, scale, out)
                   : scaled_magnitudes_avx2_impl<false, false>(bins, count, scale, out);
}

// With `squares`, also gives Σ out[k]².
double scaled_magnitudes(const float* bins, std::size_t count, float scale, float* out, bool squares) {
    return detail::kHaveAvx2 ? scaled_magnitudes_avx2(bins, count, scale, out, squares)
                             : scaled_magnitudes_plain(bins, count, scale, out, squares);
}

}  // namespace

void magnitudes_of_input(FftPlan& plan, float* out) {
    const std::size_t n = plan.size();
    if (n == 0) return;
    plan.execute();
    scaled_magnitudes(plan.output(), n / 2 + 1, static_cast<float>(n / 2), out, false);
}

double magnitudes_of_input_and_squares(FftPlan& plan, float* out) {
    const std::size_t n = plan.size();
    if (n == 0) return 0.0;
    plan.execute();
    return scaled_magnitudes(plan.output(), n / 2 + 1, static_cast<float>(n / 2), out, true);
}

void fft_magnitude(FftPlan& plan, std::span<const float> samples, std::vector<float>& out) {
    const std::size_t n = plan.size();
    if (n == 0) {  // a moved-from plan
        out.clear();
        return;
    }
    float* in = plan.input();
    const std::size_t m = std::min(n, samples.size());
    std::copy_n(samples.begin(), m, in);
    std::fill(in + m, in + n, 0.0f);
    out.resize(n / 2 + 1);
    magnitudes_of_input(plan, out.data());
}

std::vector<float> fft_magnitude(FftPlan& plan, std::span<const float> samples) {
    std::vector<float> out;
    fft_magnitude(plan, samples, out);
    return out;
}

}  // namespace tovu::dsp
