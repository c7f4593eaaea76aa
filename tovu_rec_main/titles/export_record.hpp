// The session's own record of the title files it exported
// (<session>/title_exports.json): per title and kind (WAV, MP3) the path it
// wrote or renamed the file to, with the file's size and modification time
// as it left it. A file counts as the title's own export only while it lies
// there as recorded; any other file under a title's name (another session's
// export into the same folder, a copy the operator put there) is never
// renamed, retagged or taken for the title's. Any thread: the record has its
// own lock and touches no disk under it but the size check of one file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec {

enum class ExportKind { Wav, Mp3 };

struct ExportedFile {
    ExportKind kind = ExportKind::Wav;
    std::string title;  // export_title_key of the title
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // modification time, nanoseconds since 1970

    bool operator==(const ExportedFile&) const = default;
};

// The name of the file the record lives in, in the session folder.
inline constexpr const char* kExportRecordFile = "title_exports.json";

// What names a title in the record across renames and renumbering: its start
// marker ("s<id>"), else its end marker ("e<id>"), else its range
// ("r<start>-<end>").
std::string export_title_key(const settings::TrackEntry& title);

// The file's text and its reading: {"files": [{"kind": "wav"|"mp3", "title",
// "path", "size", "modified_ns"}]}; anything else is an error.
std::string export_record_text(const std::vector<ExportedFile>& files);
Result<std::vector<ExportedFile>> parse_export_record(std::string_view text);

// Reads the record with a size cap. A missing file gives an empty record; a
// file that cannot be parsed is set aside ("<name>.broken") and `notice`
// says so; one that cannot be read at all stays, and `saveable` is false (it
// is never written over).
struct LoadedExportRecord {
    std::vector<ExportedFile> files;
    std::string notice;
    bool saveable = true;
};
LoadedExportRecord read_export_record(const std::filesystem::path& path);

class ExportRecord {
public:
    // Hears every new state of the record (on the thread that changed it).
    using Changed = std::function<void(std::shared_ptr<const std::vector<ExportedFile>>)>;
    explicit ExportRecord(std::vector<ExportedFile> files = {}, Changed changed = {});

    // The file this session exported for the title as `kind`, while it lies
    // where the record says as the export left it (same size and time).
    std::optional<std::filesystem::path> own_file(ExportKind kind, const settings::TrackEntry& title) const;
    // Whether `path` is that file.
    bool owns(ExportKind kind, const settings::TrackEntry& title, const std::filesystem::path& path) const;
    // Records `path` as it lies now as the title's file of `kind` (after a
    // write or a rename); nothing when it cannot be examined.
    void note(ExportKind kind, const settings::TrackEntry& title, const std::filesystem::path& path);
    std::vector<ExportedFile> files() const;

private:
    mutable std::mutex mutex_;
    std::vector<ExportedFile> files_;
    Changed changed_;
};

}  // namespace tovu::rec
