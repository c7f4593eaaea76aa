// Splitting work over the machine's cores (internal to the DSP code).
//
// The work runs on the process's worker threads, started once on first use
// and parked between requests, so a request costs a wake-up, not a thread
// start.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <type_traits>

namespace tovu::dsp::detail {

// Threads to use for a request: 0 = one per core (at most 16), else as asked
// (at most 64).
inline unsigned resolve_threads(unsigned threads) {
    if (threads == 0) {
        const unsigned hw = std::thread::hardware_concurrency();
        return std::clamp(hw, 1u, 16u);
    }
    return std::min(threads, 64u);
}

// Runs fn(context, i) for every i in [0, count) on the calling thread and up
// to `threads` − 1 worker threads, and returns when all are done. Tasks are
// handed out in order of their index, one at a time, to whichever thread is
// free. Safe to call from several threads at once and from inside a task.
void run_tasks(std::size_t count, unsigned threads, void (*fn)(void*, std::size_t), void* context);

// Worker threads started so far (they stay for the life of the process).
unsigned worker_threads();

// run_tasks for a callable: task(i) for every i in [0, count).
template <class Task>
void parallel_for(std::size_t count, unsigned threads, Task&& task) {
    const unsigned wanted = resolve_threads(threads);
    if (wanted <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    using T = std::remove_reference_t<Task>;
    run_tasks(
        count, wanted, [](void* c, std::size_t i) { (*static_cast<T*>(c))(i); },
        const_cast<void*>(static_cast<const void*>(&task)));
}

}  // namespace tovu::dsp::detail
