#include "tovu/dsp/fft.hpp"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

// The lane helpers below are internal and inlined: the note that passing
// 32-byte vectors changes the calling convention does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tovu::waveform {

namespace {

// FFTW's planner keeps global state: making and destroying plans must be
// serialised. Executing a plan on its own arrays needs no lock.
std::mutex& planner_mutex() {
    static std::mutex m;
    return m;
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
    {
        std::lock_guard lock(planner_mutex());
        // Estimated, not measured: the same plan, and so the same rounding,
        // on every run.
        plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in_, reinterpret_cast<fftwf_complex*>(out_),
                                      FFTW_ESTIMATE);
    }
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
        std::lock_guard lock(planner_mutex());
        fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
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

// |re + i·im| of four bins at `bins` (interleaved pairs), formed in double
// precision: the squares summed, the root taken and rounded once, which is
// what the C library's single-precision hypotenuse gives for finite values.
[[gnu::always_inline]] inline Doubles hypot4(const float* bins) {
    Floats v;
    std::memcpy(&v, bins, sizeof v);
    const Doubles a = __builtin_convertvector(__builtin_shufflevector(v, v, 0, 2, 4, 6), Doubles);
    const Doubles b = __builtin_convertvector(__builtin_shufflevector(v, v, 1, 3, 5, 7), Doubles);
    Doubles r = a * a + b * b;
    for (int l = 0; l < 4; ++l) r[l] = __builtin_sqrt(r[l]);
    return r;
}

// The magnitudes of `count` bins divided by `scale`; a power of two has an
// exact reciprocal, so multiplying by it gives the quotient.
__attribute__((target_clones("avx2", "default"))) void scaled_magnitudes(const float* bins, std::size_t count,
                                                                         float scale, float* out) {
    const bool exact = std::bit_ceil(static_cast<unsigned>(scale)) == static_cast<unsigned>(scale);
    const float inverse = 1.0f / scale;
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const Doubles r = hypot4(bins + 2 * k);
        for (int l = 0; l < 4; ++l) {
            const auto m = static_cast<float>(r[l]);
            out[k + static_cast<std::size_t>(l)] = exact ? m * inverse : m / scale;
        }
    }
    for (; k < count; ++k) {
        const double re = bins[2 * k], im = bins[2 * k + 1];
        const auto m = static_cast<float>(std::sqrt(re * re + im * im));
        out[k] = exact ? m * inverse : m / scale;
    }
}

}  // namespace

void magnitudes_of_input(FftPlan& plan, float* out) {
    const std::size_t n = plan.size();
    if (n == 0) return;
    plan.execute();
    scaled_magnitudes(plan.output(), n / 2 + 1, static_cast<float>(n / 2), out);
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

}  // namespace tovu::waveform
