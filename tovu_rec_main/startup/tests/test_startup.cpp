// The start-up's decisions: command line, start mode, session folder and the
// ring the reader follows, in a temporary home with memory names of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "capture/placeholder_ring.hpp"
#include "capture/process.hpp"
#include "capture/tests/shm_fixture.hpp"
#include "startup/audio_backend.hpp"
#include "startup/startup.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"

namespace tovu::rec::startup {
namespace {

namespace fs = std::filesystem;

// Runs parse_command_line over a table of arguments and expected results. Rows without --test
// expect 0 seconds: the default of 120 is set only once the flag is seen.
TEST(CommandLine, TestSecondsAndReviewPath) {
    struct Case {
        std::vector<std::string> args;
        bool test_mode;
        std::uint64_t secs;
        std::optional<std::string> review;
    };
    // A leading plus parses, so +30 gives 30; a minus, letters or a number beyond 64 bits give
    // 120. In the last row the first --test sets 7, the 9 is passed over as the value of the
    // second, and y becomes the review path.
    const std::vector<Case> cases = {
        {{}, false, 0, std::nullopt},
        {{"--test"}, true, 120, std::nullopt},
        {{"--test", "abc"}, true, 120, std::nullopt},
        {{"--test", "-5"}, true, 120, std::nullopt},
        {{"--test", "99999999999999999999999"}, true, 120, std::nullopt},
        {{"--test", "+30"}, true, 30, std::nullopt},
        {{"--test", "+"}, true, 120, std::nullopt},
        {{"--test", ""}, true, 120, std::nullopt},
        // The value slot takes a file name: 120 s and no review.
        {{"--test", "aufnahme.wav"}, true, 120, std::nullopt},
        {{"--unknown", "aufnahme.wav"}, false, 0, "aufnahme.wav"},
        {{"a.wav", "b.wav"}, false, 0, "a.wav"},
        {{"", "b.wav"}, false, 0, ""},
        {{"x.raw", "--test", "7"}, true, 7, "x.raw"},
        {{"--test", "7", "--test", "9", "y"}, true, 7, "y"},
    };
    for (const auto& c : cases) {
        // Names the row's arguments in a failure message, as the expectations are the same lines
        // for each row.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CommandLine cl = parse_command_line(c.args);
        EXPECT_EQ(cl.test_mode, c.test_mode);
        EXPECT_EQ(cl.test_secs, c.secs);
        EXPECT_EQ(cl.review_path, c.review);
    }
}

// The whole name has to match: a space in front or more characters behind give the default backend
// and are not trimmed. Upper and lower case may be mixed.
TEST(AudioBackendName, CaseOfAsciiLettersOnly) {
    using settings::AudioBackend;
    for (auto [text, want] : std::vector<std::pair<std::string, AudioBackend>>{{"asio", AudioBackend::Asio},
                                                                               {"AsIo", AudioBackend::Asio},
                                                                               {"VERAZED", AudioBackend::Verazed},
                                                                               {"Tovu_Verazed", AudioBackend::Verazed},
                                                                               {" asio", AudioBackend::Default},
                                                                               {"asio4all", AudioBackend::Default},
                                                                               {"", AudioBackend::Default},
                                                                               {"default", AudioBackend::Default}}) {
        EXPECT_EQ(parse_audio_backend(text), want) << text;
    }
}

// The parser gets its text from here, so the results do not depend on the memory of the machine
// that runs the test.
TEST(PeakCacheBudget, HalfTheMemoryWithAFloor) {
    constexpr std::uint64_t kFloor = 134217728;
    // 16000000 times 512 is 8192000000 bytes, well above the floor.
    EXPECT_EQ(peak_cache_budget_from("MemTotal:       16000000 kB\nMemFree: 1 kB\n"), 16000000ull * 512);
    // The same amount from a second line, with a plus sign and carriage returns at the line ends,
    // which must not spoil the match or the number.
    EXPECT_EQ(peak_cache_budget_from("MemFree: 1 kB\r\nMemTotal: +16000000 kB\r\n"), 16000000ull * 512);
    // 200000 times 512 is 102400000 bytes, less than the floor of 134217728, so the floor wins.
    EXPECT_EQ(peak_cache_budget_from("MemTotal: 200000 kB\n"), kFloor);
    EXPECT_EQ(peak_cache_budget_from("MemTotal: -5 kB\n"), kFloor);
    EXPECT_EQ(peak_cache_budget_from("MemFree: 5 kB\n"), kFloor);
    EXPECT_EQ(peak_cache_budget_from(std::nullopt), kFloor);
    // 48000 times 5 / 800 is 300, half of that is 150, and the next step of the 1-2-5 row is 200.
    EXPECT_EQ(work_samples_per_peak(48000), 200u);
    EXPECT_EQ(round_up_1_2_5(0), 1u);
    EXPECT_EQ(round_up_1_2_5(3), 5u);
    EXPECT_EQ(round_up_1_2_5(150), 200u);
}

// Checks the parts that tell a stand-by ring from a capture: the channel mask, the header and the
// test for a live memory. The mask has one bit for each channel, the lowest first.
TEST(PlaceholderRing, HeaderMaskAndLiveness) {
    EXPECT_EQ(capture::placeholder_channel_mask(0), 0u);
    EXPECT_EQ(capture::placeholder_channel_mask(1), 0x1u);
    EXPECT_EQ(capture::placeholder_channel_mask(2), 0x3u);
    EXPECT_EQ(capture::placeholder_channel_mask(63), (std::uint64_t{1} << 63) - 1);
    // 64 is the edge: shifting a 64-bit one by 64 places is undefined in C++, so from here on the
    // mask must be all ones without such a shift.
    EXPECT_EQ(capture::placeholder_channel_mask(64), ~std::uint64_t{0});
    EXPECT_EQ(capture::placeholder_channel_mask(200), ~std::uint64_t{0});

    const std::string name = capture::test::unique_shm_name("ph");
    auto ring = capture::create_local_ring(name, 44100, 3);
    ASSERT_TRUE(ring);
    const audio::AudioShmHeader& h = (*ring)->header();
    // The length of the mapping and the total size in the header must agree, as a reader can see
    // both.
    EXPECT_EQ((*ring)->length(), 1024u);
    EXPECT_EQ(audio::shm_load(h.total_size), 1024u);
    EXPECT_EQ(audio::shm_load(h.sample_rate), 44100u);
    EXPECT_EQ(audio::shm_load(h.channels), 3u);
    EXPECT_EQ(audio::shm_load(h.channel_mask), 0x7u);
    EXPECT_EQ(audio::shm_load(h.write_pos), 0u);
    // A placeholder is not a live capture; a capture-sized memory is, unless its header is wrong.
    EXPECT_FALSE(capture::audio_shm_is_live(name));
    ::shm_unlink(name.c_str());
    // Unlinking takes away the name only; `ring` still maps the object, but a look-up by name
    // finds nothing and must answer false.
    EXPECT_FALSE(capture::audio_shm_is_live(name));
    {
        capture::test::OwnShm live(8192);
        EXPECT_TRUE(capture::audio_shm_is_live(live.name()));
        // Each function spoils one field of an otherwise good header, so a refusal can be put down
        // to that field alone. The unary plus turns the lambdas into plain function pointers,
        // which gives the list one element type.
        for (auto spoil : {+[](audio::AudioShmHeader& x) { audio::shm_store(x.magic, 1u); },
                           +[](audio::AudioShmHeader& x) { audio::shm_store(x.version, 0u); },
                           +[](audio::AudioShmHeader& x) { audio::shm_store(x.total_size, std::uint64_t{127}); }}) {
            capture::test::OwnShm broken(8192);
            spoil(broken.header());
            EXPECT_FALSE(capture::audio_shm_is_live(broken.name()));
        }
    }
    // The review ring has no name another process could open or replace.
    auto own = capture::create_private_ring(96000, 70);
    ASSERT_TRUE(own);
    // 70 channels do not fit into 64 bits, so the mask is full here as well.
    EXPECT_EQ(audio::shm_load((*own)->header().channel_mask), ~std::uint64_t{0});
    EXPECT_EQ(audio::shm_load((*own)->header().sample_rate), 96000u);
}

// A stand-in capture process that holds the work folder's instance lock (and
// makes no memory) while it lives.
class LockHolder {
public:
    // The variable is set before the spawn because the child gets its environment at that moment.
    // If the spawn fails, pid_ stays -1 and holds() gives false, which stops the test at its
    // assertion.
    LockHolder() {
        tovu::test::EnvOverride mode("TOVU_FAKE_MODE", "noshm");
        auto spawned = spawn_program(TOVU_FAKE_CAPTURE, {});
        if (spawned) pid_ = *spawned;
    }
    ~LockHolder() {
        // The test of pid_ matters: kill with -1 would signal every process this user may signal.
        // After kill_hard the value is -1.
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        collect();
    }
    // With a copy, two destructors would kill and wait for the same process.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // Polls, because the child takes the lock some time after the spawn. Call it before
    // prepare_session, or the start may not see a running capture.
    bool holds() const {
        return pid_ > 0 && tovu::test::poll_until([&] { return capture::running_capture_pid() == pid_; });
    }
    // kill -9 and the exit collected.
    void kill_hard() {
        ::kill(pid_, SIGKILL);
        collect();
    }

private:
    // Waits for the exit, so that the process is really gone and no zombie stays. Setting pid_ to
    // -1 makes a second call do nothing.
    void collect() {
        if (pid_ > 0) (void)wait_for_exit(pid_);
        pid_ = -1;
    }
    pid_t pid_ = -1;
};

class Startup : public ::testing::Test {
protected:
    // Points the recording folder into the temporary home, so that the session folders of a start
    // are made under Aufnahmen there.
    void SetUp() override {
        settings::VerazedToAll to_all = settings::default_verazed_to_all();
        to_all.target_dir = (home.path() / "Aufnahmen").string();
        ASSERT_TRUE(settings::save_verazed_to_all(to_all));
    }
    // Uses the value `name` has at the end of the test. The result is ignored, since the test may
    // have left nothing under it.
    void TearDown() override { ::shm_unlink(name.c_str()); }

    nlohmann::json session_json() const {
        return nlohmann::json::parse(tovu::test::read_file(home.work_dir() / "session.json"));
    }
    // The three empty members stand for no format asker, no opener and no log mover, so
    // prepare_session falls back to open_for_review and move_log_to_session_dir.
    StartupInputs inputs(std::vector<std::string> args = {}) const {
        return StartupInputs{parse_command_line(args), name, {}, {}, {}};
    }

    tovu::test::TempHome home;
    std::string name = capture::test::unique_shm_name("start");
};

TEST_F(Startup, FreshStartMakesANewSessionAndPublishesAStandbyRing) {
    // A session.json of an earlier run and a stale object under the name.
    const fs::path old_dir = home.path() / "Aufnahmen" / "alt";
    fs::create_directories(old_dir);
    settings::SessionConfig old;
    old.base_dir = old_dir.string();
    ASSERT_TRUE(settings::save_session_config(old));
    { auto stale = capture::create_local_ring(name, 48000, 2); }

    auto started = prepare_session(inputs());
    ASSERT_TRUE(started) << started.error().to_string();
    const run_state::SessionInfo& info = started->info;
    EXPECT_EQ(info.mode, run_state::StartMode::Fresh);
    EXPECT_TRUE(info.live);
    EXPECT_FALSE(info.connected_at_start);
    // The old record named a folder that exists; it must be dropped before the new folder is
    // chosen. The next check shows that a new record was written for the new folder.
    EXPECT_NE(info.paths.session_dir, old_dir);
    EXPECT_EQ(fs::path(session_json().at("base_dir").get<std::string>()), info.paths.session_dir);
    EXPECT_EQ(info.paths.raw, info.paths.session_dir / "session.raw");
    EXPECT_EQ(info.paths.work_peaks, info.paths.session_dir / "session_work.wpk");
    // There is no capture and no format file in the new folder, so the rate is the fallback and
    // the channels come from the settings.
    EXPECT_EQ(info.sample_rate, 48000u);
    EXPECT_EQ(info.channels, 2u);  // two active channels by default
    // The stand-by ring is the one published under the name now.
    auto published = audio::open_shm(name);
    ASSERT_TRUE(published);
    EXPECT_EQ(published->length(), capture::kPlaceholderLength);
    EXPECT_EQ(started->shm->length(), capture::kPlaceholderLength);
}

// Sets up what a recovery rests on: a session record, a memory that looks live and a running
// capture process. Without the process the same memory leads to a fresh start, as a later test
// shows.
TEST_F(Startup, RecoveryKeepsTheSessionAndTakesRateAndChannelsFromTheCapture) {
    const fs::path dir = home.path() / "Aufnahmen" / "laufend";
    fs::create_directories(dir / "marker");
    tovu::test::write_file(dir / "session.raw", std::string(4800, '\0'));
    settings::SessionConfig running;
    running.base_dir = dir.string();
    ASSERT_TRUE(settings::save_session_config(running));
    auto capture_shm = audio::recreate_audio_shm(audio::kAudioShmHeaderSize + 65536, name);
    ASSERT_TRUE(capture_shm);
    // Rate and channels differ from the fallbacks of 48000 and 2, so the checks below can tell
    // where the values came from. Mask 15 is the four lowest bits, one for each channel.
    audio::write_audio_shm_header(*capture_shm,
                                  {.sample_rate = 96000, .channels = 4, .channel_mask = 15, .recording = 1});
    LockHolder capture;
    ASSERT_TRUE(capture.holds());

    auto started = prepare_session(inputs());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->info.mode, run_state::StartMode::Recovery);
    EXPECT_TRUE(started->info.connected_at_start);
    EXPECT_EQ(started->info.paths.session_dir, dir);
    EXPECT_EQ(started->info.sample_rate, 96000u);
    EXPECT_EQ(started->info.channels, 4u);
    EXPECT_TRUE(fs::exists(dir / "session.raw"));
    EXPECT_TRUE(fs::exists(dir / "marker"));
    // The length is that of the capture's memory, so the reader follows it and not a stand-by
    // ring.
    EXPECT_EQ(started->shm->length(), audio::kAudioShmHeaderSize + 65536);
}

TEST_F(Startup, TwoFreshStartsInOneSlotRecordInTwoFolders) {
    settings::MainToAll main = settings::default_main_to_all();
    // A template with a fixed name makes both starts ask for the same folder; the second has to
    // step aside to "Abend (2)".
    main.path_template = "Abend";
    ASSERT_TRUE(settings::save_main_to_all(main));
    auto first = prepare_session(inputs());
    ASSERT_TRUE(first);
    const fs::path dir = home.path() / "Aufnahmen" / "Abend";
    ASSERT_EQ(first->info.paths.session_dir, dir);
    // Stands for a recording in the first folder; its size is compared at the end. `first` stays
    // in scope, so its claim object outlives the second start.
    tovu::test::write_file(first->info.paths.raw, std::string(4800, '\1'));

    auto second = prepare_session(inputs());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->info.mode, run_state::StartMode::Fresh);
    EXPECT_EQ(second->info.paths.session_dir, home.path() / "Aufnahmen" / "Abend (2)");
    // There is one session record, and it now describes the second start, with the full folder
    // name as its id.
    EXPECT_EQ(session_json().at("base_dir").get<std::string>(), (home.path() / "Aufnahmen" / "Abend (2)").string());
    EXPECT_EQ(session_json().at("session_id").get<std::string>(), "Abend (2)");
    // The earlier recording is untouched.
    EXPECT_EQ(fs::file_size(dir / "session.raw"), 4800u);
}

// An object under the name that another local user made (one of ours handed
// to "nobody", which needs root) is never removed by a fresh start.
TEST_F(Startup, AFreshStartLeavesAnotherUsersMemoryAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing an object to another user needs root";
    constexpr uid_t kOther = 65534;
    {
        auto made = audio::recreate_audio_shm(audio::kAudioShmHeaderSize + 65536, name);
        ASSERT_TRUE(made);
        // fchown acts on the object behind the descriptor: the owner changes while the name and
        // the size stay.
        ASSERT_EQ(::fchown(made->descriptor(), kOther, kOther), 0);
    }
    auto started = prepare_session(inputs());
    ASSERT_TRUE(started) << "the start ends instead of saying why";
    EXPECT_NE(started->info.startup_notice.find("gehört einem anderen Benutzer"), std::string::npos);
    // The run shows a private ring, so there is nothing under the shared name that it would have
    // to remove at exit.
    EXPECT_FALSE(started->published_ring);
    struct stat st {};
    // Linux shows shared memory objects as files in /dev/shm, so owner and size can be read
    // without opening the object.
    ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0) << "the other user's object was removed";
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(st.st_size, off_t(audio::kAudioShmHeaderSize + 65536));
}

// The same record and header as in the recovery test, but the capture process is dead. The header
// alone must not lead to a recovery.
TEST_F(Startup, AMemoryLeftByAKilledCaptureStartsFresh) {
    const fs::path dir = home.path() / "Aufnahmen" / "laufend";
    fs::create_directories(dir);
    settings::SessionConfig running;
    running.base_dir = dir.string();
    ASSERT_TRUE(settings::save_session_config(running));
    auto left = audio::recreate_audio_shm(audio::kAudioShmHeaderSize + 65536, name);
    ASSERT_TRUE(left);
    audio::write_audio_shm_header(*left, {.sample_rate = 96000, .channels = 4, .channel_mask = 15, .recording = 1});
    // The capture dies by kill -9: its lock file still names it, unlocked.
    LockHolder capture;
    ASSERT_TRUE(capture.holds());
    // SIGKILL cannot be caught, so the child has no chance to tidy up after itself.
    capture.kill_hard();
    ASSERT_TRUE(fs::exists(home.work_dir() / "tovu_verazed.lock"));
    // The lock file is there, yet no capture is reported: what counts is the lock held on it, not
    // the file.
    EXPECT_FALSE(capture::running_capture_pid());

    auto started = prepare_session(inputs());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->info.mode, run_state::StartMode::Fresh);
    EXPECT_FALSE(started->info.connected_at_start);
    EXPECT_EQ(started->shm->length(), capture::kPlaceholderLength);
    // The memory left behind says 96000. Getting 48000 shows that it was unlinked before the start
    // looked for a ring to follow.
    EXPECT_EQ(started->info.sample_rate, 48000u);
}

TEST_F(Startup, ReviewUsesAPrivateRingAndLeavesTheCaptureMemoryAlone) {
    // A past session folder to review, and a capture recording meanwhile.
    const fs::path past = home.path() / "Aufnahmen" / "vorher";
    fs::create_directories(past);
    tovu::test::write_file(past / "session.raw", std::string(44100 * 8, '\0'));
    tovu::test::write_file(past / "session_format.json", R"({"channels": 2, "sample_rate": 44100})");
    // Its rate of 48000 differs from the 44100 of the reviewed folder, so the two rings can be
    // told apart below.
    capture::test::OwnShm capture_shm(65536, 2, 48000);
    // Read before the start and compared after it, to show that the review did not touch the
    // capture's command counter.
    const std::uint64_t seq = audio::shm_load(capture_shm.header().command_seq);
    // Makes inputs() pass the capture's own name to prepare_session; with another name the test
    // would prove nothing about this memory.
    name = capture_shm.name();

    auto started = prepare_session(inputs({past.string()}));
    ASSERT_TRUE(started);
    const run_state::SessionInfo& info = started->info;
    EXPECT_EQ(info.mode, run_state::StartMode::Review);
    EXPECT_FALSE(info.live);
    EXPECT_EQ(info.paths.session_dir, past);
    EXPECT_EQ(info.paths.raw, past / "session.raw");
    EXPECT_EQ(info.sample_rate, 44100u);
    EXPECT_TRUE(info.review_file_time.has_value());
    // The capture's memory is still the one under the name, untouched.
    auto under_name = audio::open_shm(name);
    ASSERT_TRUE(under_name);
    EXPECT_EQ(under_name->length(), audio::kAudioShmHeaderSize + 65536);
    EXPECT_EQ(audio::shm_load(under_name->header().sample_rate), 48000u);
    EXPECT_EQ(audio::shm_load(capture_shm.header().command_seq), seq);
    EXPECT_NE(started->shm->address(), nullptr);
    EXPECT_EQ(audio::shm_load(started->shm->header().sample_rate), 44100u);
    // A record may be missing altogether, so its existence is tested before it is parsed. If there
    // is one, it must not name the reviewed folder.
    EXPECT_FALSE(fs::exists(home.work_dir() / "session.json") &&
                 session_json().at("base_dir").get<std::string>() == past.string());
    name = capture::test::unique_shm_name("unused");  // the fixture removed it
}

// A review that cannot be opened is no fresh start: the current session's
// record stays.
TEST_F(Startup, AReviewPathThatCannotBeOpenedStartsNothing) {
    // The folder /x does not have to exist: the text only serves to be compared afterwards.
    tovu::test::write_file(home.work_dir() / "session.json", R"({"base_dir": "/x", "session_id": "x"})");
    EXPECT_FALSE(prepare_session(inputs({(home.path() / "fehlt.wav").string()})));
    // Compares the bytes, so a record rewritten with the same values in another layout would fail
    // too.
    EXPECT_EQ(tovu::test::read_file(home.work_dir() / "session.json"), R"({"base_dir": "/x", "session_id": "x"})");
    // A path that exists can be refused as well: the temporary home is a folder, but
    // open_for_review gives an error for it.
    EXPECT_FALSE(review::open_for_review(home.path(), review::RawImportAsker{}).has_value());
}

}  // namespace
}  // namespace tovu::rec::startup
