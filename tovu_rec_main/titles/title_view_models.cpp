#include "titles/title_view_models.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace tovu::rec::window {

TitleModel::TitleModel(SuggestionModel* suggestions, QObject* parent)
    : QObject(parent),
      suggestions_(suggestions),
      rows_(new TitleListModel(this)),
      editor_parts_(new EditorPartListModel(this)) {
    connect(this, &TitleModel::addTitle, this, [this] { on_add_title_.raise(); });
    connect(this, &TitleModel::titlesFromMarkers, this, [this] { on_titles_from_markers_.raise(); });
    connect(this, &TitleModel::deleteTitle, this, [this](int a0) { on_delete_title_.raise(a0); });
    connect(this, &TitleModel::openFolder, this, [this] { on_open_folder_.raise(); });
    connect(this, &TitleModel::openTitleFolder, this, [this] { on_open_title_folder_.raise(); });
    connect(this, &TitleModel::externalExport, this, [this] { on_external_export_.raise(); });
    connect(this, &TitleModel::openTitleEditor, this, [this](int a0) { on_open_title_editor_.raise(a0); });
    connect(this, &TitleModel::saveTitleWav, this, [this](int a0) { on_save_title_wav_.raise(a0); });
    connect(this, &TitleModel::exportTitleMp3, this, [this](int a0) { on_export_title_mp3_.raise(a0); });
    connect(this, &TitleModel::openTitleInEditor, this, [this](int a0) { on_open_title_in_editor_.raise(a0); });
    connect(this, &TitleModel::retagTitle, this, [this](int a0) { on_retag_title_.raise(a0); });
    connect(this, &TitleModel::applyTitleEditor, this, [this](int a0) { on_apply_title_editor_.raise(a0); });
    connect(this, &TitleModel::refreshTitles, this, [this] { on_refresh_titles_.raise(); });
    connect(this, &TitleModel::titleEditorStartMarker, this,
            [this](int a0, int a1) { on_title_editor_start_marker_.raise(a0, a1); });
    connect(this, &TitleModel::titleEditorEndMarker, this,
            [this](int a0, int a1) { on_title_editor_end_marker_.raise(a0, a1); });
    connect(this, &TitleModel::albumTextChanged, this, [this](const QString& a0) { on_album_text_changed_.raise(a0); });
    connect(this, &TitleModel::applySpellingSuggestion, this,
            [this](const QString& a0, int a1, const QString& a2) { on_apply_spelling_suggestion_.raise(a0, a1, a2); });
}

void TitleModel::album_edited(const QString& text) {
    // Typing opens the suggestions again after Escape.
    suggestions_->set_suggestion_popup_open(true);
    invoke_on_album_text_changed(text);
    suggestions_->invoke_on_spellcheck_request(text);
    suggestions_->set_suggestion_highlight_index(0);
}

void TitleModel::album_accepted() {
    if (suggestions_->spelling_field_index() != kAlbumField) return;
    const QStringList& choices = suggestions_->spelling_suggestions_model();
    if (choices.isEmpty()) return;
    const qsizetype row = std::clamp<qsizetype>(suggestions_->suggestion_highlight_index(), 0, choices.size() - 1);
    invoke_on_apply_spelling_suggestion(suggestions_->spelling_word(), kAlbumField, choices[row]);
}

void TitleModel::album_focus_changed(bool focused, double x, double bottom, double width) {
    if (focused) {
        suggestions_->set_suggestion_popup_field(kAlbumField);
        suggestions_->set_popup_anchor(x, bottom, width);
    }
    suggestions_->set_suggestion_popup_open(focused);
}

// ---- SuggestionModel ------------------------------------------------------------------------------------

SuggestionModel::SuggestionModel(QObject* parent) : QObject(parent) {
    connect(this, &SuggestionModel::takeBibleCompletion, this,
            [this](int a0, const QString& a1) { on_take_bible_completion_.raise(a0, a1); });
    connect(this, &SuggestionModel::takeListEntry, this,
            [this](int a0, const QString& a1) { on_take_list_entry_.raise(a0, a1); });
    connect(this, &SuggestionModel::suggestPartEntries, this,
            [this](int a0, const QString& a1) { on_suggest_part_entries_.raise(a0, a1); });
    connect(this, &SuggestionModel::spellcheckRequest, this,
            [this](const QString& a0) { on_spellcheck_request_.raise(a0); });
    connect(this, &SuggestionModel::spellcheckRequestPlain, this,
            [this](const QString& a0) { on_spellcheck_request_plain_.raise(a0); });
    connect(this, &SuggestionModel::requestSpellingSuggestions, this,
            [this](int a0, const QString& a1) { on_request_spelling_suggestions_.raise(a0, a1); });
    for (auto signal :
         {&SuggestionModel::part_suggestions_index_changed, &SuggestionModel::suggestion_field_index_changed,
          &SuggestionModel::spelling_field_index_changed, &SuggestionModel::popup_state_changed}) {
        connect(this, signal, this, &SuggestionModel::recheck_popup);
    }
}

void SuggestionModel::attach_titles(TitleModel* titles) {
    titles_ = titles;
    connect(titles_, &TitleModel::album_spelling_errors_model_changed, this, &SuggestionModel::recheck_popup);
    QAbstractItemModel* parts = titles_->editor_parts_model_object();
    connect(parts, &QAbstractItemModel::modelReset, this, &SuggestionModel::recheck_popup);
    connect(parts, &QAbstractItemModel::rowsInserted, this, &SuggestionModel::recheck_popup);
    connect(parts, &QAbstractItemModel::rowsRemoved, this, &SuggestionModel::recheck_popup);
    connect(parts, &QAbstractItemModel::dataChanged, this, &SuggestionModel::recheck_popup);
}

void SuggestionModel::set_suggestion_highlight_index(int index) {
    if (index == highlight_) return;
    highlight_ = index;
    emit popup_state_changed();
}

void SuggestionModel::set_suggestion_popup_field(int field) {
    if (field == popup_field_) return;
    popup_field_ = field;
    emit popup_state_changed();
}

void SuggestionModel::set_suggestion_popup_open(bool open) {
    if (open == popup_open_) return;
    popup_open_ = open;
    emit popup_state_changed();
}

void SuggestionModel::set_popup_anchor(double x, double y, double width) {
    if (x == popup_x_ && y == popup_y_ && width == popup_width_) return;
    popup_x_ = x;
    popup_y_ = y;
    popup_width_ = width;
    emit popup_state_changed();
}

bool SuggestionModel::popup_shown() const {
    // Only the field that has the focus shows its suggestions (never those of
    // another field), and not after Escape.
    if (popup_field_ < 0 || !popup_open_) return false;
    if (spelling_field_index() == popup_field_ || part_suggestions_index() == popup_field_ ||
        suggestion_field_index() == popup_field_)
        return true;
    if (titles_ == nullptr) return false;
    if (popup_field_ == kAlbumField) return !titles_->album_spelling_errors_model().isEmpty();
    const auto& parts = titles_->editor_parts_model();
    if (popup_field_ >= parts.size()) return false;
    return !parts[popup_field_].errors.isEmpty();
}

void SuggestionModel::recheck_popup() {
    const bool shown = popup_shown();
    if (shown == popup_shown_) return;
    popup_shown_ = shown;
    emit popup_shown_changed();
}

bool SuggestionModel::key_up() {
    if (part_suggestions_index() < 0 && suggestion_field_index() < 0 && spelling_field_index() < 0) return false;
    set_suggestion_highlight_index(std::max(highlight_ - 1, 0));
    return true;
}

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
    set_suggestion_highlight_index(
        std::min(highlight_ == std::numeric_limits<int>::max() ? highlight_ : highlight_ + 1, last));
    return true;
}

}  // namespace tovu::rec::window
