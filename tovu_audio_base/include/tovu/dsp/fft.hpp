// Forward FFT plans of real input and the magnitude spectrum built on them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tovu::dsp {

// A reusable forward transform of n real values (unnormalised): n/2 + 1
// complex bins. The plan owns its buffers, so one plan serves one thread at a
// time; plans may be made and destroyed from any thread.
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

    // size() real values, transformed by execute() into output().
    float* input() { return in_; }
    // Interleaved re/im pairs of the bins 0 … size()/2.
    const float* output() const { return out_; }
    void execute();

private:
    void release() noexcept;

    std::size_t n_ = 0;
    float* in_ = nullptr;
    float* out_ = nullptr;
    void* plan_ = nullptr;
};

// Magnitudes |X[k]| / (N/2), k = 0 … N/2, of the first min(N, samples.size())
// samples (zero-padded to N) under the plan of length N. `out` is resized to
// N/2 + 1.
void fft_magnitude(FftPlan& plan, std::span<const float> samples, std::vector<float>& out);
std::vector<float> fft_magnitude(FftPlan& plan, std::span<const float> samples);

// The magnitudes of what the plan's input holds, into out[0 … N/2]: the
// same values as fft_magnitude, without copying the input.
void magnitudes_of_input(FftPlan& plan, float* out);
// The same, and gives the sum of the squared magnitudes (in double
// precision; the same sum on every call for the same magnitudes).
double magnitudes_of_input_and_squares(FftPlan& plan, float* out);

}  // namespace tovu::dsp
