// The block scans (module "block_scan"): the live scan that follows the
// growing raw file every 10 s, the offline scan of the whole file on request
// with its feature table blocks.csv, both proposing Block markers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "scans/block_analysis.hpp"
#include "scans/block_pipeline.hpp"
#include "scans/marker_port.hpp"
#include "scans/raw_reader.hpp"

namespace tovu::rec::scans {

// What a live pass did.
struct LivePassResult {
    bool analysed = false;                  // new audio was read
    std::vector<BlockBoundary> boundaries;  // proposed by this pass (before the proximity rule)
    std::uint32_t added = 0;
    // Where the pass spent its time (seconds): reading and feeding the new
    // audio, the derived series and segmentation, the boundary placement.
    double read_s = 0, segment_s = 0, place_s = 0;
};

// The state of the live scan: the read position in the raw file and the
// analysis of everything read so far.
class LiveBlockScanner {
public:
    LiveBlockScanner(std::filesystem::path raw_path, const SessionFormat& format, bool incremental = true);

    // One pass: reads what was appended (starting over when the file shrank),
    // analyses it and proposes the boundaries that lie before the last block
    // and search window. Adds the markers through `markers` (with one undo
    // step when anything is added). A stop request ends the reading; the
    // pass then proposes nothing.
    LivePassResult pass(MarkerPort& markers, const settings::VerazedConfig& config, std::stop_token stop = {});

    // Seconds of the analysis history kept in memory (the rest goes to a
    // file beside the raw file); for tests.
    void set_keep_seconds(double seconds) { keep_seconds_ = seconds; }

    std::uint64_t bytes_consumed() const { return bytes_consumed_; }
    std::uint64_t frames_consumed() const { return analysis_.frames(); }
    const BlockAnalysis& analysis() const { return analysis_; }
    const BoundaryCache& cache() const { return cache_; }

private:
    void restart();

    std::filesystem::path raw_path_;
    std::uint32_t rate_;
    SessionFormat format_;
    bool incremental_;
    double keep_seconds_;
    BlockAnalysis analysis_;
    WholeFrames frames_;
    BoundaryCache cache_;
    std::uint64_t bytes_consumed_ = 0;
};

struct LiveBlockScanContext {
    std::filesystem::path raw_path;
    std::shared_ptr<MarkerPort> markers;
    std::shared_ptr<ScanStatusSink> status;
    std::shared_ptr<const std::atomic<bool>> live_block_scan;  // the "Live" check box
    SessionFormat format;
    std::chrono::milliseconds period{10000};
    // +1 with every new capture and every deleted recording (none: never).
    // The scan then starts over with the next recording, its count from 0,
    // and a pass that was under way adds nothing to the markers.
    std::shared_ptr<const std::atomic<std::uint64_t>> cleanup_epoch;
    // True once the raw file holds another format than `format` (the
    // capture began a new one): no pass reads it any more. Unset: never.
    std::function<bool()> refused{};
};

// Job body: a pass every period while the scan is switched on; ends when
// `stop` is requested (also during a pass) or the UI loop takes no more tasks.
// The status line counts the proposals since the scan (last) started over;
// starting over takes back a count it showed.
void run_live_block_scan(const LiveBlockScanContext& context, std::stop_token stop);

struct BlockScanResult {
    std::string text;  // "{} Blöcke, {} Marker neu", "... keine neuen Marker", "Aufnahme zu kurz"
    std::uint32_t added = 0;
    std::uint64_t blocks = 0;
};

// The analysis of a whole raw file in the session's format: the file is read
// ahead on a thread of its own while its frames are analysed in order, the
// frame analysis on `threads` threads. A stop request ends the reading.
BlockAnalysis analyse_raw_file(const std::filesystem::path& raw, const SessionFormat& format, unsigned threads,
                               std::stop_token stop = {});

// The offline scan of the whole raw file; writes blocks.csv beside it when
// TOVU_BLOCK_CSV is in the environment. A stop request ends it before any
// marker is added (the result then has an empty text).
BlockScanResult scan_blocks(const std::filesystem::path& raw_path, MarkerPort& markers, const SessionFormat& format,
                            std::stop_token stop = {});

// The text of blocks.csv for an analysis (header and one line per block).
std::string block_feature_table(const BlockAnalysis& analysis, std::uint64_t block_units);

struct BlockScanContext {
    std::filesystem::path raw_path;
    std::shared_ptr<MarkerPort> markers;
    std::shared_ptr<ScanStatusSink> status;
    SessionFormat format;
    // The recording the scan was started on.
    RecordingEpoch recording = {};
};

// Job body of "Blöcke erkennen": scans, logs, posts the result (nothing
// when stopped). When the recording is deleted meanwhile, it adds nothing
// and ends with an empty status line.
void run_block_scan(const BlockScanContext& context, std::stop_token stop = {});

}  // namespace tovu::rec::scans
