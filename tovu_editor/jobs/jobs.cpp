/*
 * Runs loading, saving, exporting and loudness normalisation on pool threads and passes each
 * outcome back through a JobChannel. A start function makes the channel, gives the thread a shared
 * reference to it and returns at once. On the thread, deliver calls the job body and puts its
 * result, or an error built from the exception. The channel's mutex guards the result, the
 * progress lines and the partly loaded audio, while the cancel flag and stop source work without
 * it. Load, save and export forward a stopping pool into the channel; loudness tests the pool's
 * token at its progress steps.
 */
#include "jobs/jobs.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>

#include <fmt/format.h>

#include "fileio/document_files.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/media_export.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/shared.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

constexpr std::string_view kLogTarget = "tovu_editor::document";
// Nice value of a load and its reading threads.
constexpr int kLoadNice = 5;

// For messages and logs only: the conversion may lose bytes, so the text must not be used as a
// path again.
std::string shown(const fs::path& p) {
    return to_utf8_lossy(p.native());
}

// Runs a job body; should it throw (memory ran out while building the
// document, say), the job still ends with a result: `fail` makes it from the
// reason's text.
template <class Run, class Fail>
void deliver(JobChannel& channel, Run&& run, Fail&& fail) {
    std::string reason;
    try {
        channel.put(run());
        return;
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, so that the user reads this text and not
        // the library's what().
        reason = "zu wenig Speicher";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    log::error(kLogTarget, "Hintergrundauftrag abgebrochen: {}", reason);
    channel.put(fail(reason));
}

// The bitrate of every compressed save and export: the shared settings'
// mp3_bitrate (their defaults when they cannot be read), at least 32 kbit/s.
std::uint32_t shared_mp3_bitrate() {
    // Looked up on each call, so a changed setting counts from the next job on. A stored 8 gives
    // 32, a stored 320 stays 320.
    auto shared = settings::load_main_to_all();
    const std::uint32_t kbps = shared ? shared->mp3_bitrate : settings::default_main_to_all().mp3_bitrate;
    return std::max<std::uint32_t>(kbps, 32);
}

}  // namespace

// Copies plain numbers, so later edits to the document leave the identity as it was and a
// comparison with a fresh one shows the change.
DocumentIdentity identity_of(const Document& doc) {
    return {doc.recovery_id, doc.revision, doc.history.depth()};
}

void JobChannel::put(JobResult result) {
    std::lock_guard guard(mutex_);
    // delivered_ stays true after take() has emptied result_, so a late second result is dropped
    // then too.
    if (result_ || delivered_) return;
    result_ = std::move(result);
}

std::optional<JobResult> JobChannel::take() {
    std::lock_guard guard(mutex_);
    if (!result_) return std::nullopt;
    std::optional<JobResult> out = std::move(result_);
    // A moved-from optional still holds a value. Without the reset, ready() would stay true and
    // the next take() would hand out an emptied result.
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
    // The flag is atomic and needs no lock. The line has been stored even when the answer is
    // false.
    return !cancelled();
}

void JobChannel::put_load_progress(LoadProgress progress) {
    // Declared before the guard because locals are destroyed in reverse order: the mutex is
    // released first, then the old part is freed.
    std::optional<LoadProgress> older;  // freed outside the lock
    std::lock_guard guard(mutex_);
    older = std::exchange(load_progress_, std::move(progress));
}

std::optional<LoadProgress> JobChannel::take_load_progress() {
    std::lock_guard guard(mutex_);
    return std::exchange(load_progress_, std::nullopt);
}

// Returns a copy of all lines so far, which the caller can walk while the worker appends more.
std::vector<std::string> JobChannel::progress_lines() const {
    std::lock_guard guard(mutex_);
    return lines_;
}

LoadResult run_load(const fs::path& path, const std::function<bool()>& cancelled, std::stop_token stop,
                    const LoadProgressSink& progress) {
    auto loaded = read_audio_for_document(path, cancelled, stop, progress);
    // Returns before the lock is taken, so a file that could not be read leaves no lock behind.
    if (!loaded) return {path, std::unexpected(loaded.error())};

    const std::size_t channels = loaded->format.channels;
    // Samples are interleaved: 48000 values in 2 channels are 24000 frames. Counted here because
    // the next statement moves the samples away.
    const std::uint64_t frames = loaded->samples.size() / channels;
    Document doc = make_document(std::move(loaded->samples), channels, loaded->format.sample_rate, loaded->format,
                                 std::move(loaded->peaks));
    // The outcome is not checked: a lock that was not obtained does not fail the load, its notice
    // just travels with the document.
    auto lock = lock_document_file(path);
    doc.lock = std::move(lock.lock);
    doc.lock_note = std::move(lock.notice);
    log::info(kLogTarget, "Geladen: {} ({} Frames, {} Hz, {} {}, {} bit{})", shown(path), frames,
              loaded->format.sample_rate, channels, channels == 1 ? "Kanal" : "Kanäle", loaded->format.bits_per_sample,
              loaded->format.is_float ? " float" : "");
    doc.disk_state = read_disk_state(path);
    remove_stale_save_temps(path);
    // Gets the whole of *loaded, though samples and peaks have been moved out by now; the warning
    // is moved only afterwards.
    doc.load_note = load_note_of(*loaded);
    if (doc.load_note) log::warn(kLogTarget, "{}: {}", shown(path), *doc.load_note);
    doc.chunk_note = std::move(loaded->warning);
    doc.path = path;
    doc.source_compressed = loaded->compressed;
    return {path, std::move(doc)};
}

// The identity is not examined, only handed through, so that the receiver can tell which state was
// saved.
SaveResult run_save(const SaveJob& job, const DocumentIdentity& document, std::stop_token stop) {
    return {job.target, document, save_document(job, stop)};
}

ExportResult run_export(const ExportJob& job, std::stop_token stop) {
    // Dither needs both the job's wish and a target that lossless_target accepts. A tag source is
    // ignored unless copy_tags is set.
    auto label =
        audio::export_with_ffmpeg(export_source_of(job.samples, job.channels, job.sample_rate, job.bits,
                                                   job.dither_16bit && lossless_target(job.target)),
                                  job.mp3_bitrate, job.target, job.copy_tags ? job.tag_source : std::nullopt, stop);
    if (!label) return {job.target, std::unexpected(label.error())};
    return {job.target, ExportOutcome{fmt::format("Exportiert ({}): {}", *label, shown(job.target)),
                                      fmt::format("{}, Quelle {} Hz", *label, job.sample_rate)}};
}

std::shared_ptr<JobChannel> start_load(ui::WorkerPool& pool, fs::path path) {
    auto channel = std::make_shared<JobChannel>();
    // The closure owns a share of the channel, so the worker can still deliver after the caller
    // has let go of its own.
    pool.spawn("tovu-load", [channel, path = std::move(path)](std::stop_token stop) {
        // The reading yields the processor to the window (its threads
        // inherit this): a file read while the window is built must not
        // hold back its first frames. Below the program's own priority,
        // whatever that is.
        errno = 0;
        // -1 is a valid nice value as well as the error return, so only errno, cleared beforehand,
        // tells them apart. On Linux, 0 means the calling thread here, so the window's thread
        // keeps its priority. A nice value of 0 becomes 5, and 17 is capped at 19.
        const int own = ::getpriority(PRIO_PROCESS, 0);
        if (errno == 0) (void)::setpriority(PRIO_PROCESS, 0, std::min(own + kLoadNice, 19));
        // Runs at once if the pool is already stopping, so the job then starts out cancelled.
        const std::stop_callback pool_stop(stop, [&] { channel->cancel(); });
        deliver(
            *channel,
            [&] {
                return run_load(
                    path, [&] { return channel->cancelled(); }, channel->stop_token(),
                    [&](LoadProgress progress) { channel->put_load_progress(std::move(progress)); });
            },
            [&](const std::string& reason) {
                // run_load takes the path by reference and leaves it intact for this text, for
                // example „take.wav“ nicht geladen: zu wenig Speicher.
                return LoadResult{path, std::unexpected(BaseError::media_file(
                                            fmt::format("„{}“ nicht geladen: {}", shown(path.filename()), reason)))};
            });
    });
    return channel;
}

std::shared_ptr<JobChannel> start_save(ui::WorkerPool& pool, SaveJob job, DocumentIdentity document) {
    auto channel = std::make_shared<JobChannel>();
    pool.spawn("tovu-save", [channel, job = std::move(job), document](std::stop_token stop) mutable {
        const std::stop_callback pool_stop(stop, [&] { channel->cancel(); });
        deliver(
            *channel,
            [&] {
                // Overwrites the caller's bitrate in the closure's own copy of the job, hence the
                // mutable lambda. Other targets never touch the settings.
                if (audio::needs_ffmpeg_decode(job.target)) job.mp3_bitrate = shared_mp3_bitrate();
                return run_save(job, document, channel->stop_token());
            },
            [&](const std::string& reason) {
                return SaveResult{job.target, document, std::unexpected(BaseError::io(reason))};
            });
    });
    return channel;
}

std::shared_ptr<JobChannel> start_export(ui::WorkerPool& pool, ExportJob job) {
    auto channel = std::make_shared<JobChannel>();
    pool.spawn("tovu-export", [channel, job = std::move(job)](std::stop_token stop) mutable {
        const std::stop_callback pool_stop(stop, [&] { channel->cancel(); });
        deliver(
            *channel,
            [&] {
                // Read for every target, lossless ones included; a bitrate set by the caller does
                // not count here, unlike in run_export.
                job.mp3_bitrate = shared_mp3_bitrate();
                return run_export(job, channel->stop_token());
            },
            [&](const std::string& reason) {
                return ExportResult{job.target, std::unexpected(BaseError::io(reason))};
            });
    });
    return channel;
}

std::shared_ptr<JobChannel> start_loudness(ui::WorkerPool& pool, LoudnessJob job) {
    auto channel = std::make_shared<JobChannel>();
    pool.spawn("tovu-lufs", [channel, job = std::move(job)](std::stop_token stop) {
        // Success and failure both go through this, so each carries the same identity, range and
        // target back.
        const auto result = [&](std::expected<LufsOutcome, std::string> outcome) {
            return LoudnessResult{
                job.document,      job.start, job.end, job.params.target_lufs, job.params.from_selection,
                std::move(outcome)};
        };
        deliver(
            *channel,
            [&] {
                return result(lufs_normalize(
                    job.range, job.channels, job.sample_rate, job.params,
                    [&](const std::string& line) {
                        // The push comes first, so the line is kept even when the pool is
                        // stopping. A false answer from either side asks the normalisation to end.
                        return channel->push_progress_line(line) && !stop.stop_requested();
                    },
                    job.channel_weights));
            },
            [&](const std::string& reason) { return result(std::unexpected(reason)); });
    });
    return channel;
}

}  // namespace tovu::editor
