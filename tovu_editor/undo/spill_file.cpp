/*
 * Writes the edits of one undo step to a file and reads them back, handing out no edits before the
 * whole file has matched its checksum. write_spill_file sends the header and each operation
 * through a Writer, and read_spill_file pulls the same fields in the same order from a Reader, so
 * a change on one side needs its match on the other. Both classes feed a running SHA-256 as data
 * passes. Inside, failures travel as false with the reason kept in the object; the two public
 * functions turn them into errors with the path.
 */
#include "undo/spill_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "tovu/core/digest.hpp"
#include "tovu/core/error.hpp"
#include "tovu/core/files.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

// Counts, positions and floats are copied as raw memory without byte swapping, so only a
// little-endian machine produces the documented layout.
static_assert(std::endian::native == std::endian::little, "spill files are written in the machine's byte order");

namespace {

// Spelled as single characters so that no terminating zero is added and sizeof gives exactly the 8
// bytes of the file.
constexpr char kMagic[8] = {'T', 'O', 'V', 'U', 'U', 'D', 'O', '2'};
// The checksum at the end: SHA-256 of everything before it, in hexadecimal.
constexpr std::size_t kSumBytes = 64;
constexpr std::size_t kBufferBytes = 8192;

std::string system_text(int err) {
    return tovu::system_error_text(err);
}

BaseError file_error(const fs::path& path, const std::string& reason) {
    return BaseError::io(path.string() + ": " + reason);
}

// Small fields go through an 8 KiB buffer; sample runs larger than the
// buffer are written straight from the store's blocks.
class Writer {
public:
    // The descriptor is borrowed, not closed here. Nothing is flushed on destruction, so the file
    // is complete only once put_sum has returned true.
    explicit Writer(int fd) : fd_(fd) {}

    bool put(const void* data, std::size_t n) {
        const auto* p = static_cast<const char*>(data);
        // Summed before buffering or writing, so the sum follows the order of the put calls
        // whichever path the bytes take.
        sum_.update(std::as_bytes(std::span(p, n)));
        // Waiting bytes must reach the file before a large run bypasses the buffer: with 21 bytes
        // waiting and a run of 8192, the 21 are flushed first and the run then goes out directly.
        if (fill_ + n > buf_.size() && !flush()) return false;
        if (n >= buf_.size()) return write_all(p, n);
        std::memcpy(buf_.data() + fill_, p, n);
        fill_ += n;
        return true;
    }
    bool put_u64(std::uint64_t v) { return put(&v, 8); }
    bool put_block(const SampleStore& s) {
        if (!put_u64(s.size())) return false;
        // The callback cannot stop the walk over the spans, so after a failed put the flag skips
        // the remaining runs and keeps the failure as the result.
        bool ok = true;
        s.for_each_span(0, s.size(), [&](std::span<const float> run) {
            if (ok) ok = put(run.data(), run.size_bytes());
        });
        return ok;
    }
    bool flush() {
        if (fill_ == 0) return true;
        const bool ok = write_all(buf_.data(), fill_);
        fill_ = 0;
        return ok;
    }
    int error() const { return error_; }
    // Ends the file with the checksum of what was put.
    bool put_sum() {
        // The digits go through write_all rather than put so that they do not enter the sum, and
        // only after flush, since the buffer may still hold the last data.
        const std::string text = sum_.hex();
        return flush() && write_all(text.data(), text.size());
    }

private:
    bool write_all(const char* p, std::size_t n) {
        // write may take fewer bytes than offered, so the loop continues from where it stopped; a
        // call interrupted by a signal is repeated.
        while (n > 0) {
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    int fd_;
    int error_ = 0;
    std::array<char, kBufferBytes> buf_{};
    std::size_t fill_ = 0;
    Sha256 sum_;
};

// Bytes pos_ to fill_ of buf_ have been read from the file but not handed out yet. They are used
// up before the file is read again, which keeps the stream in order.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}

    // Exactly n bytes, or false (error() then holds the reason).
    bool get(void* data, std::size_t n) {
        if (!get_raw(data, n)) return false;
        sum_.update(std::as_bytes(std::span(static_cast<const char*>(data), n)));
        return true;
    }
    bool get_u64(std::uint64_t& v) { return get(&v, 8); }

    // The checksum at the end of the file: it matches what was read, and
    // nothing follows it.
    bool check_sum() {
        char text[kSumBytes];
        if (!get_raw(text, sizeof text)) return false;
        if (sum_.hex() != std::string_view(text, sizeof text))
            return fail("Prüfsumme stimmt nicht – die Datei ist beschädigt");
        // Buffered bytes are tested first, because refill_quietly resets the buffer. The end of
        // the file is the wanted outcome here, so it must not set an error text as refill does.
        if (pos_ < fill_ || refill_quietly()) return fail("Daten hinter der Prüfsumme");
        return true;
    }

private:
    bool get_raw(void* data, std::size_t n) {
        auto* p = static_cast<char*>(data);
        const std::size_t from_buf = std::min(n, fill_ - pos_);
        std::memcpy(p, buf_.data() + pos_, from_buf);
        pos_ += from_buf;
        p += from_buf;
        n -= from_buf;
        if (n == 0) return true;
        // The buffer is used up by now, so a large rest can go straight into the caller's memory,
        // and the next small get starts with a refill.
        if (n >= buf_.size()) return read_all(p, n);
        // For 8 bytes with 3 left in the buffer, 3 were copied above, a refill follows, the other
        // 5 come from its start and pos_ becomes 5. A short read just causes another round.
        while (n > 0) {
            if (!refill()) return false;
            const std::size_t m = std::min(n, fill_);
            std::memcpy(p, buf_.data(), m);
            pos_ = m;
            p += m;
            n -= m;
        }
        return true;
    }

public:
    // A sample block: its count, then the samples, read into blocks of the
    // store's size so a damaged count allocates no more than one block ahead.
    bool get_block(SampleStore& out) {
        std::uint64_t m = 0;
        if (!get_u64(m)) return false;
        while (m > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(m, SampleStore::kBlockSamples));
            std::vector<float> block(n);
            if (!get(block.data(), n * sizeof(float))) return false;
            out.append(SampleStore(std::move(block)));
            m -= n;
        }
        return true;
    }
    const std::string& error() const { return error_; }

private:
    // Reads the next bytes into the buffer; false with nothing read at the
    // end of the file or on an error.
    bool refill_quietly() {
        pos_ = 0;
        fill_ = 0;
        for (;;) {
            const ssize_t r = ::read(fd_, buf_.data(), buf_.size());
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            fill_ = static_cast<std::size_t>(r);
            return true;
        }
    }
    bool refill() {
        pos_ = 0;
        fill_ = 0;
        for (;;) {
            const ssize_t r = ::read(fd_, buf_.data(), buf_.size());
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return fail(system_text(errno));
            if (r == 0) return fail("Dateiende vor den angekündigten Daten");
            fill_ = static_cast<std::size_t>(r);
            return true;
        }
    }
    bool read_all(char* p, std::size_t n) {
        while (n > 0) {
            const ssize_t r = ::read(fd_, p, n);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return fail(system_text(errno));
            if (r == 0) return fail("Dateiende vor den angekündigten Daten");
            p += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }

    int fd_;
    std::array<char, kBufferBytes> buf_{};
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
    std::string error_;
    Sha256 sum_;
};

bool write_op(Writer& w, const EditOp& op) {
    // The kind byte is the index of the alternative in EditOp, so the order of the variant's types
    // is part of the file format and must agree with the cases in read_spill_file.
    const auto tag = static_cast<std::uint8_t>(op.index());
    if (!w.put(&tag, 1)) return false;
    if (const auto* e = std::get_if<Insert>(&op)) return w.put_u64(e->at_frame) && w.put_block(e->samples);
    if (const auto* e = std::get_if<Delete>(&op)) return w.put_u64(e->at_frame) && w.put_block(e->samples);
    const auto& r = std::get<Replace>(op);
    return w.put_u64(r.at_frame) && w.put_block(r.removed) && w.put_block(r.inserted);
}

}  // namespace

VoidResult write_spill_file(const fs::path& path, const std::vector<EditOp>& edits) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return std::unexpected(file_error(path, system_text(errno)));
    Writer w(fd.get());
    const auto count = static_cast<std::uint32_t>(edits.size());
    bool ok = w.put(kMagic, sizeof kMagic) && w.put(&count, 4);
    for (std::size_t i = 0; ok && i < edits.size(); ++i) ok = write_op(w, edits[i]);
    ok = ok && w.put_sum();
    int err = w.error();
    // close runs even after a failed write, and release keeps UniqueFd from closing the descriptor
    // again. A failure counts because some file systems report write errors only at close, but it
    // does not replace an earlier error.
    if (::close(fd.release()) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        std::error_code ignored;
        // The error_code form does not throw, and a failed removal leaves the write error as the
        // one reported.
        fs::remove(path, ignored);
        return std::unexpected(file_error(path, system_text(err)));
    }
    return {};
}

Result<std::vector<EditOp>> read_spill_file(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(file_error(path, system_text(errno)));
    Reader r(fd.get());
    char magic[8];
    if (!r.get(magic, 8)) return std::unexpected(file_error(path, r.error()));
    if (std::memcmp(magic, kMagic, 8) != 0) return std::unexpected(file_error(path, "unbekanntes Auslagerungs-Format"));
    std::uint32_t count = 0;
    if (!r.get(&count, 4)) return std::unexpected(file_error(path, r.error()));
    std::vector<EditOp> ops;
    // The count is not verified until the checksum is compared, so at most 1024 entries are
    // reserved up front; beyond that the vector grows as operations are read.
    ops.reserve(std::min<std::uint32_t>(count, 1024));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t tag = 0;
        std::uint64_t at = 0;
        if (!r.get(&tag, 1) || !r.get_u64(at)) return std::unexpected(file_error(path, r.error()));
        bool ok = true;
        switch (tag) {
            case 0: {
                Insert e{{}, at};
                ok = r.get_block(e.samples);
                // Stored even if the samples ended early; the check after the switch then returns
                // the error and the whole vector is dropped.
                ops.emplace_back(std::move(e));
                break;
            }
            case 1: {
                Delete e{{}, at};
                ok = r.get_block(e.samples);
                ops.emplace_back(std::move(e));
                break;
            }
            case 2: {
                Replace e{{}, {}, at};
                ok = r.get_block(e.removed) && r.get_block(e.inserted);
                ops.emplace_back(std::move(e));
                break;
            }
            default:
                return std::unexpected(file_error(path, "unbekannter Op-Tag " + std::to_string(tag)));
        }
        if (!ok) return std::unexpected(file_error(path, r.error()));
    }
    // Samples that were changed on disk would be undone into the document.
    if (!r.check_sum()) return std::unexpected(file_error(path, r.error()));
    return ops;
}

}  // namespace tovu::editor
