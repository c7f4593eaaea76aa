#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "views/peak_pyramid.hpp"

using namespace tovu::editor;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<std::size_t> shape(const PeakPyramid& p) {
    std::vector<std::size_t> out;
    for (const auto& level : p.levels) out.push_back(level[0].size());
    return out;
}

// Every pair of every level against min/max over its frames, NaN ignored.
void expect_brute_force(const PeakPyramid& p, const std::vector<float>& s, std::size_t ch) {
    const std::size_t frames = s.size() / ch;
    for (std::size_t k = 0; k < p.levels.size(); ++k) {
        const std::size_t span = kPeakBinFrames << k;
        for (std::size_t c = 0; c < ch; ++c) {
            ASSERT_EQ(p.levels[k][c].size(), (frames + span - 1) / span);
            for (std::size_t b = 0; b < p.levels[k][c].size(); ++b) {
                float lo = kInf, hi = -kInf;
                for (std::size_t f = b * span; f < std::min(frames, (b + 1) * span); ++f) {
                    const float x = s[f * ch + c];
                    if (x < lo) lo = x;
                    if (x > hi) hi = x;
                }
                ASSERT_EQ(p.levels[k][c][b], (PeakPair{lo, hi})) << "level " << k << " channel " << c << " bin " << b;
            }
        }
    }
}

std::vector<float> noisy(std::size_t n, std::mt19937_64& rng) {
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = rng() % 50 == 0 ? std::nanf("") : d(rng);
    // A whole bin of NaN now and then.
    if (n > 1000 + kPeakBinFrames * 3 * 2)
        std::fill(v.begin() + 1000, v.begin() + 1000 + kPeakBinFrames * 3 * 2, std::nanf(""));
    return v;
}

}  // namespace

TEST(PeakPyramid, Shapes) {
    struct Case {
        std::size_t frames;
        std::vector<std::size_t> levels;
    };
    for (const Case& c :
         {Case{255, {1}}, Case{2 * kPeakBinFrames + 1, {3, 2}}, Case{0, {0}}, Case{kPeakBinFrames * 5, {5, 3, 2}}}) {
        PeakPyramid p;
        build_peak_pyramid(p, SampleStore(std::vector<float>(c.frames * 2, 0.5f)), 2);
        EXPECT_EQ(shape(p), c.levels) << c.frames << " frames";
        EXPECT_EQ(p.levels[0].size(), 2u);
    }
}

// Random lengths and channel counts, stores made of many small pieces and
// one large block, one and several threads, and the same pieces handed to
// a builder one after the other: every pair equals brute force.
TEST(PeakPyramid, PairsEqualBruteForceAtEveryLevel) {
    std::mt19937_64 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        const std::size_t ch = 1 + rng() % 3;
        const std::size_t frames = rng() % 30000;
        const std::vector<float> s = noisy(frames * ch + rng() % ch, rng);
        SampleStore pieces;
        PeakPyramidBuilder builder(ch, trial % 3 ? frames : 0);
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t n = std::min<std::size_t>(s.size() - i, 1 + rng() % 777);
            pieces.append(SampleStore(std::span<const float>(s.data() + i, n)));
            builder.add(std::span<const float>(s.data() + i, n));
            i += n;
        }
        PeakPyramid p;
        build_peak_pyramid(p, pieces, ch, trial % 2 ? 1 : 4);
        expect_brute_force(p, s, ch);
        expect_brute_force(builder.finish(), s, ch);
    }
    const std::vector<float> big = noisy(3 * (5 << 20) / 2, rng);
    PeakPyramid p;
    build_peak_pyramid(p, SampleStore(std::span<const float>(big)), 3, 8);
    expect_brute_force(p, big, 3);
}

// Pieces of whole bins (the last one may be short) added in any order
// give every pair as brute force has it; a piece that does not fit the bins
// is refused and changes nothing.
TEST(PeakPyramid, BinsFilledInAnyOrderEqualBruteForce) {
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 20; ++trial) {
        const std::size_t ch = 1 + rng() % 3;
        const std::size_t frames = 1 + rng() % 20000;
        const std::vector<float> s = noisy(frames * ch, rng);
        std::vector<std::pair<std::size_t, std::size_t>> pieces;  // first sample, samples
        for (std::size_t f = 0; f < frames;) {
            const std::size_t n = std::min<std::size_t>(frames - f, kPeakBinFrames * (1 + rng() % 5));
            pieces.emplace_back(f * ch, n * ch);
            f += n;
        }
        std::shuffle(pieces.begin(), pieces.end(), rng);
        PeakBinsInPlace bins(ch, frames);
        const auto piece = [&](std::size_t first, std::size_t n) {
            return std::span<const float>(s.data() + first, n);
        };
        // Refused: off a bin's start, a partial frame, ending inside a
        // bin that is not the last, reaching beyond the samples.
        if (ch > 1) {
            EXPECT_FALSE(bins.add(1, piece(1, ch)));
            EXPECT_FALSE(bins.add(0, piece(0, ch + 1)));
        }
        if (frames > kPeakBinFrames + 1) {
            EXPECT_FALSE(bins.add(0, piece(0, (kPeakBinFrames + 1) * ch)));
        }
        const std::vector<float> beyond((frames + kPeakBinFrames) * ch, 9.0f);
        EXPECT_FALSE(bins.add(0, beyond));
        for (const auto& [first, n] : pieces) ASSERT_TRUE(bins.add(first, piece(first, n)));
        expect_brute_force(bins.finish(), s, ch);
    }
}

// What a view is given while a file loads costs little at any length: of
// three hours of stereo its finest level with bins holds at most 2^15 pairs
// of all channels, the finer ones are empty, and every level it has equals
// that of the whole pyramid over the same frames.
TEST(PeakPyramid, ShownWhileLoadingIsSmallAndEqualsTheCoarseLevels) {
    constexpr std::size_t ch = 2;
    constexpr Frame frames = Frame{48000} * 3600 * 3;
    constexpr Frame loaded = kPeakBinFrames << 17;  // a whole bin on every level up to 17
    std::mt19937_64 rng(5);
    PeakBinsInPlace bins(ch, frames);
    std::vector<float> piece(kPeakBinFrames * 4 * ch);
    for (int i = 0; i < 64; ++i) {
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (float& x : piece) x = d(rng);
        const Frame at = (rng() % (loaded / kPeakBinFrames - 4)) * kPeakBinFrames;
        ASSERT_TRUE(bins.add(at * ch, piece));
    }
    for (const Frame shown : {loaded, frames}) {
        SCOPED_TRACE(shown);
        const PeakPyramid p = bins.first_frames(shown);
        std::size_t finest = 0;
        while (finest < p.levels.size() && p.levels[finest][0].empty()) ++finest;
        ASSERT_LT(finest, p.levels.size());
        EXPECT_LE(p.levels[finest][0].size() * ch, std::size_t{1} << 15);
        EXPECT_GT(p.levels[finest][0].size() * ch * 2, std::size_t{1} << 15);
        PeakBinsInPlace copy = bins;
        const PeakPyramid whole = copy.finish();
        ASSERT_LE(p.levels.size(), whole.levels.size());
        for (std::size_t k = finest; k < p.levels.size(); ++k)
            for (std::size_t c = 0; c < ch; ++c) {
                const std::size_t n =
                    static_cast<std::size_t>((shown + (kPeakBinFrames << k) - 1) / (kPeakBinFrames << k));
                ASSERT_EQ(p.levels[k][c].size(), n) << k;
                ASSERT_TRUE(std::equal(p.levels[k][c].begin(), p.levels[k][c].end(), whole.levels[k][c].begin()))
                    << "level " << k << " channel " << c;
            }
        if (shown == frames) {
            EXPECT_EQ(p.levels.size(), whole.levels.size());
        }
    }
    // A short file is shown with every level.
    PeakBinsInPlace few(ch, kPeakBinFrames * 100);
    EXPECT_FALSE(few.first_frames(kPeakBinFrames * 100).levels[0][0].empty());
}

// After random edits the updated pyramid equals a full rebuild.
TEST(PeakPyramid, UpdateAfterEditsEqualsFullRebuild) {
    std::mt19937_64 rng(9);
    for (int trial = 0; trial < 30; ++trial) {
        const std::size_t ch = 1 + rng() % 2;
        SampleStore buf(noisy(ch * (rng() % 20000), rng));
        PeakPyramid p;
        build_peak_pyramid(p, buf, ch);
        for (int k = 0; k < 10; ++k) {
            std::vector<Splice> touched;
            for (int e = 0, n = 1 + static_cast<int>(rng() % 3); e < n; ++e) {
                const Frame frames = buf.size() / ch;
                const Frame at = frames ? rng() % (frames + 1) : 0;
                // Lengths that are whole bins half of the time, so bins move.
                const Frame len = rng() % 2 ? kPeakBinFrames * (rng() % 4) : rng() % 600;
                const SampleStore old = buf.slice(at * ch, ch * (rng() % 2 ? len : rng() % 300));
                EditOp op;
                switch (rng() % 3) {
                    case 0:
                        op = Insert{SampleStore(noisy(ch * len, rng)), at};
                        break;
                    case 1:
                        op = Delete{old, at};
                        break;
                    default:
                        op = Replace{old, SampleStore(noisy(ch * len, rng)), at};
                        break;
                }
                touched.push_back(apply_edit_op(op, buf, ch));
            }
            update_peak_pyramid(p, buf, ch, touched);
            PeakPyramid full;
            build_peak_pyramid(full, buf, ch);
            ASSERT_EQ(p, full) << "trial " << trial << " edit " << k;
        }
    }
}
