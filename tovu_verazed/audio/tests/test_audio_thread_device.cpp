// The audio thread with a real input stream: an ALSA capture PCM that reads
// a FIFO, which the test fills at the pace of 48 kHz. The device is one of
// two with the same name. It goes away (its stream reports an error, it can
// no longer be opened and delivers nothing) and comes back; the recording
// goes on from the same device, and the outage counts as one gap.
#include <gtest/gtest.h>

#include "testing/capture_rig.hpp"

using namespace tovu;
using namespace tovu::test;

TEST(AudioThreadDevice, LostDeviceReturnsAndTheGapIsCounted) {
    RigOptions o;
    o.recording = true;
    CaptureRig rig(o);
    LogCapture log;

    AlsaTestConfig cfg;
    {
        std::vector<float> a(48000, 0.25f);
        write_file(cfg.dir() / "a.raw", std::string(reinterpret_cast<const char*>(a.data()), a.size() * 4));
    }
    const auto fifo = cfg.dir() / "b.fifo";
    const auto away = cfg.dir() / "b.weg";
    PacedFifo source(fifo, 2, [](std::uint64_t k) { return tagged(k / 2, std::uint16_t(k % 2)); });
    cfg.add_file_input("mic_a", "USB Mic", cfg.dir() / "a.raw").add_file_input("mic_b", "USB Mic", fifo).apply();
    {
        std::lock_guard lock(rig.ctx.device->audio_lock);
        auto r = audio::open_device(rig.ctx.device->state, "USB Mic (mic_b)");
        ASSERT_TRUE(r) << r.error().to_string();
        rig.ctx.device_channels->set(rig.ctx.device->state.channels);
    }
    rig.start();
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() > 48000 * 8 / 4; }));

    // Gone: the stream reports its end, and the device cannot be opened.
    std::filesystem::rename(fifo, away);
    {
        std::lock_guard lock(rig.ctx.device->audio_lock);
        rig.ctx.device->state.errors->push("Audio-Fehler (USB Mic [mic_b]): Gerät getrennt");
    }
    ASSERT_TRUE(test::poll_until([&] {
        return log.contains(log::Level::Error, "tovu_verazed::audio_thread", "Stream-Neustart fehlgeschlagen");
    }));
    // The old stream is closed: the device's time passes without samples.
    source.pause(true);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(rig.recording());
    EXPECT_EQ(rig.gaps(), 0u);
    const auto pos_while_gone = rig.write_pos();

    // Back: the thread's next attempt opens it again.
    std::filesystem::rename(away, fifo);
    source.pause(false);
    ASSERT_TRUE(test::poll_until([&] { return rig.gaps() == 1; }, 6s));
    EXPECT_TRUE(log.contains(log::Level::Info, "tovu_verazed::audio_thread", "Stream nach Leerlauf neu gestartet"));
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() > pos_while_gone + 48000 * 8 / 4; }));
    {
        std::lock_guard lock(rig.ctx.device->audio_lock);
        ASSERT_TRUE(rig.ctx.device->state.device);
        EXPECT_EQ(rig.ctx.device->state.device->id(), "mic_b");
    }
    rig.stop();
    EXPECT_EQ(rig.gaps(), 1u);
    EXPECT_TRUE(rig.recording());

    // Everything recorded came from mic_b, frame by frame in order.
    const auto v = test::raw_values(rig.raw());
    ASSERT_EQ(rig.raw(), rig.ring());
    ASSERT_GT(v.size(), 2u * 48000 / 2);
    for (std::size_t i = 0; i < v.size(); i += 2) {
        const auto [k, c0] = untag(v[i]);
        ASSERT_EQ(c0, 0) << i;
        ASSERT_EQ(untag(v[i + 1]), std::make_pair(k, std::uint16_t(1))) << i;
        if (i > 0) {
            ASSERT_GT(k, untag(v[i - 2]).first) << i;
        }
    }
}

// While no stream has run (the saved device is missing at start), the
// restart after a silence opens the default device. Its blocks are split by
// its own channel count, not by the count the thread was handed; it runs at
// another rate than the session so far (taken from its format file), so
// that file is set aside and the format file and the header follow.
TEST(AudioThreadDevice, RestartOntoADefaultDeviceOfAnotherFormat) {
    RigOptions o;
    o.selection = {1, 3};
    o.sample_rate = 44100;
    o.recording = true;
    o.with_raw_session = true;
    CaptureRig rig(o);
    ASSERT_EQ(rig.ctx.device_channels->get(), 2u);
    const std::vector<float> earlier{0.5f, -0.5f};
    rig.ctx.raw_writer->with([&](auto& writer) { ASSERT_TRUE(writer->write(capture::sample_bytes(earlier))); });
    DefaultFifoInput input("capin", "Testeingang", 4);

    rig.start();
    ASSERT_TRUE(test::poll_until([&] { return rig.write_pos() >= 8u * 9600; }));
    rig.stop();
    EXPECT_EQ(rig.ctx.device_channels->get(), 4u);
    EXPECT_EQ(shm_load(rig.header().sample_rate), 48000u);
    EXPECT_EQ(rig.format_file(), "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");
    const auto aside = rig.set_aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::raw_values(read_file(aside[0])), earlier);

    const auto v = test::raw_values(rig.raw());
    ASSERT_GE(v.size(), 2u * 9600);
    const auto first = std::uint64_t(double(v[0]) * 0x1p24);
    EXPECT_EQ(first % 4, 1u);
    for (std::size_t f = 0; f < v.size() / 2; ++f) {
        ASSERT_EQ(v[2 * f], ramp_sample(first + 4 * f)) << f;
        ASSERT_EQ(v[2 * f + 1], ramp_sample(first + 4 * f + 2)) << f;
    }
}
