// The builder of one peak file: it follows the session's raw file while the
// capture program appends to it, computes per channel the minimum and maximum
// over each block of samples_per_peak frames, appends them to the peak file
// and to the shared store behind it. Log lines carry "[peak-builder]".
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "peaks/peak_file.hpp"

namespace tovu::rec::peaks {

struct PeakBuilderConfig {
    std::filesystem::path peak_path;
    std::filesystem::path raw_path;
    std::shared_ptr<LockedPeakStore> store;
    std::shared_ptr<const std::atomic<std::uint64_t>> cleanup_epoch;
    std::shared_ptr<const std::atomic<bool>> running;
    std::uint32_t channels = 1;          // at least 1
    std::uint64_t samples_per_peak = 1;  // at least 1
    std::chrono::milliseconds period{200};
    std::optional<std::uint64_t> cache_limit;  // bytes the store may keep
    // True once the raw file holds another format than `channels` tells
    // (the capture began a new one): from then on it is not read, and the
    // peaks built stay as they are. Unset: never.
    std::function<bool()> refused{};
};

// The most the work store keeps in memory while a session runs, whatever the
// memory budget allows: the newest peaks, many times what the live detail
// view shows (about 4½ minutes of a stereo 48 kHz recording); the views read
// older peaks from the work peak file. A store that kept every peak would
// grow with every minute recorded, and a larger one grows for as long as it
// fills.
inline constexpr std::uint64_t kWorkPeakCacheBytes = std::uint64_t{1} << 20;
// The work store's limit for a memory budget: the budget, at most
// kWorkPeakCacheBytes; none for a budget of 0.
inline std::optional<std::uint64_t> work_peak_cache_limit(std::uint64_t budget) {
    if (budget == 0) return std::nullopt;
    return std::min(budget, kWorkPeakCacheBytes);
}

// The most the overview store keeps in memory while a session runs: the
// newest overview peaks (about 7 minutes of a stereo 48 kHz recording). The
// overview keeps its columns and reads older peaks from the overview peak
// file when it folds its columns anew (another scale or width), so its
// memory does not grow with the hours recorded.
inline constexpr std::uint64_t kOverviewPeakCacheBytes = std::uint64_t{1} << 16;

// At most this many peaks are computed and appended at a time.
inline constexpr std::uint64_t kPeaksPerChunk = 512;

// A cycle with at least this many raw bytes to catch up on has them read
// ahead on threads of its own while it computes the peaks; a smaller one (a
// live cycle's few peaks) reads them itself.
inline constexpr std::uint64_t kReadAheadBytes = std::uint64_t{4} << 20;

class PeakBuilder {
public:
    // The start of a builder: creates the peak file's folder, resumes a file
    // whose header matches (its torn last frame, if any, cut off) or creates
    // it anew (then the store is emptied too, as it may hold peaks of another
    // layout). Fails when the file can be neither opened nor created.
    static Result<PeakBuilder> start(PeakBuilderConfig config);

    // One cycle without the sleep: cleanup reset, regression check and the
    // appending of every whole peak the raw file holds. Once `running` is
    // cleared it ends after the chunk it is at (whole peaks written), and the
    // next builder of the file resumes there.
    void cycle();

    std::uint64_t written() const { return written_; }
    const PeakBuilderConfig& config() const { return config_; }

private:
    explicit PeakBuilder(PeakBuilderConfig config) : config_(std::move(config)) {}
    void reset_store();
    void discard_file();
    void trim_store_locked();

    PeakBuilderConfig config_;
    PeakFile file_;
    std::uint64_t written_ = 0;
    std::uint64_t seen_epoch_ = 0;
    std::vector<float> buffer_;  // reused between chunks
};

// Thread body: start, then one cycle per period until `running` is cleared.
void build_peak_file(PeakBuilderConfig config);

}  // namespace tovu::rec::peaks
