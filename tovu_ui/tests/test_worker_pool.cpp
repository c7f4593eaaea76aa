// The worker pool: jobs run side by side on the fixed threads, loops on
// threads of their own; shutdown stops and joins all of them.
#include "tovu/ui/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <new>
#include <stdexcept>
#include <thread>

namespace tovu::ui {
namespace {

TEST(WorkerPool, JobsRunSideBySideOnThePoolThreads) {
    WorkerPool pool("tovu-test", 2);
    // Each job waits for the other: only two threads at once get past it.
    std::latch both(2);
    std::atomic<int> done{0};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(pool.post([&](std::stop_token) {
            both.arrive_and_wait();
            ++done;
        }));
    pool.wait_idle();
    EXPECT_EQ(done, 2);
}

// A job or loop that throws (memory ran out) ends alone: the process, the
// pool thread and the jobs after it go on.
TEST(WorkerPool, AThrowingJobEndsAloneAndThePoolGoesOn) {
    WorkerPool pool("tovu-test", 1);
    std::atomic<int> after{0};
    ASSERT_TRUE(pool.post([](std::stop_token) { throw std::bad_alloc(); }));
    ASSERT_TRUE(pool.post([](std::stop_token) { throw std::runtime_error("kaputt"); }));
    ASSERT_TRUE(pool.post([&](std::stop_token) { ++after; }));
    pool.spawn("tovu-throw", [] { throw std::bad_alloc(); });
    pool.wait_idle();
    EXPECT_EQ(after, 1);
    ASSERT_TRUE(pool.post([&](std::stop_token) { ++after; }));
    pool.wait_idle();
    EXPECT_EQ(after, 2);
    EXPECT_TRUE(pool.stop_and_join(std::chrono::seconds(60)));
}

TEST(WorkerPool, ShutdownStopsJobsAndLoopsDropsQueuedJobsAndJoinsEveryThread) {
    WorkerPool pool("tovu-test", 1);
    std::promise<void> job_started, loop_started;
    std::atomic<bool> job_stopped{false}, loop_stopped{false};
    std::atomic<int> queued_runs{0};
    pool.post([&](std::stop_token stop) {
        job_started.set_value();
        while (!stop.stop_requested()) std::this_thread::yield();
        job_stopped = true;
    });
    pool.post([&](std::stop_token) { ++queued_runs; });
    pool.spawn("tovu-loop", [&](std::stop_token stop) {
        loop_started.set_value();
        while (sleep_for(stop, std::chrono::milliseconds(10))) {
        }
        loop_stopped = true;
    });
    job_started.get_future().wait();
    loop_started.get_future().wait();
    EXPECT_EQ(pool.running(), 1u);
    EXPECT_TRUE(pool.stop_and_join(std::chrono::hours(1)));
    EXPECT_TRUE(job_stopped);
    EXPECT_TRUE(loop_stopped);
    EXPECT_EQ(queued_runs, 0);
    EXPECT_EQ(pool.running(), 0u);
    EXPECT_FALSE(pool.post([&](std::stop_token) { ++queued_runs; }));
}

}  // namespace
}  // namespace tovu::ui
