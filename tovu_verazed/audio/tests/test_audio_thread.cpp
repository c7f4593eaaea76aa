// The audio thread against a fake device that pushes paced blocks into the
// device state's queue: commands through the header, the selected channels
// in every frame, arming with preroll, the test tone, and the counters for a
// missing raw file, gaps and blocks the device queue had to drop.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "testing/capture_rig.hpp"

using namespace tovu;
using namespace tovu::test;

namespace {

// Sends a command the way the main program does, from another process.
void send_command_from_process(const std::string& shm_name, ShmCommand command) {
    const std::string cmd = fmt::format(
        "python3 -c \"import mmap,os,struct,sys; fd=os.open('/dev/shm/'+sys.argv[1], os.O_RDWR); "
        "m=mmap.mmap(fd,128); m[60]=int(sys.argv[2]); s=struct.unpack_from('<I',m,56)[0]; "
        "struct.pack_into('<I',m,56,(s+1)&0xffffffff)\" {} {}",
        shm_name, int(command));
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

// Frames hold exactly the selected channels in ascending device order; a
// selected channel the device lacks is silence. Nothing is written before
// START, nothing after STOP; a command sent before the thread started is not
// acted upon.
TEST(AudioThread, CommandsAndSelectedChannels) {
    RigOptions o;
    o.selection = {3, 1, 6};
    o.device_channels = 4;
    CaptureRig rig(o);
    send_shm_command(*rig.ctx.shm, ShmCommand::Start);
    FakeDevice dev(rig.ctx.device->state.samples, 4, 48000, 240, tagged);
    rig.start();
    dev.start();

    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(rig.recording());
    EXPECT_EQ(rig.write_pos(), 0u);

    send_command_from_process(rig.shm_name(), ShmCommand::Start);
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() > 48000 * 12 / 4; }));
    EXPECT_TRUE(rig.recording());

    send_shm_command(*rig.ctx.shm, ShmCommand::Stop);
    ASSERT_TRUE(test::poll_until([&] { return !rig.recording(); }));
    std::this_thread::sleep_for(50ms);
    const auto stopped_at = rig.write_pos();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(rig.write_pos(), stopped_at);
    rig.stop();
    dev.stop();

    const std::string raw = rig.raw();
    EXPECT_EQ(raw, rig.ring());
    const auto v = test::raw_values(raw);
    ASSERT_EQ(v.size() % 3, 0u);
    ASSERT_GE(v.size(), 3u * 12000);
    const std::uint64_t k0 = untag(v[0]).first;
    for (std::size_t i = 0; i < v.size() / 3; ++i) {
        ASSERT_EQ(untag(v[3 * i]), std::make_pair(k0 + i, std::uint16_t(1))) << i;
        ASSERT_EQ(untag(v[3 * i + 1]), std::make_pair(k0 + i, std::uint16_t(3))) << i;
        ASSERT_EQ(v[3 * i + 2], 0.0f) << i;
    }
    EXPECT_TRUE(rig.ctx.level_tx->try_recv().has_value());
}

// Armed, the thread writes nothing while the selected channels stay at or
// below the threshold (an unselected loud channel does not count); when they
// exceed it, the preroll comes first, directly followed by the audio from
// the trigger on. A preroll of zero keeps nothing.
TEST(AudioThread, ArmWritesPrerollAheadOfTrigger) {
    constexpr float kThreshold = 0.25f;
    for (float preroll : {0.1f, 0.0f}) {
        SCOPED_TRACE(preroll);
        RigOptions o;
        o.selection = {1, 0};
        o.device_channels = 3;
        o.threshold = kThreshold;
        o.preroll_secs = preroll;
        CaptureRig rig(o);

        // Below the trigger channel 0 carries the frame number in tiny
        // values, channel 1 sits exactly at the threshold; from `loud_from`
        // both are tagged above 0.5. Channel 2 is loud and not selected.
        std::atomic<std::uint64_t> loud_from{~std::uint64_t(0)};
        auto signal = [&](std::uint64_t k, std::uint16_t c) -> float {
            if (c == 2) return 0.9f;
            if (k >= loud_from) return 0.5f + float(k * 8 + c + 1) * 0x1p-24f;
            return c == 0 ? tagged(k, 0) * 0x1p-16f : kThreshold;
        };
        FakeDevice dev(rig.ctx.device->state.samples, 3, 48000, 240, signal);
        rig.start();
        dev.start();
        ASSERT_TRUE(rig.wait_level());

        ASSERT_TRUE(rig.arm());
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(rig.recording());
        EXPECT_EQ(rig.write_pos(), 0u);

        loud_from = dev.frames() + 2400;
        ASSERT_TRUE(test::poll_until([&] { return rig.recording(); }));
        EXPECT_FALSE(rig.ctx.armed->load());
        std::this_thread::sleep_for(200ms);
        rig.stop();
        dev.stop();

        const std::string raw = rig.raw();
        EXPECT_EQ(raw, rig.ring());
        const auto v = test::raw_values(raw);
        ASSERT_GE(v.size(), 2u * 4800);
        auto frame_of = [&](std::size_t i) -> std::uint64_t {
            const float c0 = v[2 * i], c1 = v[2 * i + 1];
            if (c0 < 0.5f) {
                EXPECT_EQ(c1, kThreshold) << i;
                return std::uint64_t(double(c0) * 0x1p40 - 1) / 8;
            }
            const auto k = (std::uint64_t(double(c0 - 0.5f) * 0x1p24) - 1) / 8;
            EXPECT_EQ(c1, 0.5f + float(k * 8 + 2) * 0x1p-24f) << i;
            return k;
        };
        const std::uint64_t k0 = frame_of(0);
        for (std::size_t i = 1; i < v.size() / 2; ++i) ASSERT_EQ(frame_of(i), k0 + i) << i;
        ASSERT_LE(k0, loud_from.load());
        // Frames ahead of the trigger: the preroll plus the quiet start of the
        // batch that crossed the threshold (a batch holds some 2047 samples
        // and one block).
        const std::uint64_t quiet = loud_from - k0;
        const auto preroll_frames = std::uint64_t(preroll * 48000);
        EXPECT_GE(quiet, preroll_frames);
        EXPECT_LE(quiet, preroll_frames + (2047 + 720) / 2);
    }
}

// The preroll holds only audio of the time the thread is armed: audio from
// an earlier armed wait that a START cut short does not come back ahead of
// a later trigger (the window arms and switches the recording flag without
// a command). The file's frames only move forward.
TEST(AudioThread, PrerollKeepsOnlyTheCurrentWait) {
    RigOptions o;
    o.threshold = 0.25f;
    o.preroll_secs = 1.0f;
    CaptureRig rig(o);
    std::atomic<std::uint64_t> loud_from{~std::uint64_t(0)};
    auto signal = [&](std::uint64_t k, std::uint16_t c) { return (k >= loud_from ? 0.5f : 0.0f) + tagged(k, c); };
    FakeDevice dev(rig.ctx.device->state.samples, 2, 48000, 240, signal);
    rig.start();
    dev.start();
    ASSERT_TRUE(rig.wait_level());
    ASSERT_TRUE(rig.arm());
    std::this_thread::sleep_for(200ms);

    send_shm_command(*rig.ctx.shm, ShmCommand::Start);
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() >= 8u * 4800; }));
    shm_store(rig.header().recording, 0);
    rig.ctx.armed->store(true);
    std::this_thread::sleep_for(100ms);
    loud_from = dev.frames() + 480;
    ASSERT_TRUE(test::poll_until([&] { return rig.recording(); }));
    std::this_thread::sleep_for(100ms);
    rig.stop();
    dev.stop();

    const auto v = test::raw_values(rig.raw());
    ASSERT_EQ(v.size() % 2, 0u);
    auto frame_of = [](float x) { return untag(x >= 0.5f ? x - 0.5f : x).first; };
    for (std::size_t i = 2; i < v.size(); i += 2) ASSERT_GT(frame_of(v[i]), frame_of(v[i - 2])) << i;
}

// A device of another channel count and rate takes the old one's place
// while blocks of the old one still wait in the queue (a switch): every
// block is split by its own stream's count, the old device's audio stays
// whole in the file of its rate (set aside), and the new device's audio
// starts the file of the new rate. A block of the old stream that comes
// after the new stream's is dropped and counted.
TEST(AudioThread, LeftoverBlocksOfTheOldDeviceKeepTheirFormat) {
    RigOptions o;
    o.selection = {1, 3};
    o.sample_rate = 44100;
    o.recording = true;
    o.with_raw_session = true;
    CaptureRig rig(o);
    LogCapture log;
    auto queue = rig.ctx.device->state.samples;
    FakeDevice old_device(queue, 2, 44100, 240, tagged, 1);
    rig.start();
    old_device.start();
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() >= 8u * 4800; }));

    // The new device's samples are the negated tags.
    constexpr std::size_t kFrames = 2400;
    rig.ctx.raw_writer->with([&](auto&) {
        std::this_thread::sleep_for(100ms);  // the old device's blocks pile up
        old_device.stop();
        ASSERT_GT(queue->queued_samples(), 2048u);
        std::lock_guard lock(rig.ctx.device->audio_lock);
        rig.ctx.device_channels->set(4);
        for (std::size_t k0 = 0; k0 < kFrames; k0 += 240) {
            std::vector<float> block;
            for (std::size_t k = k0; k < k0 + 240; ++k)
                for (std::uint16_t c = 0; c < 4; ++c) block.push_back(-tagged(k, c));
            ASSERT_TRUE(queue->push(audio::SampleBlock{std::move(block), 4, 48000, 2}));
        }
        ASSERT_TRUE(queue->push(audio::SampleBlock{std::vector<float>(480, 0.75f), 2, 44100, 1}));
    });
    const std::uint64_t total = 8 * (old_device.frames() + kFrames);
    ASSERT_TRUE(test::poll_until([&] { return queue->queued_samples() == 0; }));
    test::poll_until([&] { return rig.write_pos() >= total; }, 2s);
    std::this_thread::sleep_for(50ms);
    rig.stop();
    EXPECT_EQ(rig.write_pos(), total);
    EXPECT_EQ(rig.overruns(), 1u);
    EXPECT_TRUE(log.contains(log::Level::Warn, "tovu_verazed::audio_thread",
                             "Verspätete Blöcke des vorigen Streams verworfen: 1 Blöcke (480 Samples)"));

    const auto aside = rig.set_aside();
    ASSERT_EQ(aside.size(), 1u);
    const std::string old_bytes = read_file(aside[0]), new_bytes = rig.raw();
    EXPECT_EQ(rig.ring(), old_bytes + new_bytes);
    const auto a = test::raw_values(old_bytes), b = test::raw_values(new_bytes);
    ASSERT_EQ(a.size(), 2 * old_device.frames());
    for (std::size_t i = 0; i < a.size() / 2; ++i) {
        ASSERT_EQ(untag(a[2 * i]), std::make_pair(std::uint64_t(i), std::uint16_t(1))) << i;
        ASSERT_EQ(a[2 * i + 1], 0.0f) << i;
    }
    ASSERT_EQ(b.size(), 2 * kFrames);
    for (std::size_t k = 0; k < kFrames; ++k) {
        ASSERT_EQ(b[2 * k], -tagged(k, 1)) << k;
        ASSERT_EQ(b[2 * k + 1], -tagged(k, 3)) << k;
    }
    EXPECT_EQ(rig.format_file(), "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");
    EXPECT_EQ(shm_load(rig.header().sample_rate), 48000u);
}

// The selection changes together with the file under the raw writer's lock
// (as when the recorded format changes). A batch that arrives meanwhile
// waits for the lock and goes to the new file in the new selection: each
// file holds only its own format, and not a frame is lost between them.
TEST(AudioThread, SelectionChangesTogetherWithTheFile) {
    RigOptions o;
    o.device_channels = 4;
    o.recording = true;
    CaptureRig rig(o);
    FakeDevice dev(rig.ctx.device->state.samples, 4, 48000, 240, tagged);
    rig.start();
    dev.start();
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() >= 8u * 4800; }));

    const auto second = rig.dir() / "second.raw";
    rig.ctx.raw_writer->with([&](std::optional<capture::RawWriter>& writer) {
        std::this_thread::sleep_for(100ms);  // the thread waits with samples in hand
        ASSERT_TRUE(writer->finish());
        auto next = capture::RawWriter::open_append(second);
        ASSERT_TRUE(next);
        writer.emplace(std::move(*next));
        rig.ctx.channel_selection->set({0, 1, 2});
    });
    const auto before = rig.write_pos();
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() >= before + 12u * 4800; }));
    rig.stop();
    dev.stop();

    const std::string first_bytes = rig.raw(), second_bytes = read_file(second);
    EXPECT_EQ(rig.ring(), first_bytes + second_bytes);
    const auto a = test::raw_values(first_bytes), b = test::raw_values(second_bytes);
    ASSERT_EQ(a.size() % 2, 0u);
    ASSERT_EQ(b.size() % 3, 0u);
    ASSERT_GE(b.size(), 3u * 4800);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(untag(a[i]), std::make_pair(std::uint64_t(i / 2), std::uint16_t(i % 2))) << i;
    const std::uint64_t k0 = a.size() / 2;
    for (std::size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ(untag(b[i]), std::make_pair(k0 + i / 3, std::uint16_t(i % 3))) << i;
}

// Armed, a preroll kept for a selection of another width is dropped when the
// selection changes: the file gets whole frames of the new selection only.
TEST(AudioThread, PrerollOfAnotherWidthIsDropped) {
    RigOptions o;
    o.device_channels = 3;
    o.threshold = 0.25f;
    o.preroll_secs = 0.1f;
    CaptureRig rig(o);
    std::atomic<std::uint64_t> loud_from{~std::uint64_t(0)};
    auto signal = [&](std::uint64_t k, std::uint16_t c) { return (k >= loud_from ? 0.5f : 0.0f) + tagged(k, c); };
    FakeDevice dev(rig.ctx.device->state.samples, 3, 48000, 240, signal);
    rig.start();
    dev.start();
    ASSERT_TRUE(rig.wait_level());
    ASSERT_TRUE(rig.arm());
    std::this_thread::sleep_for(300ms);

    rig.ctx.raw_writer->with([&](auto&) { rig.ctx.channel_selection->set({0, 1, 2}); });
    loud_from = dev.frames() + 480;
    ASSERT_TRUE(test::poll_until([&] { return rig.recording(); }));
    std::this_thread::sleep_for(100ms);
    rig.stop();
    dev.stop();

    const auto v = test::raw_values(rig.raw());
    ASSERT_EQ(v.size() % 3, 0u);
    ASSERT_GT(v.size(), 0u);
    auto frame_channel = [](float x) { return untag(x >= 0.5f ? x - 0.5f : x); };
    const std::uint64_t k0 = frame_channel(v[0]).first;
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(frame_channel(v[i]), std::make_pair(k0 + i / 3, std::uint16_t(i % 3))) << i;
}

// In test mode the thread records the tone itself, ends after its length and
// leaves the raw file complete.
TEST(AudioThread, TestToneThenEnd) {
    RigOptions o;
    o.test_mode = true;
    o.test_secs = 1;
    o.recording = true;
    CaptureRig rig(o);
    rig.start();
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() == 48000u * 8; }, 10s));
    rig.join();

    const auto v = test::raw_values(rig.raw());
    ASSERT_EQ(v.size(), 2u * 48000);
    EXPECT_EQ(rig.raw(), rig.ring());
    float peaks[4] = {};
    for (std::uint64_t j = 0; j < 48000; ++j) {
        ASSERT_EQ(v[2 * j], verazed::test_tone_left(j, 1)) << j;
        ASSERT_EQ(v[2 * j + 1], verazed::test_tone_right(j)) << j;
        peaks[j / 16000] = std::max(peaks[j / 16000], std::fabs(v[2 * j]));
        peaks[3] = std::max(peaks[3], std::fabs(v[2 * j + 1]));
    }
    EXPECT_NEAR(peaks[0], 0.2f, 1e-3);
    EXPECT_NEAR(peaks[1], 0.5f, 1e-3);
    EXPECT_NEAR(peaks[2], 0.9f, 1e-3);
    EXPECT_NEAR(peaks[3], 0.7f, 1e-3);
}

// Without a raw file the ring still gets all the audio, and the header
// counts the missing file about once a second.
TEST(AudioThread, MissingRawFileCountedOncePerSecond) {
    RigOptions o;
    o.with_raw_file = false;
    o.recording = true;
    CaptureRig rig(o);
    FakeDevice dev(rig.ctx.device->state.samples, 2, 48000, 240, tagged);
    rig.start();
    dev.start();
    std::this_thread::sleep_for(2500ms);
    rig.stop();
    dev.stop();
    EXPECT_GE(rig.write_errors(), 2u);
    EXPECT_LE(rig.write_errors(), 4u);
    const auto v = test::raw_values(rig.ring());
    ASSERT_GE(v.size(), 2u * 48000 * 2);
    const auto k0 = untag(v[0]).first;
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(untag(v[i]), std::make_pair(k0 + i / 2, std::uint16_t(i % 2)));
}

// Gaps are judged by the device's own rate: a slow device with long blocks
// is on time; a real pause while recording is one gap.
TEST(AudioThread, GapsAtTheDeviceRate) {
    RigOptions o;
    o.selection = {0};
    o.device_channels = 1;
    o.recording = true;
    CaptureRig rig(o);
    {
        std::lock_guard lock(rig.ctx.device->audio_lock);
        rig.ctx.device->state.sample_rate = 4000;
    }
    FakeDevice dev(rig.ctx.device->state.samples, 1, 4000, 2048, tagged);  // a block every 512 ms
    rig.start();
    dev.start();
    std::this_thread::sleep_for(2300ms);
    EXPECT_EQ(rig.gaps(), 0u);

    dev.set_silent(true);
    std::this_thread::sleep_for(1000ms);
    dev.set_silent(false);
    const auto before = dev.frames();
    ASSERT_TRUE(test::poll_until([&] { return dev.frames() > before + 2048; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rig.gaps(), 1u);
    rig.stop();
}

// A thread held up (here by a raw-file write that does not return) lets the
// device queue fill; what it has to drop is counted as overruns.
TEST(AudioThread, HeldUpThreadCountsDroppedBlocks) {
    RigOptions o;
    o.recording = true;
    CaptureRig rig(o);
    auto queue = rig.ctx.device->state.samples;
    queue->set_capacity(4800);
    FakeDevice dev(queue, 2, 48000, 240, tagged);
    LogCapture log;
    rig.start();
    dev.start();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rig.overruns(), 0u);

    rig.ctx.raw_writer->with([](auto&) { std::this_thread::sleep_for(500ms); });
    ASSERT_TRUE(test::poll_until([&] { return rig.overruns() > 0; }));
    std::this_thread::sleep_for(100ms);
    dev.stop();
    std::this_thread::sleep_for(50ms);
    rig.stop();
    EXPECT_GT(queue->dropped_blocks(), 10u);
    EXPECT_EQ(rig.overruns(), queue->dropped_blocks());
    EXPECT_TRUE(log.contains(log::Level::Error, "tovu_verazed::audio_thread", "Eingangspuffer voll"));
    // The thread goes on recording what it receives.
    EXPECT_GT(rig.write_pos(), 0u);
}
