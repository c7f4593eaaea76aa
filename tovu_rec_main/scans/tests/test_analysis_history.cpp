/*
 * Fills a FrameHistory and an EnvelopeHistory with batches of random length, has older values
 * moved out after each batch, and then compares random stretches with the expected data. The
 * expected frame features are recomputed by frames(), while the random envelope is kept whole in
 * env_all. The same checks run once with a usable folder and once with a missing one.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "scans/analysis_history.hpp"
#include "test_support/test_env.hpp"

using namespace tovu;
using namespace tovu::rec::scans;

namespace {

// Each value depends only on the absolute frame index, so frames(a, n) yields exactly what earlier
// calls with other cuts appended from a on.
dsp::FrameFeatures frames(std::uint64_t first, std::uint64_t count) {
    dsp::FrameFeatures f;
    for (std::uint64_t i = first; i < first + count; ++i) {
        f.rms.push_back(0.001f * static_cast<float>(i));
        f.zcr.push_back(static_cast<float>(i % 97) / 97.0f);
        f.spectral_flux.push_back(static_cast<float>(i) * 1e-5f);
        f.pitch_hz.push_back(i % 3 == 0 ? 0.0f : 100.0f + static_cast<float>(i % 200));
        f.pitch_steady.push_back(i % 5 == 1);
    }
    return f;
}

}  // namespace

// What is moved to the file reads back as it was, also across the border
// between file and memory; without a usable folder everything stays in
// memory and reads the same.
TEST(AnalysisHistory, ReadsBackAcrossFileAndMemory) {
    test::TempDir dir;
    for (const bool usable : {true, false}) {
        FrameHistory history;
        EnvelopeHistory envelope;
        const auto folder = usable ? dir.path() : dir.path() / "missing";
        history.set_file_folder(folder);
        envelope.set_file_folder(folder);
        std::vector<float> env_all;
        // The fixed seed gives the same batches and stretches in each run, so a failure can be
        // repeated.
        std::mt19937 rng(8);
        std::uint64_t total = 0;
        for (int round = 0; round < 40; ++round) {
            // 1 to 500 values: some batches are longer than the 300 held back below, so the cut
            // can also fall inside the newest batch.
            const std::uint64_t n = 1 + rng() % 500;
            history.append(frames(total, n));
            std::vector<float> e(n);
            for (auto& v : e) v = -70.0f + static_cast<float>(rng() % 7000) / 100.0f;
            envelope.append(e);
            env_all.insert(env_all.end(), e.begin(), e.end());
            total += n;
            // Asks to move out everything but the newest 300 values; the min holds the cut at 0
            // while there are fewer, as 120 - 300 would wrap around.
            history.move_out_before(total - std::min<std::uint64_t>(total, 300));
            envelope.move_out_before(total - std::min<std::uint64_t>(total, 300));
        }
        EXPECT_EQ(history.in_file() > 0, usable);
        EXPECT_EQ(envelope.in_file() > 0, usable);
        for (int round = 0; round < 50; ++round) {
            // b may equal a, so empty stretches can be read too, and b may reach total, the end of
            // the data.
            const std::uint64_t a = rng() % total, b = a + rng() % (total - a + 1);
            const auto got = history.read(a, b);
            const auto want = frames(a, b - a);
            ASSERT_EQ(got.rms, want.rms);
            ASSERT_EQ(got.zcr, want.zcr);
            ASSERT_EQ(got.spectral_flux, want.spectral_flux);
            ASSERT_EQ(got.pitch_hz, want.pitch_hz);
            ASSERT_EQ(got.pitch_steady, want.pitch_steady);
            std::vector<float> e(b - a);
            envelope.read(a, e);
            ASSERT_EQ(e, std::vector<float>(env_all.begin() + static_cast<std::ptrdiff_t>(a),
                                            env_all.begin() + static_cast<std::ptrdiff_t>(b)));
            if (b > a) {
                ASSERT_EQ(envelope.pause_level(a, b), dsp::pause_level_db(std::span(env_all).subspan(a, b - a)));
            }
        }
        // Levels kept for the stretches asked for until they are not asked for in a whole round.
        EXPECT_GT(envelope.kept_levels(), 0u);
        envelope.forget_unused_levels();
        EXPECT_GT(envelope.kept_levels(), 0u);
        envelope.forget_unused_levels();
        EXPECT_EQ(envelope.kept_levels(), 0u);
    }
    // The unnamed file leaves nothing in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
