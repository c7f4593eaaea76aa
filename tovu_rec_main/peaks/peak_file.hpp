// The peak files beside a session's raw file: "<id>_overview.opk" (coarse,
// 5000 frames per peak) and "<id>_work.wpk" (fine). Both have one format:
//
//   offset 0   4 bytes  "TOVP"
//   offset 4   u32      version, written as 1, not checked on reading
//   offset 8   u64      samples_per_peak (raw frames summarised by one peak)
//   offset 16  u32      channels
//   offset 20  body     peak frames: per frame and channel (min, max) as two
//                       32-bit floats; all numbers little-endian
//
// The peak count is (size - 20) / (channels · 8), rounded down: the bytes of
// an unfinished last frame do not count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/dsp/peak_store.hpp"

namespace tovu::rec::peaks {

inline constexpr std::uint64_t kPeakHeaderSize = 20;
inline constexpr std::uint64_t kOverviewSamplesPerPeak = 5000;
// Channel counts above this cannot come from a session (the capture's header
// counts channels in 16 bits); a file claiming more is not a peak file of ours.
inline constexpr std::uint32_t kMaxPeakChannels = 65535;

// A peak store shared between its builder (the only writer) and the views.
struct LockedPeakStore {
    mutable std::mutex mutex;
    dsp::PeakStore store;
};

// A store with one empty list per channel (at least one).
dsp::PeakStore empty_peak_store(std::uint32_t channels, std::uint64_t samples_per_peak);

// Frames per work peak at a sample rate: the smallest of 1, 2, 5, 10, 20, ...
// that is at least ceil(max(rate · 5 / 800, 1) · 0.5). 200 at 48 kHz.
std::uint64_t work_samples_per_peak(std::uint32_t sample_rate);

// The smallest value of the series 1, 2, 5, 10, 20, 50, ... that is at least
// n; 1 for n = 0.
std::uint64_t round_up_1_2_5(std::uint64_t n);

struct PeakFileInfo {
    std::uint64_t samples_per_peak = 0;
    std::uint32_t channels = 0;
    std::uint64_t peak_count = 0;
    bool operator==(const PeakFileInfo&) const = default;
};

// An open peak file, appended to by its builder. Closes on destruction.
class PeakFile {
public:
    PeakFile() = default;
    explicit PeakFile(int fd) : fd_(fd) {}
    PeakFile(PeakFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    PeakFile& operator=(PeakFile&& other) noexcept;
    PeakFile(const PeakFile&) = delete;
    PeakFile& operator=(const PeakFile&) = delete;
    ~PeakFile();

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

private:
    int fd_ = -1;
};

// Creates or truncates the file (mode 0666 less the umask), writes the header
// and returns it opened for appending.
Result<PeakFile> create_peak_file(const std::filesystem::path& path, std::uint64_t samples_per_peak,
                                  std::uint32_t channels);

// Opens an existing peak file for appending (it is not created).
Result<PeakFile> open_peak_file_for_append(const std::filesystem::path& path);

// Reads only the header and the file's size. Errors: a file of fewer than 20
// bytes, "ungültige magic", "nch == 0" (and a channel count above
// kMaxPeakChannels).
Result<PeakFileInfo> open_overview_peaks(const std::filesystem::path& path);

// The pairs [first, last) of one channel, as far as the file holds them.
// Errors as open_overview_peaks, and a channel the file does not have.
Result<std::vector<dsp::PeakPair>> read_channel_peaks(const std::filesystem::path& path, std::uint32_t channel,
                                                      std::uint64_t first, std::uint64_t last);

// The pairs of every channel as a store with cache_start 0. With a cache
// limit in bytes only the newest limit / (channels · 8) peaks are read and
// cache_start says how many older ones stay on disk. Errors: fewer than 20
// bytes or another magic give "ungültige/zu kurze opk-Datei", channels 0
// "nch == 0".
Result<dsp::PeakStore> read_overview_peaks(const std::filesystem::path& path,
                                           std::optional<std::uint64_t> cache_limit = std::nullopt);

// Most pairs per channel a store may keep under a cache limit.
std::uint64_t pairs_within_limit(std::uint64_t cache_limit, std::uint32_t channels);

}  // namespace tovu::rec::peaks
