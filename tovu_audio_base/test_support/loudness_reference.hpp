// libebur128 as an independent loudness meter for the tests: every channel at
// weight 1 (its default map gives the fourth channel weight 0 and the fifth
// 1.41).
#pragma once

#include <ebur128.h>
#include <soxr.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tovu::test {

struct Ebur128Deleter {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using Ebur128 = std::unique_ptr<ebur128_state, Ebur128Deleter>;

// A meter in `mode` that has taken all of the interleaved samples `x`.
inline Ebur128 reference(const std::vector<float>& x, unsigned channels, unsigned rate, int mode) {
    Ebur128 st(ebur128_init(channels, rate, mode));
    for (unsigned c = 0; c < channels; ++c) ebur128_set_channel(st.get(), c, EBUR128_LEFT);
    ebur128_add_frames_float(st.get(), x.data(), x.size() / channels);
    return st;
}

// Momentary and short-term loudness in LUFS at the end of the samples, every
// channel counted as `kind` (EBUR128_DUAL_MONO: weight 2).
struct ReferenceWindows {
    double momentary = 0.0;
    double short_term = 0.0;
};
inline ReferenceWindows reference_windows(const std::vector<float>& x, unsigned channels, unsigned rate,
                                          int kind = EBUR128_LEFT) {
    Ebur128 st(ebur128_init(channels, rate, EBUR128_MODE_S));
    for (unsigned c = 0; c < channels; ++c) ebur128_set_channel(st.get(), c, kind);
    ebur128_add_frames_float(st.get(), x.data(), x.size() / channels);
    ReferenceWindows w;
    ebur128_loudness_momentary(st.get(), &w.momentary);
    ebur128_loudness_shortterm(st.get(), &w.short_term);
    return w;
}

// Integrated loudness in LUFS.
inline double reference_integrated(const std::vector<float>& x, unsigned channels, unsigned rate) {
    double l = 0.0;
    ebur128_loudness_global(reference(x, channels, rate, EBUR128_MODE_I).get(), &l);
    return l;
}

// The highest true peak of all channels, as a linear amplitude.
inline double reference_true_peak(const std::vector<float>& x, unsigned channels, unsigned rate) {
    auto st = reference(x, channels, rate, EBUR128_MODE_TRUE_PEAK);
    double peak = 0.0;
    for (unsigned c = 0; c < channels; ++c) {
        double p = 0.0;
        ebur128_true_peak(st.get(), c, &p);
        peak = std::max(peak, p);
    }
    return peak;
}

// The true peak by its definition's best estimate, as a linear amplitude:
// the largest magnitude after 16-fold upsampling by soxr at very high
// quality (linear phase), what the filter holds at the end included.
inline double sixteenfold_true_peak(const std::vector<float>& x, unsigned channels, unsigned rate) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t err = nullptr;
    soxr_t up = soxr_create(rate, 16.0 * rate, channels, &err, &io, &quality, nullptr);
    if (err != nullptr) return -1.0;
    std::vector<float> out(16 * x.size() + 65536 * channels);
    std::size_t used = 0, made = 0, total = 0;
    soxr_process(up, x.data(), x.size() / channels, &used, out.data(), out.size() / channels, &made);
    total = made;
    while (soxr_process(up, nullptr, 0, &used, out.data() + total * channels, out.size() / channels - total, &made) ==
               nullptr &&
           made > 0)
        total += made;
    soxr_delete(up);
    float peak = 0.0f;
    for (std::size_t i = 0; i < total * channels; ++i) peak = std::max(peak, std::fabs(out[i]));
    return peak;
}

}  // namespace tovu::test
