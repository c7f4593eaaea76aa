// Streams through a sound server's ALSA plugin (the "default" device of most
// desktops). The plugin reports its PCM ready as soon as anything has
// arrived, long before a period has; the device thread must still sleep
// until a whole period is there instead of asking again at once. A private
// PulseAudio server with a null sink is brought up for the test: one stream
// plays a tone into the sink, the other records the sink's monitor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "test_support/alsa_test_config.hpp"
#include "test_support/sound_server.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/alsa_device.hpp"

namespace tovu::audio {
namespace {

using namespace std::chrono_literals;

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST(SoundServerStream, RecordingFromTheServerLeavesTheProcessorIdleBetweenPeriods) {
    test::TempHome home;  // the server's client library reads its settings from HOME
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.started()) << "pulseaudio could not be started (scripts/packages.txt)";
    ASSERT_TRUE(test::poll_until([&] { return server.ready(); }, 20s, 10ms))
        << "pulseaudio did not start (scripts/packages.txt): " << server.log();

    test::AlsaTestConfig cfg;
    cfg.add_pcm("server_out", server.pcm("ns")).add_pcm("server_in", server.pcm("ns.monitor")).apply();

    const StreamConfig format{48000, 2, SampleFormat::F32};
    double phase = 0.0;
    auto out = build_output_stream(
        Device("server_out", std::nullopt, false, true), format,
        [&](std::span<float> block) {
            for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
                block[i] = block[i + 1] = static_cast<float>(0.25 * std::sin(phase));
                phase += 2.0 * M_PI * 440.0 / 48000.0;
            }
        },
        [](const std::string&) {});
    ASSERT_TRUE(out.has_value()) << out.error().message();
    std::atomic<std::uint64_t> frames{0};
    std::atomic<bool> failed{false};
    auto in = build_input_stream(
        Device("server_in", std::nullopt, true, false), format,
        [&](std::span<const float> block) { frames.fetch_add(block.size() / 2, std::memory_order_relaxed); },
        [&](const std::string&) { failed = true; });
    ASSERT_TRUE(in.has_value()) << in.error().message();
    ASSERT_TRUE(out->play().has_value());
    ASSERT_TRUE(in->play().has_value());

    // The server delivers after a start-up delay of its own.
    ASSERT_TRUE(test::poll_until([&] { return frames.load() >= 24000; }, 30s, 10ms)) << server.log();
    const std::uint64_t f0 = frames.load();
    const double cpu0 = process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double cpu = process_cpu_seconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::uint64_t recorded = frames.load() - f0;

    EXPECT_FALSE(failed.load());
    // Samples go on arriving at about the sound's pace...
    EXPECT_GT(recorded, 48000u) << recorded << " frames in " << wall << " s";
    // ...and both device threads sleep between periods: a thread that asked
    // the plugin again at once would keep a processor busy by itself.
    EXPECT_LT(cpu, 0.25 * wall) << cpu << " s of processor time in " << wall << " s";
}

}  // namespace
}  // namespace tovu::audio
