/*
 * Passes the title panel's actions on to ports and works out when the suggestion popup is visible.
 * An album edit opens the popup, sends the text to the edit port and then to the spelling port,
 * and puts the highlight back on the first row. The two models point at each other: the suggestion
 * model is built first, goes into the title model's constructor, and learns of the title model
 * through attach_titles. After that, changes of indexes, popup state, album errors or editor parts
 * all lead to recheck_popup, which signals only when visibility really changes.
 */
#include "titles/title_view_models.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace tovu::rec {

// `suggestions` is kept as a plain pointer and the album handlers use it without a null test, so
// it must stay valid as long as they can run. The two list models have this object as parent and
// are deleted with it.
TitleModel::TitleModel(SuggestionModel* suggestions, QObject* parent)
    : QObject(parent),
      suggestions_(suggestions),
      rows_(new view_kit::TitleListModel(this)),
      editor_parts_(new view_kit::EditorPartListModel(this)) {}

void TitleModel::addTitle() {
    if (edit_) edit_->add_title();
}
void TitleModel::titlesFromMarkers() {
    if (edit_) edit_->titles_from_markers();
}
void TitleModel::deleteTitle(int titleIndex) {
    if (edit_) edit_->delete_title(titleIndex);
}
void TitleModel::openTitleEditor(int titleIndex) {
    if (edit_) edit_->open_title_editor(titleIndex);
}
void TitleModel::applyTitleEditor(int titleIndex) {
    if (edit_) edit_->apply_title_editor(titleIndex);
}
void TitleModel::titleEditorStartMarker(int titleIndex, int choiceRow) {
    if (edit_) edit_->title_editor_start_marker(titleIndex, choiceRow);
}
void TitleModel::titleEditorEndMarker(int titleIndex, int choiceRow) {
    if (edit_) edit_->title_editor_end_marker(titleIndex, choiceRow);
}
void TitleModel::applyAlbumText(const QString& albumText) {
    if (edit_) edit_->apply_album_text(albumText);
}
void TitleModel::openFolder() {
    if (folders_) folders_->open_folder();
}
void TitleModel::openTitleFolder() {
    if (folders_) folders_->open_title_folder();
}
void TitleModel::refreshTitles() {
    if (refresh_) refresh_->refresh_titles();
}
void TitleModel::saveTitleWav(int titleIndex) {
    if (export_) export_->save_title_wav(titleIndex);
}
void TitleModel::exportTitleMp3(int titleIndex) {
    if (export_) export_->export_title_mp3(titleIndex);
}
void TitleModel::openTitleInEditor(int titleIndex) {
    if (export_) export_->open_title_in_editor(titleIndex);
}
void TitleModel::retagTitle(int titleIndex) {
    if (export_) export_->retag_title(titleIndex);
}
void TitleModel::externalExport() {
    if (export_) export_->external_export();
}
void TitleModel::applySpellingSuggestion(const QString& word, int field, const QString& replacement) {
    if (spelling_) spelling_->apply_spelling_suggestion(word, field, replacement);
}

void TitleModel::albumEdited(const QString& text) {
    // Typing opens the suggestions again after Escape.
    suggestions_->set_suggestion_popup_open(true);
    applyAlbumText(text);
    suggestions_->spellcheckRequest(text);
    // A highlight moved with the arrow keys would otherwise carry over to the suggestions for the
    // new text.
    suggestions_->set_suggestion_highlight_index(0);
}

void TitleModel::albumAccepted() {
    // The current suggestions may belong to an editor part; Return in the album field must not
    // apply those.
    if (suggestions_->spelling_field_index() != kAlbumField) return;
    const QStringList& choices = suggestions_->spelling_suggestions_model();
    // Also keeps the clamp valid: without entries its upper bound would be -1, below the lower
    // bound 0.
    if (choices.isEmpty()) return;
    // The highlight is stored without a range check and can outlast a longer list: with 3 choices,
    // 5 becomes row 2 and -1 becomes row 0.
    const qsizetype row = std::clamp<qsizetype>(suggestions_->suggestion_highlight_index(), 0, choices.size() - 1);
    applySpellingSuggestion(suggestions_->spelling_word(), kAlbumField, choices[row]);
}

// Field and anchor are set before opening, so a closed popup opens in the right place. Losing the
// focus only closes it; field and anchor keep their values.
void TitleModel::albumFocusChanged(bool focused, double x, double bottom, double width) {
    if (focused) {
        suggestions_->set_suggestion_popup_field(kAlbumField);
        suggestions_->setPopupAnchor(x, bottom, width);
    }
    suggestions_->set_suggestion_popup_open(focused);
}

// ---- SuggestionModel ------------------------------------------------------------------------------------

SuggestionModel::SuggestionModel(QObject* parent) : QObject(parent) {
    // Together these signals cover what popup_shown reads from this object. A further input to
    // popup_shown needs its signal here, or popupShown goes stale in QML.
    for (auto signal : {&SuggestionModel::partSuggestionsIndexChanged, &SuggestionModel::suggestionFieldIndexChanged,
                        &SuggestionModel::spellingFieldIndexChanged, &SuggestionModel::popupStateChanged}) {
        connect(this, signal, this, &SuggestionModel::recheck_popup);
    }
}

void SuggestionModel::takeBibleCompletion(int partRow, const QString& completion) {
    if (port_) port_->take_bible_completion(partRow, completion);
}
void SuggestionModel::takeListEntry(int partRow, const QString& entry) {
    if (port_) port_->take_list_entry(partRow, entry);
}
void SuggestionModel::suggestPartEntries(int partRow, const QString& partText) {
    if (port_) port_->suggest_part_entries(partRow, partText);
}
void SuggestionModel::spellcheckRequest(const QString& albumText) {
    if (port_) port_->spellcheck_request(albumText);
}
void SuggestionModel::spellcheckRequestPlain(const QString& titleText) {
    if (port_) port_->spellcheck_request_plain(titleText);
}
void SuggestionModel::requestSpellingSuggestions(int field, const QString& word) {
    if (port_) port_->request_spelling_suggestions(field, word);
}

// `titles` must not be null. Connections add up, so a second call would leave those to the earlier
// title model in place. The popup is not rechecked here, only at the next signal.
void SuggestionModel::attach_titles(TitleModel* titles) {
    titles_ = titles;
    connect(titles_, &TitleModel::albumSpellingErrorsModelChanged, this, &SuggestionModel::recheck_popup);
    QAbstractItemModel* parts = titles_->editor_parts_model_object();
    connect(parts, &QAbstractItemModel::modelReset, this, &SuggestionModel::recheck_popup);
    connect(parts, &QAbstractItemModel::rowsInserted, this, &SuggestionModel::recheck_popup);
    connect(parts, &QAbstractItemModel::rowsRemoved, this, &SuggestionModel::recheck_popup);
    // A part's spelling errors can change while the number of rows stays the same.
    connect(parts, &QAbstractItemModel::dataChanged, this, &SuggestionModel::recheck_popup);
}

void SuggestionModel::set_suggestion_highlight_index(int index) {
    if (index == highlight_) return;
    highlight_ = index;
    emit popupStateChanged();
}

void SuggestionModel::set_suggestion_popup_field(int field) {
    if (field == popup_field_) return;
    popup_field_ = field;
    emit popupStateChanged();
}

void SuggestionModel::set_suggestion_popup_open(bool open) {
    if (open == popup_open_) return;
    popup_open_ = open;
    emit popupStateChanged();
}

void SuggestionModel::setPopupAnchor(double x, double y, double width) {
    if (x == popup_x_ && y == popup_y_ && width == popup_width_) return;
    popup_x_ = x;
    popup_y_ = y;
    popup_width_ = width;
    emit popupStateChanged();
}

bool SuggestionModel::popup_shown() const {
    // Only the field that has the focus shows its suggestions (never those of
    // another field), and not after Escape.
    if (popup_field_ < 0 || !popup_open_) return false;
    // An index equal to the focused field means suggestions for that field; failing that, its
    // spelling errors alone can still show the popup.
    if (spelling_field_index() == popup_field_ || part_suggestions_index() == popup_field_ ||
        suggestion_field_index() == popup_field_)
        return true;
    if (titles_ == nullptr) return false;
    // Must come before the row lookup, which would take the album's number for a part's row.
    if (popup_field_ == kAlbumField) return !titles_->album_spelling_errors_model().isEmpty();
    const auto& parts = titles_->editor_parts_model();
    // The focused part may be gone after the rows were replaced: with 3 parts, field 3 shows
    // nothing and field 2 looks at the last part.
    if (popup_field_ >= parts.size()) return false;
    return !parts[popup_field_].errors.isEmpty();
}

// Compares a fresh result with the one last announced, so many triggers can share this slot
// without needless signals.
void SuggestionModel::recheck_popup() {
    const bool shown = popup_shown();
    if (shown == popup_shown_) return;
    popup_shown_ = shown;
    emit popupShownChanged();
}

bool SuggestionModel::key_up() {
    if (part_suggestions_index() < 0 && suggestion_field_index() < 0 && spelling_field_index() < 0) return false;
    set_suggestion_highlight_index(std::max(highlight_ - 1, 0));
    return true;
}

// Moves within the first list that has both an active index and entries: part completions, then
// list entries, then spelling suggestions.
bool SuggestionModel::key_down() {
    const QStringList* list = nullptr;
    if (part_suggestions_index() >= 0 && !part_suggestions_model().isEmpty()) {
        list = &part_suggestions_model();
    } else if (suggestion_field_index() >= 0 && !list_suggestions_model().isEmpty()) {
        list = &list_suggestions_model();
    } else if (spelling_field_index() >= 0 && !spelling_suggestions_model().isEmpty()) {
        list = &spelling_suggestions_model();
    }
    if (list == nullptr) return false;
    const int last = static_cast<int>(std::min<qsizetype>(list->size(), std::numeric_limits<int>::max())) - 1;
    // Stops at the end and pulls a stale highlight back: with 4 entries, 3 stays 3 and 7 becomes
    // 3. The test for the largest int avoids overflow in the addition.
    set_suggestion_highlight_index(
        std::min(highlight_ == std::numeric_limits<int>::max() ? highlight_ : highlight_ + 1, last));
    return true;
}

}  // namespace tovu::rec
