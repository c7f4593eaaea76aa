// The title panel's wiring into the main window: the title rows and their
// rebuilds, the session's titles as the panel edits them, the album (the
// stored one, or the default template expanded for now), the typing aids, the
// title editor, the rows' file actions and the folder buttons. UI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "export/title_actions.hpp"
#include "title_panel/session_titles.hpp"
#include "title_panel/suggestion_panel.hpp"
#include "title_panel/title_editor.hpp"
#include "title_panel/title_panel_port.hpp"
#include "title_panel/title_rows.hpp"
#include "titles/export_context.hpp"
#include "titles/title_list.hpp"
#include "titles/title_model.hpp"
#include "tovu/core/error.hpp"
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
    // The window's title rows (UI thread); lives while the window does.
    TitleView* rows = nullptr;
    // The owner of the title list and the settings, and its title list.
    std::shared_ptr<SessionModel> model;
    std::shared_ptr<TitleList> titles;
    std::uint32_t sample_rate = 48000;
    // The title list as the title rows show it (UI thread).
    std::shared_ptr<settings::TrackList> shown_titles;
    // The rows are rebuilt here, one rebuild after the other.
    std::shared_ptr<tovu::ui::SerialStrand> disk;
    // The list files are read here, one after another.
    std::shared_ptr<tovu::ui::SerialStrand> lists_strand;
    std::function<ExportSession()> session;
    // "Extern Export" without a complete-export folder asks for one here
    // (see TitleActionsSetup::choose_full_dir).
    std::function<void(std::function<void(Result<std::filesystem::path>)> chosen)> choose_full_dir;
    // The chosen complete-export folder, kept in the settings, is shown on
    // the settings page too, so that its "Speichern" keeps it.
    std::function<void(const std::string& folder)> show_full_dir;
    // Asks whether a file under a title's name that the session did not
    // export may be replaced (see TitleActionsSetup::ask_replace).
    title_export::TitleActionsSetup::AskReplace ask_replace;
    // Why the title list could not be read (blank: it could); said where
    // the title count goes.
    std::string open_notice;
};

// What the panel keeps; it must live while the window does.
struct TitlePanel {
    std::shared_ptr<TitleRows> rows;
    std::shared_ptr<SessionTitles> session;
    std::unique_ptr<SuggestionPanel> suggestions;
    std::unique_ptr<TitleEditorPanel> editor;
    std::unique_ptr<title_export::TitleActions> actions;
};

// Shows the first rows too.
TitlePanel install(const TitlePanelInstall& in, tovu::ui::WorkerPool& workers);

}  // namespace tovu::rec::title_panel
