/*
 * Turns spell-check results into values of the window's models. The flagged words go to the place
 * their kind names, and show_spelling then decides whether the one shared suggestion display is
 * filled, cleared or left to another field.
 */
#include "title_panel/spell_display.hpp"

#include <algorithm>

#include "title_panel/title_panel_port.hpp"

namespace tovu::rec::title_panel {

QStringList to_string_list(const std::vector<std::string>& texts) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(texts.size()));
    for (const auto& t : texts) out.push_back(QString::fromStdString(t));
    return out;
}

void show_spelling(const TitlePanelPort& w, int field, const std::optional<std::string>& word,
                   const std::vector<std::string>& suggestions) {
    if (word) {
        w.suggestion_model().set_spelling_field_index(field);
        w.suggestion_model().set_spelling_word(QString::fromStdString(*word));
        w.suggestion_model().set_spelling_suggestions_model(to_string_list(suggestions));
        return;
    }
    // Example: suggestions for part 2 are shown and the album (1000) comes back without a word. 2
    // is not 1000, so they stay.
    if (w.suggestion_model().spelling_field_index() != field) return;
    w.suggestion_model().set_spelling_field_index(-1);
    w.suggestion_model().set_spelling_word(QString());
    w.suggestion_model().set_spelling_suggestions_model({});
}

void show_field_suggestions(const TitlePanelPort& w, const spelling::SpellResult& result) {
    const QStringList errors = to_string_list(result.errors);
    switch (result.kind) {
        case spelling::SpellKind::Part: {
            auto rows = w.title_model().editor_parts_model();
            const auto row = static_cast<qsizetype>(std::max(result.row, 0));
            // A result for a row the editor does not have flags nothing.
            if (row < rows.size()) {
                rows[row].errors = errors;
                // `rows` is a copy, so the change shows only once it is set back.
                w.title_model().set_editor_parts_model(std::move(rows));
            }
            // With suggestions_follow set, the display is left as it is here.
            if (!result.suggestions_follow) show_spelling(w, result.row, result.first_word, result.suggestions);
            break;
        }
        case spelling::SpellKind::Album:
            w.title_model().set_album_spelling_errors_model(errors);
            if (!result.suggestions_follow) show_spelling(w, kAlbumField, result.first_word, result.suggestions);
            break;
        case spelling::SpellKind::TitleText:
            w.title_model().set_editor_title_spelling_errors_model(errors);
            break;
    }
}

}  // namespace tovu::rec::title_panel
