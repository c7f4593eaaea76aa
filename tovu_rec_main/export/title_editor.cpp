/*
 * Works out where a title's WAV belongs, has write_title_wav create it unless that file already
 * counts as the title's own export, and passes the path to a spawned editor.
 */
#include "export/title_editor.hpp"

#include <fmt/format.h>

#include "tovu/core/process.hpp"

namespace tovu::rec::title_export {

JobResult<EditorOpened> open_title_in_editor(const ExportSession& session, const settings::TrackEntry& original,
                                             std::uint32_t position, const std::filesystem::path& editor) {
    const settings::TrackEntry title = numbered_copy(original, position);
    const ExportContext context = build_export_context(session);
    EditorOpened opened{title_wav_path(context, title, position), false};
    // Another file under the title's WAV name is replaced by the title's own
    // (the caller asked before).
    if (!owns_export(context, ExportKind::Wav, title, opened.wav)) {
        auto written = write_title_wav(session, title, position);
        if (!written) return std::unexpected(written.error());
        // The path is taken from the write's result, not from the one computed above, so the
        // editor opens what was written.
        opened = {*written, true};
    }
    auto pid = spawn_program(editor, {opened.wav.native()});
    // A WAV written above stays on disk when the start fails.
    if (!pid)
        return std::unexpected(fmt::format("Editor '{}' nicht startbar: {}", editor.string(), pid.error().message()));
    // Nobody waits for this pid here; unreaped, the ended editor would remain a zombie process.
    reap_in_background(*pid);
    return opened;
}

}  // namespace tovu::rec::title_export
