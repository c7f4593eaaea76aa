#include "title_panel/install.hpp"

#include <QString>

#include <utility>

#include "lists/managed_lists.hpp"
#include "session_model/session_model.hpp"
#include "spelling/spell_checker.hpp"
#include "spelling/spell_worker.hpp"
#include "title_panel/folder_buttons.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"

namespace tovu::rec::title_panel {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main";

// The rows' file actions ("WAV-Datei speichern", "MP3 exportieren" …) on the
// titles the rows show; their results are said where the title count goes.
std::unique_ptr<title_export::TitleActions> install_title_actions(const TitlePanelInstall& in, const TitlePanel& panel,
                                                                  tovu::ui::WorkerPool& workers) {
    title_export::TitleActionsSetup actions;
    actions.titles = [list = in.titles] { return list->copy(); };
    actions.shown_titles = [shown = in.shown_titles] { return *shown; };
    actions.take_title = [titles = panel.session, editor = panel.editor.get()](
                             const TitleIdentity& shown,
                             std::function<void(std::optional<title_export::TakenTitle>)> taken) {
        // In order after every change asked for before: a change of the
        // editor's title still out renames it, and the session names it then.
        auto renamed = editor->renamed(shown);
        auto took = std::make_shared<std::optional<title_export::TakenTitle>>();
        titles->change_titles(
            [shown, renamed, took](settings::TrackList& l) {
                const TitleIdentity& name = renamed && *renamed ? **renamed : shown;
                const auto i = find_title(l.tracks, name);
                if (!i) return;
                settings::TrackEntry& t = l.tracks[*i];
                if (t.track_number == 0) t.track_number = free_track_number(l.tracks, *i);
                *took = title_export::TakenTitle{t, *i, l};
            },
            [took, taken = std::move(taken)] { taken(std::move(*took)); }, TitleSession::Status::Keep);
    };
    actions.session = in.session;
    actions.refresh_titles_then = [rows = panel.rows](std::string status) { rows->refresh(std::move(status)); };
    actions.choose_full_dir = in.choose_full_dir;
    actions.ask_replace = in.ask_replace;
    // Kept in main_config.json through its owner and shown on the settings
    // page, so that its "Speichern" keeps it too.
    actions.keep_full_dir = [model = in.model, show = in.show_full_dir](const std::filesystem::path& folder) {
        const std::string text = to_utf8_lossy(folder.native());
        model->change_settings([text](settings::MainConfig& c) { c.external_export_full_dir = text; },
                               [text](const VoidResult& saved) {
                                   if (!saved)
                                       log::warn(kTarget, "Komplettexport-Ordner speichern fehlgeschlagen: {}",
                                                 saved.error().to_string());
                               });
        if (show) show(text);
    };
    return std::make_unique<title_export::TitleActions>(title_export::TitleActionsPort(in.window.title_model()),
                                                        workers, std::move(actions));
}

}  // namespace

TitlePanel install(const TitlePanelInstall& in, tovu::ui::WorkerPool& workers) {
    TitlePanel panel;
    panel.rows = std::make_shared<TitleRows>(
        TitleRowsSetup{in.window, in.rows, in.titles, in.sample_rate, in.session, in.shown_titles, in.disk});
    // The title rows follow the title list whenever the marker code changed it.
    struct Refresh final : TitleRefreshPort {
        explicit Refresh(std::shared_ptr<TitleRows> rows) : rows(std::move(rows)) {}
        std::shared_ptr<TitleRows> rows;
        void refresh_titles() override { rows->refresh(std::nullopt); }
    };
    in.window.title_model().set_port(std::make_shared<Refresh>(panel.rows));
    panel.session = std::make_shared<SessionTitles>(
        in.model, in.sample_rate,
        [rows = panel.rows](TitleSession::Status status, std::function<void()> then) {
            rows->refresh(std::nullopt, std::move(then), status);
        },
        in.shown_titles);
    // The session's album: the stored one, or the default template expanded
    // for now; every title carries it.
    std::string album = in.titles->copy().album;
    if (trim_unicode_space(album).empty()) {
        const auto to_all = settings::load_main_to_all().value_or(settings::default_main_to_all());
        album = settings::expand_template_now(to_all.default_album_template);
    }
    panel.session->set_album(album);
    in.window.title_model().set_album_text(QString::fromStdString(album));

    auto editor_parts = std::make_shared<EditorParts>();
    panel.suggestions = std::make_unique<SuggestionPanel>(
        in.window, editor_parts, panel.session, workers, in.lists_strand,
        [](const std::string& list) { return lists::load_list_entries(list); }, spelling::dictionary_functions());
    panel.editor =
        std::make_unique<TitleEditorPanel>(in.window, panel.session, editor_parts, panel.suggestions.get(),
                                           [](std::string_view text) { return spelling::find_spelling_errors(text); });
    panel.actions = install_title_actions(in, panel, workers);
    wire_folder_buttons(in.window, workers, in.session);

    // The album's flagged words come from the spell worker, so the start never
    // waits for the dictionary.
    panel.suggestions->request_spelling(spelling::SpellKind::Album, 0, album);
    // A title list that could not be read is said where the title count goes.
    if (in.open_notice.empty())
        in.window.title_model().refreshTitles();
    else
        panel.rows->refresh(in.open_notice);
    return panel;
}

}  // namespace tovu::rec::title_panel
