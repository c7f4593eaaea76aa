#include "export/title_wav.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <optional>
#include <set>
#include <span>

#include <fmt/format.h>

#include "export/own_files.hpp"
#include "export/wav_chunks.hpp"
#include "markers/marker_store.hpp"
#include "tovu/audio/wav_writer.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/process.hpp"
#include "tovu/dsp/file_slices.hpp"
#include "tovu/dsp/loudness.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::title_export {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::export";

std::string errno_text(int err) {
    return io_error_errno(err).message();
}

// One keep segment as bytes of the raw file: where it starts and how many
// whole samples of it the file holds.
struct RawPiece {
    std::uint64_t offset = 0;
    std::uint64_t samples = 0;
};

class RawFile {
public:
    ~RawFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    JobResult<void> open(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return std::unexpected(fmt::format("Roh-Datei nicht lesbar: {}", errno_text(errno)));
        return {};
    }
    // The pieces of the keep segments that the file holds now. A segment
    // running past the end is shorter; one starting past it is left out.
    JobResult<std::vector<RawPiece>> pieces(const std::vector<FrameRange>& keep, std::uint64_t channels) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::unexpected(fmt::format("Lesen fehlgeschlagen: {}", errno_text(errno)));
        const auto size = static_cast<std::uint64_t>(st.st_size);
        std::vector<RawPiece> out;
        for (const FrameRange& k : keep) {
            const std::uint64_t offset = k.start * channels * 4;
            if (offset >= size) continue;
            const std::uint64_t wanted = (k.end - k.start) * channels * 4;
            // Whole frames only: a frame the file holds only in part (a
            // recording cut off mid-write) is left out.
            const std::uint64_t frame = channels * 4;
            const std::uint64_t bytes = std::min(wanted, size - offset) / frame * frame;
            if (bytes > 0) out.push_back({offset, bytes / 4});
        }
        return out;
    }
    // Reads samples [first, first + out.size()) of the stream the pieces
    // make, joined in order, from any thread; gives how many it read (fewer
    // where the file or the pieces end).
    JobResult<std::size_t> read_stream(const std::vector<RawPiece>& pieces, std::uint64_t first,
                                       std::span<float> out) const {
        std::size_t done = 0;
        std::uint64_t start = 0;  // the stream's sample where the piece begins
        for (const RawPiece& p : pieces) {
            if (done == out.size()) break;
            const std::uint64_t at = first + done;
            if (at >= start + p.samples) {
                start += p.samples;
                continue;
            }
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - done, start + p.samples - at));
            const ssize_t got = pread_full(fd_, out.data() + done, n * 4, p.offset + (at - start) * 4);
            if (got < 0) return std::unexpected(fmt::format("Lesen fehlgeschlagen: {}", errno_text(errno)));
            done += static_cast<std::size_t>(got) / 4;
            if (static_cast<std::size_t>(got) < n * 4) break;  // the file ended here
            start += p.samples;
        }
        return done;
    }

private:
    int fd_ = -1;
};

audio::WavSampleFormat sample_format(settings::WavExportFormat f) {
    switch (f) {
        case settings::WavExportFormat::Pcm16:
            return audio::WavSampleFormat::Pcm16;
        case settings::WavExportFormat::Pcm24:
            return audio::WavSampleFormat::Pcm24;
        case settings::WavExportFormat::Float32:
            return audio::WavSampleFormat::Float32;
    }
    return audio::WavSampleFormat::Float32;
}

// "<title><extension>.<16 hex digits>.tmp": an atomic writer's file of a title's file.
bool is_title_temp(std::string_view name, std::string_view extension) {
    constexpr std::size_t kTail = 1 + 16 + 4;  // ".<hex>.tmp"
    return is_atomic_write_temp(name) && name.substr(0, name.size() - kTail).ends_with(extension);
}

}  // namespace

bool is_title_wav_temp(std::string_view name) {
    return is_title_temp(name, ".wav");
}

bool is_title_mp3_temp(std::string_view name) {
    return is_title_temp(name, ".mp3");
}

bool is_mp3_intermediate(std::string_view name) {
    const std::string_view prefix = kMp3IntermediatePrefix;
    return name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == '_' &&
           name.ends_with(".wav");
}

bool is_mp3_work_file(std::string_view name) {
    return is_title_mp3_temp(name) || is_export_work_file(name);
}

settings::TrackEntry numbered_copy(settings::TrackEntry title, std::uint32_t position) {
    if (title.track_number == 0) title.track_number = position;
    return title;
}

bool follow_moved_markers(settings::TrackEntry& title, const std::vector<settings::Marker>& markers) {
    bool changed = false;
    auto follow = [&](const std::optional<std::uint64_t>& id, std::uint64_t& bound) {
        if (!id) return;
        for (const settings::Marker& m : markers) {
            if (m.id != *id) continue;
            if (m.position_samples != bound) {
                bound = m.position_samples;
                changed = true;
            }
            return;
        }
    };
    follow(title.start_marker_id, title.start_sample);
    follow(title.end_marker_id, title.end_sample);
    return changed;
}

std::vector<FrameRange> keep_segments(std::uint64_t start, std::uint64_t end, const std::vector<FrameRange>& skips) {
    std::vector<FrameRange> keep;
    std::uint64_t cursor = start;
    for (const FrameRange& r : skips) {
        if (cursor >= end) break;
        if (r.start < start || r.end > end || r.start >= r.end) continue;
        if (r.start > cursor) keep.push_back({cursor, r.start});
        cursor = std::max(cursor, r.end);
    }
    if (cursor < end) keep.push_back({cursor, end});
    return keep;
}

std::vector<settings::Marker> current_markers(const ExportSession& session) {
    if (!session.markers) return {};
    return session.markers->snapshot().markers();
}

settings::MainToAll load_export_settings() {
    auto loaded = settings::load_main_to_all();
    return loaded ? *loaded : settings::default_main_to_all();
}

void write_sidecar(const fs::path& file, const settings::TrackEntry& title, const ExportSession& session,
                   settings::MarkerExportFormat format, bool skip, std::string_view where) {
    if (format == settings::MarkerExportFormat::None) return;
    if (auto r = export_markers(file, title, current_markers(session), session.sample_rate, format, skip); !r)
        log::warn(kTarget, "Marker-Sidecar ({}) fehlgeschlagen: {}", where, r.error().message());
}

bool file_present(const fs::path& path) {
    std::error_code ec;
    (void)fs::status(path, ec);
    return !ec;
}

JobResult<fs::path> write_title_wav(const ExportSession& session, const settings::TrackEntry& original,
                                    std::uint32_t position) {
    // Audio read in a format it is not in would replace a good file.
    if (auto refused = raw_refused(session)) return std::unexpected(*refused);
    settings::TrackEntry title = numbered_copy(original, position);
    if (follow_moved_markers(title, current_markers(session)))
        log::info(kTarget, "Titel-Grenzen an verschobene Marker angepasst: {}..{}", title.start_sample,
                  title.end_sample);
    const std::uint64_t channels = std::max<std::uint64_t>(session.channels, 1);
    if (title.end_sample <= title.start_sample) return std::unexpected("Titel hat noch keine Aufnahme (geplant)");

    const settings::MainToAll settings = load_export_settings();
    std::vector<FrameRange> skips;
    if (settings.skip_silence_on_export) skips = ranges_inside(0, UINT64_MAX, current_markers(session));
    const std::vector<FrameRange> keep = keep_segments(title.start_sample, title.end_sample, skips);

    RawFile raw;
    if (auto r = raw.open(session.raw_path); !r) return std::unexpected(r.error());
    auto pieces = raw.pieces(keep, channels);
    if (!pieces) return std::unexpected(pieces.error());
    std::uint64_t total = 0;
    for (const RawPiece& p : *pieces) total += p.samples;
    if (total == 0) return std::unexpected("Keine Audiodaten im Bereich");

    const fs::path target = title_wav_path(build_export_context(session), title, position);
    if (auto holder = is_file_locked(target))
        return std::unexpected(fmt::format("'{}' ist im Editor geöffnet (PID {}) – WAV-Export übersprungen",
                                           target.filename().string(), *holder));
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return std::unexpected(fmt::format("Aufnahmeordner anlegen: {}", io_error(ec).message()));
    }

    const settings::MainToAll format_settings = load_export_settings();
    const auto channel_count = static_cast<std::uint16_t>(std::min<std::uint64_t>(channels, UINT16_MAX));

    float gain = 1.0f;
    if (format_settings.normalize_on_export) {
        // The title's pieces joined as they are written, measured on all
        // cores while they are read.
        std::vector<dsp::FileFrames> stretches;
        stretches.reserve(pieces->size());
        for (const RawPiece& p : *pieces) stretches.push_back({p.offset / (channels * 4), p.samples / channels});
        const auto measured =
            dsp::file_true_peak(session.raw_path, static_cast<std::uint32_t>(channels), stretches, dsp::kAllCores);
        if (!measured) return std::unexpected(fmt::format("Lesen fehlgeschlagen: {}", measured.error().message()));
        const float peak = *measured;
        // The target less the measurement's tolerance: the title's true
        // peak stays at or below it.
        if (peak > 0.0f)
            gain = std::pow(10.0f, (format_settings.normalize_peak_db - dsp::kTruePeakToleranceDb) / 20.0f) / peak;
    }

    const audio::WavStreamFormat wav_format{sample_format(format_settings.wav_export_format), channel_count,
                                            session.sample_rate, total / channels, false};
    // The size is checked before anything is written.
    if (auto fits = audio::check_wav_size(wav_format); !fits)
        return std::unexpected(fmt::format("WAV schreiben: {}", fits.error().message()));
    // A temporary file of this write alone ("<name>.wav.<random>.tmp"): two
    // writes of one title at once never share one, and a failed write takes
    // its file with it.
    // Temporary files of this title left by a killed write go; one being
    // written now (another click) is held and stays.
    const std::string name = target.filename().native();
    remove_unheld_files(target.parent_path(), [&](std::string_view left) { return is_atomic_write_temp(left, name); });
    auto file = AtomicFile::create_held(target);
    if (!file) return std::unexpected(fmt::format("WAV schreiben: {}", file.error().message()));
    // Read, converted and written on a few threads at once, straight to the
    // disk where the file system allows.
    const auto written = write_wav_chunks(file->fd(), wav_format, gain, [&](std::uint64_t first, std::span<float> out) {
        return raw.read_stream(*pieces, first, out);
    });
    if (!written) return std::unexpected(written.error());
    // The file may have been begun anew while this ran: the WAV there stays.
    if (auto refused = raw_refused(session)) return std::unexpected(*refused);
    if (auto r = file->commit(); !r)
        return std::unexpected(fmt::format("WAV umbenennen fehlgeschlagen: {}", r.error().message()));
    sync_parent_dir(target);
    note_own_export(session, ExportKind::Wav, title, target);
    log::info(kTarget, "Titel-WAV ({}) gespeichert: {}",
              settings::wav_export_format_label(format_settings.wav_export_format), target.string());

    write_sidecar(target, title, session, format_settings.marker_export_format_recording,
                  format_settings.skip_silence_on_export, "Aufnahmeordner");
    return target;
}

void remove_stale_title_files(const ExportSession& session, const std::vector<settings::TrackEntry>& titles) {
    const ExportContext context = build_export_context(session);
    remove_unheld_files(context.wav_dir, is_title_wav_temp);
    std::set<fs::path> folders{context.export_dir};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const fs::path mp3 = title_export_path(context, titles[i], static_cast<std::uint32_t>(i + 1));
        if (mp3.has_parent_path()) folders.insert(mp3.parent_path());
    }
    for (const fs::path& folder : folders) remove_unheld_files(folder, is_mp3_work_file);
    remove_unheld_files(temp_dir(), is_mp3_intermediate);
}

void start_stale_title_file_removal(tovu::ui::WorkerPool& workers, ExportSession session,
                                    std::vector<settings::TrackEntry> titles) {
    workers.spawn("tovu-stale-files", [session = std::move(session), titles = std::move(titles)] {
        remove_stale_title_files(session, titles);
    });
}

}  // namespace tovu::rec::title_export
