#include "fileio/save.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fileio/document_files.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/media_export.hpp"
#include "tovu/audio/wav_writer.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"
#include "tovu/resample/resample.hpp"

namespace fs = std::filesystem;

// The lanes of the dither are internal and inlined: the note that passing
// 32-byte vectors changes the calling convention does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tovu::editor {

namespace {

// Frames converted and written per block.
constexpr std::uint64_t kBlockFrames = 65536;
// Bytes written between two starts of writeback.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{32} << 20;

std::string shown(const fs::path& p) {
    return to_utf8_lossy(p.native());
}

BaseError save_error(std::string text) {
    return BaseError::io(std::move(text));
}

// TPDF dither for a 16-bit save: the sum of two independent uniform values
// of ±half a step each (here the difference of two uniform 24-bit fractions
// u1 − u2 of one step, the same distribution), added before the writer
// rounds to the nearest step. The error left is then independent of the
// signal: no distortion, only a steady noise floor. A sample already on the
// 16-bit grid gets none, so digital silence stays silent and unedited 16-bit
// audio is written back unchanged. The noise is the same for every save, so
// equal documents give equal files. Eight xorshift generators run side by
// side (two groups of four lanes), so that four samples get their noise at
// once; u1 − u2 is exact in a float.
class Dither {
public:
    Dither() {
        // Distinct non-zero seeds from one fixed number (splitmix64).
        std::uint64_t seed = 1953461878;
        auto next_seed = [&] {
            std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return (z ^ (z >> 31)) | 1;
        };
        for (int i = 0; i < 4; ++i) a_[i] = next_seed();
        for (int i = 0; i < 4; ++i) b_[i] = next_seed();
    }

    void apply(std::span<float> samples) {
        float* p = samples.data();
        const std::size_t n = samples.size();
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            Floats v;
            std::memcpy(&v, p + i, sizeof v);
            v = dithered(v, noise());
            std::memcpy(p + i, &v, sizeof v);
        }
        if (i < n) {
            Floats v{};
            std::memcpy(&v, p + i, (n - i) * sizeof(float));
            v = dithered(v, noise());
            std::memcpy(p + i, &v, (n - i) * sizeof(float));
        }
    }

private:
    typedef std::uint64_t Words __attribute__((vector_size(32)));
    typedef std::int32_t Ints __attribute__((vector_size(16)));
    typedef float Floats __attribute__((vector_size(16)));

    [[gnu::always_inline]] static Floats dithered(Floats v, Floats z) {
        // Whole steps inside full scale are on the grid (NaN and values
        // beyond full scale are not: they are compared as half a step).
        const Floats steps = v * 32768.0f;
        const Floats inside = steps >= -32768.0f && steps <= 32768.0f ? steps : Floats{} + 0.5f;
        const Floats whole = __builtin_convertvector(__builtin_convertvector(inside, Ints), Floats);
        v = whole == inside ? v : v + z;
        // As std::clamp: a NaN stays as it is.
        v = v < -1.0f ? Floats{} - 1.0f : v;
        v = v > 1.0f ? Floats{} + 1.0f : v;
        return v;
    }
    [[gnu::always_inline]] static Words step(Words& s) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    [[gnu::always_inline]] Floats noise() {
        const Ints d = __builtin_convertvector(step(a_) >> 40, Ints) - __builtin_convertvector(step(b_) >> 40, Ints);
        return __builtin_convertvector(d, Floats) * 0x1p-39f;
    }

    Words a_{}, b_{};
};

// Blocks handed from a producer thread to the consumer, at most `kDepth`
// waiting, so that converting the next block overlaps writing this one.
class BlockPipe {
public:
    // Producer side: false once the consumer gave up.
    bool put(std::vector<float> block) {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return queue_.size() < kDepth || abandoned_; });
        if (abandoned_) return false;
        queue_.push_back(std::move(block));
        ready_.notify_one();
        return true;
    }
    void close(VoidResult outcome) {
        std::lock_guard lock(mutex_);
        closed_ = true;
        outcome_ = std::move(outcome);
        ready_.notify_one();
    }
    // Consumer side: the next block, or nothing at the end.
    std::optional<std::vector<float>> get() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) return std::nullopt;
        std::vector<float> block = std::move(queue_.front());
        queue_.pop_front();
        space_.notify_one();
        return block;
    }
    void abandon() {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        space_.notify_one();
    }
    // The producer's outcome, after get() gave nothing.
    VoidResult outcome() {
        std::lock_guard lock(mutex_);
        return outcome_;
    }

private:
    static constexpr std::size_t kDepth = 4;
    std::mutex mutex_;
    std::condition_variable ready_, space_;
    std::deque<std::vector<float>> queue_;
    bool closed_ = false;
    bool abandoned_ = false;
    VoidResult outcome_;
};

// Copies `from` to `bak` through a temporary file beside it and gives it the
// name only when no such file exists by then.
VoidResult make_backup(const fs::path& from, const fs::path& bak) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::unexpected(io_error_errno(errno));
    const UniqueFd closer(in);
    auto out = AtomicFile::create(bak);
    if (!out) return std::unexpected(out.error());
    for (;;) {
        const ssize_t n = ::sendfile(out->fd(), in, nullptr, std::size_t{1} << 30);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(io_error_errno(errno));
        if (n == 0) break;
    }
    // The copy is the original's in everything but the name.
    out->keep_attributes_of(from);
    return out->commit(AtomicFile::Replace::No);
}

// Hands the samples to `write` in blocks of whole frames.
template <class Write>
VoidResult for_each_block(const SampleStore& samples, std::uint16_t channels, Write&& write) {
    const std::uint64_t total = samples.size() / channels * channels;
    std::vector<float> block(static_cast<std::size_t>(std::min(total, kBlockFrames * channels)));
    for (std::uint64_t pos = 0; pos < total;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), total - pos));
        const std::span<float> out(block.data(), n);
        samples.read(pos, out);
        if (auto r = write(out); !r) return r;
        pos += n;
    }
    return {};
}

Result<std::string> save_wav(const SaveJob& job) {
    const std::uint16_t channels = job.channels == 0 ? 1 : job.channels;
    const std::uint32_t rate = job.save_rate == 0 ? job.sample_rate : job.save_rate;
    const WavChoice choice = wav_choice(job.save_format, job.source_format);
    const bool dither = choice.bits == 16 && job.dither_16bit;
    const audio::WavSampleFormat sample_format = choice.is_float     ? audio::WavSampleFormat::Float32
                                                 : choice.bits == 24 ? audio::WavSampleFormat::Pcm24
                                                                     : audio::WavSampleFormat::Pcm16;
    const std::uint64_t in_frames = job.samples.size() / channels;

    // Another rate: converted block by block on the way to the file.
    std::optional<resample::ResampleStream> converter;
    std::uint64_t frames = in_frames;
    if (rate != job.sample_rate) {
        auto made = resample::ResampleStream::create(job.sample_rate, rate, channels);
        if (!made)
            return std::unexpected(
                save_error(fmt::format("Abtastratenwandlung fehlgeschlagen: {}", made.error().message())));
        converter.emplace(std::move(*made));
        frames = resample::resampled_frames(in_frames, job.sample_rate, rate);
    }

    auto file = AtomicFile::create(job.target);
    if (!file) return std::unexpected(save_error(fmt::format("WAV schreiben: {}", file.error().message())));
    bool conversion_failed = false;
    auto written = [&]() -> VoidResult {
        // Beyond the RIFF limit the file becomes RF64 rather than unsaveable.
        // The speaker positions go with the channels they were given for.
        const std::uint32_t mask = job.source_format.channels == channels ? job.source_format.channel_mask : 0;
        auto writer = audio::WavStreamWriter::start(file->fd(), {sample_format, channels, rate, frames, true, mask});
        if (!writer) return std::unexpected(writer.error());
        Dither noise;
        // Writeback is started every few megabytes, so the disk works while
        // we write and the sync before the rename finds little left to do.
        const std::uint64_t sample_bytes = audio::wav_sample_bytes(sample_format);
        std::uint64_t unsynced = 0;
        auto put = [&](std::span<float> block) -> VoidResult {
            if (dither) noise.apply(block);
            if (auto r = writer->write(block); !r) return r;
            unsynced += block.size() * sample_bytes;
            if (unsynced >= kWritebackBytes) {
                ::sync_file_range(file->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
                unsynced = 0;
            }
            return {};
        };
        if (!converter) {
            if (auto r = for_each_block(job.samples, channels, put); !r) return r;
            return writer->finish();
        }
        // Conversion runs on a thread of its own, a few blocks ahead.
        BlockPipe pipe;
        std::jthread producer([&] {
            std::vector<float> converted;
            auto step = [&](auto&& convert) -> VoidResult {
                if (auto r = convert(); !r) return r;
                if (!converted.empty() && !pipe.put(std::exchange(converted, {})))
                    return std::unexpected(BaseError::io("abgebrochen"));
                return {};
            };
            VoidResult r;
            try {
                r = for_each_block(job.samples, channels, [&](std::span<float> block) {
                    return step([&] { return converter->push(block, converted); });
                });
                if (r) r = step([&] { return converter->finish(converted); });
            } catch (const std::bad_alloc&) {
                r = std::unexpected(BaseError::io("zu wenig Speicher"));
            }
            pipe.close(std::move(r));
        });
        VoidResult out;
        while (auto block = pipe.get()) {
            if (out) out = put(*block);
            if (!out) pipe.abandon();
        }
        producer.join();
        if (!out) return out;
        if (auto r = pipe.outcome(); !r) {
            conversion_failed = true;
            return r;
        }
        return writer->finish();
    }();
    if (!written) {
        if (conversion_failed)
            return std::unexpected(
                save_error(fmt::format("Abtastratenwandlung fehlgeschlagen: {}", written.error().message())));
        return std::unexpected(save_error(fmt::format("WAV schreiben: {}", written.error().message())));
    }
    // A file that is replaced keeps who may read it.
    file->keep_attributes_of(job.target);
    if (auto committed = file->commit(); !committed)
        return std::unexpected(save_error(
            fmt::format("Umbenennen auf {} fehlgeschlagen: {}", shown(job.target), committed.error().message())));
    return fmt::format("WAV {} bit{}, {} Hz{}", choice.bits, choice.is_float ? " float" : "", rate,
                       dither ? ", TPDF-Dither" : "");
}

Result<std::string> save_compressed(const SaveJob& job, std::stop_token stop) {
    // A lossless target keeps the depth a WAV save would write.
    const WavChoice choice = wav_choice(job.save_format, job.source_format);
    const std::uint16_t bits = choice.is_float ? 0 : choice.bits;
    return audio::export_with_ffmpeg(export_source_of(job.samples, job.channels, job.sample_rate, bits,
                                                      job.dither_16bit && lossless_target(job.target)),
                                     job.mp3_bitrate, job.target, job.source_path, stop);
}

}  // namespace

audio::ExportSource export_source_of(const SampleStore& samples, std::uint16_t channels, std::uint32_t sample_rate,
                                     std::uint16_t bits, bool dither_16bit) {
    const std::uint16_t ch = channels == 0 ? 1 : channels;
    if (bits == 16 && dither_16bit) {
        // Blocks are read in order, so one generator serves the whole file.
        auto noise = std::make_shared<Dither>();
        return {[&samples, noise](std::uint64_t first, std::span<float> out) {
                    samples.read(first, out);
                    noise->apply(out);
                },
                samples.size() / ch, ch, sample_rate, bits};
    }
    return {[&samples](std::uint64_t first, std::span<float> out) { samples.read(first, out); }, samples.size() / ch,
            ch, sample_rate, bits};
}

bool lossless_target(const fs::path& target) {
    return audio::file_extension_lower(target) == "flac";
}

std::uint16_t kept_bits(const SourceFormat& source) {
    if (source.is_float) return 0;
    if (source.bits_per_sample <= 16) return 16;
    return source.bits_per_sample == 24 ? 24 : 0;
}

WavChoice wav_choice(SaveFormat format, const SourceFormat& source) {
    switch (format) {
        case SaveFormat::Float32:
            return {32, true};
        case SaveFormat::Pcm24:
            return {24, false};
        case SaveFormat::Pcm16:
            return {16, false};
        case SaveFormat::AsSource:
            break;
    }
    if (source.is_float) return {32, true};
    if (source.bits_per_sample == 24) return {24, false};
    return {16, false};
}

Result<SaveOutcome> save_document(const SaveJob& job, std::stop_token stop) {
    if (auto holder = is_file_locked(job.target))
        return std::unexpected(save_error(fmt::format("Zieldatei ist durch Prozess {} gesperrt", *holder)));
    remove_stale_save_temps(job.target);
    if (job.backup) {
        const fs::path bak = path_with_added_extension(job.target, "bak");
        std::error_code ec;
        const bool target_exists = fs::exists(job.target, ec);
        const bool bak_exists = fs::exists(fs::symlink_status(bak, ec));
        if (target_exists && !bak_exists) {
            if (auto made = make_backup(job.target, bak); !made)
                return std::unexpected(
                    save_error(fmt::format("Sicherung {} fehlgeschlagen: {}", shown(bak), made.error().message())));
        }
    }
    const bool compressed = audio::needs_ffmpeg_decode(job.target);
    auto detail = compressed ? save_compressed(job, stop) : save_wav(job);
    if (!detail) return std::unexpected(detail.error());
    std::optional<SourceFormat> written;
    if (!compressed) {
        const std::uint16_t channels = job.channels == 0 ? 1 : job.channels;
        const WavChoice choice = wav_choice(job.save_format, job.source_format);
        written =
            SourceFormat{job.save_rate == 0 ? job.sample_rate : job.save_rate, channels, choice.bits, choice.is_float,
                         job.source_format.channels == channels ? job.source_format.channel_mask : 0};
    }
    return SaveOutcome{fmt::format("Gespeichert: {} ({})", shown(job.target), *detail), std::move(*detail), written};
}

}  // namespace tovu::editor
