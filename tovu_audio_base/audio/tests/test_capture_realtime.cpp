// The device thread of an input stream (named "tovu-audio-in") is real-time
// work: once the stream runs, it allocates nothing and logs nothing, also
// while its ring overflows. Every allocation through operator new in this
// test program is counted per thread name.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/input_device.hpp"

// The replacements below pair malloc with free; once g++ inlines one side of
// a new/delete pair (at some optimisation levels) it takes them for mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::uint64_t> g_device_thread_allocations{0};

bool on_device_thread() {
    char name[16] = {};
    ::prctl(PR_GET_NAME, name, 0, 0, 0);
    return std::strcmp(name, "tovu-audio-in") == 0;
}

void* counted_alloc(std::size_t n) {
    if (on_device_thread()) g_device_thread_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) {
    return counted_alloc(n);
}
void* operator new[](std::size_t n) {
    return counted_alloc(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace tovu::audio {
namespace {

using namespace std::chrono_literals;

TEST(CaptureRealtime, DeviceThreadAllocatesAndLogsNothingWhileStreaming) {
    // A file PCM is not paced: its thread delivers period after period as
    // fast as it can, so the ring fills and then overflows within moments.
    test::AlsaTestConfig cfg;
    test::write_file(cfg.dir() / "in.raw", test::raw_bytes(std::vector<float>(1 << 20, 0.5f)));
    cfg.add_file_input("mic", "Mikro", cfg.dir() / "in.raw").apply();
    DeviceState state;
    ASSERT_TRUE(open_device(state, "Mikro"));
    ASSERT_TRUE(test::poll_until([&] { return state.ring->available() > 0; }));

    test::LogCapture log;
    const std::uint64_t before = g_device_thread_allocations.load();
    std::vector<float> sink(8192);
    // Read for a while, then stop reading so that the ring overflows.
    const auto until = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < until) (void)state.ring->pop(sink);
    ASSERT_TRUE(test::poll_until([&] { return state.ring->dropped_blocks() > 10; }));
    const std::uint64_t after = g_device_thread_allocations.load();
    close_stream(state);

    EXPECT_EQ(after, before) << "allocations on the device thread while streaming";
    for (const auto& r : log.records())
        if (r.message.find("start_stream") == std::string::npos && r.message.find("close_stream") == std::string::npos)
            ADD_FAILURE() << "logged while streaming: " << r.message;
}

}  // namespace
}  // namespace tovu::audio
