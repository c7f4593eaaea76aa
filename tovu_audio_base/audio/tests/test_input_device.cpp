// The capture's input device against ALSA test configurations: capture PCMs
// that read a file (each device's file holds one constant value, so a block
// tells which device it came from), PCMs that cannot be opened,
// configurations without a default device, and a user configuration that
// changes while the program runs.
#include "tovu/audio/input_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// The device lists open every device on threads of their own; a plugin that
// ALSA loads for that (JACK's client library, for one) keeps memory from its
// static initialisers and is unloaded before the leak check. Only the whole
// stack names ALSA's loader, by which scripts/lsan.supp knows such memory.
extern "C" const char* __lsan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif

#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/device_names.hpp"

using namespace tovu;
using namespace tovu::audio;
using tovu::test::AlsaTestConfig;
using tovu::test::LogCapture;
using tovu::test::poll_until;
using namespace std::chrono_literals;

namespace {

constexpr float kValueA = 0.25f;
constexpr float kValueB = 0.75f;

void write_constant(const std::filesystem::path& path, float value) {
    test::write_file(path, test::raw_bytes(std::vector<float>(65536, value)));
}

// Two capture devices with the same display name, reading different values;
// "ints" offers integers only (its first format is I32); "gone" cannot be
// opened.
void add_devices(AlsaTestConfig& cfg) {
    write_constant(cfg.dir() / "a.raw", kValueA);
    write_constant(cfg.dir() / "b.raw", kValueB);
    cfg.add_file_input("mic_a", "USB Mic", cfg.dir() / "a.raw")
        .add_file_input("mic_b", "USB Mic", cfg.dir() / "b.raw")
        .add_pcm("ints", "type linear\n  slave { pcm { type null } format S16_LE }", "Nur Ganzzahlen",
                 AlsaTestConfig::Io::Input)
        .add_broken("gone", "Weg", AlsaTestConfig::Io::Input);
}

// Empties the rings and returns the distinct values that were in them.
// Every ring carries its stream's format and serial; with `current_only`
// all values come from the running stream.
std::set<float> drain_values(DeviceState& state, bool current_only = false) {
    // What is waiting now: an unpaced device refills its ring faster than a
    // slow build of this test can empty it.
    std::set<float> values;
    std::vector<float> buf(4096);
    while (auto ring = state.rings->oldest()) {
        EXPECT_EQ(ring->channels(), state.channels);
        EXPECT_EQ(ring->sample_rate(), state.sample_rate);
        EXPECT_GE(ring->stream(), 1u);
        EXPECT_LE(ring->stream(), state.stream_serial);
        if (current_only && ring->stream() != state.stream_serial) {
            ADD_FAILURE() << "samples of an earlier stream";
        }
        std::size_t left = ring->available();
        while (left > 0) {
            const std::size_t n = ring->pop(std::span(buf.data(), std::min(buf.size(), left)));
            if (n == 0) break;
            EXPECT_EQ(n % state.channels, 0u);
            for (std::size_t i = 0; i < n; ++i) values.insert(buf[i]);
            left -= std::min(left, n);
        }
        // An earlier, closed ring is dropped once it is empty; the running
        // stream's ring stays.
        if (!ring->closed() || state.rings->oldest() == ring) break;
    }
    return values;
}

// Waits for fresh samples of the running stream and returns their values.
std::set<float> fresh_values(DeviceState& state) {
    // Earlier streams are closed: their rings go once they are read.
    drain_values(state);
    EXPECT_TRUE(poll_until([&] { return state.ring && state.ring->available() > 0; }));
    return drain_values(state, true);
}

}  // namespace

TEST(InputDevice, OpensByNameOrUniqueLabel) {
    AlsaTestConfig cfg;
    add_devices(cfg);
    cfg.apply();

    struct Case {
        std::string name;
        std::string id;
        float value;
    };
    for (const Case& c : {Case{"USB Mic", "mic_a", kValueA}, Case{"USB Mic (mic_b)", "mic_b", kValueB},
                          Case{"USB Mic (mic_a)", "mic_a", kValueA}}) {
        SCOPED_TRACE(c.name);
        DeviceState state;
        auto r = open_device(state, c.name);
        ASSERT_TRUE(r) << r.error().to_string();
        ASSERT_TRUE(state.stream && state.device);
        EXPECT_EQ(state.device->id(), c.id);
        EXPECT_EQ(state.device_name, "USB Mic");
        EXPECT_EQ(state.sample_rate, 48000u);
        EXPECT_EQ(state.channels, 2);
        EXPECT_EQ(state.lsb_amplitude, 1e-6f);  // float device
        EXPECT_EQ(fresh_values(state), std::set<float>{c.value});
    }

    // The least significant step follows the device's format.
    DeviceState state;
    ASSERT_TRUE(open_device(state, "Nur Ganzzahlen"));
    EXPECT_EQ(state.lsb_amplitude, 0x1p-31f);
    EXPECT_EQ(lsb_amplitude_of(SampleFormat::I24), 0x1p-23f);
    EXPECT_EQ(lsb_amplitude_of(SampleFormat::I16), 0x1p-15f);
    EXPECT_EQ(lsb_amplitude_of(SampleFormat::U16), 0x1p-15f);
}

TEST(InputDevice, FailuresLeaveNoStream) {
    AlsaTestConfig cfg;
    add_devices(cfg);
    cfg.apply();
    LogCapture log;

    DeviceState state;
    ASSERT_TRUE(open_device(state, "USB Mic"));
    close_stream(state);
    EXPECT_FALSE(state.stream || state.device || state.device_name);

    auto missing = open_device(state, "Gibt es nicht");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), BaseError::no_device());
    EXPECT_TRUE(
        log.contains(log::Level::Warn, "tovu_audio_base::audio", "open_device: Gerät 'Gibt es nicht' nicht gefunden"));

    auto gone = open_device(state, "Weg");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().detail(), BaseError::Detail::Stream);
    EXPECT_TRUE(gone.error().message().starts_with("Keine Standardkonfiguration: ")) << gone.error().message();
    EXPECT_FALSE(state.stream || state.device || state.device_name);

    // No default device in this configuration.
    EXPECT_EQ(open_default_device(state).error(), BaseError::no_device());

    close_stream(state);
    EXPECT_TRUE(log.contains(log::Level::Debug, "tovu_audio_base::audio", "close_stream: Kein Stream aktiv"));

    AlsaTestConfig broken;
    broken.add_raw("pcm.kaputt { type null hint { show on description \"Kaputt\" } \n garbage {{{").apply();
    auto scan = open_device(state, "Kaputt");
    ASSERT_FALSE(scan);
    EXPECT_EQ(scan.error().detail(), BaseError::Detail::None);
    EXPECT_TRUE(scan.error().message().starts_with("Geräte-Scan fehlgeschlagen: ")) << scan.error().message();
}

// A restart opens the device that was running again, not the first device
// of the same name.
TEST(InputDevice, RestartReopensTheSameDevice) {
    AlsaTestConfig cfg;
    add_devices(cfg);
    cfg.set_default("mic_a").apply();
    LogCapture log;

    DeviceState state;
    ASSERT_TRUE(open_device(state, "USB Mic (mic_b)"));
    ASSERT_TRUE(poll_until([&] { return state.ring->available() > 0; }));
    const auto first_ring = state.ring;
    ASSERT_TRUE(restart_stream(state));
    // Each stream has a ring of its own; the old one is closed.
    EXPECT_TRUE(first_ring->closed());
    EXPECT_NE(state.ring, first_ring);
    ASSERT_TRUE(poll_until([&] { return state.ring->available() > 0; }));
    ASSERT_TRUE(state.stream && state.device);
    EXPECT_EQ(state.device->id(), "mic_b");
    EXPECT_EQ(state.device_name, "USB Mic");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(drain_values(state), std::set<float>{kValueB});

    // A device that has gone fails the restart and leaves no stream. The
    // next restarts still ask for it (not for the default device, which
    // works), and find it when it is back.
    std::filesystem::rename(cfg.dir() / "b.raw", cfg.dir() / "b.weg");
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto r = restart_stream(state);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().detail(), BaseError::Detail::Stream);
        EXPECT_NE(r.error().message().find("mic_b"), std::string::npos) << r.error().message();
        EXPECT_FALSE(state.stream || state.device_name);
    }
    std::filesystem::rename(cfg.dir() / "b.weg", cfg.dir() / "b.raw");
    ASSERT_TRUE(restart_stream(state));
    EXPECT_EQ(state.device->id(), "mic_b");
    EXPECT_EQ(fresh_values(state), std::set<float>{kValueB});

    // Before any stream has run a restart opens the default device.
    DeviceState fresh;
    ASSERT_TRUE(restart_stream(fresh));
    EXPECT_TRUE(log.contains(log::Level::Warn, "tovu_audio_base::audio",
                             "restart_stream: Kein aktuelles Gerät, versuche Default"));
    EXPECT_EQ(fresh.device->id(), "default");
    EXPECT_EQ(fresh_values(fresh), std::set<float>{kValueA});
}

TEST(InputDevice, SwitchFallsBackToTheKeptDevice) {
    AlsaTestConfig cfg;
    add_devices(cfg);
    cfg.apply();

    DeviceState state;
    ASSERT_TRUE(open_device(state, "USB Mic (mic_b)"));

    // The host no longer lists mic_b, but it can still be opened.
    AlsaTestConfig unlisted;
    unlisted.add_file_input("mic_a", "USB Mic", cfg.dir() / "a.raw")
        .add_pcm("mic_b", "type file\n  slave.pcm { type null }\n  format \"raw\"\n  file \"/dev/null\"\n  infile " +
                              AlsaTestConfig::quote((cfg.dir() / "b.raw").string()))
        .apply();
    ASSERT_TRUE(switch_device(state, "USB Mic (mic_b)"));
    EXPECT_EQ(state.device->id(), "mic_b");
    EXPECT_EQ(fresh_values(state), std::set<float>{kValueB});

    // Any other unlisted name fails; the old stream is closed.
    auto r = switch_device(state, "Anderes Gerät");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), BaseError::no_device());
    EXPECT_FALSE(state.stream || state.device || state.device_name);
    // Restarts do not go back to the device the operator left.
    EXPECT_FALSE(state.last_device);

    // A listed device is switched to directly.
    ASSERT_TRUE(switch_device(state, "USB Mic"));
    EXPECT_EQ(state.device->id(), "mic_a");
}

// The user's own configuration (~/.asoundrc, which the system's
// configuration loads) changes while the program runs: a device chosen
// again and a new list follow what the file says now, not what it said
// when the process first read it.
TEST(InputDevice, ChosenAgainAndListedAfterTheUserConfigurationChanged) {
#if defined(__SANITIZE_ADDRESS__)
    // The system's configuration loads plugins of its own; what they keep
    // when ALSA reads its configuration afresh (and unloads them) is theirs.
    __lsan::ScopedDisabler plugins_keep_their_own;
#endif
    constexpr float kValueC = -0.5f;
    AlsaTestConfig cfg(AlsaTestConfig::Base::System);
    add_devices(cfg);
    write_constant(cfg.dir() / "c.raw", kValueC);
    test::EnvOverride home("HOME", cfg.dir().string());
    // First "alt" beside it, then "neu" instead.
    auto write_user = [&](const std::filesystem::path& feed, const std::string& other) {
        AlsaTestConfig text;
        text.add_file_input("zuspielung", "Zuspielung", feed).add_file_input(other, other, cfg.dir() / "c.raw");
        test::write_file(cfg.dir() / ".asoundrc", text.text());
    };
    write_user(cfg.dir() / "a.raw", "alt");
    cfg.apply();

    DeviceState state;
    ASSERT_TRUE(open_device(state, "Zuspielung"));
    EXPECT_EQ(fresh_values(state), std::set<float>{kValueA});
    ASSERT_TRUE(switch_device(state, "USB Mic (mic_b)"));

    write_user(cfg.dir() / "c.raw", "neu");
    auto listed = list_input_device_names();
    ASSERT_TRUE(listed);
    auto offered = [&](const std::string& id) {
        return std::ranges::any_of(*listed, [&](const InputDeviceInfo& d) { return d.alsa_id == id && d.can_capture; });
    };
    EXPECT_TRUE(offered("neu")) << "the list does not offer the device the file defines now";
    EXPECT_FALSE(offered("alt")) << "the list offers a device the file no longer defines";
    ASSERT_TRUE(switch_device(state, "Zuspielung"));
    EXPECT_EQ(fresh_values(state), std::set<float>{kValueC}) << "the device's old definition was opened";
}

TEST(CaptureRing, WholeBlocksInOrderAndWhatDoesNotFitIsCounted) {
    CaptureRing ring(2, 48000, 7, 10);
    const std::vector<float> a{1, 2, 3, 4}, b{5, 6, 7, 8, 9, 10}, c{11, 12};
    EXPECT_TRUE(ring.push(a));
    EXPECT_TRUE(ring.push(b));
    EXPECT_FALSE(ring.push(c));  // full: the new block is dropped, the old kept
    EXPECT_EQ(ring.dropped_blocks(), 1u);
    EXPECT_EQ(ring.dropped_samples(), 2u);
    std::vector<float> out(5);
    EXPECT_EQ(ring.pop(out), 4u);  // whole frames only
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), a);
    EXPECT_TRUE(ring.push(c));  // wraps at the end of the buffer
    std::vector<float> rest(16);
    ASSERT_EQ(ring.pop(rest), 8u);
    EXPECT_EQ(std::vector<float>(rest.begin(), rest.begin() + 8), (std::vector<float>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(ring.available(), 0u);
    EXPECT_EQ(ring.stream(), 7u);

    EXPECT_FALSE(ring.take_error());
    ring.report_error(std::string(300, 'x'));
    ring.report_error("zweiter");
    auto text = ring.take_error();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string(255, 'x'));
    EXPECT_FALSE(ring.take_error());
}

// Blocks that came without a wait are held back until one comes after a
// wait; a run of them longer than a second marks the ring, and nothing of
// it is proven then, neither by a wait nor by the ring's end.
TEST(CaptureRing, BlocksWithoutAWaitAreHeldBackUntilAWaitProvesThem) {
    const std::uint32_t rate = 1000;  // one second is 1000 frames
    CaptureRing ring(1, rate, 1, 4000);
    const std::vector<float> block(100, 0.5f);
    std::vector<float> out(4000);
    ASSERT_TRUE(ring.push(block, true));
    ASSERT_TRUE(ring.push(block, false));
    ASSERT_TRUE(ring.push(block, false));
    EXPECT_EQ(ring.proven_available(), 100u);
    EXPECT_EQ(ring.available(), 300u);
    EXPECT_EQ(ring.pop_proven(out), 100u);
    EXPECT_EQ(ring.pop_proven(out), 0u) << "a run without a wait was given";
    ASSERT_TRUE(ring.push(block, true));  // caught up: the run was real time
    EXPECT_EQ(ring.pop_proven(out), 300u);
    // The last blocks before a stall: proven once the device stays quiet.
    ASSERT_TRUE(ring.push(block, false));
    const auto t0 = CaptureRing::Clock::now();
    ring.prove_if_quiet(t0, 250ms);
    ring.prove_if_quiet(t0 + 200ms, 250ms);
    EXPECT_EQ(ring.proven_available(), 0u);
    ring.prove_if_quiet(t0 + 300ms, 250ms);
    EXPECT_EQ(ring.pop_proven(out), 100u) << "the blocks before a stall are never given";

    for (int i = 0; i < 10; ++i) ASSERT_TRUE(ring.push(block, false));
    EXPECT_FALSE(ring.unpaced()) << "a run of exactly one second is a device's catch-up";
    ASSERT_TRUE(ring.push(block, false));
    EXPECT_TRUE(ring.unpaced());
    ASSERT_TRUE(ring.push(block, true));
    ring.close();
    ring.prove_if_quiet(t0 + 1s, 250ms);
    ring.prove_if_quiet(t0 + 2s, 250ms);
    EXPECT_EQ(ring.proven_available(), 0u);
    EXPECT_EQ(ring.pop_proven(out), 0u) << "an unpaced run was given";
    EXPECT_EQ(ring.available(), 1200u);
    ring.discard();
    EXPECT_EQ(ring.available(), 0u);
    EXPECT_TRUE(ring.push(std::vector<float>(4000, 0.0f), true)) << "discard did not free the room";
}

// A device that delivers faster than anyone reads (the file PCM is not paced)
// fills its ring up to seconds of its own format and no further; the rest is
// counted, not logged, on the device thread. Its thread never waits: none of
// it is given.
TEST(CaptureRing, StreamThatNobodyReadsStaysBoundedAndLogsNothing) {
    AlsaTestConfig cfg;
    add_devices(cfg);
    cfg.apply();
    DeviceState state;
    ASSERT_TRUE(open_device(state, "USB Mic (mic_a)"));
    const std::size_t capacity = std::size_t(kCaptureRingSeconds) * 48000 * 2;
    EXPECT_EQ(state.ring->capacity(), capacity);
    LogCapture log;
    ASSERT_TRUE(poll_until([&] { return state.ring->dropped_blocks() > 0; }));
    EXPECT_LE(state.ring->available(), capacity);
    EXPECT_GT(state.ring->available(), capacity / 2);
    EXPECT_TRUE(state.ring->unpaced());
    EXPECT_EQ(state.ring->proven_available(), 0u);
    for (const auto& r : log.records()) ADD_FAILURE() << "logged while streaming: " << r.message;
    close_stream(state);
    EXPECT_TRUE(state.rings->oldest()->closed());
}

// Large formats keep their ring within its byte limit.
TEST(CaptureRing, SizeFollowsTheFormatWithinItsLimit) {
    EXPECT_EQ(capture_ring_samples(2, 48000), 960000u);
    EXPECT_EQ(capture_ring_samples(32, 192000), kCaptureRingMaxBytes / 4);
}
