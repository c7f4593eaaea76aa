#include "tovu/audio/audio_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "tovu/audio/ffmpeg_setup.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

extern char** environ;

namespace tovu::audio {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::audio";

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

// Where the sample data lies and the length the file's header promises, in
// bytes: the "data" chunk's size, for RF64/BW64 the 64-bit size in its
// "ds64" chunk. None when the header leaves the length open (0xFFFFFFFF, as a
// program that streams writes it) or cannot be walked. The file itself may
// hold less.
std::optional<WavDataChunk> find_data_chunk(int fd) {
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
            if (size == 0xFFFFFFFFu) {
                if (!rf64 || !ds64_data) return std::nullopt;
                return WavDataChunk{offset + 8, *ds64_data};
            }
            return WavDataChunk{offset + 8, size};
        }
        offset += 8 + std::uint64_t(size) + (size & 1u);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> promised_data_bytes(int fd) {
    if (auto chunk = find_data_chunk(fd)) return chunk->bytes;
    return std::nullopt;
}

// Maps a large buffer's pages in one call before it is filled: far cheaper
// than one page fault per 4 KiB while reading. Best effort.
void populate(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

// A block of `count` zeroed samples. Its pages are mapped in one call
// (`populate`) when one thread makes blocks for another; blocks made by
// several threads at once are asked for huge pages instead, which their
// first writes fault in 2 MiB at a time (the one call would hold the
// process's memory map against the other threads).
std::vector<float> fresh_samples(std::size_t count, bool map_ahead) {
    std::vector<float> v;
    v.reserve(count);
#ifdef MADV_HUGEPAGE
    if (!map_ahead) {
        constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
        const auto begin = (reinterpret_cast<std::uintptr_t>(v.data()) + huge - 1) & ~(huge - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(v.data()) + count * sizeof(float)) & ~(huge - 1);
        if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
    if (map_ahead) populate(v.data(), count * sizeof(float));
    v.resize(count);
    return v;
}

// libsndfile's view of a file read with pread at a position of its own, so
// that several readers share one descriptor. With `head`, the view is that
// header followed by the file's bytes from `skip` on: a file whose "fmt "
// chunk follows its "data" chunk is shown with "fmt " first, as libsndfile
// needs it.
struct PositionedRead {
    int fd = -1;
    sf_count_t length = 0;  // of the view
    sf_count_t position = 0;
    std::shared_ptr<const std::string> head;
    std::uint64_t skip = 0;

    static SF_VIRTUAL_IO io() {
        SF_VIRTUAL_IO vio{};
        vio.get_filelen = [](void* self) { return static_cast<PositionedRead*>(self)->length; };
        vio.seek = [](sf_count_t offset, int whence, void* self) {
            auto* r = static_cast<PositionedRead*>(self);
            const sf_count_t base = whence == SEEK_CUR ? r->position : whence == SEEK_END ? r->length : 0;
            if (base + offset < 0) return sf_count_t{-1};
            r->position = base + offset;
            return r->position;
        };
        vio.read = [](void* out, sf_count_t count, void* self) {
            auto* r = static_cast<PositionedRead*>(self);
            if (count <= 0) return sf_count_t{0};
            auto* bytes = static_cast<char*>(out);
            auto n = static_cast<std::size_t>(count);
            sf_count_t done = 0;
            const auto head_size = static_cast<sf_count_t>(r->head ? r->head->size() : 0);
            if (r->position < head_size) {
                const auto from_head = std::min(n, static_cast<std::size_t>(head_size - r->position));
                std::memcpy(bytes, r->head->data() + r->position, from_head);
                r->position += static_cast<sf_count_t>(from_head);
                done += static_cast<sf_count_t>(from_head);
                bytes += from_head;
                n -= from_head;
            }
            if (n == 0) return done;
            const ssize_t got =
                pread_full(r->fd, bytes, n, r->skip + static_cast<std::uint64_t>(r->position - head_size));
            if (got > 0) {
                r->position += got;
                done += got;
            }
            return done;
        };
        vio.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
        vio.tell = [](void* self) { return static_cast<PositionedRead*>(self)->position; };
        return vio;
    }
};

void put_le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// The structure of a RIFF/RF64 WAV file as far as reading needs it: where
// its "fmt " and "data" chunks lie (in any order) and their sizes.
struct WavLayout {
    bool wave = false;  // "RIFF"/"RF64"/"BW64" and "WAVE"
    bool rf64 = false;
    std::optional<std::uint64_t> fmt, data;  // offsets of the chunk headers
    std::uint32_t fmt_size = 0, data_size = 0;
};

WavLayout wav_layout(int fd, std::uint64_t file_size) {
    WavLayout l;
    unsigned char head[12];
    if (file_size < 12 || !read_at(fd, 0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0) return l;
    l.rf64 = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    l.wave = l.rf64 || std::memcmp(head, "RIFF", 4) == 0;
    if (!l.wave) return l;
    std::uint64_t offset = 12;
    for (int chunk = 0; chunk < 1024 && offset + 8 <= file_size && !(l.fmt && l.data); ++chunk) {
        unsigned char ch[8];
        if (!read_at(fd, offset, ch, sizeof ch)) break;
        const std::uint32_t size = le32(ch + 4);
        if (std::memcmp(ch, "fmt ", 4) == 0 && !l.fmt) {
            l.fmt = offset;
            l.fmt_size = size;
        } else if (std::memcmp(ch, "data", 4) == 0 && !l.data) {
            l.data = offset;
            l.data_size = size;
        }
        if (size == 0xFFFFFFFFu) break;  // a length left open: the rest of the file is this chunk
        offset += 8 + std::uint64_t(size) + (size & 1u);
    }
    return l;
}

// What libsndfile's refusal means, by its error number: its own texts are
// English and name internal structures.
std::string_view sndfile_reason(int code) {
    switch (code) {
        case SF_ERR_UNRECOGNISED_FORMAT:
            return "Format nicht erkannt";
        case SF_ERR_SYSTEM:
            return "Lesefehler";
        case SF_ERR_UNSUPPORTED_ENCODING:
            return "nicht unterstützte Kodierung";
        default:
            return "Dateikopf beschädigt oder unvollständig";
    }
}

constexpr std::string_view kNotRegular = "keine reguläre Datei";

// Opens a regular file for reading; -1 otherwise, with `err` the errno value
// (0 for a file that is no regular file). The open never waits: a FIFO
// without a writer or a device is refused before anything is read.
int open_regular_file(const fs::path& path, int& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = S_ISREG(st.st_mode) ? errno : 0;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// An open WAV file or stream. libsndfile reads from our own descriptor so
// that it is opened close-on-exec (decodes and ffmpeg runs happen on worker
// threads); a pipe is read to its end.
class WavReader {
public:
    WavReader() = default;
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;
    ~WavReader() {
        if (file_) sf_close(file_);
        if (fd_ >= 0 && own_fd_) ::close(fd_);
    }

    // Opens the file; the error carries the "WAV lesen" frame. Its chunks
    // may come in any order.
    VoidResult open(const fs::path& path) {
        if (has_nul(path)) return std::unexpected(read_error(path, "Dateiname enthält ein NUL-Zeichen"));
        int err = 0;
        const int fd = open_regular_file(path, err);
        if (fd < 0) {
            if (err == 0) return std::unexpected(read_error(path, kNotRegular));
            log::warn(kTarget, "WAV lesen ({}): {}", display(path), io_error_errno(err).message());
            return std::unexpected(read_error(path, read_errno_text(err)));
        }
        fd_ = fd;
        own_fd_ = true;
        if (auto checked = check_layout(path); !checked) return checked;
        return open_fd(fd, true, path);
    }

    // Reads from a descriptor (a file or a pipe); `path` names it in errors.
    VoidResult open_fd(int fd, bool own, const fs::path& path) {
        fd_ = fd;
        own_fd_ = own;
        path_ = path;
        if (view_.head) {
            SF_VIRTUAL_IO vio = PositionedRead::io();
            file_ = sf_open_virtual(&vio, SFM_READ, &info_, &view_);
        } else {
            file_ = sf_open_fd(fd_, SFM_READ, &info_, SF_FALSE);
        }
        if (!file_) {
            log::warn(kTarget, "WAV lesen ({}): libsndfile: {}", display(path), sf_strerror(nullptr));
            return std::unexpected(
                read_error(path, fmt::format("keine lesbare WAV-Datei ({})", sndfile_reason(sf_error(nullptr)))));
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
        format_.channel_mask = channel_mask_;
        format_.sample_rate = static_cast<std::uint32_t>(info_.samplerate);
        if (info_.seekable) {
            // 8-bit data takes one byte, 24-bit three: the width of the stored sample.
            const std::uint64_t frame_bytes = std::uint64_t(format_.bits_per_sample + 7) / 8 * format_.channels;
            if (auto bytes = promised_data_bytes(fd_)) promised_samples_ = *bytes / frame_bytes * format_.channels;
        }
        return {};
    }

    const WavFormat& format() const { return format_; }

    // Names what is wrong with a regular file's structure before libsndfile
    // gets it, and shows it a file whose "fmt " chunk follows its "data"
    // chunk in the usual order.
    VoidResult check_layout(const fs::path& path) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::unexpected(read_error(path, read_errno_text(errno)));
        const auto size = static_cast<std::uint64_t>(st.st_size);
        if (size == 0) return std::unexpected(read_error(path, "die Datei ist leer"));
        const WavLayout l = wav_layout(fd_, size);
        if (!l.wave) return std::unexpected(read_error(path, "keine WAV-Datei"));
        if (!l.fmt) return std::unexpected(read_error(path, "die Formatangaben („fmt “) fehlen"));
        unsigned char fmt[16];
        if (*l.fmt + 8 + std::max<std::uint32_t>(l.fmt_size, 16) > size || !read_at(fd_, *l.fmt + 8, fmt, sizeof fmt))
            return std::unexpected(read_error(path, "die Datei endet in den Formatangaben („fmt “)"));
        if (l.fmt_size < 16) return std::unexpected(read_error(path, "die Formatangaben („fmt “) sind unvollständig"));
        unsigned tag = fmt[0] | unsigned(fmt[1]) << 8;
        const unsigned channels = fmt[2] | unsigned(fmt[3]) << 8;
        const unsigned bits = fmt[14] | unsigned(fmt[15]) << 8;
        if (channels == 0 || le32(fmt + 4) == 0)
            return std::unexpected(read_error(path, "ungültige Kanalzahl oder Abtastrate"));
        if (tag == 0xFFFE) {
            // The extensible form names the format in its sub-format field.
            unsigned char sub[2];
            if (l.fmt_size < 40 || !read_at(fd_, *l.fmt + 8 + 24, sub, sizeof sub))
                return std::unexpected(read_error(path, "die Formatangaben („fmt “) sind unvollständig"));
            tag = sub[0] | unsigned(sub[1]) << 8;
            unsigned char mask[4];
            if (read_at(fd_, *l.fmt + 8 + 20, mask, sizeof mask)) channel_mask_ = le32(mask);
        }
        // PCM of up to 32 bits and IEEE float of 32 or 64 bits.
        if (!((tag == 1 && bits > 0 && bits <= 32) || (tag == 3 && (bits == 32 || bits == 64))))
            return std::unexpected(read_error(path, "nicht unterstütztes Sample-Format (nur PCM und Gleitkomma)"));
        if (!l.data) return std::unexpected(read_error(path, "keine Audiodaten („data“) in der Datei"));
        if (*l.fmt < *l.data || l.rf64) return {};
        // "RIFF", the size, "WAVE", the "fmt " chunk, the "data" chunk's
        // header; then the file from the data on.
        std::string head(12 + 8 + l.fmt_size + (l.fmt_size & 1u), '\0');
        if (!read_at(fd_, *l.fmt, reinterpret_cast<unsigned char*>(head.data()) + 12, head.size() - 12))
            return std::unexpected(read_error(path, "die Datei endet in den Formatangaben („fmt “)"));
        head.replace(0, 4, "RIFF");
        head.replace(8, 4, "WAVE");
        std::string riff_size;
        put_le32(riff_size, static_cast<std::uint32_t>(
                                std::min<std::uint64_t>(4 + head.size() - 12 + 8 + l.data_size, 0xFFFFFFFFu)));
        head.replace(4, 4, riff_size);
        head += "data";
        put_le32(head, l.data_size);
        view_.fd = fd_;
        view_.skip = *l.data + 8;
        view_.length = static_cast<sf_count_t>(head.size() + (size - view_.skip));
        view_.head = std::make_shared<const std::string>(std::move(head));
        return {};
    }

    // Reads every sample as float into the sink. Integer data comes
    // normalised by 1 / 2^(bits - 1) (exact: a power of two), float data
    // unchanged; 64-bit floats are rounded to the nearest 32-bit float.
    Result<StreamSummary> read_all(const SampleSink& sink) {
        const std::size_t channels = format_.channels;
        // Only a file's length is known before reading; a stream's header
        // holds a placeholder. libsndfile limits the data length to what the
        // file holds; the header may promise more (a file cut off, or a
        // damaged size field). Only what is there is read and announced.
        const bool length_known = info_.seekable && info_.frames >= 0 && info_.frames != SF_COUNT_MAX;
        const std::uint64_t present = length_known ? static_cast<std::uint64_t>(info_.frames) * channels : 0;
        // A header that promises more than the file holds (a cut-off file, a
        // forged size) is read to the file's end: nothing is made up for the
        // rest, it is only counted.
        const std::uint64_t declared = present;
        std::optional<std::uint64_t> frames;
        if (length_known) frames = present / channels;
        if (sink.begin) {
            if (auto r = sink.begin(format_, frames); !r) return std::unexpected(r.error());
        }

        StreamSummary summary;
        summary.format = format_;
        sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        // Blocks of about 2^20 samples when they are handed over whole (the
        // receiver keeps them as they are; whole multiples of 1024 frames, the
        // editor's peak bins, where that stays near the size), else about
        // 2^18 samples, whatever the channel count.
        const bool hand_over = static_cast<bool>(sink.take);
        const std::size_t block_samples = hand_over ? std::size_t{1} << 20 : std::size_t{1} << 18;
        std::size_t frames_per_block = std::max<std::size_t>(1, block_samples / channels);
        if (hand_over && frames_per_block >= 1024) frames_per_block &= ~std::size_t{1023};
        const auto chunk_frames = static_cast<sf_count_t>(frames_per_block);
        const std::size_t chunk_samples = static_cast<std::size_t>(chunk_frames) * channels;
        std::vector<float> chunk;
        auto deliver = [&](std::size_t count) -> VoidResult {
            if (!hand_over) {
                summary.samples += count;
                return sink.samples(std::span(chunk).first(count));
            }
            chunk.resize(count);
            if (sink.look) sink.look(summary.samples, chunk);
            summary.samples += count;
            return sink.take(std::exchange(chunk, {}));
        };
        // A regular file of several blocks handed over is read on several
        // threads at once.
        bool read_whole = false;
        if (hand_over && length_known && own_fd_ && present > chunk_samples) {
            auto parallel = read_in_parallel(sink, summary, chunk_frames, present);
            if (!parallel) return std::unexpected(parallel.error());
            read_whole = *parallel;
        }
        if (!read_whole) {
            // Blocks handed over are new memory each time: the next one is
            // made (mapped and cleared) on another thread while this one is
            // read.
            auto fresh_block = [chunk_samples] { return fresh_samples(chunk_samples, true); };
            // Several are made ahead at once: mapping fresh memory is the
            // slow part of reading a file from the page cache. None are made
            // ahead beyond the known length (their memory would be mapped
            // for nothing).
            constexpr int kAhead = 8;
            std::deque<std::future<std::vector<float>>> ahead;
            std::uint64_t ordered = 0;
            auto order_next = [&] {
                const bool needed = !length_known || ordered < declared;
                ordered += chunk_samples;
                if (!needed) {
                    ahead.push_back(std::async(std::launch::deferred, fresh_block));
                    return;
                }
                try {
                    ahead.push_back(std::async(std::launch::async, fresh_block));
                } catch (const std::system_error&) {
                    ahead.push_back(std::async(std::launch::deferred, fresh_block));  // no thread: made when needed
                }
            };
            if (hand_over)
                for (int i = 0; i < kAhead; ++i) order_next();
            for (;;) {
                if (chunk.size() != chunk_samples) {
                    if (hand_over) {
                        try {
                            chunk = ahead.front().get();
                            ahead.pop_front();
                        } catch (const std::bad_alloc&) {
                            return std::unexpected(read_error(path_, "zu wenig Speicher"));
                        }
                        order_next();
                    } else {
                        chunk.resize(chunk_samples);
                    }
                }
                sf_count_t n = sf_readf_float(file_, chunk.data(), chunk_frames);
                if (n <= 0) break;
                if (auto r = deliver(static_cast<std::size_t>(n) * channels); !r) return std::unexpected(r.error());
            }
        }
        // Samples inside the file that could not be read (damaged data) stand
        // as silence, so that positions keep their time; samples the header
        // promised beyond the file's end are not made up (a size field can
        // promise far more than memory holds), only counted, so that callers
        // can say the file is shorter.
        if (summary.samples < declared) {
            const std::uint64_t unreadable = declared - summary.samples;
            for (std::uint64_t left = unreadable; left > 0;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk_samples));
                chunk.assign(chunk_samples, 0.0f);
                if (auto r = deliver(n); !r) return std::unexpected(r.error());
                left -= n;
            }
            summary.unreadable_samples = unreadable;
        }
        summary.missing_samples = promised_samples_.value_or(0) > present ? *promised_samples_ - present : 0;
        return summary;
    }

private:
    // Reads the blocks of a regular file on several threads, each with a
    // libsndfile handle of its own on the shared descriptor, and hands them
    // over in order. Like a read front to back it stops at the first block
    // that comes short (the rest becomes silence). False, with nothing read,
    // when no second handle or thread can be had.
    Result<bool> read_in_parallel(const SampleSink& sink, StreamSummary& summary, sf_count_t chunk_frames,
                                  std::uint64_t present) {
        const std::size_t channels = format_.channels;
        const std::size_t chunk_samples = static_cast<std::size_t>(chunk_frames) * channels;
        const std::size_t blocks = static_cast<std::size_t>((present + chunk_samples - 1) / chunk_samples);
        const unsigned wanted = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 8u);
        const auto thread_count = static_cast<unsigned>(std::min<std::size_t>(wanted, blocks));
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return false;

        struct Handle {
            PositionedRead place;
            SNDFILE* file = nullptr;
            ~Handle() {
                if (file) sf_close(file);
            }
        };
        std::vector<std::unique_ptr<Handle>> handles;
        for (unsigned i = 0; i < thread_count; ++i) {
            auto h = std::make_unique<Handle>();
            h->place = view_.head ? view_ : PositionedRead{fd_, static_cast<sf_count_t>(st.st_size), 0, {}, 0};
            h->place.position = 0;
            SF_VIRTUAL_IO vio = PositionedRead::io();
            SF_INFO info{};
            h->file = sf_open_virtual(&vio, SFM_READ, &info, &h->place);
            if (!h->file || info.frames != info_.frames || info.channels != info_.channels ||
                info.samplerate != info_.samplerate || info.format != info_.format)
                return false;
            sf_command(h->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
            handles.push_back(std::move(h));
        }

        struct Slot {
            std::vector<float> samples;
            std::size_t count = 0;
            bool done = false;
            bool out_of_memory = false;
        };
        std::vector<Slot> slots(blocks);
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t claimed = 0;
        std::size_t handed_over = 0;
        bool stop = false;
        // Blocks read ahead of the one handed over next, per thread.
        const std::size_t window = std::size_t{2} * thread_count;
        auto work = [&](Handle& handle) {
            for (;;) {
                std::size_t b;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || claimed >= blocks || claimed < handed_over + window; });
                    if (stop || claimed >= blocks) return;
                    b = claimed++;
                }
                const std::uint64_t first = std::uint64_t(b) * chunk_samples;
                const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_samples, present - first));
                Slot result;
                try {
                    result.samples = fresh_samples(size, false);
                    const sf_count_t frames = static_cast<sf_count_t>(size / channels);
                    sf_count_t n = 0;
                    if (sf_seek(handle.file, static_cast<sf_count_t>(b) * chunk_frames, SEEK_SET) >= 0)
                        n = sf_readf_float(handle.file, result.samples.data(), frames);
                    result.count = static_cast<std::size_t>(std::max<sf_count_t>(n, 0)) * channels;
                    if (sink.look && result.count > 0) sink.look(first, std::span(result.samples).first(result.count));
                } catch (const std::bad_alloc&) {
                    result.out_of_memory = true;
                }
                result.done = true;
                std::lock_guard lock(mutex);
                slots[b] = std::move(result);
                changed.notify_all();
            }
        };
        std::vector<std::jthread> threads;
        auto end_threads = [&] {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            threads.clear();  // joined
        };
        for (auto& h : handles) {
            try {
                threads.emplace_back(work, std::ref(*h));
            } catch (const std::system_error&) {
                break;
            }
        }
        if (threads.empty()) return false;
        // Whatever way this ends, the threads stop before what they use goes.
        struct EndThreads {
            std::function<void()> end;
            ~EndThreads() { end(); }
        } ending{end_threads};

        for (std::size_t b = 0; b < blocks; ++b) {
            Slot slot;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return slots[b].done; });
                slot = std::move(slots[b]);
                handed_over = b + 1;
            }
            changed.notify_all();
            if (slot.out_of_memory) return std::unexpected(read_error(path_, "zu wenig Speicher"));
            const std::size_t expected = slot.samples.size();
            if (slot.count > 0) {
                summary.samples += slot.count;
                slot.samples.resize(slot.count);
                if (auto r = sink.take(std::move(slot.samples)); !r) return std::unexpected(r.error());
            }
            if (slot.count < expected) break;
        }
        return true;
    }

    int fd_ = -1;
    bool own_fd_ = true;
    fs::path path_;
    // The file in the order libsndfile reads (a header of our own in front)
    // when its chunks come in another; else no head.
    PositionedRead view_;
    std::optional<std::uint64_t> promised_samples_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    WavFormat format_;
    std::uint32_t channel_mask_ = 0;  // from the extensible "fmt " chunk
};

// The frame count a compressed file's header declares (FLAC's stream info,
// an MP3's Xing header, Ogg's last granule) as libsndfile reads it; nothing
// when it cannot tell or the file's rate or channels differ from `decoded`.
std::optional<std::uint64_t> declared_frames(const fs::path& path, const WavFormat& decoded) {
    if (has_nul(path)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (file) sf_close(file);
    ::close(fd);
    if (!file) return std::nullopt;
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX || info.channels != decoded.channels || info.samplerate <= 0 ||
        static_cast<std::uint32_t>(info.samplerate) != decoded.sample_rate)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.frames);
}

// A sink that collects everything into `out`.
SampleSink vector_sink(WavData& out, const fs::path& path) {
    return SampleSink{
        [&out, path](const WavFormat& f, std::optional<std::uint64_t> frames) -> VoidResult {
            out.sample_rate = f.sample_rate;
            out.channels = f.channels;
            out.bits_per_sample = f.bits_per_sample;
            out.is_float = f.is_float;
            if (!frames) return {};
            const std::uint64_t samples = *frames * f.channels;
            try {
                out.samples.reserve(static_cast<std::size_t>(samples));
            } catch (const std::exception&) {
                return std::unexpected(read_error(
                    path,
                    fmt::format("der Dateikopf verspricht {} Samples, mehr als in den Speicher passen", samples)));
            }
            return {};
        },
        [&out, path](std::span<const float> block) -> VoidResult {
            try {
                out.samples.insert(out.samples.end(), block.begin(), block.end());
            } catch (const std::exception&) {
                return std::unexpected(read_error(path, "mehr Samples, als in den Speicher passen"));
            }
            return {};
        }};
}

Result<WavData> collect(const fs::path& path, Result<StreamSummary> (*stream)(const fs::path&, const SampleSink&)) {
    WavData data;
    auto summary = stream(path, vector_sink(data, path));
    if (!summary) return std::unexpected(summary.error());
    data.unreadable_samples = summary->unreadable_samples;
    data.missing_samples = summary->missing_samples;
    return data;
}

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
    const std::string why = err == ENOENT    ? "nicht gefunden"
                            : err == EACCES  ? "keine Berechtigung zum Ausführen"
                            : err == ENOEXEC ? "kein ausführbares Programm"
                                             : read_errno_text(err);
    log::warn(kTarget, "ffmpeg nicht startbar: {}", io_error_errno(err).message());
    return BaseError::ffmpeg(fmt::format(
        "ffmpeg nicht startbar: {}. ffmpeg installieren und auf den PATH legen, neben das Programm kopieren oder "
        "TOVU_FFMPEG auf die ffmpeg-Datei setzen.",
        why));
}

constexpr std::string_view kDiskIoCause = "Ein-/Ausgabefehler des Datenträgers";
constexpr std::string_view kDamagedCause = "Datei beschädigt oder in keinem lesbaren Format";

// Causes ffmpeg reports in English, by a piece of its text, with what they
// mean for the operator.
constexpr std::pair<std::string_view, std::string_view> kFfmpegCauses[] = {
    {"No such file or directory", "Datei nicht gefunden"},
    {"Permission denied", "keine Berechtigung"},
    {"Is a directory", "ein Ordner, keine Datei"},
    {"No space left on device", "Datenträger voll"},
    {"Read-only file system", "Datenträger ist schreibgeschützt"},
    {"File name too long", "Datei- oder Pfadname zu lang"},
    {"Not a directory", "ein Teil des Pfads ist kein Ordner"},
    {"Cannot allocate memory", "zu wenig Speicher"},
    {"Input/output error", kDiskIoCause},
    {"Cannot determine format of input stream", kDamagedCause},
    {"Error while opening decoder", kDamagedCause},
    {"Error while processing the decoded data", kDamagedCause},
    {"partial file", "Datei endet vorzeitig"},
    {"Invalid data found when processing input", kDamagedCause},
    {"Failed to read frame size", kDamagedCause},
    {"could not find codec parameters", kDamagedCause},
    {"does not contain any stream", "keine Tonspur in der Datei"},
    {"matches no streams", "keine Tonspur in der Datei"},
    {"Output file is empty", "keine Tonspur in der Datei"},
    {"Unknown encoder", "diesem ffmpeg fehlt der nötige Encoder"},
    {"Encoder not found", "diesem ffmpeg fehlt der nötige Encoder"},
    {"Decoder not found", "diesem ffmpeg fehlt der nötige Decoder"},
    {"End of file", "Datei endet vorzeitig"},
    {"Invalid argument", kDamagedCause},
};

// One line of ffmpeg's report without the "[mp3 @ 0x55d0…] " in front that
// names its internal object.
std::string_view without_object(std::string_view line) {
    while (line.starts_with('[')) {
        const auto end = line.find("] ");
        if (end == std::string_view::npos || line.substr(0, end).find(" @ 0x") == std::string_view::npos) break;
        line = trim_unicode_space(line.substr(end + 2));
    }
    return line;
}

// What ffmpeg's report says went wrong: the German text of the first cause
// it names; else its first line (an unknown cause cannot be put into other
// words), at most about 300 bytes.
std::string ffmpeg_reason(std::string_view report) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= report.size();) {
        const auto end = std::min(report.find_first_of("\r\n", at), report.size());
        const std::string_view line = without_object(trim_unicode_space(report.substr(at, end - at)));
        if (!line.empty()) lines.push_back(line);
        at = end + 1;
    }
    for (const auto& [cause, text] : kFfmpegCauses)
        for (std::string_view line : lines)
            if (line.find(cause) != std::string_view::npos) return std::string(text);
    if (lines.empty()) return {};
    std::string first(lines.front());
    if (first.size() > 300) {
        std::size_t cut = 300;
        while (cut > 0 && (static_cast<unsigned char>(first[cut]) & 0xC0) == 0x80) --cut;
        first = first.substr(0, cut) + " …";
    }
    return first;
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Whether the start of a regular file (as much as ffmpeg reads to find its
// format and streams, at most 16 MiB) reads without an error.
bool head_readable(const fs::path& path) {
    int err = 0;
    const int fd = open_regular_file(path, err);
    if (fd < 0) return false;
    std::vector<char> buf(1 << 20);
    bool ok = true;
    for (std::uint64_t offset = 0; offset < (std::uint64_t{16} << 20);) {
        const ssize_t got = pread_full(fd, buf.data(), buf.size(), offset);
        if (got < 0) ok = false;
        if (got <= 0) break;
        offset += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    return ok;
}

// The whole content of an in-memory file written by a child.
std::string read_back(int fd) {
    std::string text;
    if (fd < 0) return text;
    char buf[8192];
    for (std::uint64_t offset = 0;;) {
        const ssize_t got = pread_full(fd, buf, sizeof buf, offset);
        if (got <= 0) break;
        text.append(buf, static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------- reading

Result<WavFormat> read_wav_format(const fs::path& path) {
    WavReader reader;
    if (auto r = reader.open(path); !r) return std::unexpected(r.error());
    return reader.format();
}

std::optional<WavDataChunk> wav_data_chunk(int fd) {
    return find_data_chunk(fd);
}

Result<StreamSummary> stream_wav_file(const fs::path& path, const SampleSink& sink) {
    WavReader reader;
    if (auto r = reader.open(path); !r) return std::unexpected(r.error());
    return reader.read_all(sink);
}

Result<WavData> read_wav_file(const fs::path& path) {
    return collect(path, stream_wav_file);
}

std::string file_extension_lower(const fs::path& path) {
    auto ext = raw_extension(path.native());
    if (!ext) return {};
    return ascii_lower(to_utf8_lossy(*ext));
}

bool is_wav_file(const fs::path& path) {
    if (const std::string ext = file_extension_lower(path); ext == "wav" || ext == "wave") return true;
    if (has_nul(path)) return false;
    int err = 0;
    const int fd = open_regular_file(path, err);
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

std::string ffmpeg_path_argument(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    return (ec ? path : abs).native();
}

namespace {

// A one-way channel between this process and a child: a stream socket pair
// rather than a pipe, so that shutdown() can end a read or write of ours
// that is blocked while a process we cannot kill (one that left the child's
// group) still holds the other end. `ours` reads (input = false) or writes.
bool open_channel(int& ours, int& theirs, bool we_write) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    ours = fds[0];
    theirs = fds[1];
    ::shutdown(ours, we_write ? SHUT_RD : SHUT_WR);
    ::shutdown(theirs, we_write ? SHUT_WR : SHUT_RD);
    // Larger buffers mean fewer wake-ups for audio streams (best effort; the
    // system caps them).
    const int bytes = 1 << 20;
    ::setsockopt(ours, SOL_SOCKET, we_write ? SO_SNDBUF : SO_RCVBUF, &bytes, sizeof bytes);
    ::setsockopt(theirs, SOL_SOCKET, we_write ? SO_RCVBUF : SO_SNDBUF, &bytes, sizeof bytes);
    return true;
}

}  // namespace

Result<FfmpegProcess> FfmpegProcess::start(const FfmpegCommand& command, Pipes pipes) {
    std::vector<std::string> words;
    words.reserve(command.args.size() + 1);
    words.push_back(command.program.native());
    words.insert(words.end(), command.args.begin(), command.args.end());
    for (const auto& w : words)
        if (w.find('\0') != std::string::npos) return std::unexpected(spawn_error(EINVAL));

    FfmpegProcess proc;
    int child_in = -1, child_out = -1;
    auto fail = [&](int err) {
        close_fd(child_in);
        close_fd(child_out);
        return std::unexpected(spawn_error(err));
    };
    // Standard error goes to a file in memory: nothing can block on it and
    // nothing is left on disk.
    proc.err_fd_ = ::memfd_create("ffmpeg-stderr", MFD_CLOEXEC);
    if (proc.err_fd_ < 0) return fail(errno);
    if (pipes.input && !open_channel(proc.in_fd_, child_in, /*we_write=*/true)) return fail(errno);
    if (pipes.output && !open_channel(proc.out_fd_, child_out, /*we_write=*/false)) return fail(errno);

    // The child dies with this thread or program: a decoder or encoder that
    // hangs never outlives its job. It leads a process group of its own, so
    // a kill also ends what it started.
    auto pid = spawn_tied_child(command.program, command.args, {child_in, child_out, proc.err_fd_});
    close_fd(child_in);
    close_fd(child_out);
    if (!pid) return fail(pid.error());
    proc.child_->pid = *pid;
    return proc;
}

FfmpegProcess::FfmpegProcess(FfmpegProcess&& other) noexcept
    : child_(std::exchange(other.child_, nullptr)),
      in_fd_(std::exchange(other.in_fd_, -1)),
      out_fd_(std::exchange(other.out_fd_, -1)),
      err_fd_(std::exchange(other.err_fd_, -1)) {}

FfmpegProcess::~FfmpegProcess() {
    if (child_) {
        std::lock_guard lock(child_->mutex);
        close_fd(in_fd_);
        close_fd(out_fd_);
        if (child_->pid > 0) {
            (void)reap_child_group(child_->pid);
            child_->pid = -1;
        }
    }
    close_fd(err_fd_);
}

void FfmpegProcess::kill() {
    if (!child_) return;
    std::lock_guard lock(child_->mutex);
    if (child_->pid > 0) kill_child_group(child_->pid);
    // A read or write of ours that waits on the other end ends now, even
    // while a process outside the group holds that end.
    for (const int fd : {in_fd_, out_fd_})
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

VoidResult FfmpegProcess::write_input(std::span<const std::byte> bytes) {
    if (in_fd_ < 0) return std::unexpected(BaseError::io(std::errc::bad_file_descriptor, "Eingabe geschlossen"));
    SigpipeBlock no_sigpipe;
    return write_all_fd(in_fd_, bytes);
}

void FfmpegProcess::close_input() {
    if (!child_) return;
    std::lock_guard lock(child_->mutex);
    close_fd(in_fd_);
}

VoidResult FfmpegProcess::wait() {
    if (!child_) return std::unexpected(BaseError::ffmpeg("ffmpeg fehlgeschlagen: kein Prozess"));
    int pid = -1;
    {
        std::lock_guard lock(child_->mutex);
        close_fd(in_fd_);
        close_fd(out_fd_);
        pid = child_->pid;
    }
    // Waits for the end without reaping; the ID stays the child's (and its
    // group's) until it is reaped under the lock below.
    siginfo_t info{};
    int waited;
    while ((waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    int err = errno;
    std::optional<int> status;
    {
        std::lock_guard lock(child_->mutex);
        if (waited == 0) {
            // What the child started and left behind ends with it.
            status = reap_child_group(pid);
            err = errno;
        }
        child_->pid = -1;
    }
    if (!status) {
        log::warn(kTarget, "ffmpeg: Ende nicht feststellbar: {}", io_error_errno(err).message());
        return std::unexpected(BaseError::ffmpeg(
            fmt::format("ffmpeg fehlgeschlagen (Ende nicht feststellbar): {}", read_errno_text(err))));
    }
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
    // The whole report goes to the log; the operator reads its cause.
    const std::string report(trim_unicode_space(to_utf8_lossy(read_back(err_fd_))));
    log::warn(kTarget, "ffmpeg fehlgeschlagen ({}): {}", exit_status_text(*status),
              std::string_view(report).substr(0, 4000));
    return std::unexpected(BaseError::ffmpeg(
        fmt::format("ffmpeg fehlgeschlagen ({}): {}", exit_status_text(*status), ffmpeg_reason(report))));
}

VoidResult run_ffmpeg(const FfmpegCommand& command) {
    auto proc = FfmpegProcess::start(command, {});
    if (!proc) return std::unexpected(proc.error());
    return proc->wait();
}

Result<StreamSummary> stream_media_file(const fs::path& path, const SampleSink& sink, std::stop_token stop) {
    if (is_wav_file(path)) return stream_wav_file(path, sink);
    // ffmpeg opens the file itself: a FIFO or a device would never end, and
    // a file that cannot be opened is named here in our words.
    const auto refused = [&](std::string_view why) {
        return std::unexpected(BaseError::media_file(fmt::format("Datei lesen ({}): {}", display(path), why)));
    };
    if (has_nul(path)) return refused("Dateiname enthält ein NUL-Zeichen");
    int err = 0;
    if (const int fd = open_regular_file(path, err); fd >= 0) {
        ::close(fd);
    } else if (err == 0) {
        return refused(kNotRegular);
    } else {
        log::warn(kTarget, "Datei lesen ({}): {}", display(path), io_error_errno(err).message());
        return refused(read_errno_text(err));
    }

    FfmpegCommand command{audio::find_ffmpeg(),
                          {"-v", "error", "-i", ffmpeg_path_argument(path), "-f", "wav", "-acodec", "pcm_f32le", "-"}};
    auto proc = FfmpegProcess::start(command, {.input = false, .output = true});
    if (!proc) return std::unexpected(proc.error());
    // A stop kills ffmpeg: the pipe ends and the read with it.
    std::stop_callback on_stop(stop, [&proc] { proc->kill(); });
    const auto stopped = [&] { return std::unexpected(BaseError::media_file("Abgebrochen")); };

    // Errors of the sink are the caller's own and come back as they are.
    bool sink_failed = false;
    auto watch = [&](VoidResult r) {
        sink_failed = !r;
        return r;
    };
    SampleSink watched{[&](const WavFormat& f, std::optional<std::uint64_t> frames) {
                           return watch(sink.begin ? sink.begin(f, frames) : VoidResult{});
                       },
                       [&](std::span<const float> block) { return watch(sink.samples(block)); },
                       {}};
    if (sink.take) watched.take = [&](std::vector<float>&& block) { return watch(sink.take(std::move(block))); };
    Result<StreamSummary> result;
    {
        WavReader reader;
        if (auto opened = reader.open_fd(proc->output_fd(), false, path); !opened)
            result = std::unexpected(opened.error());
        else
            result = reader.read_all(watched);
    }
    if (stop.stop_requested()) return stopped();
    if (sink_failed) return result;  // ffmpeg is ended with the object
    // ffmpeg's own failure explains an unreadable or cut-off stream best.
    if (auto ran = proc->wait(); !ran) {
        if (stop.stop_requested()) return stopped();
        // ffmpeg's readers say "Input/output error" also for a header that
        // promises more than the file holds (a FLAC metadata block of a
        // damaged length): the disk is blamed only when it fails us too.
        if (ran.error().message().ends_with(kDiskIoCause) && head_readable(path)) {
            std::string text = ran.error().message();
            text.replace(text.size() - kDiskIoCause.size(), kDiskIoCause.size(), kDamagedCause);
            return std::unexpected(BaseError::ffmpeg(std::move(text)));
        }
        return std::unexpected(ran.error());
    }
    if (!result) return result;
    // ffmpeg decodes a cut-off or damaged file as far as it can and still
    // succeeds; the length the file's own header declares tells how much is
    // missing.
    if (auto declared = declared_frames(path, result->format)) {
        const std::uint64_t channels = result->format.channels;
        const std::uint64_t got = result->samples / channels;
        // Encoder delay and padding are a few thousand frames at most.
        const std::uint64_t slack = std::max<std::uint64_t>(*declared / 100, result->format.sample_rate / 10);
        if (got + slack < *declared) result->missing_samples = (*declared - got) * channels;
    }
    return result;
}

Result<WavData> decode_with_ffmpeg(const fs::path& path) {
    return collect(path, [](const fs::path& p, const SampleSink& sink) { return stream_media_file(p, sink); });
}

}  // namespace tovu::audio
