/*
 * Writes and reads peak files: a 20-byte header followed by frames of one (min, max) float pair
 * per channel. Creation writes the header through a short-lived descriptor and then reopens the
 * file for appending; the PeakFile that comes back owns that descriptor. The readers take the
 * opposite path: open without waiting, decode and check the header, derive the peak count from the
 * file's size, then pull pairs out of the interleaved frames by offset. The readers take no lock,
 * so the file may change between the size check and the reads, and pairs are taken only from whole
 * frames that were read.
 */
#include "peaks/peak_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

#include "tovu/core/files.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::peaks {

namespace {

constexpr std::array<char, 4> kMagic = {'T', 'O', 'V', 'P'};

// The caller hands over errno as an argument, so it is taken before the strings built here could
// change it.
BaseError os_error(const std::string& what, const fs::path& path, int err) {
    return BaseError::io(std::error_code(err, std::generic_category()), what + " " + path.string());
}

BaseError invalid_data(const char* text) {
    return BaseError::io(std::make_error_code(std::errc::invalid_argument), text);
}

// The system call takes a C string that ends at the first NUL, so a path with one inside would
// name a different, shorter path.
bool has_nul(const fs::path& path) {
    return path.native().find('\0') != std::string::npos;
}

// Copies the bytes because a field need not lie at an address aligned for T.
template <class T>
T read_le(const unsigned char* p) {
    T v{};
    std::memcpy(&v, p, sizeof v);  // the file is little-endian, as is the machine
    return v;
}

struct Header {
    std::uint64_t samples_per_peak = 0;
    std::uint32_t channels = 0;
    bool magic_ok = false;
};

// Does not judge the values: the callers check magic_ok and the channel count before they use
// them. The version at offset 4 is skipped.
Header decode_header(const std::array<unsigned char, kPeakHeaderSize>& h) {
    Header out;
    out.magic_ok = std::memcmp(h.data(), kMagic.data(), kMagic.size()) == 0;
    out.samples_per_peak = read_le<std::uint64_t>(h.data() + 8);
    out.channels = read_le<std::uint32_t>(h.data() + 16);
    return out;
}

// Owns a read-only descriptor for the length of one read call. get() is negative when the open
// failed, and errno then still tells why. A path with a NUL is not opened and sets no errno, which
// is why the readers test has_nul first.
class ReadFd {
public:
    // Never waits on a named pipe put in a peak file's place: what is not a
    // regular file is refused once it is open.
    explicit ReadFd(const fs::path& path)
        : fd_(has_nul(path) ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~ReadFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    ReadFd(const ReadFd&) = delete;
    ReadFd& operator=(const ReadFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// With channels 0 the store still gets one list, so channels[0] exists.
dsp::PeakStore empty_peak_store(std::uint32_t channels, std::uint64_t samples_per_peak) {
    dsp::PeakStore s;
    s.channels.resize(std::max<std::uint32_t>(channels, 1));
    s.samples_per_peak = samples_per_peak;
    s.cache_start = 0;
    return s;
}

std::uint64_t round_up_1_2_5(std::uint64_t n) {
    if (n <= 1) return 1;
    std::uint64_t p = 1;
    while (p <= n / 10) p *= 10;  // largest power of ten not above n
    for (std::uint64_t m : {1ULL, 2ULL, 5ULL}) {
        if (p * m >= n) return p * m;
    }
    // 10·p; saturates at the top of the range.
    return p > UINT64_MAX / 10 ? UINT64_MAX : p * 10;
}

// At 44100 Hz live is 275.625, half is ceil(137.8) = 138, and the series gives 200. At rate 0 live
// is raised to 1, so half is 1 and the result is 1.
std::uint64_t work_samples_per_peak(std::uint32_t sample_rate) {
    const double live = std::max(static_cast<double>(sample_rate) * 5.0 / 800.0, 1.0);
    const auto half = static_cast<std::uint64_t>(std::ceil(live * 0.5));
    return std::max<std::uint64_t>(round_up_1_2_5(half), 1);
}

// A pair takes 8 bytes, two floats. A limit of 1024 bytes holds 64 peaks of 2 channels; a
// remainder too small for a whole peak is dropped. Channels 0 divides by 1 instead of 0.
std::uint64_t pairs_within_limit(std::uint64_t cache_limit, std::uint32_t channels) {
    const std::uint64_t per_peak = static_cast<std::uint64_t>(channels) * 8;
    return cache_limit / (per_peak == 0 ? 1 : per_peak);
}

PeakFile& PeakFile::operator=(PeakFile&& other) noexcept {
    // Moving a file onto itself must not close it.
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak; the source then gives up
        // its own, so one object closes it.
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

PeakFile::~PeakFile() {
    close();
}

void PeakFile::close() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting to -1 makes a second close(), or the destructor after it, do nothing.
    fd_ = -1;
}

Result<PeakFile> create_peak_file(const fs::path& path, std::uint64_t samples_per_peak, std::uint32_t channels) {
    if (has_nul(path)) return std::unexpected(invalid_data("Pfad enthält ein NUL-Byte"));
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return std::unexpected(os_error("Peak-Datei anlegen", path, errno));
        // Filled field by field rather than from a struct, whose padding would move the 8-byte
        // field away from offset 8 or change the size of 20.
        std::array<unsigned char, kPeakHeaderSize> h{};
        std::memcpy(h.data(), kMagic.data(), kMagic.size());
        const std::uint32_t version = 1;
        std::memcpy(h.data() + 4, &version, 4);
        std::memcpy(h.data() + 8, &samples_per_peak, 8);
        std::memcpy(h.data() + 16, &channels, 4);
        auto written = write_all_fd(fd, std::as_bytes(std::span(h)));
        // The descriptor is closed before either error is returned, so a failed write does not
        // leak it. If both fail, the write error is the one reported.
        const int close_err = ::close(fd) == 0 ? 0 : errno;
        if (!written) return std::unexpected(written.error());
        if (close_err != 0) return std::unexpected(os_error("Peak-Datei schließen", path, close_err));
    }
    return open_peak_file_for_append(path);
}

// O_APPEND puts each write at the current end of the file. The header is not checked here, and a
// torn last frame is not cut off; a caller that resumes a file has to do both first.
Result<PeakFile> open_peak_file_for_append(const fs::path& path) {
    if (has_nul(path)) return std::unexpected(invalid_data("Pfad enthält ein NUL-Byte"));
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return std::unexpected(os_error("Peak-Datei öffnen", path, errno));
    return PeakFile(fd);
}

namespace {

// The header and size of an open peak file.
Result<PeakFileInfo> read_info(int fd, const fs::path& path) {
    std::array<unsigned char, kPeakHeaderSize> h{};
    const ssize_t got = pread_full(fd, h.data(), h.size(), 0);
    if (got < 0) return std::unexpected(os_error("Peak-Datei lesen", path, errno));
    if (static_cast<std::size_t>(got) < h.size())
        return std::unexpected(BaseError::io(std::make_error_code(std::errc::io_error), "unerwartetes Dateiende"));
    const Header hdr = decode_header(h);
    if (!hdr.magic_ok) return std::unexpected(invalid_data("ungültige magic"));
    // Must come before the count below, which divides by the channel count.
    if (hdr.channels == 0) return std::unexpected(invalid_data("nch == 0"));
    if (hdr.channels > kMaxPeakChannels) return std::unexpected(invalid_data("zu viele Kanäle"));
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(os_error("Peak-Datei prüfen", path, errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(invalid_data("keine reguläre Datei"));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    PeakFileInfo info;
    info.samples_per_peak = hdr.samples_per_peak;
    info.channels = hdr.channels;
    // With 2 channels a frame is 16 bytes, so a file of 55 bytes holds (55 - 20) / 16 = 2 peaks
    // and the last 3 bytes are ignored. A file cut below the header since it was read counts as 0
    // peaks.
    info.peak_count = size < kPeakHeaderSize ? 0 : (size - kPeakHeaderSize) / (std::uint64_t{hdr.channels} * 8);
    return info;
}

}  // namespace

Result<PeakFileInfo> open_overview_peaks(const fs::path& path) {
    if (has_nul(path)) return std::unexpected(invalid_data("Pfad enthält ein NUL-Byte"));
    ReadFd fd(path);
    if (fd.get() < 0) return std::unexpected(os_error("Peak-Datei öffnen", path, errno));
    return read_info(fd.get(), path);
}

Result<std::vector<dsp::PeakPair>> read_channel_peaks(const fs::path& path, std::uint32_t channel, std::uint64_t first,
                                                      std::uint64_t last) {
    if (has_nul(path)) return std::unexpected(invalid_data("Pfad enthält ein NUL-Byte"));
    ReadFd fd(path);
    if (fd.get() < 0) return std::unexpected(os_error("Peak-Datei öffnen", path, errno));
    const auto info = read_info(fd.get(), path);
    if (!info) return std::unexpected(info.error());
    if (channel >= info->channels) return std::unexpected(invalid_data("Kanal fehlt in der Peak-Datei"));
    std::vector<dsp::PeakPair> out;
    // A range reaching past the end is shortened, not refused. One that starts at or after the
    // limit, or has first >= last, gives an empty list without an error.
    const std::uint64_t limit = std::min(last, info->peak_count);
    if (first >= limit) return out;
    const std::uint64_t channels = info->channels;
    const std::uint64_t n = limit - first;
    // Channels are interleaved, so the frames are read with all their channels and the wanted one
    // is picked out afterwards.
    std::vector<float> records(static_cast<std::size_t>(n * channels * 2));
    const ssize_t r = pread_full(fd.get(), records.data(), records.size() * 4, kPeakHeaderSize + first * channels * 8);
    if (r < 0) return std::unexpected(os_error("Peak-Datei lesen", path, errno));
    // A file that shrank meanwhile gives fewer pairs.
    const std::uint64_t whole = static_cast<std::uint64_t>(r) / (channels * 8);
    out.reserve(static_cast<std::size_t>(whole));
    for (std::uint64_t i = 0; i < whole; ++i) {
        // With 2 channels, frame 1 of channel 1 starts at float (1 * 2 + 1) * 2 = 6.
        const float* p = records.data() + (i * channels + channel) * 2;
        out.push_back({p[0], p[1]});
    }
    return out;
}

Result<dsp::PeakStore> read_overview_peaks(const fs::path& path, std::optional<std::uint64_t> cache_limit) {
    if (has_nul(path)) return std::unexpected(invalid_data("Pfad enthält ein NUL-Byte"));
    ReadFd fd(path);
    if (fd.get() < 0) return std::unexpected(os_error("Peak-Datei öffnen", path, errno));
    std::array<unsigned char, kPeakHeaderSize> h{};
    const ssize_t got = pread_full(fd.get(), h.data(), h.size(), 0);
    if (got < 0) return std::unexpected(os_error("Peak-Datei lesen", path, errno));
    // Decoding before the length check is fine, as bytes that were not read are still zero.
    const Header hdr = decode_header(h);
    // Both faults share one message here, while open_overview_peaks tells them apart.
    if (static_cast<std::size_t>(got) < h.size() || !hdr.magic_ok)
        return std::unexpected(invalid_data("ungültige/zu kurze opk-Datei"));
    if (hdr.channels == 0) return std::unexpected(invalid_data("nch == 0"));
    // Checked before the channel count sizes any list.
    if (hdr.channels > kMaxPeakChannels) return std::unexpected(invalid_data("zu viele Kanäle"));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(os_error("Peak-Datei prüfen", path, errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(invalid_data("keine reguläre Datei"));

    const std::uint64_t channels = hdr.channels;
    const std::uint64_t frame_bytes = channels * 8;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t count = (size - kPeakHeaderSize) / frame_bytes;
    std::uint64_t first = 0;
    if (cache_limit) {
        const std::uint64_t keep = pairs_within_limit(*cache_limit, hdr.channels);
        // The oldest peaks are left out: of 100 with room for 30, reading starts at peak 70. A
        // limit below one frame keeps none, and cache_start then equals the count.
        if (count > keep) first = count - keep;
    }

    dsp::PeakStore store;
    store.samples_per_peak = hdr.samples_per_peak;
    store.cache_start = first;
    store.channels.resize(channels);
    const std::uint64_t n = count - first;
    // Full length from the start, so that the pieces below can be stored by index.
    for (auto& list : store.channels) list.resize(n);

    // Read in pieces of whole frames so the temporary stays small.
    constexpr std::uint64_t kPieceBytes = 1 << 20;
    // Stereo gives 65536 frames per piece; the largest allowed channel count still gives 2.
    const std::uint64_t frames_per_piece = std::max<std::uint64_t>(kPieceBytes / frame_bytes, 1);
    std::vector<float> piece(static_cast<std::size_t>(frames_per_piece * channels * 2));
    for (std::uint64_t done = 0; done < n;) {
        const std::uint64_t k = std::min(frames_per_piece, n - done);
        const std::size_t bytes = static_cast<std::size_t>(k * frame_bytes);
        const ssize_t r = pread_full(fd.get(), piece.data(), bytes, kPeakHeaderSize + (first + done) * frame_bytes);
        if (r < 0) return std::unexpected(os_error("Peak-Datei lesen", path, errno));
        // A file that shrank meanwhile leaves the rest as (0, 0).
        const std::uint64_t whole = static_cast<std::uint64_t>(r) / frame_bytes;
        for (std::uint64_t i = 0; i < whole; ++i) {
            for (std::uint64_t c = 0; c < channels; ++c) {
                const float* p = piece.data() + (i * channels + c) * 2;
                // Turns the file's order, frame by frame, into one list per channel; done + i
                // counts from the first peak kept, not from the start of the file.
                store.channels[c][done + i] = dsp::PeakPair{p[0], p[1]};
            }
        }
        // The lists keep their length n here, whereas read_channel_peaks returns a shorter list in
        // the same case.
        if (whole < k) break;
        done += k;
    }
    return store;
}

}  // namespace tovu::rec::peaks
