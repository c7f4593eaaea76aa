#include "export/title_editor.hpp"

#include <fmt/format.h>

#include "tovu/core/process.hpp"

namespace tovu::rec::title_export {

JobResult<EditorOpened> open_title_in_editor(const ExportSession& session, const settings::TrackEntry& original,
                                             std::uint32_t position, const std::filesystem::path& editor) {
    const settings::TrackEntry title = numbered_copy(original, position);
    EditorOpened opened{title_wav_path(build_export_context(session), title, position), false};
    if (!file_present(opened.wav)) {
        auto written = write_title_wav(session, title, position);
        if (!written) return std::unexpected(written.error());
        opened = {*written, true};
    }
    auto pid = spawn_program(editor, {opened.wav.native()});
    if (!pid)
        return std::unexpected(fmt::format("Editor '{}' nicht startbar: {}", editor.string(), pid.error().message()));
    reap_in_background(*pid);
    return opened;
}

}  // namespace tovu::rec::title_export
