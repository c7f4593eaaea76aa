#include "title_panel/install.hpp"

#include <QString>

#include <utility>

#include "lists/managed_lists.hpp"
#include "spelling/spell_checker.hpp"
#include "spelling/spell_worker.hpp"
#include "title_panel/folder_buttons.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/shared.hpp"

namespace tovu::rec::title_panel {

TitlePanel install(const TitlePanelInstall& in, tovu::ui::WorkerPool& workers) {
    TitlePanel panel;
    panel.session = std::make_shared<SessionTitles>(in.model, in.sample_rate, in.rebuild_rows, in.shown_titles);
    // The session's album: the stored one, or the default template expanded
    // for now; every title carries it.
    std::string album = in.stored_album;
    if (trim_unicode_space(album).empty()) {
        const auto to_all = settings::load_main_to_all().value_or(settings::default_main_to_all());
        album = settings::expand_template_now(to_all.default_album_template);
    }
    panel.session->set_album(album);
    in.window.title_model().set_album_text(QString::fromStdString(album));

    panel.suggestions = std::make_unique<SuggestionPanel>(
        in.window, in.editor_parts, panel.session, workers, in.lists_strand,
        [](const std::string& list) { return lists::load_list_entries(list); }, spelling::dictionary_functions());
    panel.editor =
        std::make_unique<TitleEditorPanel>(in.window, panel.session, in.editor_parts, panel.suggestions.get(),
                                           [](std::string_view text) { return spelling::find_spelling_errors(text); });
    wire_folder_buttons(in.window, workers, in.session);
    return panel;
}

}  // namespace tovu::rec::title_panel
