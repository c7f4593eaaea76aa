// WAV reading, file-kind detection and temporary names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "audio_file_test_support.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {
namespace {

using test::le_bytes;
using test::run_tool;
using test::TempDir;
using test::write_file;

// ---------------------------------------------------------------- formats

struct FormatCase {
    const char* name;
    const char* raw_format;  // ffmpeg's name of the raw input
    const char* codec;       // WAV sample codec
    std::string raw;         // raw interleaved samples
    int channels;
    std::vector<float> expected;
    std::uint16_t bits;
    bool is_float;
    std::vector<std::string> extra = {};  // further muxer options
};

std::vector<FormatCase> format_cases() {
    const float k31 = 1.0f / 2147483648.0f;
    return {
        {"u8", "u8", "pcm_u8", le_bytes<std::uint8_t>({0, 128, 255}), 1, {-1.0f, 0.0f, 127.0f / 128}, 8, false},
        {"s16",
         "s16le",
         "pcm_s16le",
         le_bytes<std::int16_t>({-32768, 32767, 0, 1}),
         2,
         {-1.0f, 32767.0f / 32768, 0.0f, 1.0f / 32768},
         16,
         false},
        {"s24_three_channels",
         "s24le",
         "pcm_s24le",
         le_bytes<std::int32_t>({-8388608, 8388607, 4194304, -1, 1, 0}, 3),
         3,
         {-1.0f, 8388607.0f / 8388608, 0.5f, -1.0f / 8388608, 1.0f / 8388608, 0.0f},
         24,
         false},
        {"s32",
         "s32le",
         "pcm_s32le",
         le_bytes<std::int32_t>({INT32_MIN, INT32_MAX, 1 << 30, -3}),
         1,
         {-1.0f, static_cast<float>(INT32_MAX) * k31, 0.5f, -3.0f * k31},
         32,
         false},
        // Float data is taken as it is: no clamping, no scaling.
        {"f32",
         "f32le",
         "pcm_f32le",
         le_bytes<float>({1.5f, -2.0f, 0.1f, -0.25f}),
         2,
         {1.5f, -2.0f, 0.1f, -0.25f},
         32,
         true},
        // 64-bit floats are rounded to 32 bits, never dropped as silence.
        {"f64",
         "f64le",
         "pcm_f64le",
         le_bytes<double>({0.1, -0.75, 1.5, 1e-300}),
         1,
         {0.1f, -0.75f, 1.5f, 0.0f},
         64,
         true},
        {"rf64_f32",
         "f32le",
         "pcm_f32le",
         le_bytes<float>({0.5f, -0.5f}),
         1,
         {0.5f, -0.5f},
         32,
         true,
         {"-rf64", "always"}},
    };
}

TEST(ReadWav, ReadsEverySampleFormat) {
    TempDir dir;
    for (const auto& c : format_cases()) {
        SCOPED_TRACE(c.name);
        const auto raw = dir.path() / (std::string(c.name) + ".raw");
        const auto wav = dir.path() / (std::string(c.name) + ".wav");
        write_file(raw, c.raw);
        std::vector<std::string> cmd = {"ffmpeg",     "-v",         "error", "-y",   "-f",
                                        c.raw_format, "-ar",        "22050", "-ac",  std::to_string(c.channels),
                                        "-i",         raw.string(), "-c:a",  c.codec};
        cmd.insert(cmd.end(), c.extra.begin(), c.extra.end());
        cmd.push_back(wav.string());
        ASSERT_EQ(run_tool(cmd).status, 0);

        auto format = read_wav_format(wav);
        ASSERT_TRUE(format) << format.error();
        EXPECT_EQ(format->sample_rate, 22050u);
        EXPECT_EQ(format->channels, c.channels);
        EXPECT_EQ(format->bits_per_sample, c.bits);
        EXPECT_EQ(format->is_float, c.is_float);

        auto data = read_wav_file(wav);
        ASSERT_TRUE(data) << data.error();
        EXPECT_EQ(data->sample_rate, 22050u);
        EXPECT_EQ(data->channels, c.channels);
        EXPECT_EQ(data->bits_per_sample, c.bits);
        EXPECT_EQ(data->is_float, c.is_float);
        EXPECT_EQ(data->unreadable_samples, 0u);
        EXPECT_EQ(data->samples, c.expected);
    }
}

TEST(ReadWav, LongFileIsReadCompletelyInOrder) {
    // Longer than any internal read chunk, with a ramp that shows lost,
    // repeated or reordered blocks.
    TempDir dir;
    std::vector<std::int16_t> ramp(100003);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i % 65536 - 32768);
    write_file(dir.path() / "ramp.raw", le_bytes(ramp));
    ASSERT_EQ(run_tool({"ffmpeg", "-v", "error", "-f", "s16le", "-ar", "8000", "-ac", "1", "-i",
                        (dir.path() / "ramp.raw").string(), (dir.path() / "ramp.wav").string()})
                  .status,
              0);
    auto data = read_wav_file(dir.path() / "ramp.wav");
    ASSERT_TRUE(data) << data.error();
    ASSERT_EQ(data->samples.size(), ramp.size());
    for (std::size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(data->samples[i], ramp[i] / 32768.0f) << i;
}

// A 16-bit WAV of `channels` whose samples are a ramp that shows lost,
// repeated or reordered blocks, and the ramp as read (v / 32768).
struct RampWav {
    std::string bytes;
    std::vector<float> samples;
};
RampWav ramp_wav(std::uint16_t channels, std::size_t frames) {
    std::vector<std::int16_t> raw(frames * channels);
    RampWav w;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<std::int16_t>(static_cast<std::int64_t>(i * 7919 % 65536) - 32768);
        w.samples.push_back(raw[i] / 32768.0f);
    }
    const std::string data = le_bytes(raw);
    const auto size = static_cast<std::uint32_t>(data.size());
    w.bytes = "RIFF" + le_bytes<std::uint32_t>({36 + size}) + "WAVE" + "fmt " + le_bytes<std::uint32_t>({16}) +
              le_bytes<std::uint16_t>({1, channels}) + le_bytes<std::uint32_t>({8000, 8000u * 2 * channels}) +
              le_bytes<std::uint16_t>({static_cast<std::uint16_t>(2 * channels), 16}) + "data" +
              le_bytes<std::uint32_t>({size}) + data;
    return w;
}

// A long file handed over block by block (read on several threads at once)
// comes in file order, each block seen once by `look` at its own index,
// every block but the last a whole number of 1024-frame bins; the same file
// cut short after the reading began has the rest as silence, counted as
// unreadable, exactly as the reading into one vector has it.
TEST(ReadWav, BlocksHandedOverAreTheFileInOrder) {
    TempDir dir;
    const auto path = dir.path() / "long.wav";
    const std::size_t block_frames = (std::size_t{1} << 20) / 2;
    const RampWav wav = ramp_wav(2, block_frames * 7 / 2 + 3);  // three and a half blocks and a bit

    struct Case {
        const char* name;
        std::optional<std::size_t> cut_at_byte;  // of the data, when reading begins
    } cases[] = {{"whole", std::nullopt}, {"cut inside a frame of the second block", block_frames * 4 + 4003}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, wav.bytes);
        std::vector<float> expected = wav.samples;
        std::uint64_t unreadable = 0;
        if (c.cut_at_byte) {
            const std::size_t kept = *c.cut_at_byte / 4 * 2;  // whole frames
            unreadable = expected.size() - kept;
            std::fill(expected.begin() + static_cast<std::ptrdiff_t>(kept), expected.end(), 0.0f);
        }
        auto cut = [&](const WavFormat&, std::optional<std::uint64_t>) -> VoidResult {
            if (c.cut_at_byte) ::truncate(path.c_str(), static_cast<off_t>(44 + *c.cut_at_byte));
            return {};
        };

        std::vector<float> taken;
        std::vector<std::size_t> block_sizes;
        std::mutex seen_mutex;
        std::map<std::uint64_t, std::size_t> seen;  // first sample → size, by look
        SampleSink sink{cut,
                        {},
                        [&](std::vector<float>&& block) -> VoidResult {
                            block_sizes.push_back(block.size());
                            taken.insert(taken.end(), block.begin(), block.end());
                            return {};
                        },
                        [&](std::uint64_t first, std::span<const float> block) {
                            std::lock_guard lock(seen_mutex);
                            EXPECT_TRUE(seen.emplace(first, block.size()).second) << first;
                        }};
        auto summary = stream_wav_file(path, sink);
        ASSERT_TRUE(summary) << summary.error();
        EXPECT_EQ(summary->samples, expected.size());
        EXPECT_EQ(summary->unreadable_samples, unreadable);
        EXPECT_EQ(summary->missing_samples, 0u);
        ASSERT_EQ(taken.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(taken[i], expected[i]) << i;
        std::uint64_t first = 0;
        for (std::size_t k = 0; k < block_sizes.size(); ++k) {
            if (k + 1 < block_sizes.size() && !c.cut_at_byte) {
                EXPECT_EQ(block_sizes[k] % (1024 * 2), 0u) << k;
            }
            auto it = seen.find(first);
            ASSERT_NE(it, seen.end()) << "block at " << first << " never seen";
            EXPECT_EQ(it->second, block_sizes[k]);
            first += block_sizes[k];
        }

        // Into one vector, front to back.
        write_file(path, wav.bytes);
        std::vector<float> collected;
        SampleSink plain{cut, [&](std::span<const float> block) -> VoidResult {
                             collected.insert(collected.end(), block.begin(), block.end());
                             return {};
                         }};
        auto plain_summary = stream_wav_file(path, plain);
        ASSERT_TRUE(plain_summary) << plain_summary.error();
        EXPECT_EQ(plain_summary->unreadable_samples, unreadable);
        EXPECT_TRUE(collected == expected);
    }
}

// ---------------------------------------------------------------- bad input

// A valid 16-bit mono file: 44-byte header and the samples 1..8 * 1000.
std::string small_wav() {
    std::vector<std::int16_t> s = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
    std::string data = le_bytes(s);
    std::string h = "RIFF" + le_bytes<std::uint32_t>({36 + static_cast<std::uint32_t>(data.size())}) + "WAVE" + "fmt " +
                    le_bytes<std::uint32_t>({16}) + le_bytes<std::uint16_t>({1, 1}) +
                    le_bytes<std::uint32_t>({8000, 16000}) + le_bytes<std::uint16_t>({2, 16}) + "data" +
                    le_bytes<std::uint32_t>({static_cast<std::uint32_t>(data.size())});
    return h + data;
}

// Each refusal names its cause in German; the system's or the parser's own
// text goes to the log.
TEST(ReadWav, BadFilesGiveTheReadErrorText) {
    const std::string good = small_wav();
    std::string garbage;
    for (int i = 0; i < 200; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xff));
    std::string float24 = good;  // fmt says IEEE float with 24 bits
    float24[20] = 3;
    float24[34] = 24;
    std::string mp3_in_wav = good;  // format 0x55
    mp3_in_wav[20] = 0x55;
    std::string no_channels = good;
    no_channels[22] = 0;
    std::string no_rate = good;
    no_rate.replace(24, 4, std::string(4, '\0'));
    std::string short_fmt = good;  // a 14-byte "fmt " chunk: no bits per sample
    short_fmt.replace(16, 4, le_bytes<std::uint32_t>({14}));
    std::string pcm40 = good;  // PCM of 40 bits
    pcm40[34] = 40;
    std::string short_extensible = good;  // the extensible form in 16 bytes
    short_extensible[20] = '\xfe';
    short_extensible[21] = '\xff';
    const std::string no_data = good.substr(0, 36);
    const std::string no_fmt = good.substr(0, 12) + good.substr(36);

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "die Datei ist leer"},
        {"garbage", garbage, "keine WAV-Datei"},
        {"riff_of_avi", "RIFF" + std::string(4, '\x40') + "AVI LIST" + std::string(60, '\0'), "keine WAV-Datei"},
        {"riff_wave_only", good.substr(0, 12), "die Formatangaben („fmt “) fehlen"},
        {"no_fmt", no_fmt, "die Formatangaben („fmt “) fehlen"},
        {"cut_in_fmt", good.substr(0, 30), "die Datei endet in den Formatangaben („fmt “)"},
        {"short_fmt", short_fmt, "die Formatangaben („fmt “) sind unvollständig"},
        {"no_data", no_data, "keine Audiodaten („data“) in der Datei"},
        {"float24", float24, "nicht unterstütztes Sample-Format (nur PCM und Gleitkomma)"},
        {"mp3_in_wav", mp3_in_wav, "nicht unterstütztes Sample-Format (nur PCM und Gleitkomma)"},
        {"no_channels", no_channels, "ungültige Kanalzahl oder Abtastrate"},
        {"no_rate", no_rate, "ungültige Kanalzahl oder Abtastrate"},
        {"pcm40", pcm40, "nicht unterstütztes Sample-Format (nur PCM und Gleitkomma)"},
        {"short_extensible", short_extensible, "die Formatangaben („fmt “) sind unvollständig"},
    };
    TempDir dir;
    test::LogCapture logs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / (std::string(c.name) + ".wav");
        write_file(path, c.bytes);
        auto data = read_wav_file(path);
        ASSERT_FALSE(data);
        EXPECT_EQ(data.error().to_string(), "WAV lesen (" + path.string() + "): " + c.reason);
        auto format = read_wav_format(path);
        ASSERT_FALSE(format);
        EXPECT_EQ(format.error(), data.error());
    }

    // Files that cannot be opened at all.
    write_file(dir.path() / "plain", "x");
    fs::create_symlink("loop", dir.path() / "loop");
    struct Missing {
        fs::path path;
        const char* reason;
        const char* system;
    } missing[] = {
        {dir.path() / "missing.wav", "Datei nicht gefunden", "Datei oder Ordner nicht gefunden"},
        {dir.path() / "plain" / "x.wav", "ein Teil des Pfads ist kein Ordner", "Ein Teil des Pfads ist kein Ordner"},
        {dir.path() / "loop", "zu viele verkettete Verknüpfungen im Pfad", "Zu viele verkettete"},
        {dir.path(), "keine reguläre Datei", nullptr},
    };
    for (const auto& m : missing) {
        SCOPED_TRACE(m.path.string());
        EXPECT_EQ(read_wav_file(m.path).error().to_string(), "WAV lesen (" + m.path.string() + "): " + m.reason);
        if (m.system) {
            EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_audio_base::audio", m.system));
        }
    }

    // A file without read permission, read as a user other than root.
    const auto locked = dir.path() / "locked.wav";
    write_file(locked, good);
    ::chmod(locked.c_str(), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0)
            CHILD_CHECK(::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0);
        CHILD_CHECK(read_wav_file(locked).error().to_string() ==
                    "WAV lesen (" + locked.string() + "): keine Leseberechtigung");
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A valid file whose chunks come in another order than the usual "fmt ",
// "data" reads as that order: other chunks before, between and after, and
// "fmt " after "data" (also for a file long enough to be read on several
// threads).
TEST(ReadWav, ChunksInAnyOrder) {
    const RampWav wav = ramp_wav(2, 40000);
    const std::string fmt = wav.bytes.substr(12, 24), data = wav.bytes.substr(36);
    const std::string list =
        "LIST" + le_bytes<std::uint32_t>({14}) + "INFOIART" + le_bytes<std::uint32_t>({2}) + std::string("x\0", 2);
    const std::string odd = "junk" + le_bytes<std::uint32_t>({3}) + "abc" + '\0';  // a pad byte after it
    auto riff = [](const std::string& body) {
        return "RIFF" + le_bytes<std::uint32_t>({static_cast<std::uint32_t>(body.size() + 4)}) + "WAVE" + body;
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"list first", riff(list + fmt + data)},
        {"list between", riff(fmt + list + data)},
        {"fmt after data", riff(data + fmt)},
        {"fmt after data and other chunks", riff(odd + data + list + odd + fmt + list)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / "order.wav";
        write_file(path, c.bytes);
        auto format = read_wav_format(path);
        ASSERT_TRUE(format) << format.error();
        EXPECT_EQ(format->channels, 2);
        EXPECT_EQ(format->sample_rate, 8000u);
        EXPECT_EQ(format->bits_per_sample, 16);
        auto back = read_wav_file(path);
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(back->samples == wav.samples);
        EXPECT_EQ(back->missing_samples, 0u);
    }

    // Several blocks, handed over as they are read on several threads.
    const RampWav long_wav = ramp_wav(2, (std::size_t{1} << 20) * 2 + 77);
    const auto path = dir.path() / "long.wav";
    write_file(path, riff(long_wav.bytes.substr(36) + long_wav.bytes.substr(12, 24)));
    std::vector<float> taken;
    SampleSink sink{{}, {}, [&](std::vector<float>&& block) -> VoidResult {
                        taken.insert(taken.end(), block.begin(), block.end());
                        return {};
                    }};
    auto summary = stream_wav_file(path, sink);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->unreadable_samples, 0u);
    EXPECT_TRUE(taken == long_wav.samples);
}

// A file cut off mid-write, or whose header promises more than it holds,
// comes back with what is there; the missing samples are counted, never made
// up (a damaged size field can promise far more than memory holds).
TEST(ReadWav, TruncatedDataCountsWhatTheHeaderPromised) {
    const std::string good = small_wav();  // mono, 16 bit, the header promises 8 samples
    const std::vector<float> all = {1000 / 32768.0f, 2000 / 32768.0f, 3000 / 32768.0f, 4000 / 32768.0f,
                                    5000 / 32768.0f, 6000 / 32768.0f, 7000 / 32768.0f, 8000 / 32768.0f};
    TempDir dir;
    for (std::size_t keep : {0u, 3u, 5u, 8u}) {
        for (std::size_t extra_byte : {0u, 1u}) {
            if (keep == 8 && extra_byte) continue;
            SCOPED_TRACE(::testing::Message() << keep << " samples + " << extra_byte << " byte");
            const auto path = dir.path() / "cut.wav";
            write_file(path, good.substr(0, 44 + keep * 2 + extra_byte));
            auto data = read_wav_file(path);
            ASSERT_TRUE(data) << data.error();
            EXPECT_EQ(data->samples, std::vector<float>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep)));
            EXPECT_EQ(data->missing_samples, 8 - keep);
            EXPECT_EQ(data->unreadable_samples, 0u);
        }
    }

    // Stereo, cut inside the third frame: the header promised 4 frames.
    std::string stereo = good;
    stereo[22] = 2;
    stereo[32] = 4;
    write_file(dir.path() / "stereo.wav", stereo.substr(0, 44 + 5 * 2));
    auto cut = read_wav_file(dir.path() / "stereo.wav");
    ASSERT_TRUE(cut) << cut.error();
    EXPECT_EQ(cut->samples, (std::vector<float>{all[0], all[1], all[2], all[3]}));
    EXPECT_EQ(cut->missing_samples, 4u);

    // A data size of almost 4 GiB in a file of a few bytes: read at once,
    // with what is there.
    std::string huge = good;
    huge.replace(40, 4, std::string("\xf0\xff\xff\xff", 4));
    write_file(dir.path() / "huge.wav", huge);
    auto promised = read_wav_file(dir.path() / "huge.wav");
    ASSERT_TRUE(promised) << promised.error();
    EXPECT_EQ(promised->samples, all);
    EXPECT_EQ(promised->missing_samples, 0xfffffff0u / 2 - 8);

    // A header that promises 2 GiB over a few bytes: the few bytes.
    std::string forged = good;
    forged.replace(40, 4, std::string("\x00\x00\x00\x80", 4));
    write_file(dir.path() / "forged.wav", forged);
    StreamSummary summary;
    std::uint64_t delivered = 0;
    SampleSink count{{}, [&](std::span<const float> block) -> VoidResult {
                         delivered += block.size();
                         return {};
                     }};
    auto streamed = stream_wav_file(dir.path() / "forged.wav", count);
    ASSERT_TRUE(streamed) << streamed.error();
    EXPECT_EQ(delivered, 8u);
    EXPECT_EQ(streamed->missing_samples, 0x40000000u - 8u);
    EXPECT_EQ(streamed->unreadable_samples, 0u);

    // A header whose sizes were never filled in (0xFFFFFFFF) promises
    // nothing: everything that was written, nothing counted.
    std::string streaming = good;
    streaming.replace(4, 4, std::string(4, '\xff'));
    streaming.replace(40, 4, std::string(4, '\xff'));
    write_file(dir.path() / "streaming.wav", streaming.substr(0, 44 + 5 * 2));
    auto data = read_wav_file(dir.path() / "streaming.wav");
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->samples, std::vector<float>(all.begin(), all.begin() + 5));
    EXPECT_EQ(data->unreadable_samples, 0u);
}

// ---------------------------------------------------------------- names

TEST(FileKind, ExtensionAndDecodeRoute) {
    struct Case {
        std::string path;
        std::string ext;
        bool ffmpeg;
    } cases[] = {
        {"take.WAV", "wav", false},
        {"/a/b/song.FLAC", "flac", true},
        {"a.Oga", "oga", true},
        {"x.AIF", "aif", true},
        {"talk.mp3", "mp3", true},
        {"film.mp4", "mp4", false},
        {"archive.tar.GZ", "gz", false},
        {"noext", "", false},
        {".wav", "", false},  // a hidden file, not an extension
        {".mp3", "", false},
        {".hidden.Opus", "opus", true},
        {"dir.d/file", "", false},
        {"..", "", false},
        {"/", "", false},
        {"trailing.", "", false},
        {"folder.M4A/", "m4a", true},
        {"bad.\xff", "\xef\xbf\xbd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_extension_lower(c.path), c.ext);
        EXPECT_EQ(needs_ffmpeg_decode(c.path), c.ffmpeg);
    }
}

TEST(FileKind, WavByExtensionElseByContent) {
    TempDir dir;
    const std::string riff = "RIFF\x10\x20\x30\x40WAVE";
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nullopt: file not created
        bool wav;
    } cases[] = {
        {"take.WAV", std::nullopt, true},  // extension decides, file never opened
        {"take.Wave", std::nullopt, true},
        {"take.bin", riff, true},
        {"take.bin2", riff + "fmt more bytes", true},
        {"empty.bin", "", false},
        {"short.bin", riff.substr(0, 11), false},
        {"avi.bin",
         "RIFF\x10\x20\x30\x40"
         "AVI ",
         false},
        {".wav", riff, true},  // hidden file: no extension, content decides
        {".WAV", "ID3 not a wave", false},
        {"absent.bin", std::nullopt, false},
        {"riff.\xff", riff, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / c.name;
        if (c.content) write_file(path, *c.content);
        EXPECT_EQ(is_wav_file(path), c.wav);
    }
    EXPECT_FALSE(is_wav_file(dir.path()));  // a folder cannot be read
}

}  // namespace
}  // namespace tovu::audio
