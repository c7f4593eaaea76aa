/*
 * Finds block boundaries in a raw recording and proposes them as Block markers, either pass by
 * pass while the file grows or once over the whole file. Both ways feed the audio into a
 * BlockAnalysis, call update_series, cut the loudness series with segment() and hand the result to
 * place_block_boundaries and add_block_markers. The live scanner keeps its read position,
 * analysis, frame splitter and cache between passes, and these must be reset together. The job
 * bodies reach markers and status through wrappers bound to one recording, so that results do not
 * land in the next one.
 */
#include "scans/block_scan.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <thread>

#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/dsp/file_slices.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::scans {

namespace {

constexpr const char* kTarget = "tovu_rec_main::block_scan";
constexpr std::size_t kLivePiece = 256 * 1024;

settings::VerazedConfig config_or_defaults() {
    auto c = settings::load_verazed_config();
    return c ? *c : settings::default_verazed_config();
}

// Of the history of a live scan, the envelope and frames of this many last
// seconds stay in memory; the rest goes to the history file. Later passes
// read mostly the last block and search window.
constexpr double kLiveKeepSeconds = 120.0;
// Pieces read between two trims of the analysis during one pass (16 MiB).
constexpr std::size_t kTrimPieces = 64;

// The units the ranges were computed with travel along, so that scan_blocks uses the same nb and
// ns for the feature table and the placement.
struct Segmentation {
    std::uint64_t nb = 1, ns = 1;
    std::vector<dsp::LoudnessSegment> segments;
    std::vector<dsp::TitleBoundary> items;
};

// The segments and title ranges of the whole analysis: kept between passes
// by an incremental analysis, recomputed from the series otherwise.
Segmentation segment(BlockAnalysis& a, const settings::VerazedConfig& c) {
    Segmentation s;
    s.nb = units_of_seconds(c.block_seconds);
    s.ns = units_of_seconds(c.block_boundary_search_s);
    const auto& vectors = a.block_vectors(s.nb);
    if (a.incremental()) {
        auto& tracker = a.segment_tracker();
        // title_ranges is given no segments and works from what the tracker holds, so segments()
        // has to run first.
        s.segments = tracker.segments({s.nb, c.block_merge_lu, c.silence_threshold_db}, vectors);
        s.items = tracker.title_ranges(s.ns);
    } else {
        s.segments = dsp::detect_segments(a.loudness(), s.nb, vectors, c.block_merge_lu, c.silence_threshold_db);
        s.items = dsp::segments_to_title_ranges(a.loudness(), s.segments, s.ns);
    }
    return s;
}

}  // namespace

LiveBlockScanner::LiveBlockScanner(fs::path raw_path, const SessionFormat& format, bool incremental)
    : raw_path_(std::move(raw_path)),
      rate_(format.sample_rate),
      format_(format),
      incremental_(incremental),
      keep_seconds_(kLiveKeepSeconds),
      analysis_(format.sample_rate, channels_of(format), incremental),
      frames_(channels_of(format)) {
    analysis_.set_file_folder(raw_path_.parent_path());
}

// Path, format and keep_seconds_ survive; everything derived from the old bytes goes. That
// includes the cache, because its vote keys are frame numbers: a vote for frames 0 to 299 of the
// old audio would otherwise answer for the same frames of the new.
void LiveBlockScanner::restart() {
    analysis_ = BlockAnalysis(rate_, channels_of(format_), incremental_);
    analysis_.set_file_folder(raw_path_.parent_path());
    frames_ = WholeFrames(channels_of(format_));
    cache_ = BoundaryCache{};
    bytes_consumed_ = 0;
}

// The file size is taken once and bounds the reading, so a file that grows meanwhile cannot keep
// the pass going. A pass that ends early keeps its read position, as the bytes up to there are in
// the analysis already and must not be fed twice.
LivePassResult LiveBlockScanner::pass(MarkerPort& markers, const settings::VerazedConfig& config,
                                      std::stop_token stop) {
    LivePassResult result;
    std::error_code ec;
    const std::uint64_t size = fs::file_size(raw_path_, ec);
    if (ec) return result;
    if (size < bytes_consumed_) restart();
    if (size == bytes_consumed_) return result;

    const int fd = ::open(raw_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return result;
    if (::lseek(fd, static_cast<off_t>(bytes_consumed_), SEEK_SET) < 0) {
        ::close(fd);
        return result;
    }
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    std::vector<unsigned char> piece(kLivePiece);
    std::vector<float> samples;
    std::size_t pieces = 0;
    while (bytes_consumed_ < size && !stop.stop_requested()) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kLivePiece, size - bytes_consumed_));
        const ssize_t n = ::read(fd, piece.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A read may end inside a frame. The position still moves by the bytes read, and cutting
        // them into whole frames is left to frames_, which outlives the pass.
        bytes_consumed_ += static_cast<std::uint64_t>(n);
        frames_.take(std::span<const unsigned char>(piece.data(), static_cast<std::size_t>(n)), samples);
        analysis_.push(samples);
        // A long catch-up (the first pass, or after the scan was switched
        // off) keeps no more in memory than a short one.
        if (++pieces % kTrimPieces == 0) {
            analysis_.update_series();
            analysis_.trim_memory(keep_seconds_);
        }
    }
    ::close(fd);
    result.analysed = true;
    if (stop.stop_requested()) return result;
    const auto t1 = Clock::now();
    result.read_s = std::chrono::duration<double>(t1 - t0).count();

    analysis_.update_series();
    const std::uint64_t values = analysis_.loudness().size();
    const std::uint64_t nb = units_of_seconds(config.block_seconds);
    const std::uint64_t ns = units_of_seconds(config.block_boundary_search_s);
    // Guards the unsigned subtraction for options.limit below. With blocks of 300 values and a
    // search window of 100, a series of 399 values ends the pass here, while one of 1000 gives a
    // limit of 600.
    if (values < nb + ns) {
        analysis_.trim_memory(keep_seconds_);
        return result;
    }

    const Segmentation seg = segment(analysis_, config);
    const auto t2 = Clock::now();
    result.segment_s = std::chrono::duration<double>(t2 - t1).count();
    // One snapshot serves both the silences and the test for missing markers, so the two judge the
    // same state.
    const auto snapshot = markers.snapshot();
    const auto silences = collect_silence_intervals(*snapshot);
    PlacementOptions options;
    options.search_units = ns;
    options.sample_rate = rate_;
    options.live = true;
    options.limit = values - nb - ns;
    result.boundaries = place_block_boundaries(view_of(analysis_), seg.segments, seg.items, config, silences, options,
                                               incremental_ ? &cache_ : nullptr);
    if (incremental_) {
        // Only after the placement is it known which entries this pass used; an earlier call would
        // throw away votes the placement still wants.
        cache_.end_pass();
        analysis_.forget_unused_levels();
        analysis_.trim_memory(keep_seconds_);
    }
    result.place_s = std::chrono::duration<double>(Clock::now() - t2).count();
    if (result.boundaries.empty()) return result;
    // Tested before the undo step is made, so a pass with nothing new leaves no empty step. The
    // step comes before the adding, so that it holds the markers without the new ones.
    if (!any_block_marker_missing(*snapshot, result.boundaries, rate_)) return result;
    markers.push_undo();
    result.added = add_block_markers(markers, result.boundaries, rate_);
    return result;
}

void run_live_block_scan(const LiveBlockScanContext& c, std::stop_token stop) {
    RecordingEpoch recording = RecordingEpoch::now(c.cleanup_epoch);
    std::optional<LiveBlockScanner> scanner(std::in_place, c.raw_path, c.format);
    std::uint32_t total = 0;
    while (ui::sleep_for(stop, c.period)) {
        if (c.status && !c.status->accepts_tasks()) break;
        if (!recording.current()) {
            // What was read and counted belongs to the recording before.
            recording = RecordingEpoch::now(c.cleanup_epoch);
            scanner.emplace(c.raw_path, c.format);
            if (total != 0 && c.status) c.status->marker_status("");
            total = 0;
        }
        // While the scan is switched off the scanner keeps its read position, so the first pass
        // after switching on catches up on everything appended since.
        if (!c.live_block_scan->load() || (c.refused && c.refused())) continue;
        RecordingMarkers markers(*c.markers, recording);
        // The settings are loaded again for each pass, so a change counts from the next pass on.
        const LivePassResult r = scanner->pass(markers, config_or_defaults(), stop);
        if (r.added == 0 || !markers.current()) continue;
        total += r.added;
        const std::string text = fmt::format("Live: {} Marker vorgeschlagen", total);
        log::info(kTarget, "[blocks] {}", text);
        // Said only while the recording it counts is still there.
        if (c.status) RecordingScanStatus(*c.status, recording).marker_status(text);
    }
}

std::string block_feature_table(const BlockAnalysis& a, std::uint64_t nb) {
    const auto loud = a.loudness();
    const std::uint64_t v = loud.size();
    std::string out = "block;start_s;lufs;pause_ratio;mod4hz;zcr_sd;flux;tonality;vibrato_cents;klasse\n";
    // A step of 0 would keep the loop below from ending as soon as there is one loudness value.
    nb = std::max<std::uint64_t>(nb, 1);
    for (std::uint64_t k = 0; k * nb < v; ++k) {
        const std::uint64_t s = k * nb;
        const std::uint64_t e = std::min(s + nb, v);
        // Loudness is averaged as energy, not in decibels: -20 and -30 give about -22.6, not -25.
        // The 0.691 offset is undone before the mean and applied again after it. Values at or
        // below -70 are left out, and a block without a louder one shows -70.
        double sum = 0.0;
        std::size_t n = 0;
        for (std::uint64_t i = s; i < e; ++i) {
            if (loud[i] > -70.0f) {
                sum += std::pow(10.0, (static_cast<double>(loud[i]) + 0.691) / 10.0);
                ++n;
            }
        }
        const double lufs = n == 0 ? -70.0 : 10.0 * std::log10(std::max(sum / static_cast<double>(n), 1e-12)) - 0.691;
        const auto [first, last] = a.frame_range(s, e);
        const dsp::BlockFeatures f = a.block_features_of(first, last);
        const std::string_view klasse = f.valid ? dsp::block_kind_label(dsp::block_kind(f)) : "Stille";
        const float start_s = static_cast<float>(s) * 0.1f;
        out += fmt::format("{};{:.1f};{:.1f};{:.3f};{:.3f};{:.4f};{:.4f};{:.3f};{:.1f};{}\n", k, start_s, lufs,
                           f.pause_ratio, f.mod4hz, f.zcr_sd, f.flux, f.tonality, f.vibrato_cents, klasse);
    }
    return out;
}

BlockAnalysis analyse_raw_file(const fs::path& raw, const SessionFormat& format, unsigned threads,
                               std::stop_token stop) {
    const std::uint32_t channels = channels_of(format);
    BlockAnalysis a(format.sample_rate, channels, true, threads);
    // Read errors end the analysis where they happen.
    dsp::SliceOptions o;
    o.threads = threads;
    o.stop = stop;
    (void)a.push_slices(
        [&](const dsp::SliceOptions& options, const std::function<void(const dsp::FileSlice&)>& fn) {
            return dsp::for_each_file_slice(raw, options, fn);
        },
        o);
    // Runs after a stopped reading too, so the result may cover only the front of the file;
    // scan_blocks therefore asks the stop token before it uses the analysis.
    a.finish();
    return a;
}

BlockScanResult scan_blocks(const fs::path& raw_path, MarkerPort& markers, const SessionFormat& format,
                            std::stop_token stop) {
    const settings::VerazedConfig config = config_or_defaults();
    const std::uint32_t sample_rate = format.sample_rate;
    // Half the machine's processors (at most six) for the frame analysis,
    // the others left to a capture that may be recording.
    BlockAnalysis a =
        analyse_raw_file(raw_path, format, std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u), stop);
    BlockScanResult result;
    // Stop is tested again after each long step, the last time just before markers are added. The
    // text is still empty at all these returns.
    if (stop.stop_requested()) return result;
    a.update_series();

    if (a.loudness().empty()) {
        result.text = "Aufnahme zu kurz";
        return result;
    }
    const Segmentation seg = segment(a, config);
    if (stop.stop_requested()) return result;
    result.blocks = static_cast<std::uint64_t>(
        std::count_if(seg.segments.begin(), seg.segments.end(), [](const auto& s) { return !s.quiet; }));

    if (std::getenv("TOVU_BLOCK_CSV") != nullptr) {
        const fs::path csv = raw_path.parent_path() / "blocks.csv";
        if (auto w = write_file_atomic(csv, block_feature_table(a, seg.nb)); w) {
            log::info(kTarget, "[blocks] Merkmals-CSV geschrieben: {}", csv.string());
        } else {
            log::warn(kTarget, "[blocks] CSV schreiben fehlgeschlagen: {} ({})", csv.string(), w.error().message());
        }
    }

    const auto snapshot = markers.snapshot();
    const auto silences = collect_silence_intervals(*snapshot);
    // live and limit keep their defaults: the series is taken as it stands, and no boundary waits
    // for later audio.
    PlacementOptions options;
    options.search_units = seg.ns;
    options.sample_rate = sample_rate;
    const auto boundaries = place_block_boundaries(view_of(a), seg.segments, seg.items, config, silences, options);
    if (stop.stop_requested()) return result;
    result.added = add_block_markers(markers, boundaries, sample_rate);
    const std::string blocks = result.blocks == 1 ? std::string("1 Block") : fmt::format("{} Blöcke", result.blocks);
    result.text = result.added > 0 ? fmt::format("{}, {} Marker neu", blocks, result.added)
                                   : fmt::format("{}, keine neuen Marker", blocks);
    return result;
}

void run_block_scan(const BlockScanContext& c, std::stop_token stop) {
    RecordingMarkers markers(*c.markers, c.recording);
    const BlockScanResult r = scan_blocks(c.raw_path, markers, c.format, stop);
    // A stopped scan leaves only a log line and does not touch the status line, whereas a deleted
    // recording still goes on to the status wrapper below.
    if (stop.stop_requested()) {
        log::info(kTarget, "Blockerstellung abgebrochen");
        return;
    }
    if (!markers.current()) {
        // The recording was deleted meanwhile: its blocks are not the next one's.
        log::info(kTarget, "Blockerstellung verworfen: Aufnahme gelöscht");
    } else {
        log::info(kTarget, "Blockerstellung abgeschlossen: {}", r.text);
    }
    if (c.status) RecordingScanStatus(*c.status, c.recording).block_scan_result(r.text);
}

}  // namespace tovu::rec::scans
