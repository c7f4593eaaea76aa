/*
 * Loads audio files into the document's block store together with their peak pyramid, and handles
 * locking, leftover temporary files, load notes and the state on disk. Loading picks the FFmpeg or
 * the WAV reader, which drives a sink: the format comes first, then block after block moves into
 * the store. The pyramid is filled in place when the length is known, by a worker thread when it
 * is not, and by a pass over the finished store when neither gave a usable result. Load errors
 * come back as results; a failed lock comes back as a notice to show.
 */
#include "fileio/document_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/media_export.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

// Ties the lifetime of the FileLock to the DocumentLock pointer that the caller owns.
class FileDocumentLock final : public DocumentLock {
public:
    explicit FileDocumentLock(FileLock lock) : lock_(std::move(lock)) {}

private:
    FileLock lock_;
};

// Makes the peak pyramid on a thread of its own from the blocks the reader
// has put into the store, in order, so that reading never waits for it.
// Blocks of a store never move, so their samples can be read here while
// the store grows.
class PeaksBesideReading {
public:
    PeaksBesideReading() = default;
    PeaksBesideReading(const PeaksBesideReading&) = delete;
    PeaksBesideReading& operator=(const PeaksBesideReading&) = delete;
    // Also runs when loading fails or is cancelled. Queued blocks are dropped, the one in work is
    // finished, and then thread_ is joined as the first member to be destroyed.
    ~PeaksBesideReading() { stop(true); }

    // Throws std::system_error when no thread can be started; then
    // started() stays false.
    void start(std::size_t channels, Frame frames) {
        // The builder has to exist before the thread does, because run() uses it without a check.
        builder_.emplace(channels, frames);
        try {
            thread_ = std::jthread([this] { run(); });
        } catch (...) {
            // started() tests the builder, so leaving it in place would let callers queue blocks
            // that nobody takes out.
            builder_.reset();
            throw;
        }
    }
    bool started() const { return builder_.has_value(); }
    // Queues only a view, not a copy: the samples have to stay alive and in place until the worker
    // has finished with them.
    void add(std::span<const float> samples) {
        std::lock_guard lock(mutex_);
        queue_.push_back(samples);
        wake_.notify_one();
    }
    // The pyramid of the bins of every block added so far (once they are
    // in) and the frames they cover; only after start().
    std::pair<PeakPyramid, Frame> so_far() {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough, since the last block may have been taken out but not yet
        // added; busy_ covers that gap. Holding the mutex while the builder is read keeps run()
        // from taking another block meanwhile.
        idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
        return builder_->closed_so_far();
    }
    // Waits until every block added is in; only after start().
    PeakPyramid finish() {
        // Closes the queue without clearing it, so the worker empties it before it returns. After
        // the join nobody else touches the builder, so finish() needs no lock.
        stop(false);
        if (thread_.joinable()) thread_.join();
        return builder_->finish();
    }

private:
    void stop(bool drop) {
        std::lock_guard lock(mutex_);
        if (drop) queue_.clear();
        closed_ = true;
        wake_.notify_one();
    }
    void run() {
        for (;;) {
            std::span<const float> next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !queue_.empty() || closed_; });
                // Closing alone does not end the loop; blocks still queued are worked off first.
                if (queue_.empty()) return;
                next = queue_.front();
                queue_.pop_front();
                // Set under the same lock as the pop, so that so_far() cannot see an empty queue
                // and an idle worker while a block is in hand.
                busy_ = true;
            }
            // Runs without the mutex, so that add() on the reading side does not have to wait for
            // the pyramid work.
            builder_->add(next);
            std::lock_guard lock(mutex_);
            busy_ = false;
            idle_.notify_all();
        }
    }

    std::optional<PeakPyramidBuilder> builder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;  // the queue is empty and the builder rests
    bool busy_ = false;
    std::deque<std::span<const float>> queue_;
    bool closed_ = false;
    std::jthread thread_;  // last: joined before the rest goes
};

}  // namespace

// Appends to the file name and keeps any extension it has: "take.v2" with "wav" becomes
// "take.v2.wav", where replace_extension would give "take.wav".
fs::path path_with_added_extension(const fs::path& path, std::string_view extension) {
    fs::path name = path.filename();
    name += ".";
    name += std::string(extension);
    return path.parent_path() / name;
}

// Deletes a file only if its name has the exact pattern, it is a regular file unchanged for at
// least 60 seconds, and no process was found to have it open. For "take.wav" a matching name is
// "take.wav.0123456789abcdef.tmp". Errors are not reported.
void remove_stale_save_temps(const fs::path& target) {
    // A bare file name has an empty parent path, which cannot be opened as a directory.
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // The save's own temporary files and those of its backup copy
    // ("<name>.bak").
    const std::string prefixes[] = {target.filename().native() + ".", target.filename().native() + ".bak."};
    constexpr std::size_t kHexDigits = 16;
    const auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const auto is_temp_of = [&](const std::string& name, const std::string& prefix) {
        // The length is compared first, which keeps the iterator range of the digit check inside
        // the name. It also keeps the two prefixes apart, as names of the backup copy are four
        // characters longer.
        return name.size() == prefix.size() + kHexDigits + 4 && name.starts_with(prefix) && name.ends_with(".tmp") &&
               std::all_of(name.begin() + std::ptrdiff_t(prefix.size()),
                           name.begin() + std::ptrdiff_t(prefix.size() + kHexDigits), is_hex);
    };
    const std::time_t now = std::time(nullptr);
    struct Candidate {
        fs::path path;
        dev_t dev;
        ino_t ino;
    };
    std::vector<Candidate> stale;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (!is_temp_of(name, prefixes[0]) && !is_temp_of(name, prefixes[1])) continue;
        struct stat st {};
        // lstat does not follow links, so a symbolic link with a matching name is left alone. A
        // modification time in the future gives a negative age and is skipped as too young.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < 60) continue;
        stale.push_back({it->path(), st.st_dev, st.st_ino});
    }
    // Going through the open files of all processes is costly, so it happens only when there is a
    // candidate.
    if (stale.empty()) return;
    // A file that any process still has open is no leftover.
    std::set<std::pair<dev_t, ino_t>> open_files;
    for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
        const std::string pid = proc->path().filename().native();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        std::error_code fd_ec;
        for (fs::directory_iterator fd(proc->path() / "fd", fd_ec), fd_end; !fd_ec && fd != fd_end;
             fd.increment(fd_ec)) {
            struct stat st {};
            // The entries in "fd" are links, so stat is used here to reach the opened file itself.
            // Comparing device and inode also finds a file that was opened under another path.
            if (::stat(fd->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) open_files.emplace(st.st_dev, st.st_ino);
        }
    }
    for (const auto& c : stale)
        if (!open_files.contains({c.dev, c.ino})) ::unlink(c.path.c_str());
}

// Fills either the lock or the notice, never both. The last branch relies on BaseError being the
// only other alternative of the outcome; std::get would throw on a further one.
DocumentLockResult lock_document_file(const fs::path& path) {
    LockOutcome outcome = acquire_file_lock(path);
    DocumentLockResult result;
    if (auto* lock = std::get_if<FileLock>(&outcome))
        result.lock = std::make_unique<FileDocumentLock>(std::move(*lock));
    else if (auto* held = std::get_if<AlreadyLocked>(&outcome))
        result.notice = fmt::format("Datei ist durch Prozess {} gesperrt – Speichern blockiert", held->pid);
    else
        result.notice = fmt::format("Keine Datei-Sperre möglich: {}", std::get<BaseError>(outcome).message());
    return result;
}

// Both callbacks may be empty. `cancelled` is asked before each block is stored and ends the load
// with an error, while `stop` reaches only the FFmpeg reader. `progress` is called from within the
// block callback, so a slow receiver holds up reading.
Result<LoadedAudio> read_audio_for_document(const fs::path& path, const std::function<bool()>& cancelled,
                                            std::stop_token stop, const LoadProgressSink& progress) {
    LoadedAudio loaded;
    // A file of known length has its pyramid made by the threads that read
    // it, each from the blocks it read; a stream's is made beside reading.
    std::optional<PeakBinsInPlace> bins;
    // Atomic because the reading threads may report a refused block at the same time; it only ever
    // changes from true to false.
    std::atomic<bool> bins_complete{true};
    // What is read so far goes out after the first block, then now and then.
    constexpr auto kProgressInterval = std::chrono::milliseconds(100);
    // The earliest possible time, so that the first block is reported at once.
    auto next_progress = std::chrono::steady_clock::time_point::min();
    Frame expected_frames = 0;
    PeaksBesideReading peaks;  // after `loaded`: it reads the store's blocks
    audio::SampleSink sink{
        [&](const audio::WavFormat& f, std::optional<std::uint64_t> frames) -> VoidResult {
            loaded.format = {f.sample_rate, f.channels, f.bits_per_sample, f.is_float, f.channel_mask};
            try {
                // 0 stands for a length that is not known in advance.
                expected_frames = frames.value_or(0);
                if (frames)
                    bins.emplace(f.channels, *frames);
                else
                    peaks.start(f.channels, 0);
            } catch (const std::system_error&) {
                // No thread: the pyramid is made after reading.
            } catch (const std::bad_alloc&) {
                return std::unexpected(BaseError::media_file(
                    fmt::format("„{}“ passt nicht in den Speicher", to_utf8_lossy(path.filename().native()))));
            }
            return {};
        },
        {},
        // Each block read becomes a block of the store as it is.
        [&](std::vector<float>&& block) -> VoidResult {
            if (cancelled && cancelled()) return std::unexpected(BaseError::media_file("Abgebrochen"));
            try {
                // Moving the vector keeps its samples where they are.
                const std::span<const float> samples(block.data(), block.size());
                // The store has to own the samples before the worker is given a view of them. If
                // append throws, no view of the lost block is left in the queue.
                loaded.samples.append(SampleStore(std::move(block)));
                if (peaks.started()) peaks.add(samples);
                if (progress && std::chrono::steady_clock::now() >= next_progress) {
                    next_progress = std::chrono::steady_clock::now() + kProgressInterval;
                    // A channel count of 0 is rejected only after reading, so the division has to
                    // be guarded here.
                    const std::size_t ch = std::max<std::size_t>(loaded.format.channels, 1);
                    if (bins) {
                        // A block may end in the middle of a frame; only whole frames are passed
                        // on. With 1001 stereo samples that is 500 frames, or 1000 samples.
                        const Frame frames = loaded.samples.size() / ch;
                        progress({loaded.samples.slice(0, frames * ch), bins->first_frames(frames), loaded.format,
                                  expected_frames});
                    } else if (peaks.started()) {
                        auto [pyramid, frames] = peaks.so_far();
                        // The pyramid covers closed bins only and may lag behind the store, so the
                        // samples are cut to the same number of frames.
                        progress({loaded.samples.slice(0, frames * ch), std::move(pyramid), loaded.format, 0});
                    }
                }
            } catch (const std::bad_alloc&) {
                return std::unexpected(BaseError::media_file(
                    fmt::format("„{}“ passt nicht in den Speicher", to_utf8_lossy(path.filename().native()))));
            }
            return {};
        },
        [&](std::uint64_t first, std::span<const float> block) {
            // One refused block makes the bins unusable as a whole; the pyramid is then built
            // after reading.
            if (bins && !bins->add(first, block)) bins_complete = false;
        }};
    loaded.compressed = audio::needs_ffmpeg_decode(path);
    auto summary = loaded.compressed ? audio::stream_media_file(path, sink, stop) : audio::stream_wav_file(path, sink);
    if (!summary) return std::unexpected(summary.error());
    if (loaded.format.channels == 0)
        return std::unexpected(
            BaseError::media_file(fmt::format("Ungültige Kanalzahl in {}", to_utf8_lossy(path.native()))));
    if (loaded.format.sample_rate == 0)
        return std::unexpected(
            BaseError::media_file(fmt::format("Ungültige Abtastrate in {}", to_utf8_lossy(path.native()))));
    loaded.damaged_samples = summary->unreadable_samples;
    loaded.missing_samples = summary->missing_samples;
    // The bins filled in place count only if every block was accepted, no sample was unreadable
    // and the store holds as many samples as the reader reports. Otherwise the pyramid is built
    // from the store, which also covers the case that no worker could be started.
    if (peaks.started())
        loaded.peaks = peaks.finish();
    else if (bins && bins_complete && summary->unreadable_samples == 0 && loaded.samples.size() == summary->samples)
        loaded.peaks = bins->finish();
    else
        build_peak_pyramid(loaded.peaks, loaded.samples, loaded.format.channels);

    if (!loaded.compressed) {
        // A failed scan only means that there is no warning; the audio is already loaded.
        if (auto ids = audio::scan_wav_chunks(path); ids && !ids->empty()) {
            std::string joined;
            for (const auto& id : *ids) {
                if (!joined.empty()) joined += ", ";
                joined += to_utf8_lossy(id);
            }
            loaded.warning = fmt::format("WAV enthält {} Zusatz-Chunk(s) ({}), die beim Speichern verloren gehen",
                                         ids->size(), joined);
        }
    }
    return loaded;
}

std::optional<std::string> load_note_of(const LoadedAudio& loaded) {
    std::string note;
    if (loaded.damaged_samples > 0)
        note =
            fmt::format("{} fehlerhafte Samples als Stille geladen – Datei evtl. beschädigt", loaded.damaged_samples);
    if (loaded.missing_samples > 0) {
        const std::uint64_t channels = std::max<std::uint64_t>(loaded.format.channels, 1);
        const std::uint64_t rate = std::max<std::uint64_t>(loaded.format.sample_rate, 1);
        // Rounds down to whole milliseconds. 13230000 missing samples in stereo at 44100 Hz are
        // 6615000 frames or 150000 ms, shown as 0:02:30.000.
        const std::uint64_t ms = loaded.missing_samples / channels * 1000 / rate;
        if (!note.empty()) note += " · ";
        note += fmt::format("Datei kürzer als angegeben: {}:{:02}:{:02}.{:03} fehlen – nur der lesbare Teil geladen",
                            ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    }
    if (note.empty()) return std::nullopt;
    return note;
}

// Gives time and size together or nothing at all, for instance when the file does not exist; the
// error codes keep the queries from throwing.
std::optional<DiskState> read_disk_state(const fs::path& path) {
    std::error_code ec;
    const auto modified = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return DiskState{modified, size};
}

}  // namespace tovu::editor
