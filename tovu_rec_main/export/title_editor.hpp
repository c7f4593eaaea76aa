// A title's WAV opened in the external WAV editor: written first when it does
// not exist, then the editor started on it as an independent process.
#pragma once

#include <cstdint>
#include <filesystem>

#include "export/title_wav.hpp"

namespace tovu::rec::title_export {

struct EditorOpened {
    std::filesystem::path wav;
    bool wav_written = false;  // the job had to write the WAV first
};

// Starts `editor` (a path or a program name) with the WAV path as its only
// argument, never through a shell, and does not wait for it; it is reaped
// when it ends.
JobResult<EditorOpened> open_title_in_editor(const ExportSession& session, const settings::TrackEntry& title,
                                             std::uint32_t position, const std::filesystem::path& editor);

}  // namespace tovu::rec::title_export
