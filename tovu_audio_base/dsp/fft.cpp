#include "tovu/dsp/fft.hpp"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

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
    buf_ = static_cast<float*>(fftwf_malloc(sizeof(fftwf_complex) * n));
    if (buf_ == nullptr) throw std::bad_alloc();
    std::fill(buf_, buf_ + 2 * n, 0.0f);
    auto* c = reinterpret_cast<fftwf_complex*>(buf_);
    {
        std::lock_guard lock(planner_mutex());
        plan_ = fftwf_plan_dft_1d(static_cast<int>(n), c, c, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (plan_ == nullptr) {
        fftwf_free(buf_);
        buf_ = nullptr;
        throw std::runtime_error("FFT plan could not be made");
    }
}

FftPlan::~FftPlan() {
    release();
}

FftPlan::FftPlan(FftPlan&& other) noexcept
    : n_(std::exchange(other.n_, 0)),
      buf_(std::exchange(other.buf_, nullptr)),
      plan_(std::exchange(other.plan_, nullptr)) {}

FftPlan& FftPlan::operator=(FftPlan&& other) noexcept {
    if (this != &other) {
        release();
        n_ = std::exchange(other.n_, 0);
        buf_ = std::exchange(other.buf_, nullptr);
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
    if (buf_ != nullptr) {
        fftwf_free(buf_);
        buf_ = nullptr;
    }
}

void FftPlan::execute() {
    if (plan_ == nullptr) return;
    auto* c = reinterpret_cast<fftwf_complex*>(buf_);
    fftwf_execute_dft(static_cast<fftwf_plan>(plan_), c, c);
}

void fft_magnitude(FftPlan& plan, std::span<const float> samples, std::vector<float>& out) {
    const std::size_t n = plan.size();
    if (n == 0) {  // a moved-from plan
        out.clear();
        return;
    }
    float* buf = plan.buffer();
    const std::size_t m = std::min(n, samples.size());
    for (std::size_t i = 0; i < m; ++i) {
        buf[2 * i] = samples[i];
        buf[2 * i + 1] = 0.0f;
    }
    std::fill(buf + 2 * m, buf + 2 * n, 0.0f);
    plan.execute();
    const float scale = static_cast<float>(n / 2);
    out.resize(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) out[k] = std::hypot(buf[2 * k], buf[2 * k + 1]) / scale;
}

std::vector<float> fft_magnitude(FftPlan& plan, std::span<const float> samples) {
    std::vector<float> out;
    fft_magnitude(plan, samples, out);
    return out;
}

}  // namespace tovu::waveform
