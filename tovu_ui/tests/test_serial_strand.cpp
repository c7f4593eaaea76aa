// The serial strand: jobs from several threads run one at a time in post
// order off the posting thread; stop, flush and destruction end it cleanly.
#include "tovu/ui/serial_strand.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace tovu::ui {
namespace {

// The two producers post numbers from separate ranges, 0 to 499 and 10000 to 10499, so a value
// tells which thread it came from. How the two mix is left open; only the order within each is
// fixed.
TEST(SerialStrand, JobsRunOneAtATimeInPostOrderOffThePostingThread) {
    SerialStrand strand("tovu-test");
    std::vector<int> order;  // touched only by the strand's jobs
    std::atomic<int> inside{0};
    bool overlapped = false;
    bool on_caller = false;
    const auto caller = std::this_thread::get_id();
    constexpr int kPerThread = 500;
    auto producer = [&](int base) {
        for (int i = 0; i < kPerThread; ++i)
            strand.post([&, v = base + i] {
                // The counter is back at 0 after each job, so any other previous value means that
                // a second job is in its body at the same time.
                if (inside.fetch_add(1) != 0) overlapped = true;
                if (std::this_thread::get_id() == caller) on_caller = true;
                order.push_back(v);
                inside.fetch_sub(1);
            });
    };
    std::thread a(producer, 0), b(producer, 10'000);
    a.join();
    b.join();
    // Waits for the jobs posted so far. Only after that may this thread read the vector and the
    // two flags, which have no lock.
    strand.flush();
    ASSERT_EQ(order.size(), 2u * kPerThread);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(on_caller);
    // Each producer's jobs keep their order.
    int last_a = -1, last_b = 9'999;
    for (int v : order) {
        // Each producer has its own last value, starting one below its first number, so that 0 and
        // 10000 pass the check.
        int& last = v < 10'000 ? last_a : last_b;
        EXPECT_GT(v, last);
        last = v;
    }
}

TEST(SerialStrand, StopSignalsTheJobInHandDropsTheQueueAndRefusesLaterPosts) {
    SerialStrand strand("tovu-test");
    std::promise<void> started;
    std::atomic<bool> saw_stop{false};
    std::atomic<int> later_runs{0};
    strand.post([&](std::stop_token stop) {
        started.set_value();
        while (!stop.stop_requested()) std::this_thread::yield();
        saw_stop = true;
    });
    for (int i = 0; i < 10; ++i) strand.post([&] { ++later_runs; });
    // Without this wait, stop could come before the first job has begun and drop it with the rest;
    // it would then never see the stop request.
    started.get_future().wait();
    strand.stop();
    // Read right after stop returns, so stop has to wait for the running job to end and not merely
    // signal it.
    EXPECT_TRUE(saw_stop);
    EXPECT_FALSE(strand.post([&] { ++later_runs; }));
    strand.flush();  // returns at once once stopped
    EXPECT_EQ(later_runs, 0);
}

// The counter lives outside the block because queued jobs still run while the strand is being
// destroyed. The first job and the 100 behind it make 101.
TEST(SerialStrand, DestructionRunsWhatIsQueuedAndAFlushInsideAJobReturns) {
    std::atomic<int> runs{0};
    {
        SerialStrand strand("tovu-test");
        strand.post([&] {
            strand.flush();  // on the strand itself: no deadlock
            EXPECT_TRUE(strand.on_strand());
            ++runs;
        });
        for (int i = 0; i < 100; ++i) strand.post([&] { ++runs; });
        EXPECT_FALSE(strand.on_strand());
    }
    EXPECT_EQ(runs, 101);
}

// A job posted by a running job goes to the end of the queue: 1 posts 3 while 2 is already
// waiting, which gives 1, 2, 3. One drain also runs what is added while it works.
TEST(SerialStrand, ManualModeRunsJobsAndTheirFollowUpsOnlyWhenDrained) {
    SerialStrand strand("tovu-test", SerialStrand::Mode::Manual);
    std::vector<int> order;
    strand.post([&] {
        order.push_back(1);
        strand.post([&] { order.push_back(3); });
    });
    strand.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    strand.drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace tovu::ui
