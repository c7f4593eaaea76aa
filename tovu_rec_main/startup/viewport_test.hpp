// The automated scroll test of the waveform views (--test N): the view start
// moves through the recording one second of frames every 0.25 s, stopping
// 10 s before its end; after N seconds the program ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tovu::rec::startup {

struct ViewportTest {
    std::shared_ptr<std::atomic<bool>> running;
    std::shared_ptr<const std::atomic<std::uint64_t>> view_limit_frames;
    std::shared_ptr<std::atomic<std::uint64_t>> view_start_frame;
    std::uint64_t test_secs = 120;
    std::uint32_t sample_rate = 48000;
    // Asks the UI event loop to end (posted; the program then shuts down).
    std::function<void()> quit;
    std::chrono::milliseconds step{250};
};

// The thread body; clears `running` and calls `quit` at its end.
void run_viewport_test(const ViewportTest& t);

}  // namespace tovu::rec::startup
