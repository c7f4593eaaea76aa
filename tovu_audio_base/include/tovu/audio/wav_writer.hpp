// A WAV writer that takes its samples block by block, so that a long take
// or document is written without a second copy of it in memory. The whole
// length is given up front: the header is complete before the first sample,
// which lets the output be a pipe as well as a file.
//
// Layouts (all little-endian):
//   16/24-bit PCM: RIFF, a 16-byte "fmt " (format 1) and "data": 44 bytes.
//   32-bit float:  RIFF, an 18-byte "fmt " (format 3, no extra bytes),
//                  "fact" with the frame count and "data": 58 bytes.
//   With a channel mask: the 40-byte extensible "fmt " (format 0xFFFE, 22
//                  extra bytes: valid bits, the mask, the PCM or float
//                  sub-format), and "fact" with the frame count.
//   RF64 (only when allowed and the data exceed the RIFF limit): "RF64" with
//                  0xFFFFFFFF sizes, a "ds64" chunk with the 64-bit RIFF and
//                  data sizes and the frame count, then the same chunks as
//                  above with 0xFFFFFFFF in the 32-bit size fields.
// Integer samples are scaled by 32768 or 8388608 (the reader's full scale),
// rounded to the nearest step and limited to the format's range, and NaN
// is written as zero. A file of the same depth is thus written back bit for
// bit, and a narrower one is off by at most half a step. Float samples are
// stored unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::audio {

enum class WavSampleFormat { Float32, Pcm16, Pcm24 };

struct WavStreamFormat {
    WavSampleFormat sample_format = WavSampleFormat::Float32;
    std::uint16_t channels = 1;  // 0 is written as 1
    std::uint32_t sample_rate = 0;
    std::uint64_t frames = 0;  // the whole length, written into the header
    // Data above the RIFF limit become an RF64 file instead of an error.
    bool allow_rf64 = false;
    // The speaker positions of the channels (as WavFormat::channel_mask);
    // when not 0, "fmt " takes the extensible form that carries them.
    std::uint32_t channel_mask = 0;
};

// Bytes per stored sample: 4, 2 or 3.
std::size_t wav_sample_bytes(WavSampleFormat f);

// Whether the data fit: without RF64, more than 4,294,967,195 data bytes are
// refused ("WAV (RIFF) erlaubt höchstens 4 GiB – die Daten wären … GiB. …",
// Io with invalid_argument).
VoidResult check_wav_size(const WavStreamFormat& format);

// The header WavStreamWriter::start writes for `format` (44 to 116 bytes:
// the data follow right after it), or the size check's error.
Result<std::vector<unsigned char>> wav_stream_header(const WavStreamFormat& format);

// The samples as the writer stores them in format `f`: wav_sample_bytes(f)
// bytes each, one after the other, from `out` on.
void encode_wav_samples(WavSampleFormat f, std::span<const float> samples, unsigned char* out);

class WavStreamWriter {
public:
    // Checks the size and writes the header to `fd`, which stays the
    // caller's (it is neither synced nor closed here).
    static Result<WavStreamWriter> start(int fd, const WavStreamFormat& format);

    WavStreamWriter(WavStreamWriter&&) noexcept = default;
    WavStreamWriter& operator=(WavStreamWriter&&) noexcept = default;

    // Writes interleaved samples; blocks may end inside a frame. Writing
    // more than the header announced fails (Io, invalid_argument).
    VoidResult write(std::span<const float> samples);
    // Writes what is buffered and checks that exactly the announced number
    // of samples came (fewer: Io, invalid_argument).
    VoidResult finish();

    std::uint64_t samples_written() const { return written_; }

private:
    WavStreamWriter(int fd, WavSampleFormat sample_format, std::uint64_t samples);
    // The header for `samples` samples (whole frames or not).
    static Result<WavStreamWriter> start_samples(int fd, const WavStreamFormat& format, std::uint64_t samples);
    friend VoidResult write_wav_whole(const std::filesystem::path&, std::span<const float>, std::uint16_t,
                                      std::uint32_t, WavSampleFormat);
    VoidResult flush();

    int fd_ = -1;
    WavSampleFormat sample_format_ = WavSampleFormat::Float32;
    std::uint64_t expected_ = 0;
    std::uint64_t written_ = 0;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace tovu::audio
