// session.raw at start-up and while recording: what is continued, what is
// set aside, and how the file keeps its timeline through a write outage.
#include "audio/raw_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "test_support/alsa_test_config.hpp"
#include "test_support/shm_test_support.hpp"
#include "test_support/test_env.hpp"
#include "testing/capture_test_support.hpp"

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RawFileTest : public ::testing::Test {
protected:
    fs::path raw() const { return dir.path() / "session.raw"; }
    fs::path format_file() const { return dir.path() / "session_format.json"; }
    void write_format(std::uint16_t channels, std::uint32_t rate) {
        test::write_file(format_file(), fmt::format("{{\"channels\": {}, \"sample_rate\": {}}}", channels, rate));
    }
    audio::AudioShmHeader& header() { return shm.mapping->header(); }

    test::TempDir dir;
    test::TestShm shm;
};

TEST_F(RawFileTest, ANewSessionStartsEmpty) {
    auto prepared = prepare_raw_file(dir.path(), {2, 48000}, header());
    EXPECT_TRUE(prepared.recorder.has_file());
    EXPECT_EQ(prepared.existing_length, 0u);
    EXPECT_EQ(prepared.start_offset_secs, 0u);
    EXPECT_EQ(fs::file_size(raw()), 0u);
    EXPECT_EQ(test::read_file(format_file()), "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");
}

// A raw file whose last frame is torn (disk full or kill -9 in the middle
// of a write) is padded to a whole frame before the restart silence and the
// new audio, so no later frame has its channels rotated.
TEST_F(RawFileTest, ATornLastFrameIsPaddedBeforeAnythingIsAppended) {
    for (std::uint16_t channels : {2, 3, 5, 6, 7}) {
        SCOPED_TRACE(channels);
        test::TempDir session;
        const std::uint64_t frame = channels * 4u;
        const std::uint64_t old_length = 100 * frame + 5;  // five bytes of a frame
        test::write_file(session.path() / "session.raw", std::string(old_length, '\x11'));
        test::write_file(session.path() / "session_format.json",
                         fmt::format("{{\"channels\": {}, \"sample_rate\": 1000}}", channels));
        test::LogCapture logs;
        auto prepared = prepare_raw_file(session.path(), {channels, 1000}, header());
        const std::vector<float> frame_values(channels, 0.5f);
        prepared.recorder.write(frame_values, false, std::chrono::steady_clock::now());
        ASSERT_TRUE(prepared.recorder.finish());

        const std::string bytes = test::read_file(session.path() / "session.raw");
        const std::uint64_t silence = frame * 1000 * 5;
        ASSERT_EQ(bytes.size(), 101 * frame + silence + frame);
        EXPECT_EQ(bytes.substr(old_length, frame - 5), std::string(frame - 5, '\0'));
        const std::vector<float> last = test::raw_values(bytes.substr(bytes.size() - frame));
        EXPECT_EQ(last, frame_values) << "the new frame starts on a frame boundary";
        EXPECT_EQ(prepared.start_offset_secs, 100u / 1000u + 5u);
        EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_verazed", "Raw-Datei endet mitten in einem Frame"));
    }
}

// The silence of a restart goes in only where a recording resumes into the
// file: before its first audio. A start that records nothing (idle, a
// device that delivers nothing) leaves the file as it was.
TEST_F(RawFileTest, AContinuedFileGetsFiveSecondsOfSilenceOnlyWhenARecordingResumes) {
    for (const bool records : {false, true}) {
        SCOPED_TRACE(records);
        test::write_file(raw(), std::string(8 * 48000, '\x11'));
        write_format(2, 48000);
        auto prepared = prepare_raw_file(dir.path(), {2, 48000}, header());
        EXPECT_EQ(prepared.start_offset_secs, 6u);
        const std::vector<float> frame{0.5f, 0.25f};
        if (records) prepared.recorder.write(frame, false, std::chrono::steady_clock::now());
        ASSERT_TRUE(prepared.recorder.finish());
        const std::string bytes = test::read_file(raw());
        if (!records) {
            EXPECT_EQ(bytes.size(), 8u * 48000) << "nothing added without audio";
            continue;
        }
        ASSERT_EQ(bytes.size(), 8u * 48000 * 6 + 8);
        EXPECT_EQ(bytes.substr(8 * 48000, 8 * 48000 * 5), std::string(8 * 48000 * 5, '\0'));
        EXPECT_EQ(test::raw_values(bytes.substr(bytes.size() - 8)), frame);
        EXPECT_TRUE(test::set_aside_files(dir.path()).empty());
    }
}

// Data that session_format.json does not describe (missing, broken, of the
// wrong type, not UTF-8, not a file, another format) is never continued
// under the new format: it is set aside, and why is logged.
TEST_F(RawFileTest, RawDataWithoutAMatchingReadableFormatFileIsSetAside) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, "fehlt"},
        {"broken", [](const fs::path& p) { test::write_file(p, "{\"channels\": 2,"); }, "unlesbar"},
        {"wrong type", [](const fs::path& p) { test::write_file(p, "{\"channels\": \"2\", \"sample_rate\": 48000}"); },
         "unlesbar"},
        {"not UTF-8", [](const fs::path& p) { test::write_file(p, "{\"channels\": 2, \"x\": \"\xff\"}"); }, "unlesbar"},
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "unlesbar"},
        {"other format", [](const fs::path& p) { test::write_file(p, "{\"channels\": 4, \"sample_rate\": 48000}"); },
         "Aufnahme-Format geändert (4→2 Kanäle, 48000→48000 Hz)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir session;
        const std::string old_data(8 * 1000, '\x22');
        test::write_file(session.path() / "session.raw", old_data);
        c.make(session.path() / "session_format.json");
        test::LogCapture logs;
        auto prepared = prepare_raw_file(session.path(), {2, 48000}, header());
        EXPECT_EQ(prepared.existing_length, 0u);
        EXPECT_EQ(prepared.start_offset_secs, 0u);
        const auto aside = test::set_aside_files(session.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(test::read_file(aside[0]), old_data);
        EXPECT_EQ(fs::file_size(session.path() / "session.raw"), 0u) << "no restart silence in a new file";
        EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_verazed", c.reason));
        EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_verazed", "bestehende Raw-Datei beiseitegelegt"));
        // Only a known earlier format is recorded beside the file set aside.
        const fs::path record = session.path() / (aside[0].stem().string() + "_format.json");
        if (std::string_view(c.what) == "other format")
            EXPECT_EQ(test::read_file(record), "{\n  \"channels\": 4,\n  \"sample_rate\": 48000\n}");
        else
            EXPECT_FALSE(fs::exists(record));
        EXPECT_EQ(test::read_file(session.path() / "session_format.json"),
                  "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");
    }
}

TEST_F(RawFileTest, ARawFileThatCannotBeOpenedIsCountedAndTheRingGoesOn) {
    fs::create_directories(raw());  // a folder where the file should be
    test::LogCapture logs;
    auto prepared = prepare_raw_file(dir.path(), {2, 48000}, header());
    EXPECT_FALSE(prepared.recorder.has_file());
    EXPECT_EQ(audio::shm_load(header().write_error_count), 1u);
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed", "es wird NICHT aufgezeichnet!"));
}

// The disk is full for a while (here: the process's file-size limit, in a
// child process): the frames that could not be written take their place as
// zeros once writing works again, so everything after the outage keeps its
// time; the outage counts as one gap, each failed write as a write error.
// The zeros are a hole: the space freed after a full disk goes to the live
// audio, not to the length of the outage.
TEST_F(RawFileTest, AWriteOutageKeepsTheFilesTimeline) {
    constexpr std::uint64_t kFrames = 44000;
    constexpr std::uint64_t kFrameBytes = 8;
    constexpr rlim_t kLimit = 1000 * kFrameBytes + 3;  // the limit tears a frame
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        auto writer = audio::RawWriter::open_append(raw(), 4096);
        CHILD_CHECK(writer.has_value());
        RawRecorder recorder(dir.path(), {2, 48000}, std::move(*writer), 0, header());
        struct rlimit lim {
            kLimit, RLIM_INFINITY
        };
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &lim) == 0);
        const auto now = std::chrono::steady_clock::now();
        for (std::uint64_t f = 0; f < kFrames; f += 100) {
            if (f == 40000) {
                // The disk has room again.
                lim.rlim_cur = RLIM_INFINITY;
                CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &lim) == 0);
            }
            std::vector<float> block(200);
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(f * 2 + i + 1);
            recorder.write(block, false, now);
            recorder.flush();
        }
        CHILD_CHECK(recorder.finish());
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::vector<float> s = test::raw_values(test::read_file(raw()));
    ASSERT_EQ(s.size(), 2 * kFrames) << "the file has every frame's place";
    std::size_t zeros = 0, wrong = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0.0f)
            ++zeros;
        else if (s[i] != float(i + 1))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "a sample is off its place in time";
    EXPECT_GT(zeros, 0u);
    EXPECT_EQ(s.back(), float(2 * kFrames)) << "the audio after the outage is at its time";
    EXPECT_EQ(audio::shm_load(header().gap_count), 1u);
    EXPECT_GE(audio::shm_load(header().write_error_count), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(raw().c_str(), &st), 0);
    EXPECT_LT(std::uint64_t(st.st_blocks) * 512, std::uint64_t(st.st_size) - 256 * 1024)
        << "the outage took disk space";
}

// The format records cannot be written for a while (a full disk; here the
// file-size limit of a child process), at start-up and when the channels
// change while recording: each is written once there is room again, so the
// recording and the file set aside are read in the formats they hold.
TEST_F(RawFileTest, FormatRecordsThatCouldNotBeWrittenLandOnceThereIsRoom) {
    const std::string old_data(8 * 1000, '\x22');
    test::write_file(raw(), old_data);
    write_format(2, 48000);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {
            16, RLIM_INFINITY
        };
        const auto room = [&](bool yes) {
            lim.rlim_cur = yes ? RLIM_INFINITY : 16;
            CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &lim) == 0);
        };
        room(false);
        // Start-up in mono: the stereo file is set aside, neither record fits.
        auto prepared = prepare_raw_file(dir.path(), {1, 48000}, header());
        CHILD_CHECK(prepared.recorder.has_unwritten_records());
        // Nothing of the recording is missing: no write error for the windows to report.
        CHILD_CHECK(audio::shm_load(header().write_error_count) == 0);
        const std::vector<float> block(96, 0.25f);
        const auto now = std::chrono::steady_clock::now();
        prepared.recorder.write(block, false, now);
        prepared.recorder.flush();
        CHILD_CHECK(prepared.recorder.has_unwritten_records());
        room(true);
        prepared.recorder.flush();
        CHILD_CHECK(!prepared.recorder.has_unwritten_records());
        CHILD_CHECK(test::read_file(format_file()).find("\"channels\": 1") != std::string::npos);
        // Back to stereo while the disk is full again.
        room(false);
        prepared.recorder.change_format({2, 48000});
        CHILD_CHECK(prepared.recorder.has_unwritten_records());
        prepared.recorder.write(block, false, now);
        prepared.recorder.flush();
        room(true);
        prepared.recorder.write(block, false, now);
        prepared.recorder.flush();
        CHILD_CHECK(!prepared.recorder.has_unwritten_records());
        CHILD_CHECK(prepared.recorder.finish());
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_EQ(test::read_file(format_file()), "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");
    const auto aside = test::set_aside_files(dir.path());
    ASSERT_EQ(aside.size(), 2u);
    std::map<std::string, std::string> recorded;
    for (const fs::path& file : aside)
        recorded[test::read_file(file).substr(0, 1)] = test::read_file(audio::set_aside_format_path(file));
    ASSERT_EQ(recorded.size(), 2u);
    for (const auto& [first, record] : recorded) {
        const std::uint16_t channels = first == "\x22" ? 2 : 1;  // the start's stereo file, the run's mono one
        EXPECT_EQ(record, fmt::format("{{\n  \"channels\": {},\n  \"sample_rate\": 48000\n}}", channels));
    }
}

TEST_F(RawFileTest, ASetAsideNeverReplacesAnEarlierOne) {
    std::vector<fs::path> aside;
    for (int i = 0; i < 3; ++i) {
        test::write_file(raw(), std::string(8, char('a' + i)));
        auto moved = move_raw_file_aside(raw());
        ASSERT_TRUE(moved) << moved.error().message();
        aside.push_back(*moved);
    }
    EXPECT_EQ(test::set_aside_files(dir.path()).size(), 3u);
    EXPECT_EQ(test::read_file(aside[2]), std::string(8, 'c'));
}

}  // namespace
}  // namespace tovu::verazed
