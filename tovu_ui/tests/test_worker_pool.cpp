// The worker pool: jobs run side by side on the fixed threads, loops on
// threads of their own; shutdown stops and joins all of them.
#include "tovu/ui/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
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
