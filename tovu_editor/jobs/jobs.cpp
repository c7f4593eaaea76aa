#include "jobs/jobs.hpp"

#include <fmt/format.h>

#include "fileio/document_files.hpp"
#include "tovu/audio/media_export.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace {

constexpr std::string_view kLogTarget = "tovu_editor::document";

std::string shown(const fs::path& p) {
    return to_utf8_lossy(p.native());
}

}  // namespace

DocumentIdentity identity_of(const Document& doc) {
    return {doc.recovery_id, doc.revision, doc.history.depth()};
}

void JobChannel::put(JobResult result) {
    std::lock_guard guard(mutex_);
    if (result_ || delivered_) return;
    result_ = std::move(result);
}

std::optional<JobResult> JobChannel::take() {
    std::lock_guard guard(mutex_);
    if (!result_) return std::nullopt;
    std::optional<JobResult> out = std::move(result_);
    result_.reset();
    delivered_ = true;
    return out;
}

bool JobChannel::ready() const {
    std::lock_guard guard(mutex_);
    return result_.has_value();
}

bool JobChannel::push_progress_line(std::string line) {
    {
        std::lock_guard guard(mutex_);
        lines_.push_back(std::move(line));
    }
    return !cancelled();
}

std::vector<std::string> JobChannel::progress_lines() const {
    std::lock_guard guard(mutex_);
    return lines_;
}

LoadResult run_load(const fs::path& path, const std::function<bool()>& cancelled) {
    auto loaded = read_audio_for_document(path, cancelled);
    if (!loaded) return {path, std::unexpected(loaded.error())};

    const std::size_t channels = loaded->format.channels;
    const std::uint64_t frames = loaded->samples.size() / channels;
    Document doc = make_document(std::move(loaded->samples), channels, loaded->format.sample_rate, loaded->format,
                                 std::move(loaded->peaks));
    auto lock = lock_document_file(path);
    doc.lock = std::move(lock.lock);
    doc.lock_note = std::move(lock.notice);
    log::info(kLogTarget, "Geladen: {} ({} Frames, {} Hz, {} Kanäle, {} bit{})", shown(path), frames,
              loaded->format.sample_rate, channels, loaded->format.bits_per_sample,
              loaded->format.is_float ? " float" : "");
    doc.disk_state = read_disk_state(path);
    if (loaded->damaged_samples > 0)
        doc.load_note = fmt::format("{} fehlerhafte Samples als Stille geladen – Datei evtl. beschädigt",
                                    loaded->damaged_samples);
    doc.chunk_note = std::move(loaded->warning);
    doc.path = path;
    doc.source_compressed = loaded->compressed;
    return {path, std::move(doc)};
}

SaveResult run_save(const SaveJob& job, const DocumentIdentity& document) {
    return {job.target, document, save_document(job)};
}

ExportResult run_export(const ExportJob& job) {
    auto label = audio::export_with_ffmpeg(export_source_of(job.samples, job.channels, job.sample_rate),
                                           job.mp3_bitrate, job.target, job.copy_tags ? job.tag_source : std::nullopt);
    if (!label) return {job.target, std::unexpected(label.error())};
    return {job.target, ExportOutcome{fmt::format("Exportiert ({}): {}", *label, shown(job.target)),
                                      fmt::format("{}, Quelle {} Hz", *label, job.sample_rate)}};
}

std::shared_ptr<JobChannel> start_load(ui::WorkerPool& pool, fs::path path) {
    auto channel = std::make_shared<JobChannel>();
    pool.spawn("tovu-load", [channel, path = std::move(path)](std::stop_token stop) {
        channel->put(run_load(path, [&] { return channel->cancelled() || stop.stop_requested(); }));
    });
    return channel;
}

std::shared_ptr<JobChannel> start_save(ui::WorkerPool& pool, SaveJob job, DocumentIdentity document) {
    auto channel = std::make_shared<JobChannel>();
    pool.spawn("tovu-save", [channel, job = std::move(job), document]() { channel->put(run_save(job, document)); });
    return channel;
}

std::shared_ptr<JobChannel> start_export(ui::WorkerPool& pool, ExportJob job) {
    auto channel = std::make_shared<JobChannel>();
    pool.spawn("tovu-export", [channel, job = std::move(job)]() { channel->put(run_export(job)); });
    return channel;
}

std::shared_ptr<JobChannel> start_loudness(ui::WorkerPool& pool, LoudnessJob job) {
    auto channel = std::make_shared<JobChannel>();
    pool.spawn("tovu-lufs", [channel, job = std::move(job)](std::stop_token stop) {
        auto outcome = lufs_normalize(job.range, job.channels, job.sample_rate, job.params, [&](const std::string& line) {
            return channel->push_progress_line(line) && !stop.stop_requested();
        });
        channel->put(LoudnessResult{job.document, job.start, job.end, job.params.target_lufs, std::move(outcome)});
    });
    return channel;
}

}  // namespace tovu::editor
