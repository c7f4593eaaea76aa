// Splitting work over the machine's cores (internal to the DSP code).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tovu::dsp_detail {

// Threads to use for a request: 0 = one per core (at most 16), else as asked
// (at most 64).
inline unsigned resolve_threads(unsigned threads) {
    if (threads == 0) {
        const unsigned hw = std::thread::hardware_concurrency();
        return std::clamp(hw, 1u, 16u);
    }
    return std::min(threads, 64u);
}

// Runs task(i) for every i in [0, count) on up to `threads` threads, the
// calling thread among them, and returns when all are done. Tasks are taken
// in order of their index.
template <class Task>
void parallel_for(std::size_t count, unsigned threads, Task&& task) {
    const std::size_t workers = std::min<std::size_t>(resolve_threads(threads), count);
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed))
            task(i);
    };
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(run);
    run();
}

}  // namespace tovu::dsp_detail
