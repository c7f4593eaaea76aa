/*
 * Polls every 50 ms, and at each due step moves the shared view start on, until `running` is
 * cleared elsewhere or `test_secs` have passed.
 */
#include "startup/viewport_test.hpp"

#include <algorithm>
#include <thread>

#include "tovu/core/log.hpp"

namespace tovu::rec::startup {

void run_viewport_test(const ViewportTest& t) {
    using clock = std::chrono::steady_clock;
    constexpr std::string_view kTarget = "tovu_rec_main";
    const auto start = clock::now();
    auto last_step = start;
    const auto elapsed = [&] { return std::chrono::duration<double>(clock::now() - start).count(); };
    while (t.running->load()) {
        if (static_cast<std::uint64_t>(elapsed()) >= t.test_secs) break;
        if (clock::now() - last_step >= t.step) {
            // The limit is read anew at each step, so the target follows a growing recording. With
            // 600000 frames at 48000 a second, back is 480000 and the target 120000; below ten
            // seconds the target is 0, where the unsigned subtraction would otherwise wrap.
            const std::uint64_t limit = t.view_limit_frames->load();
            const std::uint64_t back = std::uint64_t{10} * t.sample_rate;
            const std::uint64_t target = limit > back ? limit - back : 0;
            const std::uint64_t next = std::min(t.view_start_frame->load() + t.sample_rate, target);
            t.view_start_frame->store(next);
            last_step = clock::now();
            log::info(kTarget, "test-scroll: {}/{} ({:.1f}s)", next, target, elapsed());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    log::info(kTarget, "TEST-MODUS: Beende nach {}s", static_cast<std::uint64_t>(elapsed()));
    t.running->store(false);
    if (t.quit) t.quit();
}

}  // namespace tovu::rec::startup
