#include "scans/raw_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovu::rec::scans {

void WholeFrames::take(std::span<const unsigned char> bytes, std::vector<float>& out) {
    out.clear();
    const std::size_t fb = static_cast<std::size_t>(frame_bytes_);
    std::size_t i = 0;
    if (!carry_.empty()) {
        const std::size_t k = std::min(fb - carry_.size(), bytes.size());
        carry_.insert(carry_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(k));
        i = k;
        if (carry_.size() < fb) return;
        out.resize(fb / 4);
        std::memcpy(out.data(), carry_.data(), fb);
        carry_.clear();
    }
    const std::size_t whole = (bytes.size() - i) / fb;
    const std::size_t first = out.size();
    out.resize(first + whole * fb / 4);
    if (whole > 0) std::memcpy(out.data() + first, bytes.data() + i, whole * fb);
    i += whole * fb;
    carry_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end());
}

bool read_pieces_impl(const std::filesystem::path& path, std::size_t piece,
                      void (*call)(void*, std::span<const unsigned char>), void* ctx, const std::stop_token& stop) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<unsigned char> buf(piece == 0 ? 1 : piece);
    while (!stop.stop_requested()) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        call(ctx, std::span<const unsigned char>(buf.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    return true;
}

bool read_frames_impl(const std::filesystem::path& path, std::uint64_t frame_bytes, std::size_t piece,
                      void (*call)(void*, const float*, std::size_t), void* ctx, const std::stop_token& stop) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const std::size_t fb = static_cast<std::size_t>(std::max<std::uint64_t>(frame_bytes / 4, 1) * 4);
    const std::size_t capacity = std::max<std::size_t>(piece / fb, 1) * fb;
    // Floats, so that the frames at its start are aligned for the callers'
    // loops; an unfinished frame is moved to the start after each call.
    std::vector<float> buf(capacity / 4);
    auto* bytes = reinterpret_cast<unsigned char*>(buf.data());
    std::size_t filled = 0;
    while (!stop.stop_requested()) {
        const ssize_t n = ::read(fd, bytes + filled, capacity - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
        const std::size_t whole = filled / fb;
        if (whole == 0) continue;
        call(ctx, buf.data(), whole);
        const std::size_t used = whole * fb;
        std::memmove(bytes, bytes + used, filled - used);
        filled -= used;
    }
    ::close(fd);
    return true;
}

}  // namespace tovu::rec::scans
