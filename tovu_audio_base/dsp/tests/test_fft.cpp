/*
 * Checks the FFT magnitudes against a direct transform in double, then against themselves. A plan
 * is built for one length n, and samples reach it either through fft_magnitude or by filling
 * plan.input() before magnitudes_of_input_and_squares; both routes yield n/2 + 1 values. The
 * reference comparison allows a small tolerance, but the two routes, and separate plans of equal
 * length, must agree to the last bit, so a change that rounds differently in just one of them
 * fails here.
 */
#include "tovu/dsp/fft.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using tovu::dsp::fft_magnitude;
using tovu::dsp::FftPlan;

namespace {

// Direct DFT magnitudes |X[k]| / (n/2) of the zero-padded input, in double.
std::vector<double> reference_magnitudes(const std::vector<float>& x, std::size_t n) {
    std::vector<double> out(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> acc = 0.0;
        for (std::size_t i = 0; i < std::min(n, x.size()); ++i) {
            // The phase repeats every n steps, so k * i is reduced as an integer first, which
            // keeps the angle within one turn and its rounding error small: n = 16, k = 8, i = 15
            // gives 120 % 16 = 8, an angle of -pi.
            const double ph = -2.0 * std::numbers::pi * static_cast<double>(k * i % n) / static_cast<double>(n);
            acc += static_cast<double>(x[i]) * std::polar(1.0, ph);
        }
        out[k] = std::abs(acc) / static_cast<double>(n / 2);
    }
    return out;
}

}  // namespace

// Also with the sum of squares: the same magnitudes, bit for bit, and their
// squares summed.
TEST(Fft, MagnitudesMatchDirectTransform) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    // Shorter input is zero-padded, longer input is cut to the plan's length;
    // lengths that are not powers of two divide by n/2.
    struct Case {
        std::size_t n, count;
    };
    for (const Case c : {Case{16, 16}, Case{64, 40}, Case{100, 100}, Case{14, 9}, Case{1024, 1500}, Case{2048, 2048}}) {
        std::vector<float> x(c.count);
        for (float& v : x) v = dist(rng);
        FftPlan plan(c.n);
        const std::vector<float> got = fft_magnitude(plan, x);
        const std::vector<double> want = reference_magnitudes(x, c.n);
        ASSERT_EQ(got.size(), c.n / 2 + 1);
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 2e-5) << "n=" << c.n << " k=" << k;

        // The whole buffer is cleared because the copy may not fill it: with n = 64 and 40
        // samples, the last 24 places would otherwise keep their old contents.
        std::fill(plan.input(), plan.input() + c.n, 0.0f);
        std::copy_n(x.begin(), std::min(c.n, c.count), plan.input());
        std::vector<float> again(got.size());
        const double squares = tovu::dsp::magnitudes_of_input_and_squares(plan, again.data());
        EXPECT_EQ(again, got) << "n=" << c.n;
        double want_squares = 0.0;
        for (float m : got) want_squares += static_cast<double>(m) * m;
        EXPECT_NEAR(squares, want_squares, 1e-12 * want_squares) << "n=" << c.n;
    }
}

TEST(Fft, FullScaleSineGivesUnitPeakAndPlanIsReusable) {
    const std::size_t n = 1024;
    FftPlan plan(n);
    std::vector<float> out;
    // Whole bin numbers give whole cycles in the 1024 samples, so nothing leaks into neighbouring
    // bins and the rest can be expected near zero.
    for (std::size_t bin : {5u, 100u, 300u}) {
        std::vector<float> x(n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * double(bin * i) / double(n)));
        fft_magnitude(plan, x, out);
        ASSERT_EQ(out.size(), n / 2 + 1);
        for (std::size_t k = 0; k < out.size(); ++k) EXPECT_NEAR(out[k], k == bin ? 1.0f : 0.0f, 1e-4f) << k;
    }
    // Empty input is all zeros, not the previous call's data.
    fft_magnitude(plan, {}, out);
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST(Fft, PlansMadeAndUsedOnManyThreadsAgree) {
    std::vector<float> x(2048);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.01 * double(i * i % 977)));
    FftPlan ref_plan(2048);
    const std::vector<float> want = fft_magnitude(ref_plan, x);

    // One counter per thread, so no lock is needed; they are read only after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // Even rounds only build and destroy a 1024 plan, mixing lengths among the
                // threads; the 25 odd rounds compare.
                FftPlan plan(round % 2 ? 2048 : 1024);
                if (plan.size() == 2048 && fft_magnitude(plan, x) != want) ++mismatches[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST(Fft, RejectsDegenerateLengthAndSurvivesMove) {
    EXPECT_THROW(FftPlan(0), std::invalid_argument);
    EXPECT_THROW(FftPlan(1), std::invalid_argument);
    FftPlan a(8);
    FftPlan b(std::move(a));
    EXPECT_EQ(b.size(), 8u);
    EXPECT_EQ(a.size(), 0u);  // NOLINT: checking the moved-from state on purpose
    const std::vector<float> one{1.0f};
    EXPECT_TRUE(fft_magnitude(a, one).empty());
    // One sample is padded to 8, giving 8/2 + 1 = 5 bins.
    EXPECT_EQ(fft_magnitude(b, one).size(), 5u);
}
