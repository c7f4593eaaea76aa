// Shared pieces of the capture tests.
//
// Input devices without a sound card: an ALSA `file` PCM reads its samples
// from a named pipe that a feeder thread of the test fills in real time.
// ALSA's `null` plugin is not paced; reading the pipe paces the stream (the
// stream thread waits for the next period of data), and a `multi` plugin
// under it fixes the device's channel count.
//
// The feeder writes one device period (480 frames, the layer's 10 ms at
// 48 kHz) per write and only when the pipe has room for it, so a read of
// the stream never sees a part of a period (the `file` plugin counts a read
// that found less than a period in the pipe as a whole period all the
// same: a feeder of other pieces makes a device that runs ahead). While no stream reads, its
// time stands still: no opened stream gets a burst of the time before.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_support/alsa_test_config.hpp"
#include "test_support/shm_test_support.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"

namespace tovu::test {

// Frames per write: one period of the device layer's capture stream.
inline constexpr std::size_t kFeedPeriodFrames = 480;

// Sample `k` of the interleaved stream (k = frame x channels + channel).
using SampleSource = std::function<float(std::uint64_t k)>;

// A sample that encodes its own position exactly: k x 2^-24 (k below 2^24).
inline float ramp_sample(std::uint64_t k) {
    return float(k % (std::uint64_t{1} << 24)) * 0x1p-24f;
}
// The same in 16 bits: (k mod 2^16 - 2^15) x 2^-15, exact as a 16-bit sample.
inline float ramp16_sample(std::uint64_t k) {
    return float(std::int32_t(k % 65536) - 32768) * 0x1p-15f;
}
// The position mod 2^16 a 16-bit ramp sample tells.
inline std::uint32_t ramp16_position(float v) {
    return std::uint32_t(std::lround(v * 32768.0f) + 32768) % 65536;
}

// How the pipe carries the samples: 32-bit floats or 16-bit integers
// (x 2^15, rounded), both little-endian.
enum class FeedFormat { F32, S16 };

class PacedFifo {
public:
    PacedFifo(std::filesystem::path path, std::uint16_t channels, SampleSource source, std::uint32_t rate = 48000,
              FeedFormat format = FeedFormat::F32, std::size_t write_frames = kFeedPeriodFrames)
        : path_(std::move(path)),
          channels_(channels),
          rate_(rate),
          format_(format),
          write_frames_(write_frames),
          source_(std::move(source)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        // Read and write end in one: opening never waits, and readers that
        // come and go (device probes, restarts) never see an end of file.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("open fifo failed");
        capacity_ = std::size_t(::fcntl(fd_, F_GETPIPE_SZ));
        thread_ = std::thread([this] { feed(); });
    }
    ~PacedFifo() {
        stop_feeding();
        if (fd_ >= 0) ::close(fd_);
    }
    PacedFifo(const PacedFifo&) = delete;
    PacedFifo& operator=(const PacedFifo&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Frames written into the pipe so far.
    std::uint64_t frames_written() const { return written_.load(); }
    // Writes nothing more; returns the frames written.
    std::uint64_t stop_feeding() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return written_.load();
    }
    // The device stalls: nothing more is written, the pipe stays open (a
    // read of it waits). resume() goes on.
    void pause() { stop_feeding(); }
    // The device ends: nothing more is written and this end is closed, so
    // that a stream reading the pipe gets its end (and one that opens it
    // waits for a writer).
    void end() {
        stop_feeding();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // The device delivers again (after pause() or end()), its source going
    // on where it stood, paced from now on.
    void resume() {
        stop_feeding();
        if (fd_ < 0) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
            if (fd_ < 0) throw std::runtime_error("open fifo failed");
        }
        stop_ = false;
        thread_ = std::thread([this] { feed(); });
    }
    // Bytes in the pipe that no stream has read yet.
    std::size_t queued_bytes() const {
        int queued = 0;
        ::ioctl(fd_, FIONREAD, &queued);
        return std::size_t(queued);
    }
    std::size_t frame_bytes() const { return channels_ * (format_ == FeedFormat::S16 ? 2 : 4); }

private:
    static constexpr std::chrono::milliseconds kNoReader{300};
    static constexpr std::chrono::milliseconds kMaxLag{300};

    void feed() {
        const std::size_t bytes = write_frames_ * frame_bytes();
        std::vector<float> chunk(write_frames_ * channels_);
        std::vector<std::int16_t> chunk16(write_frames_ * channels_);
        // Paced from the frames written so far (a resumed feed goes on).
        auto start = std::chrono::steady_clock::now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(double(frames_) / rate_));
        std::optional<std::chrono::steady_clock::time_point> full_since;
        while (!stop_) {
            int queued = 0;
            ::ioctl(fd_, FIONREAD, &queued);
            if (std::size_t(queued) + bytes > capacity_ / 2) {
                // Full for a while: nobody reads (no stream open), and the
                // source's time stands still, so an opened stream starts with
                // what the pipe holds, as a device's does, not with the time
                // it was closed. A reader that is only late gets what it
                // missed, as from a device's buffer.
                const auto before = std::chrono::steady_clock::now();
                if (!full_since) full_since = before;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (before - *full_since > kNoReader) start += std::chrono::steady_clock::now() - before;
                continue;
            }
            full_since.reset();
            auto due =
                std::uint64_t(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * rate_);
            // This thread was held up (a busy machine): a device's buffer
            // holds a fraction of a second, and what came later than that
            // is lost to an overrun, never handed over at once. Only the
            // last kMaxLag is caught up; the source goes on where it stood.
            const auto max_lag = std::uint64_t(std::chrono::duration<double>(kMaxLag).count() * rate_);
            if (due > frames_ + max_lag) {
                start += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(double(due - frames_ - max_lag) / rate_));
                due = frames_ + max_lag;
            }
            if (frames_ >= due + write_frames_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            const std::uint64_t first = frames_ * channels_;
            for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = source_(first + i);
            const void* data = chunk.data();
            if (format_ == FeedFormat::S16) {
                for (std::size_t i = 0; i < chunk.size(); ++i)
                    chunk16[i] = std::int16_t(std::clamp(std::lround(chunk[i] * 32768.0f), -32768L, 32767L));
                data = chunk16.data();
            }
            if (::write(fd_, data, bytes) != ssize_t(bytes)) throw std::runtime_error("fifo write failed");
            frames_ += write_frames_;
            written_.store(frames_);
        }
    }

    std::filesystem::path path_;
    std::uint16_t channels_;
    std::uint32_t rate_;
    FeedFormat format_;
    std::size_t write_frames_;
    SampleSource source_;
    int fd_ = -1;
    std::size_t capacity_ = 0;
    std::atomic<bool> stop_{false};
    std::uint64_t frames_ = 0;  // written so far (the feeder's own)
    std::atomic<std::uint64_t> written_{0};
    std::thread thread_;
};

// Definition of a capture PCM `name` with `channels` channels that reads
// `fifo`, shown in the device hints as `description`.
inline void add_fifo_input(AlsaTestConfig& cfg, const std::string& name, const std::string& description,
                           const std::filesystem::path& fifo, std::uint16_t channels) {
    std::string slave = "type multi\n  slaves.a { pcm { type null } channels " + std::to_string(channels) + " }\n";
    for (std::uint16_t c = 0; c < channels; ++c)
        slave += "  bindings." + std::to_string(c) + " { slave a channel " + std::to_string(c) + " }\n";
    cfg.add_pcm(name + "_fixed", slave);
    cfg.add_pcm(name,
                "type file\n  slave.pcm " + AlsaTestConfig::quote(name + "_fixed") +
                    "\n  format \"raw\"\n  file \"/dev/null\"\n  infile " + AlsaTestConfig::quote(fifo.string()),
                description, AlsaTestConfig::Io::Input);
}

// A capture PCM `name` whose opening never returns: it reads a pipe that no
// one writes to (made at `fifo`).
inline void add_hanging_input(AlsaTestConfig& cfg, const std::string& name, const std::string& description,
                              const std::filesystem::path& fifo) {
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    cfg.add_pcm(name,
                "type file\n  slave.pcm { type null }\n  format \"raw\"\n  file \"/dev/null\"\n  infile " +
                    AlsaTestConfig::quote(fifo.string()),
                description, AlsaTestConfig::Io::Input);
}

// The test's ALSA configuration, applied, with one paced input `name`
// (shown as `description`) of `channels` channels as the default device.
struct DefaultFifoInput {
    DefaultFifoInput(const std::string& name, const std::string& description, std::uint16_t channels,
                     SampleSource source = ramp_sample)
        : fifo(alsa.dir() / "in.fifo", channels, std::move(source)) {
        add_fifo_input(alsa, name, description, fifo.path(), channels);
        alsa.set_default(name);
        alsa.apply();
    }

    AlsaTestConfig alsa;
    PacedFifo fifo;
};

// The raw files set aside in the session folder `dir` (session.alt-*.raw).
inline std::vector<std::filesystem::path> set_aside_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (audio::is_set_aside_raw(e.path())) out.push_back(e.path());
    return out;
}

}  // namespace tovu::test
