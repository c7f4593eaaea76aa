/*
 * Checks that write_wav_chunks, which encodes a stream in chunks on one or more threads, produces
 * the same bytes as the library's whole-buffer WAV writer. The helpers build a signal with awkward
 * values, serve it through a sample source that can run dry, and write the same material both
 * ways. The second test covers the errors: a source that ends early, one that fails, and a length
 * RIFF cannot hold.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "export/wav_chunks.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/wav_writer.hpp"

using namespace tovu::rec::title_export;
using tovu::audio::WavSampleFormat;
using tovu::test::read_file;
namespace fs = std::filesystem;

namespace {

// Samples with every case the encoding knows: a ramp, values past full scale
// both ways, NaN and the smallest steps.
std::vector<float> material(std::size_t n) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(std::sin(0.001 * static_cast<double>(i)));
    const float special[] = {1.5f, -1.5f, 1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e-7f, -3e-5f, 0.0f};
    // Spreads the special values over the signal. With n = 10 the positions are 0, 9, 8 and so on
    // down to 3, so none overwrites another even in the smallest case. n must not be zero.
    for (std::size_t k = 0; k < std::size(special); ++k) out[(k * 7919) % n] = special[k];
    return out;
}

// The stream as a source; counts past `ends` are missing.
WavSampleSource source_of(const std::vector<float>& samples, std::size_t ends) {
    // The samples are captured by reference and must outlive the source. It only reads them, so
    // several threads may call it at once. A short count means the stream is over: with ends at
    // 70000, a request for 1000 samples from 69500 returns 500.
    return [&samples, ends](std::uint64_t first, std::span<float> out) -> std::expected<std::size_t, std::string> {
        std::size_t n = 0;
        for (; n < out.size() && first + n < ends; ++n) out[n] = samples[first + n];
        return n;
    };
}

// The whole-buffer writer's file of the samples times `gain`.
std::string reference(const fs::path& path, std::vector<float> samples, float gain, std::uint16_t channels,
                      WavSampleFormat format) {
    // The samples came by value, so scaling them leaves the caller's copy as it was for the
    // chunked write.
    if (gain != 1.0f)
        for (float& x : samples) x *= gain;
    const auto written = format == WavSampleFormat::Float32 ? tovu::audio::write_wav_f32(path, samples, channels, 8000)
                         : format == WavSampleFormat::Pcm24
                             ? tovu::audio::write_wav_pcm24(path, samples, channels, 8000)
                             : tovu::audio::write_wav_pcm16(path, samples, channels, 8000);
    EXPECT_TRUE(written);
    return read_file(path);
}

struct Written {
    std::expected<void, std::string> result;
    std::string bytes;
};

Written write_chunked(const fs::path& path, const tovu::audio::WavStreamFormat& format, float gain,
                      const WavSampleSource& source, const WavChunkOptions& options) {
    // Truncated on opening, because the cases reuse one path and a longer file from the case
    // before would leave its tail behind.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    // The bytes stay empty here and are read once the descriptor is closed, also after a failed
    // write.
    Written w{write_wav_chunks(fd, format, gain, source, options), {}};
    ::close(fd);
    w.bytes = read_file(path);
    return w;
}

}  // namespace

// Chunks far smaller than in use, so that every way a sample and the header
// can meet a chunk's edge comes up: the file is byte for byte the
// whole-buffer writer's, past the page cache and through it, on one thread
// and on several, with and without a gain.
TEST(WavChunks, WritesTheWholeBufferWritersBytes) {
    tovu::test::TempDir dir;
    // Chunk sizes are chosen against the sample width. After a header of 58 bytes a chunk of 4096
    // has 4038 left, which is 1009 floats and 2 bytes of the next one. In 24 bit, 4096 is no
    // multiple of 3, so the cut moves on from chunk to chunk.
    struct Case {
        WavSampleFormat format;
        std::uint16_t channels;
        std::size_t frames;
        std::size_t chunk_bytes;
        unsigned threads;
        float gain;
    } cases[] = {
        {WavSampleFormat::Float32, 2, 20011, 4096, 3, 1.0f},  // header of 58 bytes: samples cut at every edge
        {WavSampleFormat::Float32, 1, 9000, 8192, 1, 0.37f},
        {WavSampleFormat::Pcm24, 2, 30001, 4096, 4, 1.0f},  // three bytes a sample
        {WavSampleFormat::Pcm24, 3, 5003, 12288, 2, 1.9f},
        {WavSampleFormat::Pcm16, 2, 40000, 4096, 3, 0.5f},
        {WavSampleFormat::Pcm16, 1, 2020, 4096, 8, 1.0f},  // fewer chunks than threads
        {WavSampleFormat::Pcm16, 1, 10, 4096, 2, 1.0f},    // all in the first chunk
    };
    for (const Case& c : cases) {
        const std::vector<float> samples = material(c.frames * c.channels);
        const std::string expected = reference(dir.path() / "reference.wav", samples, c.gain, c.channels, c.format);
        // Both ways of writing go against one reference, so a difference between them shows as
        // well.
        for (const bool direct : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "format " << static_cast<int>(c.format) << ", " << c.channels << " ch, " << c.frames
                         << " frames, chunk " << c.chunk_bytes << ", " << c.threads << " threads, gain " << c.gain
                         << (direct ? ", direct" : ", cached"));
            const auto w =
                write_chunked(dir.path() / "chunked.wav", {c.format, c.channels, 8000, c.frames, false}, c.gain,
                              source_of(samples, samples.size()), {c.chunk_bytes, c.threads, direct});
            ASSERT_TRUE(w.result) << w.result.error();
            // The sizes are compared first, as a wrong length is easier to read as two numbers
            // than as a failed byte comparison.
            ASSERT_EQ(w.bytes.size(), expected.size());
            EXPECT_TRUE(w.bytes == expected);
        }
    }
}

TEST(WavChunks, ASourceThatEndsEarlyOrFailsStopsTheWrite) {
    tovu::test::TempDir dir;
    const std::vector<float> samples = material(100000);
    const tovu::audio::WavStreamFormat format{WavSampleFormat::Float32, 2, 8000, 50000, false};
    {
        SCOPED_TRACE("ends early");
        // The format promises 50000 stereo frames, or 100000 samples, but the source stops at
        // 70000. Only the start and the end of the message are checked; the count reached stays
        // open.
        const auto w = write_chunked(dir.path() / "a.wav", format, 1.0f, source_of(samples, 70000), {4096, 3, true});
        ASSERT_FALSE(w.result);
        EXPECT_TRUE(w.result.error().starts_with("WAV schreiben: WAV unvollständig: ")) << w.result.error();
        EXPECT_TRUE(w.result.error().ends_with(" von 100000 Samples geschrieben")) << w.result.error();
    }
    {
        SCOPED_TRACE("fails");
        const auto w =
            write_chunked(dir.path() / "b.wav", format, 1.0f,
                          [](std::uint64_t first, std::span<float> out) -> std::expected<std::size_t, std::string> {
                              // Chunks that start later than sample 30000 fail. The source's
                              // message must come back word for word, without the "WAV schreiben:"
                              // the writer puts before its own errors.
                              if (first > 30000) return std::unexpected(std::string("Lesen fehlgeschlagen: kaputt"));
                              std::fill(out.begin(), out.end(), 0.25f);
                              return out.size();
                          },
                          {4096, 3, true});
        ASSERT_FALSE(w.result);
        EXPECT_EQ(w.result.error(), "Lesen fehlgeschlagen: kaputt");
    }
    {
        SCOPED_TRACE("too long for RIFF");
        const int fd = ::open((dir.path() / "c.wav").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // 2^30 frames of two floats are 8 GiB. The source would run dry long before that, yet the
        // RIFF error is expected and the file stays empty, so the length is checked before
        // anything is written.
        const auto r = write_wav_chunks(fd, {WavSampleFormat::Float32, 2, 8000, std::uint64_t{1} << 30, false}, 1.0f,
                                        source_of(samples, samples.size()));
        ::close(fd);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with("WAV schreiben: WAV (RIFF) erlaubt höchstens 4 GiB")) << r.error();
        EXPECT_EQ(fs::file_size(dir.path() / "c.wav"), 0u);
    }
}
