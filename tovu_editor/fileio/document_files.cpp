#include "fileio/document_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/media_export.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace {

class FileDocumentLock final : public DocumentLock {
public:
    explicit FileDocumentLock(FileLock lock) : lock_(std::move(lock)) {}

private:
    FileLock lock_;
};

}  // namespace

fs::path path_with_added_extension(const fs::path& path, std::string_view extension) {
    fs::path name = path.filename();
    name += ".";
    name += std::string(extension);
    return path.parent_path() / name;
}

void remove_stale_save_temps(const fs::path& target) {
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = target.filename().native() + ".";
    constexpr std::size_t kHexDigits = 16;
    const auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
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
        if (name.size() != prefix.size() + kHexDigits + 4 || !name.starts_with(prefix) || !name.ends_with(".tmp") ||
            !std::all_of(name.begin() + std::ptrdiff_t(prefix.size()),
                         name.begin() + std::ptrdiff_t(prefix.size() + kHexDigits), is_hex))
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < 60) continue;
        stale.push_back({it->path(), st.st_dev, st.st_ino});
    }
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
            if (::stat(fd->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) open_files.emplace(st.st_dev, st.st_ino);
        }
    }
    for (const auto& c : stale)
        if (!open_files.contains({c.dev, c.ino})) ::unlink(c.path.c_str());
}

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

Result<LoadedAudio> read_audio_for_document(const fs::path& path, const std::function<bool()>& cancelled,
                                            std::stop_token stop) {
    LoadedAudio loaded;
    audio::SampleSink sink{
        [&](const audio::WavFormat& f, std::optional<std::uint64_t>) -> VoidResult {
            loaded.format = {f.sample_rate, f.channels, f.bits_per_sample, f.is_float};
            return {};
        },
        {},
        // Each block read becomes a block of the store as it is.
        [&](std::vector<float>&& block) -> VoidResult {
            if (cancelled && cancelled()) return std::unexpected(BaseError::media_file("Abgebrochen"));
            try {
                loaded.samples.append(SampleStore(std::move(block)));
            } catch (const std::bad_alloc&) {
                return std::unexpected(BaseError::media_file(
                    fmt::format("„{}“ passt nicht in den Speicher", to_utf8_lossy(path.filename().native()))));
            }
            return {};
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

    if (!loaded.compressed) {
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
        note = fmt::format("{} fehlerhafte Samples als Stille geladen – Datei evtl. beschädigt", loaded.damaged_samples);
    if (loaded.missing_samples > 0) {
        const std::uint64_t channels = std::max<std::uint64_t>(loaded.format.channels, 1);
        const std::uint64_t rate = std::max<std::uint64_t>(loaded.format.sample_rate, 1);
        const std::uint64_t ms = loaded.missing_samples / channels * 1000 / rate;
        if (!note.empty()) note += " · ";
        note += fmt::format("Datei kürzer als angegeben: {}:{:02}:{:02}.{:03} fehlen – nur der lesbare Teil geladen",
                            ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    }
    if (note.empty()) return std::nullopt;
    return note;
}

std::optional<DiskState> read_disk_state(const fs::path& path) {
    std::error_code ec;
    const auto modified = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return DiskState{modified, size};
}

}  // namespace tovu::editor
