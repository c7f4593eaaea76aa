// Decoding media through ffmpeg: the real program on files made here, and
// stand-in programs for failures, arguments and the lookup route.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>

#include "audio_file_test_support.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/files.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {
namespace {

using test::EnvOverride;
using test::le_bytes;
using test::read_file;
using test::run_tool;
using test::TempDir;
using test::write_file;
using test::write_script;

const std::string kSpawnHint =
    ". ffmpeg installieren und auf den PATH legen, neben das Programm kopieren oder TOVU_FFMPEG auf die "
    "ffmpeg-Datei setzen.";

// A private HOME (no work-folder copy), a private temporary folder that must
// be empty again after every decode, and no TOVU_FFMPEG.
class Decode : public ::testing::Test {
protected:
    Decode()
        : tmp_(scratch_.path() / "tmp"),
          tmpdir_("TMPDIR", (fs::create_directory(tmp_), tmp_.string())),
          no_choice_("TOVU_FFMPEG", std::nullopt) {}

    std::vector<std::string> temp_entries() const { return test::entry_names(tmp_); }

    fs::path make_stand_in(const std::string& name, const std::string& body) {
        fs::create_directories(scratch_.path() / "bin");
        const auto p = scratch_.path() / "bin" / name;
        write_script(p, body);
        return p;
    }

    test::TempHome home_;
    TempDir scratch_;
    fs::path tmp_;
    EnvOverride tmpdir_;
    EnvOverride no_choice_;
};

// Deterministic 16-bit noise.
std::vector<std::int16_t> noise(std::size_t n) {
    std::vector<std::int16_t> v(n);
    std::uint32_t s = 12345;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<std::int16_t>(s >> 16);
    }
    return v;
}

fs::path make_flac(const fs::path& dir, const std::vector<std::int16_t>& samples) {
    write_file(dir / "src.raw", le_bytes(samples));
    const auto flac = dir / "noise.flac";
    EXPECT_EQ(run_tool({"ffmpeg", "-v", "error", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
                        (dir / "src.raw").string(), "-c:a", "flac", flac.string()})
                  .status,
              0);
    return flac;
}

TEST_F(Decode, RealFfmpegDecodesFlacExactlyAndMp3Faithfully) {
    // Lossless: every sample comes back as value / 32768.
    const auto pcm = noise(2 * 4410);
    auto flac = decode_with_ffmpeg(make_flac(scratch_.path(), pcm));
    ASSERT_TRUE(flac) << flac.error();
    EXPECT_EQ(flac->sample_rate, 44100u);
    EXPECT_EQ(flac->channels, 2);
    EXPECT_TRUE(flac->is_float);
    EXPECT_EQ(flac->bits_per_sample, 32);
    ASSERT_EQ(flac->samples.size(), pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(flac->samples[i], pcm[i] / 32768.0f) << i;

    // Lossy: a 1 kHz sine, louder on the left, keeps its length, channel
    // order, levels and pitch.
    const auto mp3_path = scratch_.path() / "tone.mp3";
    ASSERT_EQ(run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        "aevalsrc=0.25*sin(2*PI*1000*t)|0.125*sin(2*PI*1000*t):s=44100:d=1", "-c:a", "libmp3lame",
                        "-b:a", "192k", mp3_path.string()})
                  .status,
              0);
    auto mp3 = decode_with_ffmpeg(mp3_path);
    ASSERT_TRUE(mp3) << mp3.error();
    EXPECT_EQ(mp3->sample_rate, 44100u);
    ASSERT_EQ(mp3->channels, 2);
    const std::size_t frames = mp3->samples.size() / 2;
    EXPECT_GE(frames, 44100u - 1152);
    EXPECT_LE(frames, 44100u + 2 * 1152);
    double left = 0, right = 0;
    int crossings = 0;
    const std::size_t first = 4410, count = 22050;
    for (std::size_t f = first; f < first + count; ++f) {
        const float l = mp3->samples[2 * f], r = mp3->samples[2 * f + 1];
        left += double(l) * l;
        right += double(r) * r;
        if ((mp3->samples[2 * f - 2] < 0) != (l < 0)) ++crossings;
    }
    EXPECT_NEAR(std::sqrt(left / count) / (0.25 / std::sqrt(2.0)), 1.0, 0.06);
    EXPECT_NEAR(std::sqrt(left / right), 2.0, 0.05);
    EXPECT_NEAR(crossings, 1000, 10);  // half a second of 1 kHz

    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(Decode, OutputNeverGoesThroughPlantedLinks) {
    // Someone who can write to the shared temporary folder plants links at
    // the next predictable names; ffmpeg overwrites its output (-y), so a
    // guessable output name would clobber the link's target.
    const auto victim = scratch_.path() / "precious.txt";
    test::write_file(victim, "keep me");
    const std::string stem = "tovu_media_dec_" + std::to_string(::getpid()) + "_";
    const std::string probe = tovu::temp_file_path("tovu_media_dec", "wav").filename().string();
    const auto next = std::stoull(probe.substr(stem.size())) + 1;
    for (std::uint64_t n = next; n < next + 32; ++n)
        fs::create_symlink(victim, tmp_ / (stem + std::to_string(n) + ".wav"));

    const auto pcm = noise(2 * 100);
    auto data = decode_with_ffmpeg(make_flac(scratch_.path(), pcm));
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->samples.size(), pcm.size());
    EXPECT_TRUE(read_file(victim) == "keep me") << "the link target was overwritten";
    EXPECT_EQ(temp_entries().size(), 32u);  // only the planted links
}

TEST_F(Decode, StandInGetsExactArgumentsAndStreamsThroughASocket) {
    std::vector<float> samples = {0.5f, -0.25f, 2.0f};
    const auto prepared = scratch_.path() / "prepared.wav";
    ASSERT_TRUE(write_wav_f32(prepared, samples, 1, 16000));
    const auto log = scratch_.path() / "args.txt";
    // Standard output must be a stream (a socket), not a file.
    const auto ffmpeg = make_stand_in("ffmpeg", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.string() +
                                                    "'\n[ -S /dev/stdout ] && echo stream >> '" + log.string() +
                                                    "'\ncat '" + prepared.string() + "'");
    EnvOverride choice("TOVU_FFMPEG", ffmpeg.string());

    // Shell-sensitive characters reach ffmpeg as one untouched argument; a
    // relative name with ':' (ffmpeg's protocol separator) or a leading '-'
    // reaches it as an absolute path.
    const auto here = fs::current_path();
    fs::current_path(scratch_.path());
    struct Case {
        fs::path given;
        std::string expected;
    } cases[] = {
        {scratch_.path() / "o'neil $(talk) *.mp3", (scratch_.path() / "o'neil $(talk) *.mp3").string()},
        {"http:talk.mp3", (scratch_.path() / "http:talk.mp3").string()},
        {"-i.mp3", (scratch_.path() / "-i.mp3").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.string());
        write_file(c.expected, "media");
        auto data = decode_with_ffmpeg(c.given);
        ASSERT_TRUE(data) << data.error();
        EXPECT_EQ(data->samples, samples);
        EXPECT_EQ(data->sample_rate, 16000u);

        std::vector<std::string> args;
        std::istringstream in(read_file(log));
        for (std::string line; std::getline(in, line);) args.push_back(line);
        EXPECT_EQ(args, (std::vector<std::string>{"-v", "error", "-i", c.expected, "-f", "wav", "-acodec", "pcm_f32le",
                                                  "-", "stream"}));
    }
    fs::current_path(here);
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(Decode, FailingDecoderGivesTextAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::string body;
        bool executable;
        std::string expected;  // whole text, or its start when prefix is set
        bool prefix = false;
    } cases[] = {
        // ffmpeg's report of a damaged file: its cause in German, without
        // the object addresses.
        {"damaged",
         "echo progress\nprintf '[mp3 @ 0x559a11b9d880] Failed to read frame size: Could not seek to 6023.\\n"
         "talk.mp3: Invalid argument\\n' >&2\nexit 1",
         true, "ffmpeg fehlgeschlagen (Code 1): Datei beschädigt oder in keinem lesbaren Format"},
        {"no_audio", "printf 'Output file #0 does not contain any stream\\n' >&2\nexit 1", true,
         "ffmpeg fehlgeschlagen (Code 1): keine Tonspur in der Datei"},
        {"no_frame", "printf 'Cannot determine format of input stream 0:0 after EOF\\n' >&2\nexit 1", true,
         "ffmpeg fehlgeschlagen (Code 1): Datei beschädigt oder in keinem lesbaren Format"},
        // A cause without a text of ours: ffmpeg's first line, without the
        // address, at most about 300 bytes.
        {"unknown", "printf '\\n  [aist#0:0/mp3 @ 0x55d0c0a1b2c0] Something new\\nmore\\n' >&2\nexit 1", true,
         "ffmpeg fehlgeschlagen (Code 1): Something new"},
        {"killed", "kill -9 $$", true, "ffmpeg fehlgeschlagen (Signal 9): "},
        {"invalid_utf8", "printf 'caf\\351 kaputt' >&2\nexit 3", true,
         "ffmpeg fehlgeschlagen (Code 3): caf\xef\xbf\xbd kaputt"},
        // Much more output than a pipe holds, on both channels.
        {"floods_pipes", "head -c 300000 /dev/zero | tr '\\0' o\nhead -c 300000 /dev/zero | tr '\\0' e >&2\nexit 2",
         true, "ffmpeg fehlgeschlagen (Code 2): " + std::string(300, 'e') + " …"},
        {"not_executable", "exit 0", false, "ffmpeg nicht startbar: keine Berechtigung zum Ausführen" + kSpawnHint},
        // Success without a usable output: the stream's read error.
        {"writes_nothing", "exit 0", true, "WAV lesen (", true},
        {"writes_garbage", "echo garbage", true, "WAV lesen (", true},
    };
    write_file(scratch_.path() / "talk.mp3", "media");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ffmpeg = make_stand_in(c.name, c.body);
        if (!c.executable) fs::permissions(ffmpeg, fs::perms::owner_read | fs::perms::owner_write);
        EnvOverride choice("TOVU_FFMPEG", ffmpeg.string());

        auto data = decode_with_ffmpeg(scratch_.path() / "talk.mp3");
        ASSERT_FALSE(data);
        if (c.prefix) {
            const std::string start = c.expected + (scratch_.path() / "talk.mp3").string();
            EXPECT_TRUE(data.error().to_string().starts_with(start)) << data.error();
            EXPECT_NE(data.error().to_string().find("): keine lesbare WAV-Datei (Format nicht erkannt)"),
                      std::string::npos)
                << data.error();
        } else {
            EXPECT_EQ(data.error().to_string(), c.expected);
        }
        EXPECT_TRUE(temp_entries().empty());
    }
}

// What the real ffmpeg refuses, and what cannot be opened at all, is said
// in German; ffmpeg's own report goes to the log.
TEST_F(Decode, RefusalsNameTheirCause) {
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) & 0xff));
    write_file(scratch_.path() / "garbage.mp3", garbage);
    write_file(scratch_.path() / "plain", "x");
    // A FLAC whose first metadata block claims more bytes than the file has:
    // ffmpeg says "Input/output error", yet the disk reads it well.
    std::string flac = read_file(make_flac(scratch_.path(), noise(4410)));
    flac[5] = flac[6] = flac[7] = '\xff';
    write_file(scratch_.path() / "block.flac", flac);
    test::LogCapture logs;
    struct Case {
        fs::path path;
        std::string expected;
    } cases[] = {
        {scratch_.path() / "garbage.mp3",
         "ffmpeg fehlgeschlagen (Code 1): Datei beschädigt oder in keinem lesbaren Format"},
        {scratch_.path() / "block.flac",
         "ffmpeg fehlgeschlagen (Code 1): Datei beschädigt oder in keinem lesbaren Format"},
        {scratch_.path() / "missing.mp3",
         "Datei lesen (" + (scratch_.path() / "missing.mp3").string() + "): Datei nicht gefunden"},
        {scratch_.path() / "plain" / "x.mp3",
         "Datei lesen (" + (scratch_.path() / "plain" / "x.mp3").string() + "): ein Teil des Pfads ist kein Ordner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto data = decode_with_ffmpeg(c.path);
        ASSERT_FALSE(data);
        EXPECT_EQ(data.error().to_string(), c.expected);
        EXPECT_TRUE(temp_entries().empty());
    }
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_audio_base::audio", " @ 0x"));
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_audio_base::audio", "Datei oder Ordner nicht gefunden"));
}

TEST_F(Decode, WavFilesAreReadWithoutFfmpeg) {
    const auto broken = make_stand_in("ffmpeg", "echo must not run >&2\nexit 1");
    EnvOverride choice("TOVU_FFMPEG", broken.string());
    const std::vector<float> samples = {0.125f, -0.5f};
    for (const char* name : {"take.WAV", "take.bin"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(write_wav_f32(scratch_.path() / name, samples, 2, 8000));
        auto data = decode_with_ffmpeg(scratch_.path() / name);
        ASSERT_TRUE(data) << data.error();
        EXPECT_EQ(data->samples, samples);
        EXPECT_EQ(data->channels, 2);
    }
}

TEST_F(Decode, StartsTheProgramTheLookupPicks) {
    // Each stand-in names itself in its failure text.
    const auto env_copy = make_stand_in("chosen", "echo env >&2\nexit 1");
    const auto work_copy = home_.work_dir() / "ffmpeg" / "ffmpeg";
    const auto path_dir = scratch_.path() / "pathdir";
    const auto empty_dir = scratch_.path() / "emptydir";
    fs::create_directories(work_copy.parent_path());
    fs::create_directories(path_dir);
    fs::create_directories(empty_dir);
    write_script(path_dir / "ffmpeg", "echo path >&2\nexit 1");

    struct Case {
        const char* name;
        std::optional<std::string> env;
        bool work_copy;
        fs::path path;
        std::string expected;
    } cases[] = {
        {"env_first", env_copy.string(), true, path_dir, "ffmpeg fehlgeschlagen (Code 1): env"},
        {"work_copy_next", (scratch_.path() / "gone").string(), true, path_dir, "ffmpeg fehlgeschlagen (Code 1): work"},
        {"search_path", std::string(), false, path_dir, "ffmpeg fehlgeschlagen (Code 1): path"},
        {"nowhere", std::nullopt, false, empty_dir, "ffmpeg nicht startbar: nicht gefunden" + kSpawnHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvOverride choice("TOVU_FFMPEG", c.env);
        EnvOverride path("PATH", c.path.string());
        if (c.work_copy)
            write_script(work_copy, "echo work >&2\nexit 1");
        else
            fs::remove(work_copy);
        write_file(scratch_.path() / "talk.ogg", "media");
        auto data = decode_with_ffmpeg(scratch_.path() / "talk.ogg");
        ASSERT_FALSE(data);
        EXPECT_EQ(data.error().to_string(), c.expected);
        EXPECT_TRUE(temp_entries().empty());
    }
}

// A stopped decode ends the decoder with everything it started (a wrapper
// script's child that holds the output) and leaves no zombie; a child that
// left the group cannot be killed, but the decode does not wait on the
// output it holds.
TEST_F(Decode, AStopEndsTheDecoderWithWhatItStarted) {
    write_file(scratch_.path() / "talk.mp3", "not really audio");
    for (const bool own_session : {false, true}) {
        SCOPED_TRACE(own_session ? "child in a session of its own" : "child in the decoder's group");
        const fs::path pids = scratch_.path() / (own_session ? "session" : "group");
        fs::create_directories(pids);
        const auto ffmpeg = scratch_.path() / "bin" / "ffmpeg";
        test::write_forking_stand_in(ffmpeg, pids, own_session);
        EnvOverride choice("TOVU_FFMPEG", ffmpeg.string());
        std::stop_source stop;
        std::optional<Result<StreamSummary>> result;
        SampleSink sink;
        sink.samples = [](std::span<const float>) { return VoidResult{}; };
        std::thread decoding([&] { result = stream_media_file(scratch_.path() / "talk.mp3", sink, stop.get_token()); });
        const pid_t wrapper = test::wait_for_pid_file(pids / "wrapper.pid");
        const pid_t child = test::wait_for_pid_file(pids / "child.pid");
        ASSERT_GT(child, 0);
        stop.request_stop();
        decoding.join();
        ASSERT_TRUE(result.has_value());
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error().to_string(), "Abgebrochen");
        EXPECT_TRUE(test::process_gone(wrapper)) << "the decoder was not reaped";
        if (!own_session) {
            EXPECT_TRUE(test::poll_until([&] { return !test::process_running(child); }))
                << "the decoder's child outlived the stop";
        }
        if (test::process_running(child)) ::kill(child, SIGKILL);
    }
}

}  // namespace
}  // namespace tovu::audio
