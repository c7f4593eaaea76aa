/*
 * Writes raw audio to an append-only file and reduces interleaved device samples to the selected
 * channels. RawWriter collects small writes in a buffer and keeps what the file did not take, so a
 * failed flush can be repeated. write_raw_frames sits on top of it and, when the caller has set
 * the pad flag, first fills the file up to a frame boundary. ChannelPicker remembers its place
 * within a device frame between calls, so blocks may be cut at any sample; configure comes before
 * pick. peak_abs stands apart and keeps no state.
 */
#include "tovu/audio/capture_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "tovu/core/log.hpp"
#include "tovu/core/files.hpp"

namespace tovu::capture {

static_assert(std::endian::native == std::endian::little, "session.raw holds little-endian floats");

namespace {

constexpr std::string_view kTarget = "tovu_verazed::audio_thread";

}  // namespace

// With the smallest buffer, one byte, every non-empty write goes straight to the file.
RawWriter::RawWriter(int fd, std::size_t buffer_size) : fd_(fd), buffer_(std::max<std::size_t>(buffer_size, 1)) {}

Result<RawWriter> RawWriter::open_append(const std::filesystem::path& path, std::size_t buffer_size) {
    // O_APPEND keeps existing content and puts each write at the end of the file, which the
    // padding in write_raw_frames builds on.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(io_error_errno(errno));
    return RawWriter(fd, buffer_size);
}

// The source is left with descriptor -1 and no used bytes, so its destructor neither flushes nor
// closes what now belongs here.
RawWriter::RawWriter(RawWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)), used_(std::exchange(other.used_, 0)) {}

RawWriter& RawWriter::operator=(RawWriter&& other) noexcept {
    if (this != &other) {
        // Bytes still buffered for the old file must go out before its descriptor is closed and
        // the buffer replaced.
        if (fd_ >= 0) (void)flush();
        close_fd();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        used_ = std::exchange(other.used_, 0);
    }
    return *this;
}

RawWriter::~RawWriter() {
    // The result is dropped here, as a destructor cannot return it; a caller that needs to know
    // calls finish() first.
    if (fd_ >= 0) (void)flush();
    close_fd();
}

void RawWriter::close_fd() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

VoidResult RawWriter::flush() {
    if (used_ == 0) return {};
    // Example: of 100 buffered bytes the file takes 60. The other 40 move to the front and used_
    // becomes 40, so the next flush neither repeats nor skips a byte.
    std::size_t written = 0;
    auto r = write_all_fd(fd_, std::span(buffer_.data(), used_), &written);
    // What the file took leaves the buffer; the rest waits for the next try.
    if (written > 0) {
        std::memmove(buffer_.data(), buffer_.data() + written, used_ - written);
        used_ -= written;
    }
    return r;
}

VoidResult RawWriter::finish() {
    if (auto r = flush(); !r) return r;
    // EINVAL and EROFS are what fdatasync reports for a descriptor that does not support syncing,
    // such as a special file; that counts as finished.
    if (::fdatasync(fd_) < 0 && errno != EINVAL && errno != EROFS) return std::unexpected(io_error_errno(errno));
    return {};
}

VoidResult RawWriter::write(std::span<const std::byte> bytes) {
    if (bytes.size() > buffer_.size() - used_) {
        // If this fails, none of the new bytes have been taken over; the caller still holds them.
        if (auto r = flush(); !r) return r;
    }
    // The buffer is empty whenever this branch is taken: a block this large either forced the
    // flush above or found nothing buffered. The direct write therefore cannot overtake older
    // bytes.
    if (bytes.size() >= buffer_.size()) return write_direct(bytes);
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
}

VoidResult RawWriter::write_direct(std::span<const std::byte> bytes) {
    return write_all_fd(fd_, bytes);
}

Result<std::uint64_t> RawWriter::file_size() const {
    struct stat st {};
    // Counts only what has reached the file; bytes still in the buffer are not included.
    if (::fstat(fd_, &st) < 0) return std::unexpected(io_error_errno(errno));
    return std::uint64_t(st.st_size);
}

VoidResult write_raw_frames(RawWriter& writer, bool& pad_pending, std::size_t frame_bytes,
                            std::span<const std::byte> bytes) {
    if (pad_pending) {
        // Avoids a modulo by zero; four bytes are one float sample.
        if (frame_bytes == 0) frame_bytes = 4;
        // The size is only meaningful once the buffered bytes are in the file, and write_direct
        // would otherwise put the zeros ahead of them.
        if (auto r = writer.flush(); !r) return r;
        auto size = writer.file_size();
        if (!size) return std::unexpected(size.error());
        // With 8-byte frames and a length of 20 this gives (8 - 4) % 8 = 4; at length 24 the outer
        // modulo turns 8 into 0.
        const std::uint64_t pad = (frame_bytes - *size % frame_bytes) % frame_bytes;
        if (pad > 0) {
            const std::vector<std::byte> zeros(pad);
            if (auto r = writer.write_direct(zeros); !r) return r;
            log::warn(kTarget,
                      "Raw-Datei nach Schreibfehler auf Frame-Grenze aufgefüllt ({} Bytes Stille bei Länge {})", pad,
                      *size);
        }
        // Cleared only after the padding succeeded. Each early return above leaves the flag set,
        // so the next call measures the file again.
        pad_pending = false;
    }
    return writer.write(bytes);
}

// ------------------------------------------------------------ channel picking

void ChannelPicker::configure(std::span<const std::uint16_t> selection, std::uint16_t device_channels) {
    const std::size_t dc = std::max<std::size_t>(device_channels, 1);
    // An unchanged setup returns before any state is touched, so repeating the call does not
    // disturb a frame in progress.
    if (configured_ && dc == device_channels_ && std::ranges::equal(selection, selection_)) return;
    // The phase counts device channels, so a new selection alone keeps the place in the
    // interleaved input.
    if (!configured_ || dc != device_channels_) phase_ = 0;
    configured_ = true;
    device_channels_ = dc;
    selection_.assign(selection.begin(), selection.end());
    frame_size_ = selection_.size();

    multiplicity_.assign(dc, 0);
    missing_ = 0;
    for (std::uint16_t ch : selection_) {
        if (ch < dc)
            ++multiplicity_[ch];
        else
            ++missing_;
    }
    // Output follows device order, not the order of the selection. For {3, 0, 3, 9} on 4 channels
    // the multiplicities are {1, 0, 0, 2}, picks_ is {0, 3, 3} and missing_ is 1, which makes a
    // frame of four samples with silence last.
    picks_.clear();
    for (std::size_t ch = 0; ch < dc; ++ch) picks_.insert(picks_.end(), multiplicity_[ch], std::uint16_t(ch));
    identity_ = missing_ == 0 && std::ranges::all_of(multiplicity_, [](std::uint16_t m) { return m == 1; });
}

// Gives the same sample order as the whole-frame loop in pick: copies in device order, then zeros
// once the last device channel has passed.
void ChannelPicker::pick_one(float sample, std::vector<float>& out) {
    out.insert(out.end(), multiplicity_[phase_], sample);
    if (phase_ + 1 == device_channels_) {
        out.insert(out.end(), missing_, 0.0f);
        phase_ = 0;
    } else {
        ++phase_;
    }
}

void ChannelPicker::pick(std::span<const float> block, std::vector<float>& out) {
    // The fallback has an empty selection, so it consumes the input and adds nothing to `out`.
    if (!configured_) configure({}, 1);
    std::size_t i = 0;
    const std::size_t n = block.size();
    const std::size_t dc = device_channels_;
    // The rest of a frame begun in the previous block.
    while (i < n && phase_ != 0) pick_one(block[i++], out);

    // Whole frames.
    const std::size_t frames = (n - i) / dc;
    // An empty selection skips the copying, but `i` still moves past these frames below.
    if (frames > 0 && frame_size_ > 0) {
        const std::size_t start = out.size();
        out.resize(start + frames * frame_size_);
        float* dst = out.data() + start;
        const float* src = block.data() + i;
        const std::uint16_t* picks = picks_.data();
        const std::size_t npicks = picks_.size();
        if (identity_) {
            // Every device channel once, in order: a straight copy.
            std::memcpy(dst, src, frames * dc * sizeof(float));
        } else {
            for (std::size_t f = 0; f < frames; ++f, src += dc) {
                for (std::size_t k = 0; k < npicks; ++k) *dst++ = src[picks[k]];
                for (std::size_t k = 0; k < missing_; ++k) *dst++ = 0.0f;
            }
        }
    }
    i += frames * dc;

    // The beginning of a frame that the next block completes.
    while (i < n) pick_one(block[i++], out);
}

float peak_abs(std::span<const float> samples, float peak) {
    // Eight independent lanes, so the compiler can keep them in one vector
    // register; "a > m ? a : m" is the processor's max, which skips NaN.
    constexpr std::size_t kLanes = 8;
    // Starting from the given peak lets a caller carry the maximum across blocks; an empty block
    // returns it unchanged.
    float m[kLanes];
    std::fill(std::begin(m), std::end(m), peak);
    const float* p = samples.data();
    const std::size_t whole = samples.size() / kLanes * kLanes;
    for (std::size_t i = 0; i < whole; i += kLanes) {
        for (std::size_t l = 0; l < kLanes; ++l) {
            const float a = std::fabs(p[i + l]);
            m[l] = a > m[l] ? a : m[l];
        }
    }
    for (std::size_t i = whole; i < samples.size(); ++i) {
        const float a = std::fabs(p[i]);
        m[0] = a > m[0] ? a : m[0];
    }
    for (std::size_t l = 0; l < kLanes; ++l) peak = m[l] > peak ? m[l] : peak;
    return peak;
}

}  // namespace tovu::capture
