// The capture program as a process: started with a temporary HOME, its own
// ALSA configuration (a paced pipe behind a `file` PCM) and the offscreen Qt
// platform, driven through the shared-memory header from this process, and
// stopped by signal. Every test gives its programs a shared-memory name of
// its own (TOVU_SHM_NAME), so tests run in parallel beside each other and
// beside a live capture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/single_instance.hpp"
#include "audio/audio_thread.hpp"
#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/sound_server.hpp"
#include "test_support/test_env.hpp"
#include "testing/capture_process.hpp"
#include "testing/capture_test_support.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::AlsaTestConfig;
using test::PacedFifo;

constexpr std::uint64_t kRate = 48000;

// Process tests poll files and the shared memory of a running program: a
// coarser step keeps the polling from competing with it.
template <class F>
bool wait_until(F&& condition, std::chrono::milliseconds timeout) {
    return test::poll_until(condition, timeout, 20ms);
}

std::uint64_t file_size_or_0(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

using test::CaptureProcess;

class CaptureE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // No devices unless a test brings its own.
        no_devices_.emplace();
        no_devices_->apply();
    }

    // verazed_config.json of the temporary home.
    void write_config(const std::vector<std::uint16_t>& channels, const std::string& device = "",
                      std::optional<float> threshold_db = std::nullopt, float preroll = 1.0f) {
        settings::VerazedConfig cfg = settings::default_verazed_config();
        cfg.active_channels = channels;
        cfg.source_device_id = device;
        cfg.start_threshold_db = threshold_db;
        cfg.start_preroll_secs = preroll;
        ASSERT_TRUE(settings::save_verazed_config(cfg));
    }

    fs::path session_dir() const {
        const auto doc = nlohmann::json::parse(test::read_file(home->work_dir() / "session.json"));
        return doc.at("base_dir").get<std::string>();
    }
    fs::path raw_path() const { return session_dir() / "session.raw"; }
    std::string log_text() const { return test::read_file(session_dir() / "tovu_verazed.log"); }

    // A new temporary home (with its own session folder).
    void fresh_home() {
        home.reset();
        home.emplace();
        starts_ = 0;
    }

    std::size_t count_in_log(const std::string& needle) const {
        std::error_code ec;
        if (!fs::exists(home->work_dir() / "session.json", ec)) return 0;
        const std::string log = log_text();
        std::size_t n = 0;
        for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    }

    // Waits until the program has shown its window (the end of its start-up)
    // and maps its shared memory.
    void wait_started(CaptureProcess& p) {
        ASSERT_GT(p.pid(), 0) << "cannot start " << test::capture_program_beside_test();
        ++starts_;
        const bool started = wait_until([&] { return count_in_log("Verazed-Fenster wird geöffnet") == starts_; }, 20s);
        ASSERT_TRUE(started) << p.stderr_text();
        auto opened = audio::open_shm(shm_name_.name());
        ASSERT_TRUE(opened) << opened.error().to_string();
        shm.emplace(std::move(*opened));
    }

    audio::AudioShmHeader& header() { return shm->header(); }

    // `alsa` with a default input whose opening hangs until its pipe (the
    // path returned) gets a writer, applied; the capture records channels 0
    // and 1 of it.
    fs::path hanging_default_input(AlsaTestConfig& alsa) {
        const fs::path fifo = alsa.dir() / "haengt.fifo";
        test::add_hanging_input(alsa, "haengt", "Hängt", fifo);
        alsa.set_default("haengt");
        alsa.apply();
        write_config({0, 1});
        return fifo;
    }

    // Maps the capture's shared memory once it is there, and waits until its
    // header says `fault` of the input (without one: any fault).
    bool wait_for_input_fault(std::optional<audio::InputFault> fault = std::nullopt) {
        return wait_until(
            [&] {
                if (!shm) {
                    auto opened = audio::open_shm(shm_name_.name());
                    if (!opened) return false;
                    shm.emplace(std::move(*opened));
                }
                const audio::InputFault seen = audio::read_input_fault(*shm).fault;
                return fault ? seen == *fault : seen != audio::InputFault::None;
            },
            20s);
    }

    // SIGTERM (or SIGINT), exit status 0 and the shared memory's name removed.
    void stop_in_order(CaptureProcess& p, int sig = SIGTERM) {
        p.signal(sig);
        const auto status = p.wait_exit(20s);
        ASSERT_TRUE(status.has_value()) << "no exit after signal " << sig;
        EXPECT_EQ(*status, 0) << p.stderr_text();
        EXPECT_FALSE(audio::open_shm(shm_name_.name()).has_value()) << "shared memory still there";
        // Every thread the program started has ended in time.
        EXPECT_EQ(log_text().find("Nicht alle Threads beendet"), std::string::npos);
        EXPECT_EQ(log_text().find("Audio-Thread beendet sich nicht"), std::string::npos);
    }

    test::ScopedShmName shm_name_;
    std::optional<test::TempHome> home{std::in_place};
    std::size_t starts_ = 0;
    std::optional<AlsaTestConfig> no_devices_;
    std::optional<audio::ShmMapping> shm;
};

// ---- recording through ALSA ----------------------------------------------------------

TEST_F(CaptureE2E, RecordsTheSelectedChannelsOfARealAlsaDeviceIntoFileAndRing) {
    test::DefaultFifoInput input("capin", "Testeingang", 4);
    write_config({3, 1});

    CaptureProcess p({}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));

    // The header as written at start.
    EXPECT_EQ(audio::shm_load(header().magic), audio::kAudioShmMagic);
    EXPECT_EQ(audio::shm_load(header().version), 1u);
    EXPECT_EQ(audio::shm_load(header().total_size), audio::kCaptureShmSize);
    EXPECT_EQ(audio::shm_load(header().sample_rate), 48000u);
    EXPECT_EQ(audio::shm_load(header().channels), 2u);
    EXPECT_EQ(audio::shm_load(header().bits_per_sample), 32u);
    EXPECT_EQ(audio::shm_load(header().channel_mask), (1u << 1) | (1u << 3));
    EXPECT_EQ(audio::shm_load(header().recording), 1u);
    EXPECT_EQ(audio::shm_load(header().output_format), 0u);

    // A second process (this one) reads the ring while the program records.
    std::string ring;
    std::vector<std::byte> buf(1 << 20);
    const bool enough = wait_until(
        [&] {
            const std::size_t n = audio::shm_ring_read(*shm, buf);
            ring.append(reinterpret_cast<const char*>(buf.data()), n);
            return ring.size() >= 2 * 4 * kRate * 3 / 2;
        },
        20s);
    ASSERT_TRUE(enough) << "ring bytes: " << ring.size();
    const std::uint64_t written_before_signal = audio::shm_load(header().write_pos);
    EXPECT_EQ(audio::shm_load(header().write_error_count), 0u);
    EXPECT_EQ(audio::shm_load(header().overrun_count), 0u);
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));

    // Every frame is device channels 1 and 3 (ascending order), from the
    // device's first frame on, without a gap.
    const std::string raw = test::read_file(raw_path());
    ASSERT_EQ(raw.size() % 8, 0u);
    EXPECT_GE(raw.size(), written_before_signal) << "samples received before the signal are missing";
    const std::vector<float> samples = test::raw_values(raw);
    std::size_t wrong = 0;
    for (std::size_t f = 0; f < samples.size() / 2; ++f) {
        if (samples[2 * f] != test::ramp_sample(4 * f + 1) || samples[2 * f + 1] != test::ramp_sample(4 * f + 3))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "of " << samples.size() / 2 << " frames";
    ASSERT_LE(ring.size(), raw.size());
    EXPECT_TRUE(raw.compare(0, ring.size(), ring) == 0) << "the ring holds other samples than the file";

    EXPECT_EQ(test::read_file(session_dir() / "session_format.json"),
              "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");
    auto cfg = settings::load_verazed_config();
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->active_channels, (std::vector<std::uint16_t>{3, 1}));
    EXPECT_EQ(cfg->source_device_id, "");
    ASSERT_TRUE(cfg->window_state.has_value());
    // The default size, raised to the window's minimum where it is smaller.
    EXPECT_GE(cfg->window_state->width, 600u);
    EXPECT_GE(cfg->window_state->height, 620u);
}

TEST_F(CaptureE2E, ObeysStartArmAndStopFromAnotherProcess) {
    // Quiet samples (below the -40 dB threshold) until `loud` is set; each
    // sample still encodes its position in the stream.
    std::atomic<bool> loud{false};
    auto source = [&loud](std::uint64_t k) {
        const auto pos = float(k % (1u << 22));
        return loud ? 0.5f + pos * 0x1p-24f : pos * 0x1p-44f;
    };
    auto position = [](float v) {
        return v >= 0.5f ? std::uint64_t((v - 0.5f) * 0x1p24f) : std::uint64_t(v * 0x1p44f);
    };
    test::DefaultFifoInput input("capin", "Testeingang", 2, source);
    write_config({0, 1}, "", -40.0f, 0.5f);

    CaptureProcess p({"--no-record"}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    const fs::path raw = raw_path();
    EXPECT_EQ(audio::shm_load(header().recording), 0u);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(file_size_or_0(raw), 0u) << "recorded without a command";

    audio::send_shm_command(*shm, audio::ShmCommand::Start);
    ASSERT_TRUE(wait_until([&] { return audio::shm_load(header().recording) == 1; }, 5s));
    ASSERT_TRUE(wait_until([&] { return file_size_or_0(raw) > 8 * kRate / 2; }, 10s));

    audio::send_shm_command(*shm, audio::ShmCommand::Stop);
    ASSERT_TRUE(wait_until([&] { return audio::shm_load(header().recording) == 0; }, 5s));
    std::this_thread::sleep_for(300ms);
    const std::uint64_t after_stop = file_size_or_0(raw);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(file_size_or_0(raw), after_stop) << "recorded after STOP";

    audio::send_shm_command(*shm, audio::ShmCommand::ArmThreshold);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(audio::shm_load(header().recording), 0u) << "triggered by quiet samples";
    EXPECT_EQ(file_size_or_0(raw), after_stop);
    loud = true;
    ASSERT_TRUE(wait_until([&] { return audio::shm_load(header().recording) == 1; }, 10s)) << "no trigger";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(audio::shm_load(header().gap_count), 0u);
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));

    // Two runs of consecutive frames: START..STOP, then the preroll of quiet
    // frames straight before the first loud one.
    const std::vector<float> s = test::raw_values(test::read_file(raw));
    ASSERT_EQ(s.size() % 2, 0u);
    const std::size_t split = after_stop / 8;
    auto frame_pos = [&](std::size_t f) { return position(s[2 * f]) / 2; };
    std::size_t breaks_first = 0, breaks_second = 0, quiet_in_second = 0, quiet_after_loud = 0;
    bool loud_seen = false;
    for (std::size_t f = 0; f < s.size() / 2; ++f) {
        const bool second = f >= split;
        if (position(s[2 * f + 1]) != position(s[2 * f]) + 1) ++(second ? breaks_second : breaks_first);
        if (f > 0 && f != split && frame_pos(f) != frame_pos(f - 1) + 1) ++(second ? breaks_second : breaks_first);
        if (!second) continue;
        if (s[2 * f] >= 0.5f)
            loud_seen = true;
        else
            ++(loud_seen ? quiet_after_loud : quiet_in_second);
    }
    EXPECT_EQ(breaks_first, 0u);
    EXPECT_EQ(breaks_second, 0u);
    EXPECT_TRUE(loud_seen);
    EXPECT_EQ(quiet_after_loud, 0u);
    EXPECT_GT(quiet_in_second, 0u) << "no preroll";
    // The batch that crosses the threshold is written whole after the
    // preroll, so its frames before the first loud one come on top of the
    // 0.5 s; under load a batch holds up to a few of the device's periods.
    EXPECT_LE(quiet_in_second, kRate / 2 + kRate / 10) << "preroll longer than 0.5 s and one batch";
    EXPECT_GT(frame_pos(split), frame_pos(split - 1)) << "the armed run starts before the stopped one";
}

// ---- test mode and idle start -----------------------------------------------------

TEST_F(CaptureE2E, TestModeRecordsTheTestTone) {
    CaptureProcess p({"--test", "1"}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    EXPECT_EQ(audio::shm_load(header().sample_rate), 48000u);
    EXPECT_EQ(audio::shm_load(header().channels), 2u);
    ASSERT_TRUE(wait_until([&] { return log_text().find("Testsignal beendet") != std::string::npos; }, 10s));
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p, SIGINT));

    const std::vector<float> s = test::raw_values(test::read_file(raw_path()));
    ASSERT_EQ(s.size(), 2 * kRate);
    std::size_t wrong = 0;
    for (std::uint64_t j = 0; j < kRate; ++j) {
        if (s[2 * j] != test_tone_left(j, 1) || s[2 * j + 1] != test_tone_right(j)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_FLOAT_EQ(s[2 * 16001], test_tone_left(16001, 1));
    EXPECT_NEAR(s[2 * 100], 0.2f * std::sin(100.0 / 48000 * 2764.6016), 1e-6);
}

TEST_F(CaptureE2E, CommandLineDecidesTestModeAndIdleStart) {
    struct Case {
        std::vector<std::string> args;
        std::uint8_t recording;
        bool tone;
    };
    const Case cases[] = {
        {{"--test", "3", "--no-record"}, 0, true},
        {{"--idle", "--test", "+3"}, 0, true},
        // "--idle" is taken as the test length: neither applies.
        {{"--test", "--idle"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        fresh_home();
        CaptureProcess p(c.args, home->path());
        ASSERT_NO_FATAL_FAILURE(wait_started(p));
        EXPECT_EQ(audio::shm_load(header().recording), c.recording);
        std::this_thread::sleep_for(600ms);
        EXPECT_EQ(file_size_or_0(raw_path()), 0u);
        if (c.tone) {
            // Idle until told: START records the running test tone.
            audio::send_shm_command(*shm, audio::ShmCommand::Start);
            EXPECT_TRUE(wait_until([&] { return file_size_or_0(raw_path()) > 0; }, 5s));
        } else {
            EXPECT_NE(p.stderr_text().find("KRITISCH: Kein einziges Eingabegerät gefunden!"), std::string::npos);
        }
        ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
        shm.reset();
    }
}

// ---- faults survived ---------------------------------------------------------------

TEST_F(CaptureE2E, KillLosesAtMostTheLastFlushInterval) {
    test::DefaultFifoInput input("capin", "Testeingang", 2);
    write_config({0, 1});

    CaptureProcess p({}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    ASSERT_TRUE(wait_until([&] { return audio::shm_load(header().write_pos) > 8 * kRate * 3 / 2; }, 10s));
    const std::uint64_t ring_before_kill = audio::shm_load(header().write_pos);
    p.signal(SIGKILL);
    ASSERT_EQ(p.wait_exit(10s), 128 + SIGKILL);

    const std::vector<float> s = test::raw_values(test::read_file(raw_path()));
    const std::uint64_t bytes = s.size() * 4;
    // The file lags the ring by at most one 50 ms flush period plus a batch.
    EXPECT_GE(bytes + 8 * kRate / 10 + 4096 * 4, ring_before_kill);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < s.size(); ++i) wrong += s[i] != test::ramp_sample(i) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
}

TEST_F(CaptureE2E, RestartIntoTheSameSessionAppendsFiveSecondsOfSilence) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CaptureProcess p({"--test", "1"}, home->path());
        ASSERT_NO_FATAL_FAILURE(wait_started(p));
        ASSERT_TRUE(wait_until([&] { return count_in_log("Testsignal beendet") == std::size_t(run) + 1; }, 10s));
        ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
        shm.reset();
    }
    const std::vector<float> s = test::raw_values(test::read_file(raw_path()));
    const std::size_t tone = 2 * kRate, silence = 5 * 2 * kRate;
    ASSERT_EQ(s.size(), tone + silence + tone);
    for (std::size_t i = 0; i < tone; ++i) {
        ASSERT_EQ(s[i], s[tone + silence + i]) << i;
    }
    for (std::size_t i = tone; i < tone + silence; ++i) ASSERT_EQ(s[i], 0.0f) << i;
    EXPECT_NE(log_text().find("Verazed-Neustart: schreibe 5s Stille (1920000 Bytes, 2 Kanäle) in bestehende "
                              "Raw-Datei (384000 Bytes)"),
              std::string::npos);
}

// Seconds from `since` until `condition` holds (polled); none within `limit`.
template <class F>
std::optional<double> seconds_until(F&& condition, std::chrono::steady_clock::time_point since,
                                    std::chrono::milliseconds limit) {
    if (!wait_until(condition, limit)) return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The device stalls for 10 s while recording (its reads block inside the
// device's library), then ends (the pipe's writer goes away: the plugin
// returns unpaced data and an opening of it waits for a writer), then comes
// back. The program answers commands throughout, names what the device does
// within 2 s, records nothing that the device did not deliver in real time,
// resumes by itself when the device returns, counts what is missing and
// ends on SIGTERM within 2 s.
TEST_F(CaptureE2E, ADeviceThatStallsEndsAndReturnsNeverHoldsUpTheProgram) {
    test::DefaultFifoInput input("capin", "Testeingang", 2);
    write_config({0, 1});
    CaptureProcess p({}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    const auto fault = [&] { return audio::read_input_fault(*shm).fault; };
    const auto recording = [&] { return audio::shm_load(header().recording) != 0; };
    ASSERT_TRUE(wait_until([&] { return file_size_or_0(raw_path()) >= 8 * kRate; }, 20s));

    input.fifo.pause();
    const auto stalled = std::chrono::steady_clock::now();
    const auto silent = seconds_until([&] { return fault() == audio::InputFault::Silent; }, stalled, 4s);
    ASSERT_TRUE(silent) << "the stall is never named";
    EXPECT_LE(*silent, 2.5);
    // Past the restart of the stalled stream: commands are obeyed at once.
    std::this_thread::sleep_for(2s);
    auto asked = std::chrono::steady_clock::now();
    audio::send_shm_command(*shm, audio::ShmCommand::Stop);
    const auto stopped = seconds_until([&] { return !recording(); }, asked, 4s);
    ASSERT_TRUE(stopped) << "STOP not obeyed during the stall";
    EXPECT_LT(*stopped, 2.0);
    EXPECT_GE(audio::shm_load(header().gap_ms), 2000u) << "the stall up to the stop is missing";
    asked = std::chrono::steady_clock::now();
    audio::send_shm_command(*shm, audio::ShmCommand::Start);
    const auto started = seconds_until([&] { return recording(); }, asked, 4s);
    ASSERT_TRUE(started) << "START not obeyed during the stall";
    EXPECT_LT(*started, 2.0);
    EXPECT_EQ(fault(), audio::InputFault::Silent) << "still nothing arrives";

    std::this_thread::sleep_until(stalled + 10s);
    const std::uint64_t before_end = file_size_or_0(raw_path());
    input.fifo.end();
    const auto ended_at = std::chrono::steady_clock::now();
    const auto ended = seconds_until([&] { return fault() == audio::InputFault::Ended; }, ended_at, 4s);
    ASSERT_TRUE(ended) << "the end is never named: " << int(fault());
    EXPECT_LE(*ended, 2.0);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(file_size_or_0(raw_path()), before_end) << "what the ended device returned is no audio";
    EXPECT_EQ(log_text().find("schneller als in Echtzeit"), std::string::npos);

    input.fifo.resume();
    const std::uint64_t at_return = file_size_or_0(raw_path());
    ASSERT_TRUE(wait_until([&] { return file_size_or_0(raw_path()) >= at_return + 8 * kRate; }, 10s))
        << "the recording does not resume when the device returns";
    EXPECT_EQ(fault(), audio::InputFault::None);

    const auto term = std::chrono::steady_clock::now();
    p.signal(SIGTERM);
    const auto status = p.wait_exit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - term).count(), 2.0);
    EXPECT_EQ(*status, 0) << p.stderr_text();

    // Only what the device delivered in real time, in order: no zeros, no
    // repeated buffers.
    const std::vector<float> samples = test::raw_values(test::read_file(raw_path()));
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < samples.size(); ++k)
        if (samples[k] != test::ramp_sample(k)) ++wrong;
    EXPECT_EQ(wrong, 0u) << "of " << samples.size() << " samples";
}

// The input device's opening never returns at start-up (its input is a pipe
// without a writer), before the event loop runs: SIGTERM still ends the
// program within 2 s, and the shared memory's name goes with it.
TEST_F(CaptureE2E, SigtermEndsAStartWhoseDeviceNeverOpens) {
    AlsaTestConfig alsa;
    const fs::path fifo = hanging_default_input(alsa);
    CaptureProcess p({}, home->path());
    ASSERT_GT(p.pid(), 0);
    ASSERT_TRUE(wait_for_input_fault(audio::InputFault::NotAnswering)) << p.stderr_text();
    const auto term = std::chrono::steady_clock::now();
    p.signal(SIGTERM);
    auto status = p.wait_exit(5s);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - term).count();
    if (!status) {
        // The opening gets its writer and returns: the program ends after all.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        status = p.wait_exit(20s);
        if (writer >= 0) ::close(writer);
        FAIL() << "SIGTERM waited for the opening";
    }
    EXPECT_LT(took, 2.0);
    EXPECT_EQ(*status, 0) << p.stderr_text();
    EXPECT_FALSE(audio::open_shm(shm_name_.name()).has_value()) << "shared memory still there";
}

// A stop sent while the input device still opens (the main window connects
// as soon as the memory is there) is obeyed once the opening returns: the
// capture does not begin to record after all.
TEST_F(CaptureE2E, AStopSentWhileTheDeviceOpensIsObeyed) {
    AlsaTestConfig alsa;
    const fs::path fifo = hanging_default_input(alsa);
    CaptureProcess p({}, home->path());
    ASSERT_GT(p.pid(), 0);
    // While the device opens, the header names the fault.
    ASSERT_TRUE(wait_for_input_fault()) << p.stderr_text();
    audio::send_shm_command(*shm, audio::ShmCommand::Stop);
    // The opening returns; what the pipe then delivers is silence.
    std::atomic<bool> writing{true};
    // (Each opening of the device opens the pipe anew.)
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ::sigaction(SIGPIPE, &ignore, &before);
    std::thread writer([&] {
        const std::vector<float> block(2 * 480, 0.0f);
        while (writing) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            while (writing && (::write(fd, block.data(), block.size() * sizeof(float)) != -1 || errno == EAGAIN))
                std::this_thread::sleep_for(10ms);
            ::close(fd);
        }
    });
    const bool started = wait_until([&] { return count_in_log("Verazed-Fenster wird geöffnet") == 1; }, 20s);
    std::this_thread::sleep_for(500ms);
    const int recording = audio::shm_load(header().recording);
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    writing = false;
    writer.join();
    ::sigaction(SIGPIPE, &before, nullptr);
    ASSERT_TRUE(started) << p.stderr_text();
    EXPECT_EQ(recording, 0);
    EXPECT_EQ(file_size_or_0(raw_path()), 0u);
}

// A pipe that a second writer floods at the start delivers far faster than
// real time: the device is refused as too fast and nothing of the flood is
// recorded. Once the pipe is paced again, the refused device is opened again
// by itself after a while and recorded from.
TEST_F(CaptureE2E, ADeviceRefusedAsTooFastIsTriedAgainOnceItIsPaced) {
    test::DefaultFifoInput input("capin", "Testeingang", 2);
    input.fifo.pause();
    constexpr float kFlood = 0.75f;
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const int fd = ::open(input.fifo.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        const std::vector<float> block(16384, kFlood);
        while (flooding) {
            if (::write(fd, block.data(), block.size() * sizeof(float)) < 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::close(fd);
    });
    write_config({0, 1});
    CaptureProcess p({}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    const auto fault = [&] { return audio::read_input_fault(*shm).fault; };
    const bool refused = wait_until([&] { return fault() == audio::InputFault::TooFast; }, 10s);
    // The refused stream is closed before the pipe is paced again.
    const bool closed = refused && wait_until([&] { return audio::shm_load(header().input_missing) != 0; }, 10s);
    flooding = false;
    flood.join();
    ASSERT_TRUE(refused) << "the flood is never refused: " << int(fault());
    ASSERT_TRUE(closed);
    // What the flood left in the pipe is no audio: it is read away here.
    {
        const int fd = ::open(input.fifo.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<char> sink(1 << 16);
        while (::read(fd, sink.data(), sink.size()) > 0) {
        }
        ::close(fd);
    }
    EXPECT_EQ(file_size_or_0(raw_path()), 0u) << "nothing of the flood is recorded";

    input.fifo.resume();
    ASSERT_TRUE(wait_until([&] { return file_size_or_0(raw_path()) >= 2 * 8 * kRate; }, 25s))
        << "the paced device is never tried again";
    EXPECT_EQ(fault(), audio::InputFault::None);
    EXPECT_EQ(audio::shm_load(header().input_missing), 0u) << "the windows would say no device is open";
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    const std::vector<float> samples = test::raw_values(test::read_file(raw_path()));
    EXPECT_EQ(std::ranges::count(samples, kFlood), 0) << "of " << samples.size() << " samples";
}

// A pipe written in pieces of 1024 frames behind a `file` PCM: the plugin
// takes every read of the pipe for a whole period of 480 frames, the short
// read of a piece's last 64 frames too, and so delivers 1.41 times real time
// from its start. The device is named as faster than real time and closed,
// not taken for a source that ended and opened again at once.
TEST_F(CaptureE2E, APipeDeviceAheadOfRealTimeFromItsStartIsNamedTooFast) {
    AlsaTestConfig alsa;
    PacedFifo fifo(alsa.dir() / "in.fifo", 2, test::ramp_sample, 48000, test::FeedFormat::F32, 1024);
    test::add_fifo_input(alsa, "capin", "Testeingang", fifo.path(), 2);
    alsa.set_default("capin");
    alsa.apply();
    write_config({0, 1});
    CaptureProcess p({}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    const auto fault = [&] { return audio::read_input_fault(*shm).fault; };
    const bool named =
        wait_until([&] { return fault() == audio::InputFault::TooFast || fault() == audio::InputFault::Ended; }, 20s);
    ASSERT_TRUE(named) << "never refused: " << int(fault());
    EXPECT_EQ(fault(), audio::InputFault::TooFast);
    EXPECT_TRUE(wait_until([&] { return audio::shm_load(header().input_missing) != 0; }, 5s)) << "not closed";
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    EXPECT_EQ(count_in_log("liefert keine Aufnahme mehr"), 0u);
}

// The sound server behind the input device ends (killed, as in a crash)
// and comes back, once while the program is idle and once while it records.
// It names the silent device within 2 s, obeys commands and opens the device
// again by itself once the server is back; what it recorded before and after
// is in session.raw, and the time between is counted as missing.
TEST_F(CaptureE2E, ASoundServerThatGoesAndComesBackIsFollowedByItself) {
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "idle");
        fresh_home();
        test::PrivateSoundServer server;
        ASSERT_TRUE(server.started()) << "pulseaudio could not be started (scripts/packages.txt)";
        ASSERT_TRUE(wait_until([&] { return server.ready(); }, 20s)) << server.log();
        AlsaTestConfig alsa;
        alsa.add_pcm("server_in", server.pcm("ns.monitor"), "Server-Eingang", AlsaTestConfig::Io::Input)
            .set_default("server_in")
            .apply();
        write_config({0, 1});
        CaptureProcess p(recording ? std::vector<std::string>{} : std::vector<std::string>{"--no-record"},
                         home->path());
        ASSERT_NO_FATAL_FAILURE(wait_started(p));
        const auto fault = [&] { return audio::read_input_fault(*shm).fault; };
        const auto records = [&] { return audio::shm_load(header().recording) != 0; };
        if (recording) {
            ASSERT_TRUE(wait_until([&] { return file_size_or_0(raw_path()) >= 8 * kRate; }, 20s));
        }
        // The server delivers after a start-up delay of its own (under load
        // a restart may come first).
        std::this_thread::sleep_for(2500ms);
        ASSERT_TRUE(wait_until([&] { return fault() == audio::InputFault::None; }, 20s)) << server.log();
        std::this_thread::sleep_for(1500ms);
        ASSERT_EQ(fault(), audio::InputFault::None) << "the server delivers";

        server.kill();
        const auto gone = std::chrono::steady_clock::now();
        const auto silent = seconds_until([&] { return fault() == audio::InputFault::Silent; }, gone, 5s);
        ASSERT_TRUE(silent) << "the server's end is never named: " << int(fault());
        EXPECT_LE(*silent, 2.5);
        // Through the restarts that fail: commands are obeyed at once.
        std::this_thread::sleep_for(2500ms);
        // While recording: the stop ends the recording that lacks the time
        // without the server so far; the start begins one that lacks only
        // its own.
        std::uint32_t gap_at_stop = 0;
        auto started = std::chrono::steady_clock::now();
        for (const bool start : {!recording, recording}) {
            const auto asked = std::chrono::steady_clock::now();
            audio::send_shm_command(*shm, start ? audio::ShmCommand::Start : audio::ShmCommand::Stop);
            const auto obeyed = seconds_until([&] { return records() == start; }, asked, 4s);
            ASSERT_TRUE(obeyed) << "command not obeyed without the server";
            EXPECT_LT(*obeyed, 2.0);
            if (!start) gap_at_stop = audio::shm_load(header().gap_ms);
            if (start) started = asked;
        }
        EXPECT_EQ(fault(), audio::InputFault::Silent);

        server.start();
        ASSERT_TRUE(wait_until([&] { return server.ready(); }, 20s)) << server.log();
        const std::uint64_t at_return = file_size_or_0(raw_path());
        ASSERT_TRUE(wait_until([&] { return fault() == audio::InputFault::None; }, 15s))
            << "the device is not opened again: " << int(fault());
        if (recording) {
            EXPECT_TRUE(wait_until([&] { return file_size_or_0(raw_path()) >= at_return + 8 * kRate; }, 10s))
                << "the recording does not resume";
            EXPECT_GE(gap_at_stop, 3000u) << "the time without the server is missing from the stopped recording";
            const std::uint32_t gap = audio::shm_load(header().gap_ms);
            EXPECT_GE(gap, 500u) << "the time until the server was back is missing from the new recording";
            EXPECT_LE(gap,
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                          .count())
                << "the new recording lacks the time before it began";
        }

        const auto term = std::chrono::steady_clock::now();
        p.signal(SIGTERM);
        const auto status = p.wait_exit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - term).count(), 2.0);
        EXPECT_EQ(*status, 0) << p.stderr_text();
        shm.reset();
    }
}

// A start that records nothing adds nothing to the session it continues: no
// restart silence without a recording that resumes. And after
// "Hintergrundprogramm beenden" (the session's record says its capture was
// ended) a start begins a new session: the ended one's file stays as it was.
TEST_F(CaptureE2E, AStartThatRecordsNothingLeavesTheSessionsFileAsItWas) {
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "after the capture was ended" : "continued");
        fresh_home();
        {
            CaptureProcess first({"--test", "1"}, home->path());
            ASSERT_NO_FATAL_FAILURE(wait_started(first));
            ASSERT_TRUE(wait_until([&] { return count_in_log("Testsignal beendet") == 1; }, 10s));
            ASSERT_NO_FATAL_FAILURE(stop_in_order(first));
            shm.reset();
        }
        const fs::path old_session = session_dir();
        const std::string recorded = test::read_file(raw_path());
        ASSERT_EQ(recorded.size(), 8 * kRate);
        if (ended) {
            auto record = settings::load_session_config();
            ASSERT_TRUE(record);
            record->capture_ended = true;
            ASSERT_TRUE(settings::save_session_config(*record));
            starts_ = 0;  // the next start logs into its own session
        }
        CaptureProcess idle({"--test", "6", "--no-record"}, home->path());
        if (ended) {
            ASSERT_TRUE(wait_until([&] { return session_dir() != old_session; }, 20s)) << "no new session";
        }
        ASSERT_NO_FATAL_FAILURE(wait_started(idle));
        std::this_thread::sleep_for(1500ms);
        ASSERT_NO_FATAL_FAILURE(stop_in_order(idle));
        shm.reset();
        EXPECT_EQ(session_dir() != old_session, ended);
        EXPECT_EQ(file_size_or_0(raw_path()), ended ? 0u : recorded.size());
        EXPECT_TRUE(test::read_file(old_session / "session.raw") == recorded)
            << "the session's file changed: " << file_size_or_0(old_session / "session.raw") << " bytes";
    }
}

TEST_F(CaptureE2E, AnotherFormatSetsTheOldFileAside) {
    {
        CaptureProcess p({"--test", "1"}, home->path());
        ASSERT_NO_FATAL_FAILURE(wait_started(p));
        ASSERT_TRUE(wait_until([&] { return log_text().find("Testsignal beendet") != std::string::npos; }, 10s));
        ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
        shm.reset();
    }
    const std::string first = test::read_file(raw_path());
    ASSERT_EQ(first.size(), 2 * 4 * kRate);

    test::DefaultFifoInput input("capin", "Testeingang", 4);
    write_config({0, 1, 2});
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    CaptureProcess p({}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    ASSERT_TRUE(wait_until([&] { return file_size_or_0(raw_path()) > 12 * kRate / 2; }, 10s));
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    const auto after =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();

    const std::vector<fs::path> aside = test::set_aside_files(session_dir());
    ASSERT_EQ(aside.size(), 1u);
    const std::string name = aside[0].filename().string();
    const long long secs = std::stoll(name.substr(std::strlen("session.alt-")));
    EXPECT_GE(secs, before);
    EXPECT_LE(secs, after);
    EXPECT_EQ(aside[0].extension(), ".raw");
    EXPECT_EQ(test::read_file(aside[0]), first);
    EXPECT_EQ(test::read_file(session_dir() / (aside[0].stem().string() + "_format.json")),
              "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");

    // The new file: three channels from the start, no restart silence.
    const std::vector<float> s = test::raw_values(test::read_file(raw_path()));
    ASSERT_EQ(s.size() % 3, 0u);
    std::size_t wrong = 0;
    for (std::size_t f = 0; f < s.size() / 3; ++f)
        for (std::size_t c = 0; c < 3; ++c) wrong += s[3 * f + c] != test::ramp_sample(4 * f + c) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(test::read_file(session_dir() / "session_format.json"),
              "{\n  \"channels\": 3,\n  \"sample_rate\": 48000\n}");
}

TEST_F(CaptureE2E, SavedDeviceThatAppearsLaterIsOpenedByTheWatcherAndTheGapCounted) {
    // At start the saved device is listed but cannot be opened (the program
    // then assumes 2 channels); it comes with 4.
    AlsaTestConfig broken;
    broken.add_broken("capin", "Testeingang", AlsaTestConfig::Io::Input);
    broken.apply();
    AlsaTestConfig alsa;
    PacedFifo fifo(alsa.dir() / "in.fifo", 4, test::ramp_sample);
    test::add_fifo_input(alsa, "capin", "Testeingang", fifo.path(), 4);
    write_config({1, 3}, "Testeingang");

    CaptureProcess p({}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    EXPECT_NE(p.stderr_text().find("[tovu_verazed] 'Testeingang' nicht verfügbar:"), std::string::npos)
        << p.stderr_text();
    EXPECT_EQ(audio::shm_load(header().recording), 1u);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(file_size_or_0(raw_path()), 0u);

    // The device is plugged in: the same name now leads to a working PCM.
    test::write_file(broken.path(), alsa.text());
    ASSERT_TRUE(wait_until(
        [&] {
            return log_text().find("Gerät 'Testeingang' verfügbar geworden: 4 Kanäle, 48000 Hz") != std::string::npos;
        },
        15s))
        << log_text();
    ASSERT_TRUE(wait_until([&] { return file_size_or_0(raw_path()) > 8 * kRate / 2; }, 10s));
    EXPECT_GE(audio::shm_load(header().gap_count), 1u);
    EXPECT_EQ(audio::shm_load(header().sample_rate), 48000u);
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));

    // Device channels 1 and 3 of every frame, from the first one on.
    const std::vector<float> s = test::raw_values(test::read_file(raw_path()));
    ASSERT_GE(s.size(), 2u);
    ASSERT_EQ(s.size() % 2, 0u);
    const std::uint64_t first = std::uint64_t(s[0] * 0x1p24f);
    EXPECT_EQ(first % 4, 1u);
    std::size_t wrong = 0;
    for (std::size_t f = 0; f < s.size() / 2; ++f) {
        wrong += s[2 * f] != test::ramp_sample(first + 4 * f) ? 1 : 0;
        wrong += s[2 * f + 1] != test::ramp_sample(first + 4 * f + 2) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u) << "of " << s.size() / 2 << " frames";
}

// ---- one capture per work folder, shared memory of its owner only -------------------

TEST_F(CaptureE2E, SecondStartWithTheSameWorkFolderShowsTheFirstAndTouchesNothing) {
    CaptureProcess first({"--test", "60"}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(first));
    ASSERT_TRUE(wait_until([&] { return audio::shm_load(header().write_pos) > 8 * kRate / 2; }, 10s));
    struct stat before {};
    ASSERT_EQ(::fstat(shm->descriptor(), &before), 0);
    const std::uint8_t show_seq = audio::shm_load(header().show_window_seq);

    CaptureProcess second({"--test", "60"}, home->path());
    ASSERT_GT(second.pid(), 0);
    const auto status = second.wait_exit(20s);
    ASSERT_TRUE(status.has_value()) << "the second start keeps running";
    EXPECT_EQ(*status, kExitAlreadyRunning);
    EXPECT_NE(second.stderr_text().find("tovu_verazed läuft bereits für diesen Arbeitsordner"), std::string::npos)
        << second.stderr_text();

    // The first program's memory is still the one under the name, it goes on
    // recording into it, and it was asked to show its window.
    EXPECT_EQ(audio::shm_load(header().show_window_seq), std::uint8_t(show_seq + 1));
    auto reopened = audio::open_shm(shm_name_.name());
    ASSERT_TRUE(reopened.has_value());
    struct stat now {};
    ASSERT_EQ(::fstat(reopened->descriptor(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino) << "the second start replaced the running program's memory";
    const std::uint64_t pos = audio::shm_load(header().write_pos);
    EXPECT_TRUE(wait_until([&] { return audio::shm_load(header().write_pos) > pos; }, 5s));
    ASSERT_NO_FATAL_FAILURE(stop_in_order(first));

    // session.raw holds the first program's tone alone, frame after frame.
    const std::vector<float> s = test::raw_values(test::read_file(raw_path()));
    ASSERT_GT(s.size(), 0u);
    ASSERT_EQ(s.size() % 2, 0u);
    std::size_t wrong = 0;
    for (std::uint64_t j = 0; j < s.size() / 2; ++j)
        wrong += s[2 * j] != test_tone_left(j, 60) || s[2 * j + 1] != test_tone_right(j) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(count_in_log("Verazed-Fenster wird geöffnet"), 1u);
}

TEST_F(CaptureE2E, SharedMemoryMadeBeforehandByAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing an object to another user needs root";
    constexpr uid_t kOther = 65534;
    {
        const int fd = ::shm_open(shm_name_.name().c_str(), O_CREAT | O_EXCL | O_RDWR, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 4096), 0);
        ASSERT_EQ(::fchmod(fd, 0666), 0);
        ASSERT_EQ(::fchown(fd, kOther, kOther), 0);
        ::close(fd);
    }
    CaptureProcess p({"--test", "5"}, home->path());
    ASSERT_GT(p.pid(), 0);
    const auto status = p.wait_exit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_NE(p.stderr_text().find("Audio-SHM konnte nicht erstellt werden"), std::string::npos) << p.stderr_text();
    EXPECT_NE(p.stderr_text().find("gehört einem anderen Benutzer (UID 65534)"), std::string::npos) << p.stderr_text();
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm/" + shm_name_.name()).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(st.st_size, 4096);
}

// Each user records into an object of their own: an object another user
// made under that user's name does not keep this user's capture from
// recording. The test's two users are its own, so no real capture's object
// is touched.
TEST_F(CaptureE2E, ObjectsOfAnotherUserDoNotStopThisUsersCapture) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting the capture as another user needs root";
    // Two users no other run of this test uses.
    const auto user = static_cast<uid_t>(300000 + 2 * ::getpid()), other = user + 1;
    test::EnvOverride default_name(audio::kAudioShmNameEnv, std::nullopt);
    const std::string own = audio::user_audio_shm_name(user);
    EXPECT_NE(own.find(std::to_string(user)), std::string::npos);
    // Made by the other user, readable by them alone.
    const auto make_foreign = [&](const std::string& name) {
        const int fd = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd < 0) return false;
        const bool made = ::ftruncate(fd, 4096) == 0 && ::fchown(fd, other, other) == 0;
        ::close(fd);
        return made;
    };
    ASSERT_TRUE(make_foreign(audio::user_audio_shm_name(other)));
    struct Cleanup {
        std::vector<std::string> names;
        ~Cleanup() {
            for (const std::string& n : names) audio::unlink_shm(n);
        }
    } cleanup{{audio::user_audio_shm_name(other), own}};

    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(home->path(), ec))
        (void)::lchown(entry.path().c_str(), user, user);
    ASSERT_EQ(::chown(home->path().c_str(), user, user), 0);
    const std::string reuid = "--reuid=" + std::to_string(user), regid = "--regid=" + std::to_string(user);
    CaptureProcess p({reuid, regid, "--clear-groups", test::capture_program_beside_test().string(), "--test", "1"},
                     home->path(), "/usr/bin/setpriv");
    ASSERT_GT(p.pid(), 0);
    struct stat st {};
    ASSERT_TRUE(wait_until([&] { return ::stat(("/dev/shm/" + own).c_str(), &st) == 0; }, 20s)) << p.stderr_text();
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(wait_until([&] { return count_in_log("Testsignal beendet") == 1; }, 20s)) << p.stderr_text();
    p.signal(SIGTERM);
    const auto status = p.wait_exit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << p.stderr_text();
    EXPECT_EQ(file_size_or_0(raw_path()), 2 * kRate * 4);
    // The other user's object is still theirs.
    ASSERT_EQ(::stat(("/dev/shm/" + audio::user_audio_shm_name(other)).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other);
}

TEST_F(CaptureE2E, SettingsFileThatIsANamedPipeDoesNotHoldUpTheStart) {
    fs::create_directories(home->work_dir());
    const fs::path cfg = home->work_dir() / "verazed_config.json";
    ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0);
    CaptureProcess p({"--test", "5"}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    EXPECT_TRUE(fs::is_fifo(home->work_dir() / "verazed_config.json.broken"));
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    EXPECT_TRUE(fs::is_regular_file(cfg));
}

// ---- under load --------------------------------------------------------------------

// Every processor the test may use kept busy while it lives.
class FullLoad {
public:
    FullLoad() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ::sched_getaffinity(0, sizeof allowed, &allowed);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            threads_.emplace_back([this, cpu] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
                volatile double x = 1.0;
                while (!stop_.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
            });
        }
    }
    ~FullLoad() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }
    std::size_t processors() const { return threads_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The device's samples the capture has taken up, as its last statistics
// line in the log says.
std::optional<std::uint64_t> last_delivered(const std::string& log) {
    const std::string key = "stream_delivered=";
    const auto at = log.rfind(key);
    if (at == std::string::npos) return std::nullopt;
    return std::stoull(log.substr(at + key.size()));
}

// Every processor busy while a paced feed is recorded, once as 32-bit floats
// straight from the device and once as 16-bit samples through ALSA's plug
// conversion. Every frame the device delivered is in the file, in order; the
// float feed arrives whole. Behind plug, ALSA's file device drops what its
// pipe holds beyond the period the conversion takes (it reads all of it,
// the conversion keeps one period): the device delivers less than its rate,
// and the capture counts those seconds as short.
TEST_F(CaptureE2E, UnderFullLoadEveryFrameTheDeviceDeliveredIsRecorded) {
    struct Feed {
        const char* name;
        test::FeedFormat format;
    };
    for (const Feed& feed : {Feed{"f32", test::FeedFormat::F32}, Feed{"s16 plug", test::FeedFormat::S16}}) {
        SCOPED_TRACE(feed.name);
        fresh_home();
        const bool s16 = feed.format == test::FeedFormat::S16;
        AlsaTestConfig alsa;
        PacedFifo fifo(alsa.dir() / "in.fifo", 2, s16 ? test::ramp16_sample : test::ramp_sample, 48000, feed.format);
        if (s16) {
            alsa.add_pcm("s16file",
                         "type file\n  slave.pcm { type null }\n  format \"raw\"\n  file \"/dev/null\"\n  infile " +
                             AlsaTestConfig::quote(fifo.path().string()));
            alsa.add_pcm("capin", "type plug\n  slave { pcm \"s16file\" format S16_LE channels 2 rate 48000 }",
                         "Testeingang", AlsaTestConfig::Io::Input);
        } else {
            test::add_fifo_input(alsa, "capin", "Testeingang", fifo.path(), 2);
        }
        alsa.apply();
        write_config({0, 1}, "Testeingang");

        std::uint64_t fed = 0, recorded = 0;
        std::uint32_t short_seconds = 0;
        {
            // The capture's window as it shows itself (its scene dump).
            test::EnvOverride dump_env("TOVU_SCENE_DUMP", home->path().string());
            FullLoad load;
            CaptureProcess p({}, home->path());
            ASSERT_NO_FATAL_FAILURE(wait_started(p));
            std::this_thread::sleep_for(20s);
            fed = fifo.stop_feeding();
            // The device reads what the pipe still holds; the file takes it up.
            ASSERT_TRUE(wait_until([&] { return fifo.queued_bytes() == 0; }, 20s));
            ASSERT_TRUE(wait_until(
                [&] {
                    const std::uint64_t now = file_size_or_0(raw_path());
                    if (now == recorded && now > 0) return true;
                    recorded = now;
                    std::this_thread::sleep_for(300ms);
                    return false;
                },
                20s));
            recorded /= 8;
            std::this_thread::sleep_for(1500ms);  // a statistics line after the last frames
            const auto delivered = last_delivered(log_text());
            ASSERT_TRUE(delivered);
            EXPECT_EQ(*delivered, 2 * recorded) << "frames the device delivered are not in the file";
            EXPECT_EQ(audio::shm_load(header().overrun_count), 0u);
            short_seconds = audio::shm_load(header().short_seconds);
            if (short_seconds > 0) {
                const QString said = short_seconds == 1 ? QStringLiteral("einer Sekunde")
                                                        : QStringLiteral("%1 Sekunden").arg(short_seconds);
                EXPECT_TRUE(test::ui::wait_scene_item(
                    home->path() / "Fenster.json", {},
                    QStringLiteral("Das Eingabegerät lieferte in %1 zu wenig Samples – dort fehlt Audio!").arg(said)))
                    << "the capture window does not say it";
            }
            std::cerr << feed.name << ": " << load.processors() << " processors busy, " << fed << " frames fed, "
                      << *delivered / 2 << " delivered by the device, " << recorded << " recorded, " << short_seconds
                      << " short seconds\n";
            // The device blocks on the empty pipe: the program cannot end in order.
            p.signal(SIGKILL);
            ASSERT_TRUE(p.wait_exit(10s));
        }
        shm.reset();
        const std::vector<float> s = test::raw_values(test::read_file(raw_path()));
        ASSERT_EQ(s.size() / 2, recorded);
        // Where the recorded feed jumps ahead, frames did not come from the device.
        std::vector<std::uint64_t> jumps;
        for (std::size_t f = 1; f < recorded; ++f) {
            const bool next =
                s16 ? test::ramp16_position(s[2 * f]) == (test::ramp16_position(s[2 * f - 2]) + 2) % 65536
                    : s[2 * f] == test::ramp_sample(2 * f) && s[2 * f + 1] == test::ramp_sample(2 * f + 1);
            if (!next) jumps.push_back(f);
        }
        if (!s16) {
            EXPECT_EQ(recorded, fed) << "the float feed is not recorded whole";
            EXPECT_TRUE(jumps.empty()) << jumps.size() << " jumps, the first at frame " << jumps.front();
            continue;
        }
        // Lost after the first second: then said as short seconds.
        const auto later = std::find_if(jumps.begin(), jumps.end(), [](std::uint64_t f) { return f > kRate; });
        if (later != jumps.end()) {
            EXPECT_GE(short_seconds, 1u) << "the device delivered too little and nobody said so: " << jumps.size()
                                         << " jumps, the first after the first second at frame " << *later;
        }
    }
}

// ---- the recording on the disk --------------------------------------------------------

// What the program did to session.raw, as the sync tracer loaded into it
// saw it (testing/sync_trace.cpp).
struct TracedCall {
    std::string call;
    double start = 0;  // seconds of the monotonic clock
    double end = 0;
    long result = 0;
    std::string thread;
};

std::vector<TracedCall> read_trace(const fs::path& file) {
    std::vector<TracedCall> out;
    std::istringstream in(test::read_file(file));
    std::string call, thread;
    long start = 0, end = 0, result = 0;
    while (in >> call >> start >> end >> result) {
        std::getline(in >> std::ws, thread);
        out.push_back({call, double(start) / 1e9, double(end) / 1e9, result, thread});
    }
    return out;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVU_CAN_PRELOAD 0
#else
#define TOVU_CAN_PRELOAD 1
#endif

// The program's system calls on session.raw, traced while it records.
class CaptureOnDisk : public CaptureE2E {
protected:
    void SetUp() override {
        if (!TOVU_CAN_PRELOAD) GTEST_SKIP() << "a sanitizer's runtime must be the first library loaded";
        CaptureE2E::SetUp();
    }
    fs::path trace_file() const { return home->path() / "sync_trace.txt"; }

    std::optional<test::EnvOverride> preload_{std::in_place, "LD_PRELOAD", std::string(TOVU_SYNC_TRACE_LIB)};
    std::optional<test::EnvOverride> trace_{std::in_place, "TOVU_SYNC_TRACE", trace_file().string()};
    std::optional<test::EnvOverride> name_{std::in_place, "TOVU_SYNC_TRACE_NAME", std::string("session.raw")};
};

// Ten seconds of recording: every write-out of the audio thread is on the
// disk within 1.2 s (a sync of the file begins after it and ends in time),
// and the audio thread itself never syncs.
TEST_F(CaptureOnDisk, WhatIsWrittenReachesTheDiskWithinASecondAndNeverOnTheAudioThread) {
    CaptureProcess p({"--test", "10"}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    ASSERT_TRUE(wait_until([&] { return count_in_log("Testsignal beendet") == 1; }, 30s));
    std::this_thread::sleep_for(1500ms);
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    ASSERT_EQ(file_size_or_0(raw_path()), 10 * 8 * kRate);

    std::vector<TracedCall> writes, syncs;
    for (const TracedCall& c : read_trace(trace_file())) (c.call == "write" ? writes : syncs).push_back(c);
    ASSERT_GT(writes.size(), 150u);
    ASSERT_FALSE(syncs.empty());
    EXPECT_GE(writes.back().end - writes.front().start, 9.0);
    for (const TracedCall& s : syncs) {
        EXPECT_NE(s.thread, "tovu-capture") << s.call << " on the audio thread";
        EXPECT_EQ(s.result, 0) << s.call;
    }
    double worst = 0;
    for (const TracedCall& w : writes) {
        double on_disk = 1e9;
        for (const TracedCall& s : syncs)
            if (s.start >= w.end && s.call != "sync_file_range") on_disk = std::min(on_disk, s.end);
        worst = std::max(worst, on_disk - w.end);
    }
    EXPECT_LE(worst, 1.2) << "seconds a write waited for the disk";
    double longest_pause = 0;
    for (std::size_t i = 1; i < syncs.size(); ++i)
        if (syncs[i].start <= writes.back().end)
            longest_pause = std::max(longest_pause, syncs[i].start - syncs[i - 1].start);
    EXPECT_LE(longest_pause, 1.2) << "seconds between two syncs while recording";
}

// A sync the disk refuses is a write error like any other: the header
// counts it, the log says so and says when syncing works again.
TEST_F(CaptureOnDisk, ASyncThatFailsIsAWriteError) {
    test::EnvOverride from("TOVU_SYNC_FAIL_FROM", std::string("3"));
    test::EnvOverride count("TOVU_SYNC_FAIL_COUNT", std::string("2"));
    CaptureProcess p({"--test", "4"}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    ASSERT_TRUE(wait_until([&] { return count_in_log("Testsignal beendet") == 1; }, 30s));
    EXPECT_TRUE(wait_until([&] { return audio::shm_load(header().write_error_count) == 2; }, 5s))
        << audio::shm_load(header().write_error_count);
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    EXPECT_EQ(count_in_log("Rohdaten nicht auf die Platte gebracht (Ein-/Ausgabefehler des Datenträgers)"), 1u);
    EXPECT_EQ(count_in_log("Rohdaten werden wieder auf die Platte gebracht (nach 2 Fehlschlägen)"), 1u);
}

// The disk runs full while recording (here: the process's file-size limit,
// lifted again after a while). The program is not killed (SIGXFSZ), counts
// the failed writes, and when writing works again puts zeros where the lost
// audio belonged: the file keeps its timeline, every later frame sits at its
// time, and the outage is a gap. The capture's window says that writes fail
// while they fail (its status line too: the recording stands), and what is
// missing once they work again, when the status line is back to recording.
TEST_F(CaptureE2E, DiskFullWhileRecordingKeepsTheTimelineAndTheProgramAlive) {
    constexpr std::uint64_t kSecs = 7;
    test::EnvOverride dump_env("TOVU_SCENE_DUMP", home->path().string());
    const fs::path scene = home->path() / "Fenster.json";
    // Whether the window's notice of what the recording lacks comes to begin with `text`.
    const auto notice_says = [&](const QString& text) {
        return wait_until(
            [&] {
                const auto dump = test::ui::read_scene_dump(scene);
                const test::ui::SceneItem* notice = dump ? dump->named("loss_text") : nullptr;
                return notice != nullptr && notice->text.startsWith(text);
            },
            10s);
    };
    const auto status_says = [&](const QString& text) {
        return wait_until(
            [&] {
                const auto dump = test::ui::read_scene_dump(scene);
                const test::ui::SceneItem* status = dump ? dump->named("status_value") : nullptr;
                return status != nullptr && status->text == text;
            },
            10s);
    };
    CaptureProcess p({"--test", std::to_string(kSecs)}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    // From now on the raw file can grow by 100 KB only (the limit is set on
    // the running program, after its shared memory was made).
    struct rlimit old_limit {};
    ASSERT_EQ(::prlimit(p.pid(), RLIMIT_FSIZE, nullptr, &old_limit), 0);
    struct rlimit small = old_limit;
    small.rlim_cur = file_size_or_0(raw_path()) + 100000;
    ASSERT_EQ(::prlimit(p.pid(), RLIMIT_FSIZE, &small, nullptr), 0);
    ASSERT_TRUE(wait_until([&] { return audio::shm_load(header().write_error_count) > 0; }, 10s)) << p.stderr_text();
    std::this_thread::sleep_for(300ms);
    ASSERT_FALSE(p.wait_exit(0ms).has_value()) << "the program ended at the file-size limit";
    EXPECT_TRUE(notice_says(QStringLiteral("Schreibfehler bei der Aufnahme (")))
        << "the capture window does not say that writes fail";
    EXPECT_TRUE(status_says(QStringLiteral("Aufnahme steht – Schreibfehler")))
        << "the status line says the recording runs while nothing reaches the disk";
    ASSERT_EQ(::prlimit(p.pid(), RLIMIT_FSIZE, &old_limit, nullptr), 0);  // room again
    EXPECT_TRUE(status_says(QStringLiteral("Aufnahme läuft")))
        << "the status line does not go back once writing works again";
    EXPECT_EQ(count_in_log("Testsignal beendet"), 0u) << "the recording ended before writing worked again";
    ASSERT_TRUE(wait_until([&] { return count_in_log("Testsignal beendet") == 1; }, 15s));
    EXPECT_TRUE(notice_says(QStringLiteral("Nach Schreibfehlern (")))
        << "the capture window does not say what the outage left out";
    EXPECT_GE(audio::shm_load(header().gap_count), 1u);
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));

    const std::vector<float> s = test::raw_values(test::read_file(raw_path()));
    ASSERT_EQ(s.size(), 2 * kSecs * kRate) << "every frame has its place in the file";
    std::size_t zero_frames = 0, wrong = 0;
    for (std::uint64_t j = 0; j < kSecs * kRate; ++j) {
        if (s[2 * j] == 0.0f && s[2 * j + 1] == 0.0f)
            ++zero_frames;
        else if (s[2 * j] != test_tone_left(j, kSecs) || s[2 * j + 1] != test_tone_right(j))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "frames off their time";
    EXPECT_GT(zero_frames, kRate / 10) << "the lost stretch is there as silence";
}

// Messages logged before the session folder is known (a broken settings
// file moved aside, settings brought back into their ranges) reach the
// session log; the early log beside the program is deleted by the next start.
TEST_F(CaptureE2E, EarlyMessagesAndSettingsCorrectionsReachTheSessionLog) {
    test::write_file(home->work_dir() / "verazed_config.json", "{ kaputt");
    {
        CaptureProcess p({"--test", "1"}, home->path());
        ASSERT_NO_FATAL_FAILURE(wait_started(p));
        EXPECT_NE(log_text().find("verazed_config.json defekt"), std::string::npos) << log_text();
        EXPECT_NE(log_text().find("tovu_verazed gestartet"), std::string::npos);
        ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
        shm.reset();
    }
    // A preroll of 1e30 s would grow without end while armed; a threshold
    // above 0 dBFS can never be reached.
    settings::VerazedConfig cfg = settings::default_verazed_config();
    cfg.start_preroll_secs = 1e30f;
    cfg.start_threshold_db = 50.0f;
    ASSERT_TRUE(settings::save_verazed_config(cfg));
    CaptureProcess p({"--test", "1"}, home->path());
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    EXPECT_NE(log_text().find("start_preroll_secs 1e+30 außerhalb 0…10 s – korrigiert auf 10"), std::string::npos)
        << log_text();
    EXPECT_NE(log_text().find("start_threshold_db 50 außerhalb -120…0 dB – korrigiert auf 0"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    auto saved = settings::load_verazed_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->start_preroll_secs, 10.0f);
    EXPECT_EQ(saved->start_threshold_db, 0.0f);
}

TEST_F(CaptureE2E, LogGoesToTheWorkFolderWhenTheProgramFolderTakesNoLogFile) {
    // A program folder where "tovu_verazed.log" can be neither removed nor
    // opened as a file.
    test::TempDir folder;
    const fs::path program = folder.path() / "tovu_verazed";
    fs::copy_file(test::capture_program_beside_test(), program);
    fs::create_directories(folder.path() / "tovu_verazed.log" / "belegt");

    CaptureProcess p({"--test", "1"}, home->path(), program);
    const fs::path fallback = home->work_dir() / "logs" / "tovu_verazed.log";
    ASSERT_TRUE(wait_until(
        [&] {
            std::error_code ec;
            return fs::exists(fallback, ec) &&
                   test::read_file(fallback).find("tovu_verazed gestartet") != std::string::npos;
        },
        20s))
        << p.stderr_text();
    ASSERT_NO_FATAL_FAILURE(wait_started(p));
    ASSERT_NO_FATAL_FAILURE(stop_in_order(p));
    EXPECT_TRUE(fs::is_directory(folder.path() / "tovu_verazed.log"));
    EXPECT_NE(log_text().find("Verazed beendet"), std::string::npos) << "the log follows into the session folder";
}

}  // namespace
}  // namespace tovu::verazed
