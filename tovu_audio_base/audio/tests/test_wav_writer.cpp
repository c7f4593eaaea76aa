// The block-wise WAV writer: the same bytes as the whole-buffer writers
// whatever the block sizes, the announced length enforced, pipes as output,
// and the RF64 form above the RIFF limit as libsndfile reads it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/wav_writer.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {
namespace {

using test::read_file;
using test::TempDir;

// Sine of 0.01 radians per sample, scaled to 1.1 so that its peaks pass full scale: around sample
// 157 the value is about 1.1, which the integer formats have to limit and Float32 keeps as it is.
std::vector<float> ramp(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::sin(static_cast<float>(i) * 0.01f) * 1.1f;
    return v;
}

// The whole-buffer writers run the same WavStreamWriter with a single write call, so what is
// compared here is the effect of cutting the samples into blocks, in each of the three formats.
TEST(WavStreamWriter, BlocksOfAnySizeGiveTheWholeBufferWritersBytes) {
    TempDir dir;
    // 300009 samples are 600018 bytes even as Pcm16, more than twice the writer's 256 KiB buffer,
    // so flushes happen in the middle of the data.
    const auto samples = ramp(3 * 100003);  // 3 channels, beyond one internal buffer
    struct Case {
        WavSampleFormat format;
        VoidResult (*whole)(const fs::path&, std::span<const float>, std::uint16_t, std::uint32_t);
    } cases[] = {{WavSampleFormat::Float32, write_wav_f32},
                 {WavSampleFormat::Pcm16, write_wav_pcm16},
                 {WavSampleFormat::Pcm24, write_wav_pcm24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        ASSERT_TRUE(c.whole(dir.path() / "whole.wav", samples, 3, 44100));
        const int fd = ::open((dir.path() / "stream.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // The length is announced in frames: 100003 frames of 3 channels make the 300009 samples
        // that the loop must deliver exactly.
        auto w = WavStreamWriter::start(fd, {c.format, 3, 44100, 100003, false});
        ASSERT_TRUE(w) << w.error();
        // Blocks that end inside frames.
        std::span<const float> rest(samples);
        // Block sizes run 1, 4, 13, 40 and so on. After two blocks 5 samples are out, which is one
        // frame and two thirds; min() cuts the last block to what is left.
        for (std::size_t n = 1; !rest.empty(); n = n * 3 + 1) {
            const std::size_t take = std::min(n, rest.size());
            ASSERT_TRUE(w->write(rest.first(take)));
            rest = rest.subspan(take);
        }
        ASSERT_TRUE(w->finish());
        ::close(fd);
        // Compared inside EXPECT_TRUE so that a mismatch does not print both binary files into the
        // log.
        EXPECT_TRUE(read_file(dir.path() / "whole.wav") == read_file(dir.path() / "stream.wav"));
    }
}

// A channel mask is written in the extensible header, read back by our
// reader and by ffprobe (its layout name), in every sample format; without a
// mask the header stays the plain one.
TEST(WavStreamWriter, ChannelMaskInTheExtensibleHeader) {
    TempDir dir;
    const auto samples = ramp(6 * 4801);
    // Both masks have six bits set, one per channel. 0x3F is bits 0 to 5, with the surround pair
    // at the back; 0x60F is bits 0 to 3 plus 9 and 10, with the pair at the sides.
    const struct {
        std::uint32_t mask;
        const char* layout;
    } masks[] = {{0x3F, "5.1"}, {0x60F, "5.1(side)"}};
    for (const auto format : {WavSampleFormat::Float32, WavSampleFormat::Pcm16, WavSampleFormat::Pcm24}) {
        for (const auto& m : masks) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " " + m.layout);
            const fs::path path = dir.path() / "six.wav";
            // The same path serves every case, so O_TRUNC is needed: Pcm16 data is half as long as
            // the Float32 data before it and would otherwise leave an old tail behind.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            auto w = WavStreamWriter::start(fd, {format, 6, 48000, 4801, false, m.mask});
            ASSERT_TRUE(w) << w.error();
            ASSERT_TRUE(w->write(samples));
            ASSERT_TRUE(w->finish());
            ::close(fd);
            auto f = read_wav_format(path);
            ASSERT_TRUE(f) << f.error();
            EXPECT_EQ(f->channel_mask, m.mask);
            EXPECT_EQ(f->channels, 6);
            EXPECT_EQ(f->bits_per_sample, 8 * wav_sample_bytes(format));
            EXPECT_EQ(f->is_float, format == WavSampleFormat::Float32);
            auto back = read_wav_file(path);
            ASSERT_TRUE(back) << back.error();
            ASSERT_EQ(back->samples.size(), samples.size());
            // Exact equality holds for Float32 alone; the integer formats round the samples and
            // cut the 1.1 peaks.
            if (format == WavSampleFormat::Float32) {
                EXPECT_EQ(back->samples, samples);
            }
            // nw=1 and nk=1 drop the section lines and the key name, which leaves the bare layout
            // name and a newline.
            const auto probe = test::run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=channel_layout",
                                               "-of", "default=nw=1:nk=1", path.string()});
            EXPECT_EQ(probe.out, std::string(m.layout) + "\n");
        }
    }
    const fs::path plain = dir.path() / "plain.wav";
    ASSERT_TRUE(write_wav_pcm16(plain, samples, 6, 48000));
    auto f = read_wav_format(plain);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->channel_mask, 0u);
    // Bytes 20 and 21 are the format tag, after 12 bytes of RIFF header and 8 of "fmt " chunk
    // header. 1 means plain PCM. The explicit length 2 keeps the zero byte in the expected string.
    EXPECT_EQ(read_file(plain).substr(20, 2), std::string("\x01\x00", 2));
}

TEST(WavStreamWriter, TheAnnouncedLengthIsKept) {
    int fds[2];
    // A pipe cannot seek, so this also shows that the header is complete when first written. The
    // few bytes fit into the pipe's own buffer, so no reader has to run alongside.
    ASSERT_EQ(::pipe(fds), 0);
    const std::vector<float> three = {0.1f, 0.2f, 0.3f};
    {
        auto w = WavStreamWriter::start(fds[1], {WavSampleFormat::Pcm16, 1, 8000, 2, false});
        ASSERT_TRUE(w);
        // Three samples against two announced: the block is refused as a whole before anything is
        // encoded, so the count stays 0 and the next write still fits.
        auto over = w->write(three);
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error().code(), std::errc::invalid_argument);
        ASSERT_TRUE(w->write(std::span(three).first(1)));
        auto under = w->finish();
        ASSERT_FALSE(under);
        EXPECT_EQ(under.error().message(), "WAV unvollständig: 1 von 2 Samples geschrieben");
    }
    ::close(fds[1]);
    // The header and the one sample went into the pipe.
    char buf[64];
    // 44 bytes of plain PCM header and one 2-byte sample. They arrive although finish() failed,
    // because it flushes before it compares the counts.
    EXPECT_EQ(::read(fds[0], buf, sizeof buf), 46);
    ::close(fds[0]);
}

TEST(WavStreamWriter, Rf64AboveTheRiffLimitOnlyWhenAllowed) {
    TempDir dir;
    // 2^29 frames of 8 bytes are 4294967296 bytes, just above the writer's RIFF limit of
    // 4294967195.
    const std::uint64_t frames = std::uint64_t{1} << 29;  // 4 GiB of stereo float
    WavStreamFormat format{WavSampleFormat::Float32, 2, 48000, frames, false};
    const auto path = dir.path() / "long.wav";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // A refused start writes nothing, so the second start below can use the same descriptor from
    // offset 0.
    auto refused = WavStreamWriter::start(fd, format);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "WAV (RIFF) erlaubt höchstens 4 GiB – die Daten wären 4.0 GiB. Datei kürzen oder Kanäle/Bit-Tiefe "
              "reduzieren.");

    format.allow_rf64 = true;
    auto w = WavStreamWriter::start(fd, format);
    ASSERT_TRUE(w) << w.error();
    const std::vector<float> first = {0.5f, -0.5f};
    ASSERT_TRUE(w->write(first));
    ASSERT_FALSE(w->finish());  // header and first frame are out; the rest stays a hole
    // The file holds the header and one 8-byte frame; taking off the 8 gives the header length
    // without fixing it in the test.
    const auto header_size = static_cast<off_t>(read_file(path).size() - 8);
    // Extends the file to its announced length without writing 4 GiB of samples.
    ASSERT_EQ(::ftruncate(fd, header_size + static_cast<off_t>(frames * 8)), 0);
    std::string head(16, '\0');
    ASSERT_EQ(::pread(fd, head.data(), head.size(), 0), 16);
    ::close(fd);

    EXPECT_EQ(head.substr(0, 4), "RF64");
    EXPECT_EQ(head.substr(12, 4), "ds64");
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_FLOAT);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    // The 32-bit size fields hold just 0xFFFFFFFF here, so the right frame count has to come from
    // the ds64 chunk.
    EXPECT_EQ(static_cast<std::uint64_t>(info.frames), frames);
    float got[2];
    EXPECT_EQ(sf_readf_float(f, got, 1), 1);
    EXPECT_EQ(got[0], 0.5f);
    EXPECT_EQ(got[1], -0.5f);
    sf_close(f);
}

}  // namespace
}  // namespace tovu::audio
