// A title's own exports in the export jobs: a file counts as the title's
// only when the session's record says it wrote it there (ExportRecord); such
// a file is renamed with its marker sidecars and recorded under its new
// name. Any other file under a title's name is foreign: it is never renamed
// or retagged, and replacing it needs the operator's yes. Worker threads.
#pragma once

#include <filesystem>
#include <vector>

#include "titles/export_context.hpp"
#include "titles/export_record.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec::title_export {

// Records `path` (just written or renamed) as the title's own export of
// `kind`; nothing without a record.
void note_own_export(const ExportSession& session, ExportKind kind, const settings::TrackEntry& title,
                     const std::filesystem::path& path);

// Whether a file lies at `path` that is not the title's own export of `kind`.
bool foreign_file_at(const ExportContext& context, ExportKind kind, const settings::TrackEntry& title,
                     const std::filesystem::path& path);

// Moves the marker sidecars of `from` along to `to`; a sidecar already under
// the new name stays; one that cannot be moved is only logged.
void move_sidecars(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the title's own file `from` to its current name `to` (replacing what
// lies there), its sidecars with it, and records it there.
Result<std::filesystem::path> rename_own_export(const ExportSession& session, ExportKind kind,
                                                const settings::TrackEntry& title, const std::filesystem::path& from,
                                                const std::filesystem::path& to);

// The files a row's action would replace that are not the title's own.
enum class TitleAction { SaveWav, ExportMp3, Retag, OpenInEditor };
std::vector<std::filesystem::path> foreign_files_replaced(TitleAction action, const ExportContext& context,
                                                          const settings::TrackEntry& title, std::uint32_t position);

}  // namespace tovu::rec::title_export
