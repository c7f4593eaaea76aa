#include "export/wav_chunks.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "tovu/core/error.hpp"

namespace tovu::rec::title_export {

namespace {

// Samples read and converted at a time.
constexpr std::size_t kReadSamples = std::size_t{1} << 16;
// Bytes written through the page cache between two starts of its write-back.
constexpr std::uint64_t kWriteBackBytes = std::uint64_t{32} << 20;

std::string write_error(int err) {
    return fmt::format("WAV schreiben: {}", io_error_errno(err).message());
}

std::uint64_t round_up(std::uint64_t n, std::uint64_t step) {
    return (n + step - 1) / step * step;
}

// A chunk's bytes, on a boundary of kDirectWriteAlign as writes past the
// page cache need them, and on huge pages where the system gives them: a
// write's pages then lie together, and the disk gets it in fewer and larger
// requests.
class ChunkBuffer {
public:
    explicit ChunkBuffer(std::size_t n) : size_(round_up(n, kHugePage) + kHugePage) {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<unsigned char*>(p);
        data_ = base_ + (kHugePage - reinterpret_cast<std::uintptr_t>(base_) % kHugePage) % kHugePage;
        (void)::madvise(data_, round_up(n, kHugePage), MADV_HUGEPAGE);
    }
    ~ChunkBuffer() { ::munmap(base_, size_); }
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;
    unsigned char* data() const { return data_; }

private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    std::size_t size_;
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
};

// Bytes [skip, skip + out.size()) of the encoding of `samples`: a sample cut
// by either end of the window gives only its bytes inside it.
void encode_window(audio::WavSampleFormat f, std::span<const float> samples, std::size_t skip,
                   std::span<unsigned char> out) {
    const std::size_t width = audio::wav_sample_bytes(f);
    unsigned char one[4];
    std::size_t at = 0;
    if (skip > 0) {
        audio::encode_wav_samples(f, samples.first(1), one);
        at = std::min(width - skip, out.size());
        std::memcpy(out.data(), one + skip, at);
        samples = samples.subspan(1);
    }
    const std::size_t whole = (out.size() - at) / width;
    audio::encode_wav_samples(f, samples.first(whole), out.data() + at);
    at += whole * width;
    if (at < out.size()) {
        audio::encode_wav_samples(f, samples.subspan(whole, 1), one);
        std::memcpy(out.data() + at, one, out.size() - at);
    }
}

// The file's open flags with O_DIRECT set or cleared; false when the file
// system refuses.
bool set_direct(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

bool is_direct(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_DIRECT) != 0;
}

class ChunkWrite {
public:
    ChunkWrite(int fd, const audio::WavStreamFormat& format, std::vector<unsigned char> header, float gain,
               const WavSampleSource& source, const WavChunkOptions& options)
        : fd_(fd),
          format_(format.sample_format),
          width_(audio::wav_sample_bytes(format.sample_format)),
          header_(std::move(header)),
          samples_(format.frames * (format.channels == 0 ? 1u : format.channels)),
          size_(header_.size() + samples_ * width_),
          chunk_(std::max(round_up(options.chunk_bytes, kDirectWriteAlign), kDirectWriteAlign)),
          chunks_(round_up(size_, chunk_) / chunk_),
          gain_(gain),
          source_(source),
          direct_(options.direct) {}

    std::expected<void, std::string> run(unsigned threads) {
        if (direct_.load()) direct_.store(set_direct(fd_, true));
        const bool began_direct = direct_.load();
        if (began_direct) {
            // The whole file's space at once: the writes then only fill it,
            // side by side, and a full disk is found before anything is
            // written. Where the file system cannot, the writes extend it.
            if (::fallocate(fd_, 0, 0, static_cast<off_t>(round_up(size_, kDirectWriteAlign))) != 0 && errno == ENOSPC)
                return std::unexpected(write_error(ENOSPC));
        }
        const auto count = static_cast<unsigned>(std::clamp<std::uint64_t>(threads, 1, chunks_));
        {
            std::vector<std::jthread> helpers;
            for (unsigned t = 1; t < count; ++t) {
                try {
                    helpers.emplace_back([this] { work(); });
                } catch (const std::system_error&) {
                    break;  // the threads there are do the work
                }
            }
            work();
        }
        // The reserved space and the writes past the page cache cover whole
        // blocks: the file ends where the WAV does.
        if (began_direct) (void)set_direct(fd_, false);
        if (failure_) return std::unexpected(*failure_);
        if (began_direct && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0)
            return std::unexpected(write_error(errno));
        return {};
    }

private:
    void work() {
        try {
            const ChunkBuffer out(chunk_);
            std::vector<float> in(std::min<std::uint64_t>(kReadSamples, chunk_ / width_ + 2));
            while (!failed_.load(std::memory_order_relaxed)) {
                const std::uint64_t k = next_.fetch_add(1, std::memory_order_relaxed);
                if (k >= chunks_) return;
                std::optional<std::string> error = fill(k, out.data(), in);
                if (!error) error = write(k, out.data());
                if (error) return fail(std::move(*error));
            }
        } catch (const std::bad_alloc&) {
            fail(write_error(ENOMEM));
        }
    }

    void fail(std::string error) {
        std::lock_guard lock(failure_mutex_);
        if (!failure_) failure_ = std::move(error);
        failed_.store(true, std::memory_order_relaxed);
    }

    std::uint64_t chunk_end(std::uint64_t k) const { return std::min(size_, (k + 1) * chunk_); }

    // Chunk k's bytes of the file into `out`.
    std::optional<std::string> fill(std::uint64_t k, unsigned char* out, std::vector<float>& in) {
        const std::uint64_t begin = k * chunk_, end = chunk_end(k);
        const std::uint64_t h = header_.size();
        std::size_t at = 0;
        if (begin < h) {
            at = static_cast<std::size_t>(std::min(h, end) - begin);
            std::memcpy(out, header_.data() + begin, at);
        }
        if (begin + at == end) return std::nullopt;
        // The data bytes of the chunk, and the samples they belong to, read
        // and converted a few at a time (their buffer stays in the cache).
        const std::uint64_t from = begin + at - h, to = end - h;
        const std::uint64_t first = from / width_, last = (to + width_ - 1) / width_;
        for (std::uint64_t a = first; a < last; a += in.size()) {
            const std::uint64_t b = std::min<std::uint64_t>(last, a + in.size());
            const std::span<float> samples(in.data(), static_cast<std::size_t>(b - a));
            auto got = source_(a, samples);
            if (!got) return std::move(got.error());
            if (*got < samples.size())
                return fmt::format("WAV schreiben: WAV unvollständig: {} von {} Samples geschrieben", a + *got,
                                   samples_);
            if (gain_ != 1.0f)
                for (float& x : samples) x *= gain_;
            const std::uint64_t lo = std::max(a * width_, from), hi = std::min(b * width_, to);
            encode_window(format_, samples, static_cast<std::size_t>(lo - a * width_),
                          std::span(out + at + (lo - from), static_cast<std::size_t>(hi - lo)));
        }
        return std::nullopt;
    }

    // Writes chunk k from `out`: past the page cache in whole blocks (the
    // tail of the last one zeros) while the file system takes that, else
    // through the page cache.
    std::optional<std::string> write(std::uint64_t k, unsigned char* out) {
        const std::uint64_t begin = k * chunk_;
        const auto length = static_cast<std::size_t>(chunk_end(k) - begin);
        const auto blocks = static_cast<std::size_t>(round_up(length, kDirectWriteAlign));
        std::size_t done = 0;
        while (done < length) {
            const bool direct = direct_.load(std::memory_order_relaxed);
            if (direct && blocks > length) std::memset(out + length, 0, blocks - length);
            const std::size_t want = (direct ? blocks : length) - done;
            const ssize_t n = ::pwrite(fd_, out + done, want, static_cast<off_t>(begin + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EINVAL && (direct || is_direct(fd_))) {
                // The file system takes no writes past the page cache of
                // this shape after all (or another thread is switching them
                // off): the rest goes through it.
                direct_.store(false);
                if (!set_direct(fd_, false)) return write_error(EINVAL);
                continue;
            }
            if (n < 0) return write_error(errno);
            if (n == 0) return write_error(EIO);
            done += static_cast<std::size_t>(n);
        }
        if (!direct_.load(std::memory_order_relaxed)) {
            // The disk starts on what is written while the rest is read and
            // converted: the sync at the end then waits for little.
            const std::uint64_t before = cached_.fetch_add(length, std::memory_order_relaxed);
            if ((before + length) / kWriteBackBytes != before / kWriteBackBytes)
                ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        return std::nullopt;
    }

    const int fd_;
    const audio::WavSampleFormat format_;
    const std::size_t width_;
    const std::vector<unsigned char> header_;
    const std::uint64_t samples_;
    const std::uint64_t size_;  // the file's bytes
    const std::uint64_t chunk_;
    const std::uint64_t chunks_;
    const float gain_;
    const WavSampleSource& source_;
    std::atomic<bool> direct_;
    std::atomic<std::uint64_t> next_{0};    // the chunk taken next
    std::atomic<std::uint64_t> cached_{0};  // bytes written through the page cache
    std::atomic<bool> failed_{false};
    std::mutex failure_mutex_;
    std::optional<std::string> failure_;  // the first error
};

}  // namespace

std::expected<void, std::string> write_wav_chunks(int fd, const audio::WavStreamFormat& format, float gain,
                                                  const WavSampleSource& source, const WavChunkOptions& options) {
    auto header = audio::wav_stream_header(format);
    if (!header) return std::unexpected(fmt::format("WAV schreiben: {}", header.error().message()));
    ChunkWrite write(fd, format, std::move(*header), gain, source, options);
    return write.run(options.threads);
}

}  // namespace tovu::rec::title_export
