#include "fileio/save.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "fileio/document_files.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/media_export.hpp"
#include "tovu/audio/wav_writer.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace {

// Frames converted and written per block.
constexpr std::uint64_t kBlockFrames = 65536;

std::string shown(const fs::path& p) {
    return to_utf8_lossy(p.native());
}

BaseError save_error(std::string text) {
    return BaseError::io(std::move(text));
}

// TPDF dither of one step of 16-bit full scale: the same noise for every
// save, so equal documents give equal files.
class Dither {
public:
    void apply(std::span<float> samples) {
        for (float& x : samples) {
            const double u1 = static_cast<double>(next() >> 40) / 16777216.0;
            const double u2 = static_cast<double>(next() >> 40) / 16777216.0;
            const float noise = static_cast<float>((u1 - u2) / 32768.0);
            x = std::clamp(x + noise, -1.0f, 1.0f);
        }
    }

private:
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::uint64_t state_ = 1953461878;
};

// Copies `from` to `bak` through a temporary file beside it and gives it the
// name only when no such file exists by then.
VoidResult make_backup(const fs::path& from, const fs::path& bak) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::unexpected(io_error_errno(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    auto out = AtomicFile::create(bak);
    if (!out) return std::unexpected(out.error());
    for (;;) {
        const ssize_t n = ::sendfile(out->fd(), in, nullptr, std::size_t{1} << 30);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(io_error_errno(errno));
        if (n == 0) break;
    }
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
    if (rate != job.sample_rate)
        return std::unexpected(save_error(
            fmt::format("Abtastratenwandlung {} → {} Hz nicht möglich", job.sample_rate, rate)));
    const WavChoice choice = wav_choice(job.save_format, job.source_format);
    const bool dither = choice.bits == 16 && job.dither_16bit;
    const audio::WavSampleFormat sample_format = choice.is_float ? audio::WavSampleFormat::Float32
                                                 : choice.bits == 24 ? audio::WavSampleFormat::Pcm24
                                                                     : audio::WavSampleFormat::Pcm16;
    const std::uint64_t frames = job.samples.size() / channels;

    auto file = AtomicFile::create(job.target);
    if (!file) return std::unexpected(save_error(fmt::format("WAV schreiben: {}", file.error().message())));
    auto written = [&]() -> VoidResult {
        // Beyond the RIFF limit the file becomes RF64 rather than unsaveable.
        auto writer = audio::WavStreamWriter::start(file->fd(), {sample_format, channels, rate, frames, true});
        if (!writer) return std::unexpected(writer.error());
        Dither noise;
        if (auto r = for_each_block(job.samples, channels,
                                    [&](std::span<float> block) {
                                        if (dither) noise.apply(block);
                                        return writer->write(block);
                                    });
            !r)
            return r;
        return writer->finish();
    }();
    if (!written) return std::unexpected(save_error(fmt::format("WAV schreiben: {}", written.error().message())));
    if (auto committed = file->commit(); !committed)
        return std::unexpected(save_error(
            fmt::format("Umbenennen auf {} fehlgeschlagen: {}", shown(job.target), committed.error().message())));
    return fmt::format("WAV {} bit{}, {} Hz{}", choice.bits, choice.is_float ? " float" : "", rate,
                       dither ? ", TPDF-Dither" : "");
}

Result<std::string> save_compressed(const SaveJob& job) {
    const std::uint16_t channels = job.channels == 0 ? 1 : job.channels;
    const audio::ExportSource source{
        [&](std::uint64_t first, std::span<float> out) { job.samples.read(first, out); },
        job.samples.size() / channels, channels, job.sample_rate};
    return audio::export_with_ffmpeg(source, job.mp3_bitrate, job.target, job.source_path);
}

}  // namespace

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

Result<SaveOutcome> save_document(const SaveJob& job) {
    if (auto holder = is_file_locked(job.target))
        return std::unexpected(save_error(fmt::format("Zieldatei ist durch Prozess {} gesperrt", *holder)));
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
    auto detail = audio::needs_ffmpeg_decode(job.target) ? save_compressed(job) : save_wav(job);
    if (!detail) return std::unexpected(detail.error());
    return SaveOutcome{fmt::format("Gespeichert: {}", shown(job.target)), std::move(*detail)};
}

}  // namespace tovu::editor
