// The title panel's wiring into the main window: the session's titles as
// the panel edits them, the album (the stored one, or the default template
// expanded for now), the typing aids, the title editor and the folder
// buttons. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "title_panel/session_titles.hpp"
#include "title_panel/suggestion_panel.hpp"
#include "title_panel/title_editor.hpp"
#include "title_panel/title_panel_port.hpp"
#include "titles/export_context.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::ui {
class SerialStrand;
class WorkerPool;
}  // namespace tovu::ui
namespace tovu::rec {
class SessionModel;
}

namespace tovu::rec::title_panel {

struct TitlePanelInstall {
    TitlePanelPort window;
    // The owner of the title list and the settings.
    std::shared_ptr<SessionModel> model;
    std::uint32_t sample_rate = 48000;
    // Rebuilds the title rows (see SessionTitles::RebuildRows).
    SessionTitles::RebuildRows rebuild_rows;
    // The title list as the title rows show it (UI thread).
    std::shared_ptr<const settings::TrackList> shown_titles;
    // The album the session's title list holds (blank: none yet).
    std::string stored_album;
    std::shared_ptr<EditorParts> editor_parts;
    // The list files are read here, one after another.
    std::shared_ptr<tovu::ui::SerialStrand> lists_strand;
    std::function<ExportSession()> session;
};

// What the panel keeps; it must live while the window does.
struct TitlePanel {
    std::shared_ptr<SessionTitles> session;
    std::unique_ptr<SuggestionPanel> suggestions;
    std::unique_ptr<TitleEditorPanel> editor;
};

TitlePanel install(const TitlePanelInstall& in, tovu::ui::WorkerPool& workers);

}  // namespace tovu::rec::title_panel
