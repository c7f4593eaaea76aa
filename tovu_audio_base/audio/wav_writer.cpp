/*
 * Encodes float samples as WAV and sends them to a file descriptor through a 256 KiB buffer. The
 * header states the final length from the beginning, so nothing is patched afterwards and the
 * output need not be seekable. In return the writer counts samples against the announced number:
 * start() places the header in the buffer, write() appends and refuses a surplus, and finish()
 * flushes and reports a shortfall. The whole-file functions run this same writer over a file that
 * they open, sync and close themselves.
 */
#include "tovu/audio/wav_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "tovu/audio/audio_file.hpp"
#include "tovu/core/files.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {

namespace {

// The RIFF size field also counts header bytes. Without ds64 these are at most 20 + 40 + 12 = 72,
// so a margin of 100 keeps the sum within 32 bits.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 100;
// Must stay larger than the longest header, which start_samples() copies into the empty buffer.
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
// The longest header: RF64 with the extensible "fmt " (116 bytes).
constexpr std::size_t kMaxHeaderBytes = 128;

// Writes the low `bytes` bytes of v, lowest first, and moves p past them: 0x1234 in 2 bytes gives
// 34 12. Higher bits are dropped, which is how a negative 24-bit sample loses its top byte. The
// caller provides the room.
void put_le(unsigned char*& p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) *p++ = static_cast<unsigned char>(v >> (8 * i));
}

// The array type admits just four-character tags; the terminating zero is not copied.
void put_tag(unsigned char*& p, const char (&tag)[5]) {
    std::memcpy(p, tag, 4);
    p += 4;
}

// Full scale is 2^(bits - 1), as the reader divides by it, so a sample read
// from a file of the same depth comes back as the value it was. The product
// is exact in double; adding and taking away 1.5 * 2^52 rounds it to the
// nearest integer (halves to even), then it is limited to the format's
// range. NaN gives 0.
std::int32_t to_int(float x, double full_scale) {
    // Has to come first: clamp passes NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(x)) return 0;
    // Between 2^52 and 2^53 doubles are exactly 1 apart, so the sum has no room for a fraction:
    // 2.5 becomes 2 and 3.5 becomes 4. Compiler options that reorder floating-point arithmetic
    // would cancel the two steps.
    constexpr double kRound = 6755399441055744.0;
    // At 16 bits 1.1 gives 36044.8 and is cut to 32767, while -1.1 is cut to -32768. Both bounds
    // are whole numbers, so the rounding below cannot step over them.
    const double v = std::clamp(static_cast<double>(x) * full_scale, -full_scale, full_scale - 1.0);
    return static_cast<std::int32_t>((v + kRound) - kRound);
}

std::uint64_t data_bytes(const WavStreamFormat& f) {
    const std::uint64_t ch = f.channels == 0 ? 1u : f.channels;
    return f.frames * ch * wav_sample_bytes(f.sample_format);
}

}  // namespace

std::size_t wav_sample_bytes(WavSampleFormat f) {
    switch (f) {
        case WavSampleFormat::Float32:
            return 4;
        case WavSampleFormat::Pcm16:
            return 2;
        case WavSampleFormat::Pcm24:
            return 3;
    }
    return 4;
}

// Exactly kMaxDataBytes still passes. With allow_rf64 any size does, since header_for() then
// switches to the 64-bit form.
VoidResult check_wav_size(const WavStreamFormat& format) {
    const std::uint64_t bytes = data_bytes(format);
    if (bytes > kMaxDataBytes && !format.allow_rf64) {
        return std::unexpected(BaseError::io(
            std::errc::invalid_argument,
            fmt::format("WAV (RIFF) erlaubt höchstens 4 GiB – die Daten wären {:.1f} GiB. Datei kürzen oder "
                        "Kanäle/Bit-Tiefe reduzieren.",
                        static_cast<double>(bytes) / 1073741824.0)));
    }
    return {};
}

namespace {

// The header for `samples` samples (whole frames or not), after the size
// check; its length.
Result<std::size_t> header_for(const WavStreamFormat& format, std::uint64_t samples,
                               std::array<unsigned char, kMaxHeaderBytes>& header) {
    const std::uint64_t ch = format.channels == 0 ? 1u : format.channels;
    const std::uint64_t width = wav_sample_bytes(format.sample_format);
    const std::uint64_t size = samples * width;
    if (size > kMaxDataBytes && !format.allow_rf64) {
        WavStreamFormat whole = format;
        // Rounded up, so 5 stereo samples count as 3 frames. The size checked is then not below
        // the one that was too large, and the check supplies the error text.
        whole.frames = (samples + ch - 1) / ch;
        if (auto ok = check_wav_size(whole); !ok) return std::unexpected(ok.error());
    }
    const bool is_float = format.sample_format == WavSampleFormat::Float32;
    // Decided by size alone: with allow_rf64 set, a short file still gets a plain RIFF header.
    const bool rf64 = size > kMaxDataBytes;
    // Header fields are 32 bits wide; rates times channels beyond that wrap.
    const auto byte_rate = static_cast<std::uint32_t>(std::uint64_t{format.sample_rate} * ch * width);
    // A format other than PCM has the 18-byte "fmt " chunk with its size
    // of extra bytes (none), and a "fact" chunk.
    const bool extensible = format.channel_mask != 0;
    const bool fact = is_float || extensible;
    const std::uint64_t fmt_size = extensible ? 40u : is_float ? 18u : 16u;
    // Everything after the first 8 bytes of the file: "WAVE" (4), the chunk headers of "fmt " and
    // "data" (8 each), then the optional chunks. Two Pcm16 samples give 4 + 20 + 16 = 40 in a file
    // of 48 bytes. A chunk added below must be added here too.
    const std::uint64_t riff_size = size + 20u + fmt_size + (fact ? 12u : 0u) + (rf64 ? 36u : 0u);

    unsigned char* h = header.data();
    if (rf64) {
        put_tag(h, "RF64");
        // All ones tells the reader to take the size from the ds64 chunk; the data size and the
        // fact count below do the same.
        put_le(h, 0xFFFFFFFFu, 4);
        put_tag(h, "WAVE");
        put_tag(h, "ds64");
        // Three 64-bit values and the 32-bit table length.
        put_le(h, 28, 4);
        put_le(h, riff_size, 8);
        put_le(h, size, 8);
        // An incomplete last frame is not counted.
        put_le(h, samples / ch, 8);
        put_le(h, 0, 4);  // no table entries
    } else {
        put_tag(h, "RIFF");
        put_le(h, riff_size, 4);
        put_tag(h, "WAVE");
    }
    put_tag(h, "fmt ");
    put_le(h, fmt_size, 4);
    put_le(h, extensible ? 0xFFFEu : is_float ? 3u : 1u, 2);
    put_le(h, ch, 2);
    put_le(h, format.sample_rate, 4);
    put_le(h, byte_rate, 4);
    put_le(h, ch * width, 2);
    put_le(h, width * 8, 2);
    if (extensible) {
        // The 22 extra bytes are valid bits (2), channel mask (4) and sub-format GUID (16); with
        // the 18 bytes up to here they make the chunk size of 40.
        put_le(h, 22, 2);  // cbSize
        put_le(h, width * 8, 2);
        put_le(h, format.channel_mask, 4);
        // The sub-format GUID: the format tag, then 00000000-0010-8000-00AA00389B71.
        static constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        put_le(h, is_float ? 3u : 1u, 2);
        std::memcpy(h, kGuidTail, sizeof kGuidTail);
        h += sizeof kGuidTail;
    } else if (is_float) {
        put_le(h, 0, 2);  // cbSize
    }
    if (fact) {
        put_tag(h, "fact");
        put_le(h, 4, 4);
        put_le(h, rf64 ? 0xFFFFFFFFu : samples / ch, 4);
    }
    put_tag(h, "data");
    put_le(h, rf64 ? 0xFFFFFFFFu : size, 4);

    return static_cast<std::size_t>(h - header.data());
}

}  // namespace

WavStreamWriter::WavStreamWriter(int fd, WavSampleFormat sample_format, std::uint64_t samples)
    : fd_(fd), sample_format_(sample_format), expected_(samples), buffer_(kBufferBytes) {}

Result<WavStreamWriter> WavStreamWriter::start(int fd, const WavStreamFormat& format) {
    return start_samples(fd, format, format.frames * (format.channels == 0 ? 1u : format.channels));
}

// Does no I/O: the header waits in the buffer for the first flush, and a failed size check leaves
// the descriptor untouched. write_wav_whole() relies on this when it passes -1.
Result<WavStreamWriter> WavStreamWriter::start_samples(int fd, const WavStreamFormat& format, std::uint64_t samples) {
    std::array<unsigned char, kMaxHeaderBytes> header{};
    const auto length = header_for(format, samples, header);
    if (!length) return std::unexpected(length.error());
    WavStreamWriter writer(fd, format.sample_format, samples);
    std::memcpy(writer.buffer_.data(), header.data(), *length);
    writer.used_ = *length;
    return writer;
}

// The same header bytes that start() would queue, without a writer or a descriptor.
Result<std::vector<unsigned char>> wav_stream_header(const WavStreamFormat& format) {
    std::array<unsigned char, kMaxHeaderBytes> header{};
    const auto length = header_for(format, format.frames * (format.channels == 0 ? 1u : format.channels), header);
    if (!length) return std::unexpected(length.error());
    return std::vector<unsigned char>(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(*length));
}

// `p` must have room for samples.size() * wav_sample_bytes(f) bytes; nothing here checks it.
// Float32 keeps values beyond full scale and NaN unchanged, while the integer formats go through
// to_int().
void encode_wav_samples(WavSampleFormat f, std::span<const float> samples, unsigned char* p) {
    switch (f) {
        case WavSampleFormat::Float32:
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(p, samples.data(), samples.size() * 4);
            } else {
                for (const float x : samples) put_le(p, std::bit_cast<std::uint32_t>(x), 4);
            }
            break;
        case WavSampleFormat::Pcm16:
            for (const float x : samples) put_le(p, static_cast<std::uint16_t>(to_int(x, 32768.0)), 2);
            break;
        case WavSampleFormat::Pcm24:
            for (const float x : samples) put_le(p, static_cast<std::uint32_t>(to_int(x, 8388608.0)), 3);
            break;
    }
}

VoidResult WavStreamWriter::write(std::span<const float> samples) {
    // written_ does not exceed expected_, so the subtraction cannot wrap, whereas adding the block
    // size to written_ might. The check precedes all encoding, so a block that is too long leaves
    // the writer as it was.
    if (samples.size() > expected_ - written_)
        return std::unexpected(BaseError::io(std::errc::invalid_argument, "mehr Samples als im WAV-Kopf angekündigt"));
    const std::size_t width = wav_sample_bytes(sample_format_);
    while (!samples.empty()) {
        // Samples are not split across flushes. After a 44-byte header 262100 bytes are free,
        // which hold 87366 Pcm24 samples and leave 2 bytes over; the flush then makes room, so n
        // below is at least 1.
        if (buffer_.size() - used_ < width) {
            if (auto r = flush(); !r) return r;
        }
        const std::size_t n = std::min(samples.size(), (buffer_.size() - used_) / width);
        encode_wav_samples(sample_format_, samples.first(n), buffer_.data() + used_);
        used_ += n * width;
        written_ += n;
        samples = samples.subspan(n);
    }
    return {};
}

VoidResult WavStreamWriter::flush() {
    if (auto r = write_all_fd(fd_, std::as_bytes(std::span(buffer_.data(), used_))); !r) return r;
    used_ = 0;
    return {};
}

// Flushes before comparing, so a stream that ends early has still delivered what it got. The
// descriptor is neither synced nor closed.
VoidResult WavStreamWriter::finish() {
    if (auto r = flush(); !r) return r;
    if (written_ != expected_)
        return std::unexpected(
            BaseError::io(std::errc::invalid_argument,
                          fmt::format("WAV unvollständig: {} von {} Samples geschrieben", written_, expected_)));
    return {};
}

// ---------------------------------------------------------------- whole buffers

VoidResult write_wav_whole(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate, WavSampleFormat kind) {
    // frames stays 0 because the length is passed on in samples, which need not fill whole frames.
    const WavStreamFormat format{kind, channels, sample_rate, 0, false};
    // The size is checked before the file is touched.
    if (auto checked = WavStreamWriter::start_samples(-1, format, samples.size()); !checked)
        return std::unexpected(checked.error());
    // c_str() would end at the NUL, and open() would create or empty a file of a shorter name.
    if (path.native().find('\0') != std::string::npos)
        return std::unexpected(
            BaseError::io(std::errc::invalid_argument, "file name contained an unexpected NUL byte"));

    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(io_error_errno(errno));

    // The early returns stay inside the lambda, so the descriptor is closed in one place whatever
    // fails.
    auto body = [&]() -> VoidResult {
        auto writer = WavStreamWriter::start_samples(fd, format, samples.size());
        if (!writer) return std::unexpected(writer.error());
        if (auto r = writer->write(samples); !r) return r;
        if (auto r = writer->finish(); !r) return r;
        // Success is reported after the data has been handed to the storage device, not just to
        // the page cache.
        while (::fsync(fd) != 0) {
            if (errno == EINTR) continue;
            return std::unexpected(io_error_errno(errno));
        }
        return {};
    };

    VoidResult result = body();
    int closed = ::close(fd);
    // An earlier error takes precedence over one from close(). EINTR is not retried: Linux has
    // released the descriptor by then, and its number may already belong to another thread's file.
    if (result && closed != 0 && errno != EINTR) return std::unexpected(io_error_errno(errno));
    return result;
}

VoidResult write_wav_f32(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                         std::uint32_t sample_rate) {
    return write_wav_whole(path, samples, channels, sample_rate, WavSampleFormat::Float32);
}

VoidResult write_wav_pcm16(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate) {
    return write_wav_whole(path, samples, channels, sample_rate, WavSampleFormat::Pcm16);
}

VoidResult write_wav_pcm24(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate) {
    return write_wav_whole(path, samples, channels, sample_rate, WavSampleFormat::Pcm24);
}

}  // namespace tovu::audio
