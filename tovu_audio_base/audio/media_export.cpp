#include "tovu/audio/media_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/ffmpeg_setup.hpp"
#include "tovu/audio/wav_writer.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {

namespace {

// Frames handed to ffmpeg per block.
constexpr std::uint64_t kBlockFrames = 65536;

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

std::optional<ExportCodec> codec_args_for(std::string_view extension, std::uint32_t kbps) {
    const std::string rate = fmt::format("{}k", kbps);
    if (extension == "flac") return ExportCodec{{"-codec:a", "flac"}, "flac", false, "FLAC (verlustfrei)"};
    if (extension == "opus")
        return ExportCodec{{"-codec:a", "libopus", "-b:a", rate, "-ar", "48000"},
                           "ogg",
                           false,
                           fmt::format("Opus, {} kbit/s, 48 kHz", kbps)};
    if (extension == "ogg" || extension == "oga")
        return ExportCodec{
            {"-codec:a", "libvorbis", "-b:a", rate}, "ogg", false, fmt::format("OGG Vorbis, {} kbit/s", kbps)};
    if (extension == "m4a")
        return ExportCodec{{"-codec:a", "aac", "-b:a", rate, "-movflags", "+faststart"},
                           "mp4",
                           false,
                           fmt::format("AAC (M4A), {} kbit/s", kbps)};
    if (extension == "mp3")
        // ID3v2.3: the version every player reads (ffmpeg writes 2.4 unless told).
        return ExportCodec{{"-codec:a", "libmp3lame", "-b:a", rate, "-id3v2_version", "3"},
                           "mp3",
                           true,
                           fmt::format("MP3, {} kbit/s", kbps)};
    return std::nullopt;
}

bool is_export_format_supported(const fs::path& path) {
    return codec_args_for(file_extension_lower(path), 192).has_value();
}

Result<std::string> export_with_ffmpeg(const ExportSource& source, std::uint32_t kbps, const fs::path& target,
                                       const std::optional<fs::path>& tag_source, std::stop_token stop) {
    const std::string ext = file_extension_lower(target);
    const auto codec = codec_args_for(ext, std::max<std::uint32_t>(kbps, 32));
    if (!codec) return std::unexpected(BaseError::ffmpeg(fmt::format("Nicht unterstütztes Exportformat: .{}", ext)));

    // A lossless target keeps the depth asked for: ffmpeg is fed it and
    // told to write it (from float it would write 24 bit).
    WavSampleFormat fed_format = codec->pcm16_intermediate ? WavSampleFormat::Pcm16 : WavSampleFormat::Float32;
    std::vector<std::string> depth_args;
    std::string label = codec->label;
    if (ext == "flac") {
        const std::uint16_t bits = source.bits == 16 ? 16 : 24;
        if (bits == 16) {
            fed_format = WavSampleFormat::Pcm16;
            depth_args = {"-sample_fmt", "s16"};
        } else if (source.bits == 24) {
            fed_format = WavSampleFormat::Pcm24;
        }
        label = fmt::format("FLAC {} bit (verlustfrei)", bits);
    }

    auto partial = AtomicFile::create(target);
    if (!partial) return std::unexpected(partial.error());

    FfmpegCommand command{audio::find_ffmpeg(), {"-y", "-v", "error", "-f", "wav", "-i", "-"}};
    if (tag_source) {
        for (std::string a : {std::string("-i"), ffmpeg_path_argument(*tag_source), std::string("-map"),
                              std::string("0:a"), std::string("-map_metadata"), std::string("1")})
            command.args.push_back(std::move(a));
    }
    command.args.insert(command.args.end(), codec->args.begin(), codec->args.end());
    command.args.insert(command.args.end(), depth_args.begin(), depth_args.end());
    command.args.push_back("-f");
    command.args.push_back(codec->container);
    command.args.push_back(ffmpeg_path_argument(partial->temp_path()));

    auto proc = FfmpegProcess::start(command, {.input = true, .output = false});
    if (!proc) return std::unexpected(proc.error());
    // A stop kills ffmpeg; the feeding below then fails at once.
    std::stop_callback on_stop(stop, [&proc] { proc->kill(); });

    // Feed the WAV stream block by block. A write error means ffmpeg stopped
    // reading; its own error text then says why.
    const std::uint16_t channels = source.channels == 0 ? 1 : source.channels;
    const WavStreamFormat format{fed_format, channels, source.sample_rate, source.frames, true};
    const VoidResult fed = [&]() -> VoidResult {
        SigpipeBlock no_sigpipe;
        auto writer = WavStreamWriter::start(proc->input_fd(), format);
        if (!writer) return std::unexpected(writer.error());
        std::vector<float> block(static_cast<std::size_t>(std::min(kBlockFrames, source.frames)) * channels);
        for (std::uint64_t frame = 0; frame < source.frames;) {
            const std::uint64_t n = std::min(kBlockFrames, source.frames - frame);
            const std::span<float> out(block.data(), static_cast<std::size_t>(n) * channels);
            source.read(frame * channels, out);
            if (auto r = writer->write(out); !r) return r;
            frame += n;
        }
        return writer->finish();
    }();
    proc->close_input();
    const VoidResult ran = proc->wait();
    if (stop.stop_requested()) return std::unexpected(BaseError::ffmpeg("Abgebrochen"));
    if (!ran) return std::unexpected(ran.error());
    if (!fed)
        return std::unexpected(BaseError::ffmpeg(fmt::format("Zwischen-WAV schreiben: {}", fed.error().to_string())));
    // A file that is replaced keeps who may read it.
    partial->keep_attributes_of(target);
    if (auto committed = partial->commit(); !committed)
        return std::unexpected(BaseError::io(fmt::format("Umbenennen auf {} fehlgeschlagen: {}",
                                                         to_utf8_lossy(target.native()), committed.error().message())));
    return label;
}

Result<std::vector<std::string>> scan_wav_chunks(const fs::path& path) {
    auto read_failure = [&](int err) {
        return std::unexpected(BaseError::media_file(fmt::format(
            "WAV lesen fuer Chunk-Scan ({}): {}", to_utf8_lossy(path.native()), io_error_errno(err).message())));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return read_failure(errno);
    const UniqueFd closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return read_failure(errno);
    if (!S_ISREG(st.st_mode)) return read_failure(EINVAL);
    const auto length = static_cast<std::uint64_t>(st.st_size);

    unsigned char head[12];
    const ssize_t got = pread_full(fd, head, sizeof head, 0);
    if (got < 0) return read_failure(errno);
    if (got < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::unexpected(BaseError::media_file("Keine gueltige WAV-Datei"));

    std::vector<std::string> extra;
    for (std::uint64_t offset = 12; offset + 8 <= length;) {
        unsigned char ch[8];
        const ssize_t n = pread_full(fd, ch, sizeof ch, offset);
        if (n < 0) return read_failure(errno);
        if (n < 8) break;  // the file shrank meanwhile
        std::string id(reinterpret_cast<const char*>(ch), 4);
        if (id != "fmt " && id != "data" && id != "fact") extra.push_back(std::move(id));
        const std::uint32_t size = le32(ch + 4);
        offset += 8 + std::uint64_t{size} + (size & 1u);
    }
    return extra;
}

}  // namespace tovu::audio
