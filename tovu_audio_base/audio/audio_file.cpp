#include "tovu/audio/audio_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <bit>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "tovu/audio/ffmpeg_setup.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"

extern char** environ;

namespace tovu::audio {

namespace {

// ---------------------------------------------------------------- reading

std::string display(const fs::path& p) {
    return to_utf8_lossy(p.native());
}

bool has_nul(const fs::path& p) {
    return p.native().find('\0') != std::string::npos;
}

BaseError read_error(const fs::path& path, std::string_view reason) {
    return BaseError::media_file(fmt::format("WAV lesen ({}): {}", display(path), reason));
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t le64(const unsigned char* p) {
    return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
}

// Reads exactly n bytes at `offset` without moving the descriptor's position.
bool read_at(int fd, std::uint64_t offset, unsigned char* buf, std::size_t n) {
    return read_all_at_fd(fd, std::as_writable_bytes(std::span(buf, n)), offset).has_value();
}

// The length of the sample data the file's header promises, in bytes: the
// "data" chunk's size, for RF64/BW64 the 64-bit size in its "ds64" chunk.
// None when the header leaves the length open (0xFFFFFFFF, as a program that
// streams writes it) or cannot be walked. The file itself may hold less.
std::optional<std::uint64_t> promised_data_bytes(int fd) {
    unsigned char head[12];
    if (!read_at(fd, 0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0) return std::nullopt;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    if (!rf64 && std::memcmp(head, "RIFF", 4) != 0) return std::nullopt;
    std::optional<std::uint64_t> ds64_data;
    std::uint64_t offset = 12;
    for (int chunk = 0; chunk < 1024; ++chunk) {
        unsigned char ch[8];
        if (!read_at(fd, offset, ch, sizeof ch)) return std::nullopt;
        const std::uint32_t size = le32(ch + 4);
        if (rf64 && std::memcmp(ch, "ds64", 4) == 0) {
            unsigned char ds[16];  // RIFF size, data size
            if (size >= sizeof ds && read_at(fd, offset + 8, ds, sizeof ds)) ds64_data = le64(ds + 8);
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (size == 0xFFFFFFFFu) return rf64 ? ds64_data : std::nullopt;
            return size;
        }
        offset += 8 + std::uint64_t(size) + (size & 1u);
    }
    return std::nullopt;
}

// An open WAV file. libsndfile reads from our own descriptor so that it is
// opened close-on-exec (decodes and ffmpeg runs happen on worker threads).
class WavReader {
public:
    WavReader() = default;
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;
    ~WavReader() {
        if (file_) sf_close(file_);
        if (fd_ >= 0) ::close(fd_);
    }

    // Opens the file; the error carries the "WAV lesen" frame.
    VoidResult open(const fs::path& path) {
        if (has_nul(path)) return std::unexpected(read_error(path, "file name contained an unexpected NUL byte"));
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return std::unexpected(read_error(path, io_error_errno(errno).message()));
        file_ = sf_open_fd(fd_, SFM_READ, &info_, SF_FALSE);
        if (!file_) {
            // The parser's own detail stays in parentheses for support.
            std::string detail = sf_strerror(nullptr);
            while (!detail.empty() && (detail.back() == '.' || detail.back() == ' ')) detail.pop_back();
            return std::unexpected(read_error(path, fmt::format("keine lesbare WAV-Datei ({})", detail)));
        }

        const int major = info_.format & SF_FORMAT_TYPEMASK;
        if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64)
            return std::unexpected(read_error(path, "keine WAV-Datei"));
        switch (info_.format & SF_FORMAT_SUBMASK) {
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_S8:
                format_.bits_per_sample = 8;
                break;
            case SF_FORMAT_PCM_16:
                format_.bits_per_sample = 16;
                break;
            case SF_FORMAT_PCM_24:
                format_.bits_per_sample = 24;
                break;
            case SF_FORMAT_PCM_32:
                format_.bits_per_sample = 32;
                break;
            case SF_FORMAT_FLOAT:
                format_.bits_per_sample = 32;
                format_.is_float = true;
                break;
            case SF_FORMAT_DOUBLE:
                format_.bits_per_sample = 64;
                format_.is_float = true;
                break;
            default:
                return std::unexpected(read_error(path, "nicht unterstütztes Sample-Format (nur PCM und Gleitkomma)"));
        }
        if (info_.channels <= 0 || info_.channels > std::numeric_limits<std::uint16_t>::max() || info_.samplerate <= 0)
            return std::unexpected(read_error(path, "ungültige Kanalzahl oder Abtastrate"));
        format_.channels = static_cast<std::uint16_t>(info_.channels);
        format_.sample_rate = static_cast<std::uint32_t>(info_.samplerate);
        // 8-bit data takes one byte, 24-bit three: the width of the stored sample.
        const std::uint64_t frame_bytes = std::uint64_t(format_.bits_per_sample + 7) / 8 * format_.channels;
        if (auto bytes = promised_data_bytes(fd_)) promised_samples_ = *bytes / frame_bytes * format_.channels;
        path_ = path;
        return {};
    }

    const WavFormat& format() const { return format_; }

    // Whole frames into `out`; after the file's end, the silence that stands
    // for promised but missing samples; 0 at the end.
    std::size_t read_block(std::span<float> out) {
        const std::size_t channels = format_.channels;
        const std::size_t frames = out.size() / channels;
        if (frames == 0) return 0;
        if (!at_end_) {
            sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
            const sf_count_t n = sf_readf_float(file_, out.data(), static_cast<sf_count_t>(frames));
            if (n > 0) {
                const std::size_t got = static_cast<std::size_t>(n) * channels;
                delivered_ += got;
                return got;
            }
            at_end_ = true;
            const bool length_known = info_.frames >= 0 && info_.frames != SF_COUNT_MAX;
            const std::uint64_t present = length_known ? static_cast<std::uint64_t>(info_.frames) * channels : 0;
            declared_ = std::max(present, promised_samples_.value_or(0));
        }
        if (delivered_ >= declared_) return 0;
        const auto fill = static_cast<std::size_t>(std::min<std::uint64_t>(frames * channels, declared_ - delivered_));
        std::fill_n(out.begin(), fill, 0.0f);
        delivered_ += fill;
        unreadable_ += fill;
        return fill;
    }
    std::uint64_t unreadable() const { return unreadable_; }

    // Reads every sample as float. Integer data comes normalised by
    // 1 / 2^(bits - 1) (exact: a power of two), float data unchanged; 64-bit
    // floats are rounded to the nearest 32-bit float.
    VoidResult read_all(WavData& out) {
        const std::size_t channels = format_.channels;
        const bool length_known = info_.frames >= 0 && info_.frames != SF_COUNT_MAX;
        // libsndfile limits the data length to what the file holds, so this
        // count is a safe reservation; the header may promise more.
        const std::uint64_t present = length_known ? static_cast<std::uint64_t>(info_.frames) * channels : 0;
        if (length_known) out.samples.reserve(present);

        sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        // About 64k samples per read, whatever the channel count.
        const auto chunk_frames = static_cast<sf_count_t>(std::max<std::size_t>(1, 65536 / channels));
        std::vector<float> chunk(static_cast<std::size_t>(chunk_frames) * channels);
        for (;;) {
            sf_count_t n = sf_readf_float(file_, chunk.data(), chunk_frames);
            if (n <= 0) break;
            out.samples.insert(out.samples.end(), chunk.begin(),
                               chunk.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n) * channels));
        }
        // Samples the header promised but that could not be read (a damaged
        // or cut-off file) stand as silence and are counted, so that callers
        // can warn and positions keep their time.
        const std::uint64_t declared = std::max(present, promised_samples_.value_or(0));
        if (out.samples.size() < declared) {
            const std::uint64_t missing = declared - out.samples.size();
            try {
                out.samples.resize(declared, 0.0f);
            } catch (const std::exception&) {
                return std::unexpected(read_error(
                    path_, fmt::format("der Dateikopf verspricht {} Samples, mehr als in den Speicher passen", declared)));
            }
            out.unreadable_samples += missing;
        }
        return {};
    }

private:
    int fd_ = -1;
    fs::path path_;
    std::optional<std::uint64_t> promised_samples_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    WavFormat format_;
    bool at_end_ = false;
    std::uint64_t delivered_ = 0;
    std::uint64_t declared_ = 0;
    std::uint64_t unreadable_ = 0;
};

// ---------------------------------------------------------------- ffmpeg

constexpr std::array<std::string_view, 10> kFfmpegExtensions = {"mp3", "flac", "ogg", "oga",  "opus",
                                                                "m4a", "aac",  "wma", "aiff", "aif"};

// The last path component's extension as raw bytes; nullopt when there is none.
std::optional<std::string_view> raw_extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::string_view name = path;
    if (auto slash = path.rfind('/'); slash != std::string_view::npos) name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

BaseError spawn_error(int err) {
    return BaseError::ffmpeg(fmt::format(
        "ffmpeg nicht startbar: {}. ffmpeg installieren und auf den PATH legen, neben das Programm kopieren oder "
        "TOVU_FFMPEG auf die ffmpeg-Datei setzen.",
        io_error_errno(err).message()));
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads both pipes until the child has closed them; keeps standard error.
void drain(int& out_fd, int& err_fd, std::string& err_text) {
    char buf[4096];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[2];
        nfds_t n = 0;
        int* owners[2];
        for (int* fd : {&out_fd, &err_fd}) {
            if (*fd < 0) continue;
            fds[n] = pollfd{*fd, POLLIN, 0};
            owners[n++] = fd;
        }
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            ssize_t got = ::read(*owners[i], buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close_fd(*owners[i]);
                continue;
            }
            if (owners[i] == &err_fd) err_text.append(buf, static_cast<std::size_t>(got));
        }
    }
    close_fd(out_fd);
    close_fd(err_fd);
}

// ---------------------------------------------------------------- writing

static_assert(std::endian::native == std::endian::little, "float samples are written as they lie in memory");

constexpr std::size_t kWriteBuffer = 1 << 16;

std::size_t bytes_per_sample(WavSampleFormat k) {
    switch (k) {
        case WavSampleFormat::Float32:
            return 4;
        case WavSampleFormat::Pcm16:
            return 2;
        case WavSampleFormat::Pcm24:
            return 3;
    }
    return 4;
}

void put_le(unsigned char*& p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) *p++ = static_cast<unsigned char>(v >> (8 * i));
}

void put_tag(unsigned char*& p, const char (&tag)[5]) {
    std::memcpy(p, tag, 4);
    p += 4;
}

// Limits to -1..1, scales and drops the fraction; NaN gives 0. The product
// is formed in double, where it is exact.
std::int32_t to_int(float x, double scale) {
    if (std::isnan(x)) return 0;
    double v = std::clamp(static_cast<double>(x), -1.0, 1.0) * scale;
    return static_cast<std::int32_t>(v);
}

BaseError too_large(std::uint64_t data_size) {
    return BaseError::io(std::errc::invalid_argument,
                         fmt::format("WAV (RIFF) erlaubt höchstens 4 GiB – die Daten wären {:.1f} GiB. Datei kürzen "
                                     "oder Kanäle/Bit-Tiefe reduzieren.",
                                     static_cast<double>(data_size) / 1073741824.0));
}

using WavHeader = std::array<unsigned char, 56>;

// The header for `samples` samples; gives its length (56 float, 44 PCM).
std::size_t make_header(WavHeader& header, WavSampleFormat kind, std::uint32_t ch, std::uint32_t sample_rate,
                        std::uint64_t samples) {
    const std::uint64_t width = bytes_per_sample(kind);
    const auto size32 = static_cast<std::uint32_t>(samples * width);
    // Header fields are 32 bits wide; rates times channels beyond that wrap.
    const auto byte_rate = static_cast<std::uint32_t>(std::uint64_t{sample_rate} * ch * width);
    const auto block_align = static_cast<std::uint32_t>(ch * width);
    unsigned char* h = header.data();
    const bool is_float = kind == WavSampleFormat::Float32;
    put_tag(h, "RIFF");
    put_le(h, size32 + (is_float ? 48u : 36u), 4);
    put_tag(h, "WAVE");
    put_tag(h, "fmt ");
    put_le(h, 16, 4);
    put_le(h, is_float ? 3u : 1u, 2);
    put_le(h, ch, 2);
    put_le(h, sample_rate, 4);
    put_le(h, byte_rate, 4);
    put_le(h, block_align, 2);
    put_le(h, static_cast<std::uint32_t>(width * 8), 2);
    if (is_float) {
        put_tag(h, "fact");
        put_le(h, 4, 4);
        put_le(h, static_cast<std::uint32_t>(samples / ch), 4);
    }
    put_tag(h, "data");
    put_le(h, size32, 4);
    return static_cast<std::size_t>(h - header.data());
}

VoidResult write_wav(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                     std::uint32_t sample_rate, WavSampleFormat kind) {
    auto writer = WavStreamWriter::create(path, kind, channels, sample_rate, samples.size());
    if (!writer) return std::unexpected(writer.error());
    if (auto r = writer->write(samples); !r) return r;
    return writer->finish();
}

}  // namespace

// ---------------------------------------------------------------- reading

Result<WavFormat> read_wav_format(const fs::path& path) {
    WavReader reader;
    if (auto r = reader.open(path); !r) return std::unexpected(r.error());
    return reader.format();
}

Result<WavData> read_wav_file(const fs::path& path) {
    WavReader reader;
    if (auto r = reader.open(path); !r) return std::unexpected(r.error());
    WavData data;
    const WavFormat& f = reader.format();
    data.sample_rate = f.sample_rate;
    data.channels = f.channels;
    data.bits_per_sample = f.bits_per_sample;
    data.is_float = f.is_float;
    if (auto r = reader.read_all(data); !r) return std::unexpected(r.error());
    return data;
}

std::string file_extension_lower(const fs::path& path) {
    auto ext = raw_extension(path.native());
    if (!ext) return {};
    return ascii_lower(to_utf8_lossy(*ext));
}

bool is_wav_file(const fs::path& path) {
    if (const std::string ext = file_extension_lower(path); ext == "wav" || ext == "wave") return true;
    if (has_nul(path)) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[12];
    std::size_t got = 0;
    while (got < sizeof head) {
        ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

bool needs_ffmpeg_decode(const fs::path& path) {
    std::string ext = file_extension_lower(path);
    return std::find(kFfmpegExtensions.begin(), kFfmpegExtensions.end(), ext) != kFfmpegExtensions.end();
}

// ---------------------------------------------------------------- ffmpeg

VoidResult run_ffmpeg(const FfmpegCommand& command) {
    std::vector<std::string> words;
    words.reserve(command.args.size() + 1);
    words.push_back(command.program.native());
    words.insert(words.end(), command.args.begin(), command.args.end());
    for (const auto& w : words)
        if (w.find('\0') != std::string::npos) return std::unexpected(spawn_error(EINVAL));
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(spawn_error(errno));
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        int e = errno;
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return std::unexpected(spawn_error(e));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // Descriptors other threads opened without close-on-exec stay out.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // The child starts with default signal handling and nothing blocked,
    // whatever this thread has set up.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        return std::unexpected(spawn_error(rc));
    }

    std::string err_text;
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    drain(out_fd, err_fd, err_text);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(
            BaseError::ffmpeg(fmt::format("ffmpeg fehlgeschlagen (Code None): {}", io_error_errno(errno).message())));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string code = WIFEXITED(status) ? fmt::format("Some({})", WEXITSTATUS(status)) : std::string("None");
    return std::unexpected(BaseError::ffmpeg(
        fmt::format("ffmpeg fehlgeschlagen (Code {}): {}", code, trim_unicode_space(to_utf8_lossy(err_text)))));
}

Result<WavData> decode_with_ffmpeg(const fs::path& path) {
    if (is_wav_file(path)) return read_wav_file(path);

    const fs::path program = ffmpeg_setup::find_ffmpeg();
    // The output is created here, exclusively and under an unguessable name,
    // before ffmpeg overwrites it (-y): nobody can plant a link in its place.
    auto tmp = make_temp_file("tovu_media_dec", "wav");
    if (!tmp)
        return std::unexpected(
            BaseError::media_file(fmt::format("Temporäre Datei nicht anlegbar: {}", tmp.error().message())));

    FfmpegCommand command{program, {"-y", "-v", "error", "-i", path.native(), "-acodec", "pcm_f32le", tmp->native()}};
    Result<WavData> result;
    if (auto ran = run_ffmpeg(command); !ran)
        result = std::unexpected(ran.error());
    else
        result = read_wav_file(*tmp);

    std::error_code ignored;
    fs::remove(*tmp, ignored);
    return result;
}

// ---------------------------------------------------------------- writing

VoidResult write_wav_f32(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                         std::uint32_t sample_rate) {
    return write_wav(path, samples, channels, sample_rate, WavSampleFormat::Float32);
}

VoidResult write_wav_pcm16(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate) {
    return write_wav(path, samples, channels, sample_rate, WavSampleFormat::Pcm16);
}

VoidResult write_wav_pcm24(const fs::path& path, std::span<const float> samples, std::uint16_t channels,
                           std::uint32_t sample_rate) {
    return write_wav(path, samples, channels, sample_rate, WavSampleFormat::Pcm24);
}

// ---------------------------------------------------------------- streaming

std::uint64_t wav_data_bytes(WavSampleFormat format, std::uint64_t samples) {
    return samples * bytes_per_sample(format);
}

struct WavStreamWriter::State {
    int fd = -1;
    WavSampleFormat kind = WavSampleFormat::Float32;
    std::uint32_t channels = 1;
    std::uint32_t rate = 0;
    std::uint64_t header_samples = 0;
    std::uint64_t written = 0;
    std::size_t used = 0;
    std::vector<unsigned char> buf;
    bool failed = false;

    ~State() {
        if (fd >= 0) ::close(fd);
    }

    VoidResult flush() {
        if (auto r = write_all_fd(fd, std::as_bytes(std::span(buf.data(), used))); !r) {
            failed = true;
            return r;
        }
        used = 0;
        return {};
    }
};

WavStreamWriter::WavStreamWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
WavStreamWriter::WavStreamWriter(WavStreamWriter&&) noexcept = default;
WavStreamWriter& WavStreamWriter::operator=(WavStreamWriter&&) noexcept = default;
WavStreamWriter::~WavStreamWriter() = default;

Result<WavStreamWriter> WavStreamWriter::create(const fs::path& path, WavSampleFormat format, std::uint16_t channels,
                                                std::uint32_t sample_rate, std::optional<std::uint64_t> expected_samples) {
    const std::uint64_t expected = expected_samples.value_or(0);
    if (wav_data_bytes(format, expected) > kMaxWavDataBytes)
        return std::unexpected(too_large(wav_data_bytes(format, expected)));
    if (has_nul(path))
        return std::unexpected(
            BaseError::io(std::errc::invalid_argument, "file name contained an unexpected NUL byte"));
    auto state = std::make_unique<State>();
    state->kind = format;
    state->channels = channels == 0 ? 1u : channels;
    state->rate = sample_rate;
    state->header_samples = expected;
    state->buf.resize(kWriteBuffer);
    WavHeader header{};
    state->used = make_header(header, format, state->channels, sample_rate, expected);
    std::memcpy(state->buf.data(), header.data(), state->used);
    state->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (state->fd < 0) return std::unexpected(io_error_errno(errno));
    return WavStreamWriter(std::move(state));
}

VoidResult WavStreamWriter::write(std::span<const float> samples) {
    State& s = *state_;
    if (s.fd < 0 || s.failed) return std::unexpected(BaseError::io(std::errc::bad_file_descriptor, "WAV-Datei geschlossen"));
    const std::uint64_t total = wav_data_bytes(s.kind, s.written + samples.size());
    if (total > kMaxWavDataBytes) {
        s.failed = true;
        return std::unexpected(too_large(total));
    }
    const std::size_t width = bytes_per_sample(s.kind);
    std::size_t i = 0;
    while (i < samples.size()) {
        if (s.buf.size() - s.used < width) {
            if (auto r = s.flush(); !r) return r;
        }
        const std::size_t n = std::min(samples.size() - i, (s.buf.size() - s.used) / width);
        unsigned char* p = s.buf.data() + s.used;
        const float* x = samples.data() + i;
        switch (s.kind) {
            case WavSampleFormat::Float32:
                // Little-endian machine: the bits go out as they are.
                std::memcpy(p, x, n * 4);
                p += n * 4;
                break;
            case WavSampleFormat::Pcm16:
                for (std::size_t k = 0; k < n; ++k) put_le(p, static_cast<std::uint32_t>(to_int(x[k], 32767.0)), 2);
                break;
            case WavSampleFormat::Pcm24:
                for (std::size_t k = 0; k < n; ++k)
                    put_le(p, static_cast<std::uint32_t>(to_int(x[k], 8388607.0)), 3);
                break;
        }
        s.used += n * width;
        i += n;
    }
    s.written += samples.size();
    return {};
}

VoidResult WavStreamWriter::finish() {
    State& s = *state_;
    if (s.fd < 0 || s.failed) return std::unexpected(BaseError::io(std::errc::bad_file_descriptor, "WAV-Datei geschlossen"));
    auto body = [&]() -> VoidResult {
        if (auto r = s.flush(); !r) return r;
        if (s.written != s.header_samples) {
            WavHeader header{};
            const std::size_t n = make_header(header, s.kind, s.channels, s.rate, s.written);
            if (auto r = write_all_at_fd(s.fd, std::as_bytes(std::span(header.data(), n)), 0); !r) return r;
        }
        while (::fsync(s.fd) != 0) {
            if (errno == EINTR) continue;
            return std::unexpected(io_error_errno(errno));
        }
        return {};
    };
    VoidResult result = body();
    const int closed = ::close(s.fd);
    s.fd = -1;
    if (result && closed != 0 && errno != EINTR) return std::unexpected(io_error_errno(errno));
    return result;
}

std::uint64_t WavStreamWriter::samples_written() const { return state_->written; }

struct WavStreamReader::State {
    WavReader reader;
};

WavStreamReader::WavStreamReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
WavStreamReader::WavStreamReader(WavStreamReader&&) noexcept = default;
WavStreamReader& WavStreamReader::operator=(WavStreamReader&&) noexcept = default;
WavStreamReader::~WavStreamReader() = default;

Result<WavStreamReader> WavStreamReader::open(const fs::path& path) {
    auto state = std::make_unique<State>();
    if (auto r = state->reader.open(path); !r) return std::unexpected(r.error());
    return WavStreamReader(std::move(state));
}

const WavFormat& WavStreamReader::format() const { return state_->reader.format(); }
std::size_t WavStreamReader::read(std::span<float> out) { return state_->reader.read_block(out); }
std::uint64_t WavStreamReader::unreadable_samples() const { return state_->reader.unreadable(); }

}  // namespace tovu::audio
