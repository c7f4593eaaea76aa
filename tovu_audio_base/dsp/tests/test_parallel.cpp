#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "../parallel.hpp"

using tovu::dsp::detail::parallel_for;
using tovu::dsp::detail::worker_threads;

namespace {

// Runs `count` tasks on `threads` threads; every index must run exactly once.
void expect_each_index_once(std::size_t count, unsigned threads) {
    std::vector<std::atomic<int>> runs(count);
    parallel_for(count, threads, [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
}

}  // namespace

// The workers are started once and reused: thousands of requests, from
// several callers at once and from inside tasks, never start more threads
// than the largest request needs, and every task runs exactly once.
TEST(ParallelFor, ReusesItsWorkersAcrossRequestsCallersAndNesting) {
    expect_each_index_once(64, 8);
    const unsigned started = worker_threads();
    EXPECT_GE(started, 7u);

    for (int round = 0; round < 2000; ++round) expect_each_index_once(static_cast<std::size_t>(round % 17), 8);

    std::vector<std::thread> callers;
    std::atomic<std::size_t> total{0};
    for (int c = 0; c < 4; ++c) {
        callers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                parallel_for(32, 8, [&](std::size_t i) {
                    // A request from inside a task.
                    parallel_for(4, 4, [&](std::size_t j) { total.fetch_add(i * 4 + j + 1); });
                });
            }
        });
    }
    for (auto& t : callers) t.join();
    const std::size_t per_request = 128 * 129 / 2;
    EXPECT_EQ(total.load(), 4u * 200u * per_request);
    EXPECT_EQ(worker_threads(), started);
}

// Sets the affinity of every thread of the process (the workers started
// later take the caller's).
static void hold_process_to(const cpu_set_t& set) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const auto tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
        ASSERT_EQ(sched_setaffinity(tid, sizeof set, &set), 0) << "thread " << tid;
    }
}

// A thread moved off a processor that another thread of its request runs
// on gets its affinity back before its first task. The process is held to
// two processors here, so that three threads of one request always meet on
// one of them and the move is taken often.
TEST(ParallelFor, EveryThreadKeepsItsAffinity) {
    cpu_set_t all;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof all, &all), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
        if (CPU_ISSET(c, &all)) CPU_SET(c, &two), ++n;
    if (CPU_COUNT(&two) < 2) GTEST_SKIP() << "needs two processors";
    hold_process_to(two);
    std::atomic<int> narrowed{0};
    for (int round = 0; round < 500; ++round) {
        parallel_for(3, 3, [&](std::size_t) {
            cpu_set_t now;
            if (pthread_getaffinity_np(pthread_self(), sizeof now, &now) != 0 || !CPU_EQUAL(&now, &two)) ++narrowed;
        });
    }
    cpu_set_t after;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&after, &two));
    EXPECT_EQ(narrowed.load(), 0);
    hold_process_to(all);
}

// What the tasks write is seen by the caller when the request returns.
TEST(ParallelFor, TheCallerSeesEveryResult) {
    std::vector<std::uint64_t> out(10000);
    for (int round = 0; round < 50; ++round) {
        parallel_for(out.size(), 0, [&](std::size_t i) { out[i] = i * i + static_cast<std::uint64_t>(round); });
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i * i + static_cast<std::uint64_t>(round));
    }
}
