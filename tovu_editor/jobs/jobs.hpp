// The editor's background jobs (load, save, export): each gets an immutable
// snapshot of what it needs, runs on a thread of its own and leaves exactly
// one result in a channel that the UI thread polls. Nothing else is shared:
// a document is named by identity (recovery id, revision and undo position
// at the start), never by its index.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "document/document.hpp"
#include "fileio/document_files.hpp"
#include "fileio/save.hpp"
#include "loudness/lufs_normalize.hpp"
#include "samples/sample_store.hpp"
#include "tovu/core/error.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::editor {

// A document as it was when a job started.
struct DocumentIdentity {
    std::uint64_t recovery_id = 0;
    std::uint64_t revision = 0;
    std::size_t undo_depth = 0;
    bool operator==(const DocumentIdentity&) const = default;
};
DocumentIdentity identity_of(const Document& doc);

// Errors carry the text to show as their message().
struct LoadResult {
    std::filesystem::path path;
    // Recovery id 0 until the application takes the document over.
    Result<Document> document;
};
struct SaveResult {
    std::filesystem::path target;
    DocumentIdentity document;
    Result<SaveOutcome> outcome;
};
struct ExportOutcome {
    std::string message;     // "Exportiert ({}): {}"
    std::string log_detail;  // "{}, Quelle {} Hz", for the exported file's processing log
};
struct ExportResult {
    std::filesystem::path target;
    Result<ExportOutcome> outcome;
};
// A loudness normalisation of [start, end) of a document as it was at the
// start; applied only when the document has not changed since.
struct LoudnessResult {
    DocumentIdentity document;
    Frame start = 0;
    Frame end = 0;
    float target_lufs = 0.0f;
    bool from_selection = false;  // the range was the selection
    std::expected<LufsOutcome, std::string> outcome;
};
using JobResult = std::variant<LoadResult, SaveResult, ExportResult, LoudnessResult>;

// What a running job shares with the UI thread.
class JobChannel {
public:
    // The worker's last act; a second result is dropped.
    void put(JobResult result);
    // The result once it is there (taken out: later calls give nothing).
    std::optional<JobResult> take();
    bool ready() const;

    // Appends a progress line; false once the job was cancelled.
    bool push_progress_line(std::string line);
    std::vector<std::string> progress_lines() const;

    // A load's part read so far, for a view while the rest loads: the
    // newest one put is taken out once.
    void put_load_progress(LoadProgress progress);
    std::optional<LoadProgress> take_load_progress();

    // Also ends a running decoder or encoder of the job (it is killed).
    void cancel() noexcept {
        cancelled_.store(true);
        stop_.request_stop();
    }
    bool cancelled() const noexcept { return cancelled_.load(); }
    std::stop_token stop_token() const noexcept { return stop_.get_token(); }

private:
    mutable std::mutex mutex_;
    std::optional<JobResult> result_;
    bool delivered_ = false;
    std::vector<std::string> lines_;
    std::optional<LoadProgress> load_progress_;
    std::atomic<bool> cancelled_{false};
    std::stop_source stop_;
};

struct ExportJob {
    SampleStore samples;  // a snapshot of the whole document
    std::filesystem::path target;
    std::optional<std::filesystem::path> tag_source;  // the document's own file
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 1;
    bool copy_tags = false;           // the document was decoded from a compressed file
    std::uint32_t mp3_bitrate = 192;  // kbit/s; start_export takes it from the shared settings
    std::uint16_t bits = 0;           // the depth a lossless target keeps (kept_bits)
    bool dither_16bit = false;        // TPDF dither for a 16-bit lossless target
};

// The job bodies, on the calling thread.
// Reads the file into a new document: peaks built, the lock beside the file
// taken (or its notice), disk state, load and chunk notes. Once `cancelled`
// says yes the read stops early.
// `stop` kills a running decoder or encoder.
// `progress` gets the part read so far now and then.
LoadResult run_load(const std::filesystem::path& path, const std::function<bool()>& cancelled = {},
                    std::stop_token stop = {}, const LoadProgressSink& progress = {});
SaveResult run_save(const SaveJob& job, const DocumentIdentity& document, std::stop_token stop = {});
ExportResult run_export(const ExportJob& job, std::stop_token stop = {});

// Starts a job on a named thread of the pool; the channel receives its
// result (also when the body throws: then an error). Saves to a compressed
// format and exports read their bitrate from the shared settings there. A
// pool that is stopping cancels the job like its channel does: a load stops,
// a decoder or encoder is killed; a WAV save runs to its end
// (a half-done save leaves the old file anyway).
std::shared_ptr<JobChannel> start_load(ui::WorkerPool& pool, std::filesystem::path path);
std::shared_ptr<JobChannel> start_save(ui::WorkerPool& pool, SaveJob job, DocumentIdentity document);
std::shared_ptr<JobChannel> start_export(ui::WorkerPool& pool, ExportJob job);
// Normalises the range (a copy of [start, end)); each step becomes a
// progress line, and cancelling the channel stops it at the next step.
struct LoudnessJob {
    SampleStore range;
    std::size_t channels = 1;
    std::uint32_t sample_rate = 0;
    LufsParams params;
    std::vector<double> channel_weights;  // of the channels' loudness; empty: all 1.0
    DocumentIdentity document;
    Frame start = 0;
    Frame end = 0;
};
std::shared_ptr<JobChannel> start_loudness(ui::WorkerPool& pool, LoudnessJob job);

}  // namespace tovu::editor
