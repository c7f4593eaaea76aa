// Forward FFT plans and the magnitude spectrum built on them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tovu::waveform {

// A reusable forward complex FFT of a fixed length (unnormalised). The plan
// owns its work buffer, so one plan serves one thread at a time; plans are
// cheap to make and may be made and destroyed from any thread.
class FftPlan {
public:
    // A forward plan of n points; n must be at least 2 (throws
    // std::invalid_argument otherwise).
    explicit FftPlan(std::size_t n);
    ~FftPlan();
    FftPlan(FftPlan&& other) noexcept;
    FftPlan& operator=(FftPlan&& other) noexcept;
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;

    std::size_t size() const { return n_; }

    // Transforms the work buffer in place. Interleaved re/im pairs, 2·size()
    // floats.
    float* buffer() { return buf_; }
    void execute();

private:
    void release() noexcept;

    std::size_t n_ = 0;
    float* buf_ = nullptr;
    void* plan_ = nullptr;
};

// Magnitudes |X[k]| / (N/2), k = 0 … N/2, of the first min(N, samples.size())
// samples (real input, zero-padded to N) under the plan of length N. `out` is
// resized to N/2 + 1.
void fft_magnitude(FftPlan& plan, std::span<const float> samples, std::vector<float>& out);
std::vector<float> fft_magnitude(FftPlan& plan, std::span<const float> samples);

}  // namespace tovu::waveform
