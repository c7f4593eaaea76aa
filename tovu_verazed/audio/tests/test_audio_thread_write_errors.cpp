// The raw file stops taking data (a file size limit, as a full disk would)
// while recording: the header counts the write errors, the ring keeps
// filling, the thread keeps running, and once the file takes data again
// every frame in it is whole and in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "test_support/test_env.hpp"
#include "testing/capture_rig.hpp"

using namespace tovu;
using namespace tovu::test;

namespace {

constexpr std::uint64_t kLimit = 300003;  // inside a frame of 8 bytes
constexpr std::uint64_t kBytesPerSecond = 48000 * 8;

void record_into_limited_file() {
    ::signal(SIGXFSZ, SIG_IGN);
    {
        RigOptions o;
        o.recording = true;
        CaptureRig rig(o);
        FakeDevice dev(rig.ctx.device->state.samples, 2, 48000, 240, tagged);

        rlimit old{};
        CHILD_CHECK(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        rlimit lim = old;
        lim.rlim_cur = kLimit;
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &lim) == 0);

        rig.start();
        dev.start();
        CHILD_CHECK(test::poll_until([&] { return rig.write_errors() >= 3; }));
        CHILD_CHECK(std::filesystem::file_size(rig.raw_path) == kLimit);
        const auto pos = rig.write_pos();
        std::this_thread::sleep_for(300ms);
        CHILD_CHECK(rig.write_pos() >= pos + kBytesPerSecond / 5);
        CHILD_CHECK(rig.recording());

        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &old) == 0);
        CHILD_CHECK(
            test::poll_until([&] { return std::filesystem::file_size(rig.raw_path) > kLimit + kBytesPerSecond / 4; }));
        const auto errors = rig.write_errors();
        std::this_thread::sleep_for(100ms);
        CHILD_CHECK(rig.write_errors() == errors);
        rig.stop();
        dev.stop();

        // Every sample sits in its channel's place; frames only move forward,
        // with a hole where the file refused data.
        const auto v = test::raw_values(rig.raw());
        CHILD_CHECK(v.size() % 2 == 0);
        std::size_t holes = 0;
        for (std::size_t i = 0; i < v.size(); i += 2) {
            const auto [k, c0] = untag(v[i]);
            const auto [k1, c1] = untag(v[i + 1]);
            CHILD_CHECK(c0 == 0 && c1 == 1 && k1 == k);
            if (i > 0) {
                const auto prev = untag(v[i - 2]).first;
                CHILD_CHECK(k > prev);
                if (k != prev + 1) ++holes;
            }
        }
        CHILD_CHECK(holes >= 1);
        // The ring missed nothing.
        const auto ring = test::raw_values(rig.ring());
        const auto r0 = untag(ring[0]).first;
        for (std::size_t i = 0; i < ring.size(); ++i)
            CHILD_CHECK(untag(ring[i]) == std::make_pair(r0 + i / 2, std::uint16_t(i % 2)));
    }
    std::_Exit(0);
}

}  // namespace

TEST(AudioThreadDeathTest, RawFileRefusingDataIsCountedAndRepaired) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(record_into_limited_file(), ::testing::ExitedWithCode(0), "");
}
