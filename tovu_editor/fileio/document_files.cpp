#include "fileio/document_files.hpp"

#include <variant>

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

std::optional<DiskState> read_disk_state(const fs::path& path) {
    std::error_code ec;
    const auto modified = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return DiskState{modified, size};
}

}  // namespace tovu::editor
