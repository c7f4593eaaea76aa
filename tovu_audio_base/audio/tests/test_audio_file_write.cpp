// WAV writing: header layouts, sample conversion checked by an independent
// reader, the RIFF size limit and I/O failures.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

#include "audio_file_test_support.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {
namespace {

using test::le_bytes;
using test::read_file;
using test::run_tool;
using test::TempDir;

using Writer = VoidResult (*)(const fs::path&, std::span<const float>, std::uint16_t, std::uint32_t);

const float kNan = std::numeric_limits<float>::quiet_NaN();

std::map<std::string, std::string> probe_stream(const fs::path& p) {
    auto r = run_tool({"ffprobe", "-v", "error", "-show_entries",
                       "stream=codec_name,sample_rate,channels,bits_per_sample", "-of", "default=nw=1", p.string()});
    std::map<std::string, std::string> fields;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (auto eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

// The file's sample data as ffmpeg decodes it, re-encoded unchanged as raw bytes.
std::string decoded_raw(const fs::path& p, const std::string& raw_format, const std::string& codec) {
    return run_tool({"ffmpeg", "-v", "error", "-i", p.string(), "-f", raw_format, "-c:a", codec, "-"}).out;
}

TEST(WriteWav, IndependentReaderSeesFormatAndSamples) {
    const std::vector<float> input = {1.5f, -1.5f, kNan, 0.5f, -0.999f, 1.0f, -1.0f, 1e-9f, 0.25f, -0.5f};
    struct Case {
        const char* name;
        Writer write;
        const char* codec;
        const char* raw_format;
        int bits;
        std::vector<std::int32_t> ints;  // integer formats: the stored values
    } cases[] = {
        // Float data is stored unchanged, out-of-range values and NaN included.
        {"f32", write_wav_f32, "pcm_f32le", "f32le", 32, {}},
        // Scaled by 2^(bits - 1), rounded to the nearest step (-0.999 is
        // -8380219.5 steps at 24 bits: the half goes to the even one),
        // limited to the range, NaN as 0.
        {"pcm16",
         write_wav_pcm16,
         "pcm_s16le",
         "s16le",
         16,
         {32767, -32768, 0, 16384, -32735, 32767, -32768, 0, 8192, -16384}},
        {"pcm24",
         write_wav_pcm24,
         "pcm_s24le",
         "s24le",
         24,
         {8388607, -8388608, 0, 4194304, -8380220, 8388607, -8388608, 0, 2097152, -4194304}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / (std::string(c.name) + ".wav");
        auto written = c.write(path, input, 2, 44100);
        ASSERT_TRUE(written) << written.error().message();

        auto fields = probe_stream(path);
        EXPECT_EQ(fields["codec_name"], c.codec);
        EXPECT_EQ(fields["sample_rate"], "44100");
        EXPECT_EQ(fields["channels"], "2");
        EXPECT_EQ(fields["bits_per_sample"], std::to_string(c.bits));

        const bool is_float = c.ints.empty();
        const std::string expected_raw = is_float ? le_bytes(input) : le_bytes(c.ints, c.bits / 8);
        EXPECT_EQ(decoded_raw(path, c.raw_format, c.codec), expected_raw);

        // Our own reader agrees (what the editor relies on when reopening).
        std::vector<float> expected_read = input;
        if (!is_float) {
            expected_read.clear();
            for (auto v : c.ints) expected_read.push_back(std::ldexp(static_cast<float>(v), 1 - c.bits));
        }
        auto back = read_wav_file(path);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->channels, 2);
        EXPECT_EQ(back->sample_rate, 44100u);
        EXPECT_EQ(le_bytes(back->samples), le_bytes(expected_read));
    }
}

// Integers as this program reads them: v / 2^(bits - 1).
std::vector<float> as_read(const std::vector<std::int32_t>& ints, int bits) {
    std::vector<float> out;
    out.reserve(ints.size());
    for (auto v : ints) out.push_back(std::ldexp(static_cast<float>(v), 1 - bits));
    return out;
}

// Every 16-bit value and random 24-bit values, read the way every reader of
// this program reads them, are written back at their own depth bit for bit
// (as sox decodes the file, and as our reader reads it again); narrowed from
// 24 to 16 bits each is off by at most half a step, with no bias.
TEST(WriteWav, PcmSamplesComeBackExactly) {
    std::vector<std::int32_t> all16;
    for (std::int32_t v = -32768; v <= 32767; ++v) all16.push_back(v);
    std::vector<std::int32_t> some24 = {-8388608, 8388607, -1, 1, 0, 128, -128, 384, -384};
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    while (some24.size() < (1u << 18)) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        some24.push_back(static_cast<std::int32_t>(seed >> 40) - 8388608);
    }
    struct Case {
        const char* name;
        Writer write;
        const std::vector<std::int32_t>& ints;
        int bits;
        const char* sox_type;
    } cases[] = {{"16 bit", write_wav_pcm16, all16, 16, "s16"}, {"24 bit", write_wav_pcm24, some24, 24, "s24"}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / "exact.wav";
        const std::vector<float> samples = as_read(c.ints, c.bits);
        ASSERT_TRUE(c.write(path, samples, 2, 48000));
        EXPECT_TRUE(run_tool({"sox", path.string(), "-t", c.sox_type, "-"}).out == le_bytes(c.ints, c.bits / 8));
        auto back = read_wav_file(path);
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(back->samples == samples);
        // Saved again and again: the same file.
        const std::string first = read_file(path);
        ASSERT_TRUE(c.write(path, back->samples, 2, 48000));
        EXPECT_TRUE(read_file(path) == first);
    }

    const auto narrowed = dir.path() / "narrowed.wav";
    ASSERT_TRUE(write_wav_pcm16(narrowed, as_read(some24, 24), 1, 48000));
    const std::string raw = run_tool({"sox", narrowed.string(), "-t", "s16", "-"}).out;
    ASSERT_EQ(raw.size(), some24.size() * 2);
    double sum = 0.0;
    for (std::size_t i = 0; i < some24.size(); ++i) {
        std::int16_t v;
        std::memcpy(&v, raw.data() + 2 * i, 2);
        const double error = v - some24[i] / 256.0;  // in 16-bit steps
        const bool clamped = some24[i] > 32767 * 256;
        ASSERT_LE(std::abs(error), clamped ? 1.0 : 0.5) << some24[i] << " -> " << v;
        sum += error;
    }
    EXPECT_LT(std::abs(sum / static_cast<double>(some24.size())), 0.01);
}

// What every file the writers make looks like to sox and ffprobe: no
// warnings (a float file needs the "fmt " chunk's extra-size field and a
// "fact" chunk).
TEST(WriteWav, ReadersFindNothingToWarnAbout) {
    TempDir dir;
    const std::vector<float> samples(4800, 0.25f);
    for (Writer w : {write_wav_f32, write_wav_pcm16, write_wav_pcm24}) {
        const auto path = dir.path() / "plain.wav";
        ASSERT_TRUE(w(path, samples, 2, 48000));
        SCOPED_TRACE(probe_stream(path)["codec_name"]);
        const auto sox = run_tool({"sh", "-c", "sox \"$0\" -n stat 2>&1 | grep -i warn", path.string()});
        EXPECT_EQ(sox.out, "");
        const auto ffprobe = run_tool({"sh", "-c", "ffprobe -v warning \"$0\" 2>&1", path.string()});
        EXPECT_EQ(ffprobe.out, "");
        EXPECT_EQ(run_tool({"soxi", "-s", path.string()}).out, "2400\n");
    }
}

std::string header_f32(std::uint32_t data, std::uint16_t ch, std::uint32_t rate, std::uint32_t frames) {
    return "RIFF" + le_bytes<std::uint32_t>({data + 50}) + "WAVEfmt " + le_bytes<std::uint32_t>({18}) +
           le_bytes<std::uint16_t>({3, ch}) + le_bytes<std::uint32_t>({rate, rate * ch * 4}) +
           le_bytes<std::uint16_t>({static_cast<std::uint16_t>(ch * 4), 32, 0}) + "fact" +
           le_bytes<std::uint32_t>({4, frames}) + "data" + le_bytes<std::uint32_t>({data});
}

std::string header_pcm(std::uint32_t data, std::uint16_t ch, std::uint32_t rate, std::uint16_t width) {
    return "RIFF" + le_bytes<std::uint32_t>({data + 36}) + "WAVEfmt " + le_bytes<std::uint32_t>({16}) +
           le_bytes<std::uint16_t>({1, ch}) + le_bytes<std::uint32_t>({rate, rate * ch * width}) +
           le_bytes<std::uint16_t>({static_cast<std::uint16_t>(ch * width), static_cast<std::uint16_t>(width * 8)}) +
           "data" + le_bytes<std::uint32_t>({data});
}

TEST(WriteWav, HeaderLayouts) {
    TempDir dir;
    const auto path = dir.path() / "h.wav";
    const std::vector<float> five = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    struct Case {
        const char* name;
        Writer write;
        std::uint16_t channels;
        std::string header;
        std::size_t width;
    } cases[] = {
        // 5 samples in 2 channels: the frame count drops the odd sample.
        {"f32_stereo", write_wav_f32, 2, header_f32(20, 2, 48000, 2), 4},
        // Channel count 0 is written as 1 everywhere.
        {"f32_zero_channels", write_wav_f32, 0, header_f32(20, 1, 48000, 5), 4},
        {"pcm16_stereo", write_wav_pcm16, 2, header_pcm(10, 2, 48000, 2), 2},
        {"pcm24_zero_channels", write_wav_pcm24, 0, header_pcm(15, 1, 48000, 3), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A longer file in the way is replaced, not partly overwritten.
        test::write_file(path, std::string(4096, 'x'));
        ASSERT_TRUE(c.write(path, five, c.channels, 48000));
        const std::string bytes = read_file(path);
        ASSERT_EQ(bytes.size(), c.header.size() + five.size() * c.width);
        EXPECT_EQ(bytes.substr(0, c.header.size()), c.header);
    }

    // An empty recording is still a valid file.
    ASSERT_TRUE(write_wav_pcm16(path, {}, 1, 8000));
    EXPECT_EQ(read_file(path), header_pcm(0, 1, 8000, 2));
    auto back = read_wav_file(path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(back->samples.empty());
}

TEST(WriteWav, RiffSizeLimitIsCheckedBeforeTheFileIsTouched) {
    // Address space for the largest case, never readable: a writer that
    // touched a sample before its size check would crash here.
    const std::size_t most = 2147483598;
    const std::size_t bytes = most * sizeof(float);
    void* region = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    const auto* base = static_cast<const float*>(region);

    TempDir dir;
    struct Case {
        const char* name;
        Writer write;
        std::size_t allowed;  // largest sample count that fits
    } cases[] = {
        {"f32", write_wav_f32, 1073741798},
        {"pcm16", write_wav_pcm16, 2147483597},
        {"pcm24", write_wav_pcm24, 1431655731},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Allowed size: the writer goes on to create the file, which fails
        // in a missing folder before any sample is read.
        auto ok = c.write(dir.path() / "missing" / "x.wav", std::span(base, c.allowed), 2, 48000);
        ASSERT_FALSE(ok);
        EXPECT_EQ(ok.error().code(), std::errc::no_such_file_or_directory);

        const auto path = dir.path() / (std::string(c.name) + ".wav");
        auto refused = c.write(path, std::span(base, c.allowed + 1), 2, 48000);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code(), std::errc::invalid_argument);
        EXPECT_EQ(refused.error().message(),
                  "WAV (RIFF) erlaubt höchstens 4 GiB – die Daten wären 4.0 GiB. Datei kürzen oder "
                  "Kanäle/Bit-Tiefe reduzieren.");
        EXPECT_FALSE(fs::exists(path));
    }
    auto big = write_wav_f32(dir.path() / "big.wav", std::span(base, most), 1, 48000);
    ASSERT_FALSE(big);
    EXPECT_TRUE(big.error().message().find("die Daten wären 8.0 GiB") != std::string::npos) << big.error().message();
    ::munmap(region, bytes);
}

TEST(WriteWav, FailuresAreReportedNeverSwallowed) {
    TempDir dir;
    const std::vector<float> samples(20000, 0.25f);  // more than one buffer
    struct Case {
        const char* name;
        fs::path path;
        std::errc code;
    } cases[] = {
        {"nul_in_name", fs::path(std::string("a\0b.wav", 7)), std::errc::invalid_argument},
        {"device_full", "/dev/full", std::errc::no_space_on_device},
        {"is_a_folder", dir.path(), std::errc::is_a_directory},
        {"missing_folder", dir.path() / "no" / "x.wav", std::errc::no_such_file_or_directory},
    };
    for (Writer w : {write_wav_f32, write_wav_pcm16, write_wav_pcm24}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto r = w(c.path, samples, 1, 48000);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().code(), c.code) << r.error().message();
            EXPECT_FALSE(r.error().message().empty());
        }
    }
    EXPECT_EQ(write_wav_f32(fs::path(std::string("a\0b.wav", 7)), samples, 1, 48000).error().message(),
              "file name contained an unexpected NUL byte");
}

}  // namespace
}  // namespace tovu::audio
