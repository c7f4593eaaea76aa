// Audio files: WAV/RF64 reading into interleaved 32-bit floats, decoding of
// other media through the ffmpeg program, and WAV writing in three sample
// formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::audio {

namespace fs = std::filesystem;

struct WavFormat {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits_per_sample = 0;
    bool is_float = false;
};

struct WavData {
    // All samples, interleaved frame by frame, in file order.
    std::vector<float> samples;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits_per_sample = 0;
    bool is_float = false;
    // Samples that could not be read; they stand as 0.0 in `samples`.
    std::uint64_t unreadable_samples = 0;
};

// Reading and decoding fail with the Audio case: detail MediaFile for the
// file itself ("WAV lesen (<path>): <reason>"), Ffmpeg for the ffmpeg run
// ("ffmpeg nicht startbar: …", "ffmpeg fehlgeschlagen (Code …): …"); the
// display form is the text alone. Writers fail with the Io case.

// The file's format without reading samples.
Result<WavFormat> read_wav_format(const fs::path& path);
// The whole file. Integer data is scaled by 1 / 2^(bits - 1); 32- and 64-bit
// float data is taken as it is.
Result<WavData> read_wav_file(const fs::path& path);

// True for the extensions wav/wave (the file is not opened), else when the
// file starts with "RIFF", four size bytes, "WAVE".
bool is_wav_file(const fs::path& path);
// The last component's extension in lower case; empty for none, "..", or a
// name whose only dot is its first character.
std::string file_extension_lower(const fs::path& path);
// True for the compressed formats that are decoded through ffmpeg.
bool needs_ffmpeg_decode(const fs::path& path);

// Any supported media file as samples: WAV files are read directly, all
// others are converted by ffmpeg into a private temporary float WAV.
Result<WavData> decode_with_ffmpeg(const fs::path& path);

// A prepared ffmpeg command line: the program and its arguments (without
// the program name itself).
struct FfmpegCommand {
    fs::path program;
    std::vector<std::string> args;
};
// Runs the command with standard input from /dev/null and standard output
// and error captured, and waits for it. Errors: Audio with detail Ffmpeg.
VoidResult run_ffmpeg(const FfmpegCommand& command);

// WAV writers. `samples` is interleaved; channels 0 is written as 1. The
// file is created or truncated, written through an 8192-byte buffer and
// synced to disk. Data over 4,294,967,195 bytes is refused before the file
// is touched. 16/24-bit: samples are limited to -1..1, scaled by 32767 or
// 8388607 and truncated towards zero; NaN gives 0.
VoidResult write_wav_f32(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                         std::uint32_t sample_rate);
VoidResult write_wav_pcm16(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate);
VoidResult write_wav_pcm24(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate);

// Sample formats of the WAV writers.
enum class WavSampleFormat { Float32, Pcm16, Pcm24 };

// Largest data chunk the writers accept: the RIFF size fields are 32 bits.
inline constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 100;

// Bytes of the data chunk for `samples` samples in `format`.
std::uint64_t wav_data_bytes(WavSampleFormat format, std::uint64_t samples);

// A WAV file written block by block in bounded memory, byte for byte what the
// whole-buffer writers above give for the same samples. The header is
// written first (for `expected_samples`, or 0) and rewritten by finish() when
// the count differs. A count over kMaxWavDataBytes is refused: an expected
// count before the file is touched, otherwise at the write that crosses it.
// The descriptor closes with the writer; finish() flushes and syncs. A
// writer that is dropped unfinished leaves what it wrote (callers write to a
// temporary name).
class WavStreamWriter {
public:
    static Result<WavStreamWriter> create(const fs::path& path, WavSampleFormat format, std::uint16_t channels,
                                          std::uint32_t sample_rate,
                                          std::optional<std::uint64_t> expected_samples = std::nullopt);
    WavStreamWriter(WavStreamWriter&&) noexcept;
    WavStreamWriter& operator=(WavStreamWriter&&) noexcept;
    ~WavStreamWriter();

    // Interleaved samples; a block need not end on a frame boundary.
    VoidResult write(std::span<const float> samples);
    // Flushes, puts the final counts into the header, syncs and closes.
    VoidResult finish();
    std::uint64_t samples_written() const;

private:
    struct State;
    explicit WavStreamWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A WAV file read block by block: the samples read_wav_file gives, in the
// same order and scaling, including the silence that stands for samples the
// header promised but the file lacks (counted in unreadable_samples()).
class WavStreamReader {
public:
    // Errors as read_wav_file's.
    static Result<WavStreamReader> open(const fs::path& path);
    WavStreamReader(WavStreamReader&&) noexcept;
    WavStreamReader& operator=(WavStreamReader&&) noexcept;
    ~WavStreamReader();

    const WavFormat& format() const;
    // Fills `out` with whole frames (out.size() must hold at least one) and
    // gives the number of samples written; 0 at the end.
    std::size_t read(std::span<float> out);
    std::uint64_t unreadable_samples() const;

private:
    struct State;
    explicit WavStreamReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tovu::audio
