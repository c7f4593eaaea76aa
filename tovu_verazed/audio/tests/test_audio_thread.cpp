// The audio thread on the bench: a clock of the test's own runs its 5 ms
// cycles without waiting, the test fills the device rings and sends the
// commands the main program and the window send.
#include "audio/audio_thread.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "testing/capture_rig.hpp"

// Allocations and mutex locks of a thread are counted while it sets
// `watching`. Sanitizer builds bring their own allocator and lock
// interceptors, which these would stand in front of before the sanitizer is
// up: there the counting test is skipped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVU_COUNTS_ALLOCATIONS 0
#else
#define TOVU_COUNTS_ALLOCATIONS 1
#endif

namespace {
thread_local bool watching = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t locks = 0;
}  // namespace

#if TOVU_COUNTS_ALLOCATIONS
namespace {
using LockFn = int (*)(pthread_mutex_t*);
const LockFn real_lock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
const LockFn real_trylock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    if (watching) ++locks;
    return real_lock(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
    if (watching) ++locks;
    return real_trylock(m);
}

void* operator new(std::size_t n) {
    if (watching) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace tovu::verazed {
namespace {

using test::CaptureRig;
using test::RigOptions;
using test::tagged;
using test::tagged_block;

TEST(AudioThread, CommandsAndTheSelectedChannels) {
    CaptureRig rig(RigOptions{.selection = {1, 0}});
    auto ring = rig.add_stream(2, 48000);
    rig.cycles(3, [&](int c) {
        if (c == 0) ring->push(tagged_block(0, 480, 2));  // idle: not written
        if (c == 1) rig.command(audio::ShmCommand::Start);
        if (c == 2) ring->push(tagged_block(480, 480, 2));
    });
    EXPECT_TRUE(rig.recording());
    EXPECT_EQ(rig.shared->mode.load(), CaptureMode::Recording);
    rig.cycles(3, [&](int c) {
        if (c == 0) rig.command(audio::ShmCommand::Stop);
        if (c == 1) ring->push(tagged_block(960, 480, 2));
    });
    EXPECT_FALSE(rig.recording());
    EXPECT_EQ(rig.shared->mode.load(), CaptureMode::Idle);

    // Frames 480..959 only, channels in ascending device order.
    const std::vector<float> s = test::raw_values(rig.raw_bytes());
    ASSERT_EQ(s.size(), 960u);
    for (std::size_t f = 0; f < 480; ++f) {
        ASSERT_EQ(s[2 * f], tagged(480 + f, 0)) << f;
        ASSERT_EQ(s[2 * f + 1], tagged(480 + f, 1)) << f;
    }
    EXPECT_EQ(rig.ring(), rig.raw_bytes());
}

// A preroll of 1/16 s keeps the newest 3000 frames before the trigger; a
// block whose peak equals the threshold does not trigger, the next louder
// one does.
TEST(AudioThread, ArmedStartWritesThePrerollAheadOfTheTrigger) {
    CaptureRig rig(RigOptions{.selection = {0}, .preroll_secs = 0.0625f, .threshold = 0.5f});
    auto ring = rig.add_stream(1, 48000);
    auto level = [](int c) { return 0.01f * float(c); };
    rig.cycles(13, [&](int c) {
        if (c == 0) rig.command(audio::ShmCommand::ArmThreshold);
        if (c >= 1 && c <= 10) ring->push(std::vector<float>(480, level(c)));
        if (c == 11) ring->push(std::vector<float>(480, 0.5f));  // equal: no trigger
        if (c == 12) ring->push(std::vector<float>(480, -0.75f));
    });
    EXPECT_TRUE(rig.recording());
    EXPECT_EQ(rig.shared->mode.load(), CaptureMode::Recording);
    const std::vector<float> s = test::raw_values(rig.raw_bytes());
    ASSERT_EQ(s.size(), 3000u + 480u);
    // The newest 3000 frames: the last 120 of block 5, blocks 6 to 10, the equal block.
    EXPECT_EQ(s[0], level(5));
    EXPECT_EQ(s[119], level(5));
    EXPECT_EQ(s[120], level(6));
    EXPECT_EQ(std::vector<float>(s.begin() + 2520, s.begin() + 3000), std::vector<float>(480, 0.5f));
    EXPECT_EQ(std::vector<float>(s.begin() + 3000, s.end()), std::vector<float>(480, -0.75f));
}

// Idle, armed and recording belong to the audio thread alone: whatever the
// main program and the window send, and whenever the signal crosses the
// threshold, the thread ends each cycle in exactly one state, and the
// header says the same. An ARM that comes in the cycle of a loud block is
// obeyed first, and that block then starts the recording.
TEST(AudioThread, OneOwnerDecidesIdleArmedOrRecording) {
    CaptureRig rig(RigOptions{.selection = {0}, .recording = true, .preroll_secs = 0.01f, .threshold = 0.5f});
    auto ring = rig.add_stream(1, 48000);
    int inconsistent = 0;
    rig.cycles(40, [&](int c) {
        const CaptureMode mode = rig.shared->mode.load();
        if ((mode == CaptureMode::Recording) != rig.recording()) ++inconsistent;
        if (c % 4 == 0) rig.command(audio::ShmCommand::ArmThreshold);
        if (c % 4 != 3) ring->push(std::vector<float>(480, c % 4 == 0 ? 0.9f : 0.1f));
    });
    EXPECT_EQ(inconsistent, 0);
    // The last ARM (cycle 36) came with a loud block: recording again.
    EXPECT_EQ(rig.shared->mode.load(), CaptureMode::Recording);
    EXPECT_TRUE(rig.recording());

    rig.cycles(2, [&](int c) {
        if (c == 0) rig.command(audio::ShmCommand::ArmThreshold);
        ring->push(std::vector<float>(480, 0.1f));
    });
    EXPECT_EQ(rig.shared->mode.load(), CaptureMode::Armed);
    EXPECT_FALSE(rig.recording());
}

// N seconds of test tone take N seconds of the clock: each cycle the frames
// due by the clock are generated, and the thread ends when all are there.
TEST(AudioThread, TestToneIsPacedByTheClock) {
    CaptureRig rig(RigOptions{.recording = true, .test_mode = true, .test_secs = 2});
    int off = 0;
    rig.run([&](int) {
        // What is written lags the clock by one cycle at most.
        const double written = double(rig.write_pos()) / 8.0;
        const double due = rig.clock->elapsed() * 48000.0;
        if (written > due + 1 || written < due - 241) ++off;
        return true;
    });
    EXPECT_EQ(off, 0);
    EXPECT_NEAR(rig.clock->elapsed(), 2.0, 0.011) << "the tone ends when its time is up";
    const std::vector<float> s = test::raw_values(rig.raw_bytes());
    ASSERT_EQ(s.size(), 2u * 96000u);
    for (std::uint64_t j = 0; j < 96000; j += 997) {
        ASSERT_EQ(s[2 * j], test_tone_left(j, 2)) << j;
        ASSERT_EQ(s[2 * j + 1], test_tone_right(j)) << j;
    }
}

// With nobody reading the ring (no main program), writing over old data is
// no loss: overrun_count stays 0. A reader that falls behind misses data:
// that counts. Input the device could not hand over counts too, while
// recording, and is logged by the audio thread.
TEST(AudioThread, OverrunsCountWhatAReaderOrTheRecordingLost) {
    CaptureRig rig(RigOptions{.recording = true, .test_mode = true, .test_secs = 60, .ring_bytes = 64 * 1024});
    std::vector<std::byte> buf(4096);
    rig.cycles(500, [&](int c) {
        if (c != 400) return;
        // 2 s of tone: the 64 KiB ring wrapped many times.
        EXPECT_GT(rig.write_pos(), 10u * 64 * 1024);
        EXPECT_EQ(rig.overruns(), 0u) << "no reader missed anything";
        EXPECT_GT(audio::shm_ring_read(rig.shm(), buf), 0u);  // a reader comes, then stalls
    });
    EXPECT_GE(rig.overruns(), 1u);

    CaptureRig device_rig(RigOptions{.recording = true});
    auto ring = device_rig.add_stream(2, 48000, 2000);
    ASSERT_TRUE(ring->push(tagged_block(0, 480, 2)));
    ASSERT_TRUE(ring->push(tagged_block(480, 480, 2)));
    EXPECT_FALSE(ring->push(tagged_block(960, 480, 2)));  // the ring is full: dropped on the device thread
    ring->count_overrun();
    test::LogCapture logs;
    device_rig.cycles(2);
    EXPECT_EQ(device_rig.overruns(), 2u);
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed::audio_thread",
                              "Eingangspuffer voll: 1 Blöcke (960 Samples) verworfen"));
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_verazed::audio_thread",
                              "Überlauf am Eingabegerät: 1 Mal Samples verloren"));
}

// The loop of the audio thread neither allocates, locks nor logs: commands,
// arming and the trigger, a request of the window, blocks the device ring
// dropped, device overruns, a stream error, empty cycles, a gap, the level
// and the statistics are all reported through fixed slots, and only the
// hook between the cycles (the reporter thread's place) writes them to the
// log, in order and with their texts.
TEST(AudioThread, TheLoopNeitherAllocatesLocksNorLogs) {
    if (!TOVU_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer's allocator and lock interceptors stand in the way";
    CaptureRig rig(RigOptions{.selection = {1, 0}, .preroll_secs = 0.05f, .threshold = 0.5f});
    auto ring = rig.add_stream(2, 48000, 4000);
    const std::vector<float> quiet = tagged_block(0, 480, 2);
    const std::vector<float> loud(960, 0.75f);
    test::LogCapture logs;
    std::size_t logged_by_hook = 0;
    int cycle = 0;
    rig.clock->on_sleep = [&] {
        watching = false;
        logged_by_hook += rig.shared->events.drain();
        const int c = cycle++;
        if (c == 0) rig.command(audio::ShmCommand::ArmThreshold);
        if (c >= 1 && c <= 5) ring->push(quiet);
        if (c == 6) ring->push(loud);
        if (c >= 7 && c < 100) ring->push(quiet);
        if (c == 20) rig.shared->requests.set_output_format(1);
        if (c == 30) {
            for (int i = 0; i < 6; ++i) ring->push(quiet);  // more than the ring holds
            ring->count_overrun();
        }
        if (c == 40) rig.command(audio::ShmCommand::Stop);
        if (c == 50) rig.command(audio::ShmCommand::Start);
        // 100..169: empty cycles, then late samples: a gap.
        if (c >= 170) ring->push(quiet);
        if (c == 210) ring->report_error("Audio-Fehler (Mikro [hw:0]): Gerät getrennt");
        if (c == 230) {
            rig.shared->running.store(false);
            return;
        }
        // The first cycle takes up the stream (it asks for its ring once).
        watching = c >= 1;
    };
    rig.shared->running.store(true);
    run_audio_thread(rig.context());
    watching = false;
    rig.shared->events.drain();

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
    EXPECT_TRUE(rig.recording());
    EXPECT_EQ(rig.gaps(), 1u);
    EXPECT_EQ(audio::shm_load(rig.header().output_format), 1u);
    EXPECT_GE(logged_by_hook, 10u);
    const std::string target = "tovu_verazed::audio_thread";
    using log::Level;
    for (const auto& [level, text] : std::vector<std::pair<Level, std::string>>{
             {Level::Info, "[capture] Kommando: ARM-THRESHOLD (auf Signal warten)"},
             {Level::Info, "[capture] Signal-Schwelle überschritten (0.750000 > 0.500000) – Aufnahme startet"},
             {Level::Error, "Eingangspuffer voll: "},
             {Level::Warn, "Überlauf am Eingabegerät: 1 Mal Samples verloren"},
             {Level::Info, "[capture] Kommando: STOP"},
             {Level::Info, "[capture] Kommando: START"},
             {Level::Debug, "[capture-loop] no samples for "},
             {Level::Warn, "Aufnahme-Lücke: ~"},
             {Level::Debug, "Pegel: "},
             {Level::Info, "[capture-loop] iter=200 loops_1s=200"},
             {Level::Error, "Stream-Fehler empfangen: Audio-Fehler (Mikro [hw:0]): Gerät getrennt"},
         })
        EXPECT_TRUE(logs.contains(level, target, text)) << text;
}

// The window's channel choice reaches the audio thread as a request; the
// thread sets the file of the old width aside and records the new width.
TEST(AudioThread, ChannelChoiceIsAppliedByTheAudioThread) {
    CaptureRig rig(RigOptions{.selection = {0, 1}, .recording = true});
    auto ring = rig.add_stream(2, 48000);
    rig.cycles(3, [&](int c) {
        if (c == 0) ring->push(tagged_block(0, 480, 2));
        if (c == 1) rig.shared->requests.set_selection({1});
        if (c == 2) ring->push(tagged_block(480, 480, 2));
    });
    ASSERT_EQ(rig.set_aside().size(), 1u);
    EXPECT_EQ(test::raw_values(test::read_file(rig.set_aside()[0])).size(), 960u);
    const std::vector<float> s = test::raw_values(rig.raw_bytes());
    ASSERT_EQ(s.size(), 480u);
    EXPECT_EQ(s[0], tagged(480, 1));
    EXPECT_EQ(audio::shm_load(rig.header().channels), 1u);
    EXPECT_EQ(audio::shm_load(rig.header().channel_mask), 2u);
    EXPECT_EQ(test::read_file(rig.dir() / "session_format.json"), "{\n  \"channels\": 1,\n  \"sample_rate\": 48000\n}");
}

// Samples of a stream of another rate go into a file of their own; what the
// old stream still delivered goes into the old file first.
TEST(AudioThread, AnotherRateFollowsTheStreamThatDeliveredIt) {
    CaptureRig rig(RigOptions{.recording = true});
    auto old_ring = rig.add_stream(2, 48000);
    ASSERT_TRUE(old_ring->push(tagged_block(0, 480, 2)));
    auto new_ring = rig.add_stream(2, 44100);  // closes the old one
    ASSERT_TRUE(new_ring->push(tagged_block(1000, 441, 2)));
    rig.cycles(2);
    ASSERT_EQ(rig.set_aside().size(), 1u);
    EXPECT_EQ(test::raw_values(test::read_file(rig.set_aside()[0]))[0], tagged(0, 0));
    const std::vector<float> s = test::raw_values(rig.raw_bytes());
    ASSERT_EQ(s.size(), 882u);
    EXPECT_EQ(s[0], tagged(1000, 0));
    EXPECT_EQ(audio::shm_load(rig.header().sample_rate), 44100u);
}

// A new session.raw begun for another channel choice or another rate starts
// where the header says in the ring's stream: the main program measures the
// recording and starts its reader from there, not from the audio that went
// to the file set aside. The ring up to that place is padded with silence.
TEST(AudioThread, TheRingSaysWhereANewRawFileBegins) {
    struct Case {
        const char* what;
        bool new_rate;
        std::uint16_t channels_after;
    };
    for (const Case c : {Case{"channels", false, 1}, Case{"rate", true, 2}}) {
        SCOPED_TRACE(c.what);
        CaptureRig rig(RigOptions{.selection = {0, 1}, .recording = true});
        auto ring = rig.add_stream(2, 48000);
        rig.cycles(4, [&](int cycle) {
            if (cycle == 0) ring->push(tagged_block(0, 4800, 2));
            if (cycle == 1) {
                if (c.new_rate)
                    ring = rig.add_stream(2, 44100);
                else
                    rig.shared->requests.set_selection({1});
            }
            if (cycle == 2) ring->push(tagged_block(4800, 441, 2));
        });
        ASSERT_EQ(rig.set_aside().size(), 1u);
        const std::uint64_t old_bytes = test::read_file(rig.set_aside()[0]).size();
        ASSERT_EQ(old_bytes, 4800u * 8);
        const std::string now = rig.raw_bytes();
        ASSERT_EQ(now.size(), 441u * 4 * c.channels_after);

        const audio::ShmStreamPosition pos = audio::read_stream_position(rig.header());
        EXPECT_EQ(pos.file_start, audio::kFileStartUnit);  // the first boundary after the old audio
        EXPECT_EQ(pos.write_pos - pos.file_start, now.size());
        const std::string stream = rig.ring();
        ASSERT_EQ(stream.size(), pos.write_pos);
        EXPECT_TRUE(stream.substr(pos.file_start) == now) << "the ring from the start on is the new file";
        EXPECT_TRUE(stream.substr(old_bytes, pos.file_start - old_bytes) ==
                    std::string(pos.file_start - old_bytes, '\0'))
            << "silence up to the start";
        EXPECT_EQ(audio::shm_load(rig.header().channels), c.channels_after);
    }
}

// After a stream error the thread waits 500 ms, then asks for a restart;
// without samples for 2 s it asks again (here without any device: the
// restart, which runs beside the loop, fails and is logged, the thread goes
// on).
TEST(AudioThread, StreamErrorAndSilenceRestartTheStream) {
    CaptureRig rig(RigOptions{.recording = true});
    auto ring = rig.add_stream(2, 48000);
    test::LogCapture logs;
    double restarted_at = 0;
    rig.run([&](int c) {
        if (c == 0) ring->report_error("Audio-Fehler (Mikro [hw:0]): Gerät getrennt");
        if (restarted_at == 0 &&
            logs.contains(log::Level::Info, "tovu_verazed::audio_thread", "Stream-Neustart angefordert"))
            restarted_at = rig.clock->elapsed();
        // The restarts take real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return rig.clock->elapsed() < 3.0 || !logs.contains(log::Level::Error, "tovu_verazed::audio_thread",
                                                            "Stream-Neustart nach Leerlauf fehlgeschlagen");
    });
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed::audio_thread", "Stream-Neustart fehlgeschlagen"));
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed::audio_thread",
                              "Stream-Fehler empfangen: Audio-Fehler (Mikro [hw:0]): Gerät getrennt"));
    EXPECT_NEAR(restarted_at, 0.5, 0.011);
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_verazed::audio_thread", "keine Samples — Stream-Neustart"));
    EXPECT_TRUE(
        logs.contains(log::Level::Error, "tovu_verazed::audio_thread", "Stream-Neustart nach Leerlauf fehlgeschlagen"));
}

// A stream that delivers far faster than real time (ALSA's unpaced null
// device under another name) is refused once it is more than a second
// ahead: its device is named in the header, nothing more of it is recorded
// and it is not restarted. So is one that gets ahead a little every second
// until its lead is used up (a `file` PCM that counts each short read of
// its pipe as a whole period: 3 periods of 480 frames for every 1024 the
// pipe got): it never kept to real time, its source did not end. A device
// a little fast is recorded whole.
TEST(AudioThread, AStreamFarFasterThanRealTimeIsRefusedAndNamed) {
    struct Case {
        std::size_t frames_per_cycle;  // a cycle is 5 ms: 240 frames are real time
        bool refused;
        int delivering_cycles;        // then 5 s without samples
        std::uint64_t most_recorded;  // frames, when refused
    };
    const Case cases[] = {
        {288, false, 400, 0},
        {4800, true, 400, 48000 + 4800},
        // 1.41 x real time passes 1.25 x its running time plus a second after
        // 6.3 s (1265 cycles).
        {338, true, 1600, 338 * 1265},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames_per_cycle);
        CaptureRig rig(RigOptions{.recording = true});
        auto ring = rig.add_stream(2, 48000, 1u << 22);
        test::LogCapture logs;
        std::uint64_t pushed = 0;
        rig.cycles(c.delivering_cycles + 1000, [&](int cycle) {
            if (cycle >= c.delivering_cycles) return;
            ring->push(tagged_block(pushed, c.frames_per_cycle, 2));
            pushed += c.frames_per_cycle;
        });
        const std::uint64_t recorded = rig.raw_bytes().size() / 8;
        const audio::InputFaultView fault = audio::read_input_fault(rig.shm());
        if (!c.refused) {
            EXPECT_EQ(recorded, pushed);
            EXPECT_EQ(fault.fault, audio::InputFault::Silent) << "then 5 s without samples";
            continue;
        }
        EXPECT_LE(recorded, c.most_recorded) << "more than the second it may be ahead";
        EXPECT_EQ(fault.fault, audio::InputFault::TooFast);
        EXPECT_EQ(fault.device, "Testgerät");
        EXPECT_EQ(rig.shared->input_fault.load(), audio::InputFault::TooFast);
        EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed::audio_thread",
                                  "Eingabegerät 'Testgerät' liefert schneller als in Echtzeit"));
        EXPECT_FALSE(logs.contains(log::Level::Warn, "tovu_verazed::audio_thread", "Stream-Neustart"));
        EXPECT_EQ(rig.overruns(), 0u) << "what was thrown away is no lost input";
    }
}

// A thread held up when a stream starts finds its first 0.6 s waiting in
// the ring, delivered in real time: all of it is recorded, and the device is
// not taken for one faster than real time.
TEST(AudioThread, AStreamFoundLateIsRecordedWhole) {
    CaptureRig rig(RigOptions{.recording = true});
    std::shared_ptr<audio::CaptureRing> ring;
    std::uint64_t pushed = 0;
    rig.cycles(400, [&](int cycle) {
        if (cycle == 0) {
            std::lock_guard lock(rig.device->audio_lock);
            ring = std::make_shared<audio::CaptureRing>(2, 48000, ++rig.device->state.stream_serial, 1u << 22,
                                                        rig.clock->now() - std::chrono::milliseconds(600), "Testgerät");
            for (; pushed < 28800; pushed += 480) ring->push(tagged_block(pushed, 480, 2));
            rig.device->state.ring = ring;
            rig.device->state.rings->add(ring);
            return;
        }
        ring->push(tagged_block(pushed, 240, 2));
        pushed += 240;
    });
    EXPECT_EQ(audio::read_input_fault(rig.shm()).fault, audio::InputFault::None);
    EXPECT_EQ(rig.raw_bytes().size() / 8, pushed) << "every frame delivered is recorded";
}

// A second in which the device delivered fewer frames than its rate, and
// did not make up for it in the next one, is counted in the header; one that
// was only late is not, nor is a device whose clock runs a little slow.
TEST(AudioThread, ShortSecondsAreCounted) {
    struct Case {
        const char* name;
        std::function<std::size_t(int cycle)> frames;  // 240 a cycle are real time
        std::uint32_t short_seconds;
    };
    const Case cases[] = {
        // The seconds begin with the stream (every 200 cycles).
        {"40 ms lost", [](int c) -> std::size_t { return c >= 650 && c < 658 ? 0 : 240; }, 1},
        {"lost in two seconds",
         [](int c) -> std::size_t { return (c >= 650 && c < 658) || (c >= 1050 && c < 1054) ? 0 : 240; }, 2},
        {"lost across the turn of a second", [](int c) -> std::size_t { return c >= 596 && c < 604 ? 0 : 240; }, 2},
        {"100 ms late", [](int c) -> std::size_t { return c >= 650 && c < 670   ? 0
                                                          : c >= 800 && c < 820 ? 480
                                                                                : 240; },
         0},
        {"0.4 % slow", [](int) -> std::size_t { return 239; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRig rig(RigOptions{.recording = true});
        auto ring = rig.add_stream(2, 48000, 1u << 22);
        std::uint64_t pushed = 0;
        rig.cycles(1800, [&](int cycle) {
            const std::size_t n = c.frames(cycle);
            if (n > 0) ring->push(tagged_block(pushed, n, 2));
            pushed += n;
        });
        EXPECT_EQ(audio::shm_load(rig.header().short_seconds), c.short_seconds);
        EXPECT_EQ(rig.shared->short_seconds.load(), c.short_seconds);
        EXPECT_EQ(rig.raw_bytes().size() / 8, pushed) << "every frame delivered is recorded";
    }
}

TEST(AudioThread, LateSamplesAfterEmptyCyclesAreAGapWhileRecording) {
    CaptureRig rig(RigOptions{.recording = true});
    auto ring = rig.add_stream(2, 48000);
    rig.cycles(120, [&](int c) {
        if (c == 0) ring->push(tagged_block(0, 480, 2));
        if (c == 119) ring->push(tagged_block(480, 480, 2));  // 0.6 s later, 10 ms of audio
    });
    EXPECT_EQ(rig.gaps(), 1u);
}

// What the device failed to deliver is counted for the recording it is
// missing from: a recording that begins, by command or by the signal,
// starts without gaps, gap time or short seconds, and counts its own.
TEST(AudioThread, EachRecordingCountsTheAudioMissingFromIt) {
    struct Losses {
        std::uint32_t gaps = 0, gap_ms = 0, short_seconds = 0, shared_gap_ms = 0, shared_short_seconds = 0;
    };
    for (const bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "begun by the signal" : "begun by command");
        CaptureRig rig(RigOptions{.selection = {0}, .recording = true, .threshold = 0.5f});
        auto ring = rig.add_stream(1, 48000, 1u << 22);
        const auto losses = [&] {
            return Losses{rig.gaps(), audio::shm_load(rig.header().gap_ms), audio::shm_load(rig.header().short_seconds),
                          rig.shared->gap_ms.load(), rig.shared->short_seconds.load()};
        };
        // 240 frames a cycle are real time. In each recording the device
        // pauses for 0.6 s (a gap) and later loses 40 ms (a short second).
        const auto pauses = [](int c) {
            return (c >= 100 && c < 220) || (c >= 450 && c < 458) || (c >= 1400 && c < 1520) || (c >= 1750 && c < 1758);
        };
        Losses first, begun;
        rig.cycles(2500, [&](int c) {
            if (c == 1100) {
                first = losses();
                rig.command(audio::ShmCommand::Stop);
            }
            if (c == 1120) rig.command(by_signal ? audio::ShmCommand::ArmThreshold : audio::ShmCommand::Start);
            if (c == 1300) begun = losses();
            if (!pauses(c)) ring->push(std::vector<float>(240, 0.75f));
        });
        EXPECT_EQ(first.gaps, 1u);
        EXPECT_GE(first.gap_ms, 550u);
        EXPECT_GE(first.short_seconds, 1u);
        EXPECT_TRUE(rig.recording());
        EXPECT_EQ(begun.gaps, 0u) << "the new recording lacks nothing";
        EXPECT_EQ(begun.gap_ms, 0u);
        EXPECT_EQ(begun.short_seconds, 0u);
        EXPECT_EQ(begun.shared_gap_ms, 0u) << "the window says what the new recording lacks";
        EXPECT_EQ(begun.shared_short_seconds, 0u);
        const Losses second = losses();
        EXPECT_EQ(second.gaps, 1u);
        EXPECT_GE(second.gap_ms, 550u);
        EXPECT_LE(second.gap_ms, 700u) << "only its own pause";
        EXPECT_EQ(second.shared_gap_ms, second.gap_ms);
        EXPECT_GE(second.short_seconds, 1u) << "its own short second";
    }
}

TEST(AudioThread, WithoutARawFileAWriteErrorIsCountedOncePerSecond) {
    CaptureRig rig(RigOptions{.with_raw_file = false, .recording = true, .test_mode = true, .test_secs = 10});
    rig.run([&](int) { return rig.clock->elapsed() < 2.5; });
    EXPECT_EQ(rig.write_errors(), 3u);
    EXPECT_GT(rig.write_pos(), 0u) << "the ring is fed all the same";
}

}  // namespace
}  // namespace tovu::verazed
