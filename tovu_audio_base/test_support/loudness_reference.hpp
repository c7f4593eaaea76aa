// libebur128 as an independent loudness meter for the tests: every channel at
// weight 1 (its default map gives the fourth channel weight 0 and the fifth
// 1.41).
#pragma once

#include <ebur128.h>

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

}  // namespace tovu::test
