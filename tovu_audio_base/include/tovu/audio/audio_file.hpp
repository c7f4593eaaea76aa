// Audio files: WAV/RF64 reading into interleaved 32-bit floats, decoding of
// other media through the ffmpeg program, and WAV writing in three sample
// formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::audio {

struct WavFormat {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits_per_sample = 0;
    bool is_float = false;
    // The speaker positions of an extensible WAV file's channels (its
    // dwChannelMask: bit 0 front left, 1 front right, 2 centre, 3 LFE, 4 and
    // 5 back left and right, 9 and 10 side left and right, …, assigned to
    // the channels in order); 0 when the file names none (any other WAV, a
    // decoded stream).
    std::uint32_t channel_mask = 0;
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
    // Samples the header promised beyond the end of the file (cut off or a
    // damaged size field); they are not in `samples`.
    std::uint64_t missing_samples = 0;
};

// Reading and decoding fail with the Audio case: detail MediaFile for the
// file itself ("WAV lesen (<path>): <reason>"), Ffmpeg for the ffmpeg run
// ("ffmpeg nicht startbar: …", "ffmpeg fehlgeschlagen (Code …): …"); the
// display form is the text alone. Writers fail with the Io case.

// Takes a file's samples block by block as they are read, so that the
// caller decides where they go (no second copy of a long file).
struct SampleSink {
    // Called once before the first block. `frames` is the length when the
    // source knows it in advance (a regular WAV file), else nothing.
    std::function<VoidResult(const WavFormat& format, std::optional<std::uint64_t> frames)> begin;
    // Interleaved samples; a block may end inside a frame. An error stops
    // the reading and is returned as it is.
    std::function<VoidResult(std::span<const float> samples)> samples;
    // Optional, in place of `samples`: takes each block over as it was read
    // (about 2^20 samples of whole frames), so the samples are never copied
    // after reading.
    std::function<VoidResult(std::vector<float>&& block)> take = {};
    // Optional, with `take`: sees each block (the index of its first sample
    // and its samples) on the thread that read it, before `take` gets it. A
    // regular file is read on several threads at once, so calls come in any
    // order and at the same time; a block read behind a part of the file
    // that could not be read may be seen and then dropped. Must not throw.
    // Blocks hold whole frames; every block but the last holds the same
    // number of frames, a multiple of 256 while a frame has at most 4096
    // samples.
    std::function<void(std::uint64_t first_sample, std::span<const float> block)> look = {};
};

// What a streamed read delivered.
struct StreamSummary {
    WavFormat format;
    std::uint64_t samples = 0;             // all samples handed to the sink
    std::uint64_t unreadable_samples = 0;  // of those, silence for unreadable data inside the file
    std::uint64_t missing_samples = 0;     // promised by the header beyond the file's end, not handed over
};

// The file's format without reading samples.
Result<WavFormat> read_wav_format(const std::filesystem::path& path);
// Where an open RIFF/RF64 WAV file's sample data starts and how many bytes
// its header gives it (the file may hold less). None when the header leaves
// the length open or cannot be walked.
struct WavDataChunk {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};
std::optional<WavDataChunk> wav_data_chunk(int fd);
// read_wav_file's samples handed to `sink` block by block.
Result<StreamSummary> stream_wav_file(const std::filesystem::path& path, const SampleSink& sink);
// The whole file. Integer data is scaled by 1 / 2^(bits - 1); 32- and 64-bit
// float data is taken as it is.
Result<WavData> read_wav_file(const std::filesystem::path& path);

// True for the extensions wav/wave (the file is not opened), else when the
// file starts with "RIFF", four size bytes, "WAVE".
bool is_wav_file(const std::filesystem::path& path);
// The last component's extension in lower case; empty for none, "..", or a
// name whose only dot is its first character.
std::string file_extension_lower(const std::filesystem::path& path);
// True for the compressed formats that are decoded through ffmpeg.
bool needs_ffmpeg_decode(const std::filesystem::path& path);

// Any supported media file as samples: WAV files are read directly, all
// others are decoded by ffmpeg to 32-bit float and read from its output
// through a pipe (no temporary file). ffmpeg gets the file's absolute path,
// so a name with ':' or a leading '-' is never taken for a protocol or an
// option.
Result<WavData> decode_with_ffmpeg(const std::filesystem::path& path);
// decode_with_ffmpeg's samples handed to `sink` block by block. Only a
// regular file is read. Once `stop` is requested a running ffmpeg is killed
// and the read ends with "Abgebrochen".
Result<StreamSummary> stream_media_file(const std::filesystem::path& path, const SampleSink& sink,
                                        std::stop_token stop = {});

// A prepared ffmpeg command line: the program and its arguments (without
// the program name itself).
struct FfmpegCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
};
// Runs the command with standard input from /dev/null, standard output
// discarded and standard error captured, and waits for it. Errors: Audio
// with detail Ffmpeg.
VoidResult run_ffmpeg(const FfmpegCommand& command);

// A running ffmpeg with channels to its standard input and/or output (stream
// sockets, read and written like pipes); standard error is kept in memory
// for the error text. ffmpeg runs in a process group of its own (a wrapper
// script's programs are in it too): ending the object without wait() kills
// the group and reaps ffmpeg, and wait() ends what is left of the group once
// ffmpeg has ended. The process dies with the thread that started it (and
// with the program), so that thread waits for it.
class FfmpegProcess {
public:
    struct Pipes {
        bool input = false;   // else /dev/null
        bool output = false;  // else discarded
    };
    static Result<FfmpegProcess> start(const FfmpegCommand& command, Pipes pipes);
    FfmpegProcess(FfmpegProcess&& other) noexcept;
    FfmpegProcess& operator=(FfmpegProcess&&) = delete;
    ~FfmpegProcess();

    // The process id (-1 once it was waited for).
    int pid() const {
        std::lock_guard lock(child_->mutex);
        return child_->pid;
    }
    // Our ends of the channels (-1 when not asked for or closed).
    int input_fd() const { return in_fd_; }
    int output_fd() const { return out_fd_; }
    // Writes to ffmpeg's input. A process that has stopped reading gives an
    // error (never SIGPIPE).
    VoidResult write_input(std::span<const std::byte> bytes);
    void close_input();
    // Closes our pipe ends, waits for the end and gives success or the
    // error text of run_ffmpeg.
    VoidResult wait();
    // Kills the process group unless ffmpeg has been waited for, and ends a
    // read of its output or a write to its input that is under way (also
    // while a process outside the group holds the other end); any thread,
    // also while another one waits.
    void kill();

private:
    FfmpegProcess() = default;
    // The process ID, cleared under the lock once the process is reaped, so
    // that a kill never hits a reused ID.
    struct Child {
        std::mutex mutex;
        int pid = -1;
    };
    std::unique_ptr<Child> child_ = std::make_unique<Child>();
    int in_fd_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;  // an in-memory file holding standard error
};

// A path as ffmpeg must be given it: absolute, so that neither ':' nor a
// leading '-' changes its meaning.
std::string ffmpeg_path_argument(const std::filesystem::path& path);

// WAV writers. `samples` is interleaved; channels 0 is written as 1. The
// file is created or truncated, written through an 8192-byte buffer and
// synced to disk. Data over 4,294,967,195 bytes is refused before the file
// is touched. 16/24-bit: samples are scaled by 32768 or 8388608, rounded to
// the nearest step and limited to the format's range; NaN gives 0 (see
// wav_writer.hpp).
VoidResult write_wav_f32(const std::filesystem::path& path, std::span<const float> samples, std::uint16_t channels,
                         std::uint32_t sample_rate);
VoidResult write_wav_pcm16(const std::filesystem::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate);
VoidResult write_wav_pcm24(const std::filesystem::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate);

}  // namespace tovu::audio
