/*
 * Checks edit operations on a sample store: where they land when a position or range passes the
 * end, what they are charged, and whether reverting them restores the samples. The first two tests
 * use small fixed values, and the last one drives long random sequences through apply_edit_op and
 * then revert_edit_op. Positions are in frames while the stores hold interleaved samples, so the
 * tests multiply by the channel count wherever they touch the store directly.
 */
#include <gtest/gtest.h>

#include <random>

#include "samples/edit_op.hpp"

using namespace tovu::editor;

namespace {

SampleStore store(std::vector<float> v) {
    return SampleStore(std::move(v));
}

}  // namespace

// Forward application at and beyond the end, and with ranges running past it.
TEST(EditOp, ApplyClampsToTheBuffer) {
    struct Case {
        const char* name;
        EditOp op;
        std::size_t channels;
        std::vector<float> expected;
    };
    const std::vector<float> base{1, 2, 3, 4, 5, 6};  // three stereo frames
    // The removed samples in several cases are zeros that do not match the base, so the expected
    // results show that a removal goes by their count and not their values. Deleting four samples
    // from frame 2 reaches only 5 and 6.
    const Case cases[] = {
        {"insert at end appends", Insert{store({7, 8}), 3}, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"insert beyond end appends", Insert{store({7, 8}), 99}, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"delete beyond end removes nothing", Delete{store({0, 0}), 5}, 2, base},
        {"delete past end stops at end", Delete{store({0, 0, 0, 0}), 2}, 2, {1, 2, 3, 4}},
        {"replace beyond end appends", Replace{store({0, 0}), store({9, 9}), 7}, 2, {1, 2, 3, 4, 5, 6, 9, 9}},
        {"replace with nothing inserted deletes", Replace{store({3, 4}), store({}), 1}, 2, {1, 2, 5, 6}},
        {"replace with nothing removed inserts", Replace{store({}), store({9, 9}), 1}, 2, {1, 2, 9, 9, 3, 4, 5, 6}},
        {"replace of other length", Replace{store({3, 4}), store({9, 9, 9, 9}), 1}, 2, {1, 2, 9, 9, 9, 9, 5, 6}},
        {"channel count 0 counts as 1", Insert{store({9}), 2}, 0, {1, 2, 9, 3, 4, 5, 6}},
        {"huge frame does not overflow", Insert{store({9}), ~Frame{0}}, 2, {1, 2, 3, 4, 5, 6, 9}},
    };
    for (const Case& c : cases) {
        SampleStore buf = store(base);
        apply_edit_op(c.op, buf, c.channels);
        EXPECT_EQ(buf.to_vector(), c.expected) << c.name;
    }
}

TEST(EditOp, ChargeCountsFourBytesPerStoredSample) {
    // A replace is charged for both of its stores: (3 + 1) × 4 = 16.
    EXPECT_EQ(edit_op_charge(Replace{store({1, 2, 3}), store({4}), 0}), 16u);
    EXPECT_EQ(edit_op_charge(Delete{store({1, 2}), 0}), 8u);
    EXPECT_EQ(edit_op_charge(Insert{store({}), 0}), 0u);
}

// Random operations applied and then reverted in reverse order give the
// buffer back bit for bit (NaN payloads and negative zeros included).
TEST(EditOp, RandomSequencesRevertBitExact) {
    // The fixed seed gives the same sequence in each run, so a reported trial number can be
    // reproduced.
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 50; ++trial) {
        const std::size_t ch = 1 + rng() % 3;
        std::vector<float> start(ch * (rng() % 4000));
        for (float& x : start) x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        SampleStore buf = store(start);
        std::vector<EditOp> done;
        for (int k = 0; k < 30; ++k) {
            const Frame frames = buf.size() / ch;
            // An empty buffer needs its own case, as a remainder by zero is undefined.
            const Frame at = frames == 0 ? 0 : rng() % frames;
            const Frame len = rng() % 300;
            std::vector<float> fresh(ch * (rng() % 300));
            for (float& x : fresh) x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
            // Taken before the operation, since a revert has to put back exactly what stood there.
            // The slice stops at the end of the buffer: with 1000 frames, at 900 and len 250 it
            // holds 100 frames.
            const SampleStore old = buf.slice(at * ch, len * ch);
            EditOp op;
            switch (rng() % 3) {
                case 0:
                    op = Insert{store(fresh), at};
                    break;
                case 1:
                    op = Delete{old, at};
                    break;
                default:
                    op = Replace{old, store(fresh), at};
                    break;
            }
            apply_edit_op(op, buf, ch);
            done.push_back(std::move(op));
        }
        // Each position refers to the buffer as the earlier operations left it, so the last one
        // has to be undone first.
        for (auto it = done.rbegin(); it != done.rend(); ++it) revert_edit_op(*it, buf, ch);
        ASSERT_TRUE(buf.same_bits(start)) << "trial " << trial;
    }
}
