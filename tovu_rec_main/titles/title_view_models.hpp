// The title panel's view models: the title list and the title editor
// (TitleModel), and the suggestion and spelling popup they share
// (SuggestionModel), with their callbacks.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "window/list_models.hpp"
#include "window/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tovu::rec::window {

// Field number of the album field in the suggestion machinery.
inline constexpr int kAlbumField = 1000;

class SuggestionModel;

class TitleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QString title_status_text READ title_status_text WRITE set_title_status_text NOTIFY
                   title_status_text_changed FINAL)
    Q_PROPERTY(bool external_export_ok READ external_export_ok WRITE set_external_export_ok NOTIFY
                   external_export_ok_changed FINAL)
    Q_PROPERTY(bool title_status_ok READ title_status_ok WRITE set_title_status_ok NOTIFY title_status_ok_changed FINAL)
    Q_PROPERTY(int title_editor_index READ title_editor_index WRITE set_title_editor_index NOTIFY
                   title_editor_index_changed FINAL)
    Q_PROPERTY(QString album_text READ album_text WRITE set_album_text NOTIFY album_text_changed FINAL)
    Q_PROPERTY(QStringList album_spelling_errors_model READ album_spelling_errors_model WRITE
                   set_album_spelling_errors_model NOTIFY album_spelling_errors_model_changed FINAL)
    Q_PROPERTY(int editor_number_field READ editor_number_field WRITE set_editor_number_field NOTIFY
                   editor_number_field_changed FINAL)
    Q_PROPERTY(int editor_start_marker_row READ editor_start_marker_row WRITE set_editor_start_marker_row NOTIFY
                   editor_start_marker_row_changed FINAL)
    Q_PROPERTY(int editor_end_choice_index READ editor_end_choice_index WRITE set_editor_end_choice_index NOTIFY
                   editor_end_choice_index_changed FINAL)
    Q_PROPERTY(double editor_start_field READ editor_start_field_value WRITE set_editor_start_field_value NOTIFY
                   editor_start_field_changed FINAL)
    Q_PROPERTY(double editor_end_field READ editor_end_field_value WRITE set_editor_end_field_value NOTIFY
                   editor_end_field_changed FINAL)
    Q_PROPERTY(QString editor_carried_text READ editor_carried_text WRITE set_editor_carried_text NOTIFY
                   editor_carried_text_changed FINAL)
    Q_PROPERTY(QStringList start_marker_choices READ start_marker_choices WRITE set_start_marker_choices NOTIFY
                   start_marker_choices_changed FINAL)
    Q_PROPERTY(QStringList end_marker_choices READ end_marker_choices WRITE set_end_marker_choices NOTIFY
                   end_marker_choices_changed FINAL)
    Q_PROPERTY(QList<int> start_marker_choice_ids READ start_marker_choice_ids WRITE set_start_marker_choice_ids NOTIFY
                   start_marker_choice_ids_changed FINAL)
    Q_PROPERTY(QList<int> end_marker_choice_ids READ end_marker_choice_ids WRITE set_end_marker_choice_ids NOTIFY
                   end_marker_choice_ids_changed FINAL)
    Q_PROPERTY(QStringList editor_title_spelling_errors_model READ editor_title_spelling_errors_model WRITE
                   set_editor_title_spelling_errors_model NOTIFY editor_title_spelling_errors_model_changed FINAL)
    Q_PROPERTY(tovu::rec::window::RowListBase* rows READ rows_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::RowListBase* editor_parts READ editor_parts_model_object CONSTANT FINAL)

public:
    explicit TitleModel(SuggestionModel* suggestions, QObject* parent = nullptr);
    TitleListModel* rows_model() const { return rows_; }
    EditorPartListModel* editor_parts_model_object() const { return editor_parts_; }

    // Every edit of the album field by the operator.
    Q_INVOKABLE void album_edited(const QString& text);
    // Return in the album field: applies the highlighted spelling suggestion of the album.
    Q_INVOKABLE void album_accepted();
    // The album field gained or lost the keyboard focus; its place in window coordinates.
    Q_INVOKABLE void album_focus_changed(bool focused, double x, double bottom, double width);

    const QString& title_status_text() const { return title_status_text_; }
    void set_title_status_text(QString value) {
        if (assign(title_status_text_, std::move(value))) emit title_status_text_changed();
    }
    bool external_export_ok() const { return external_export_ok_; }
    void set_external_export_ok(bool value) {
        if (assign(external_export_ok_, value)) emit external_export_ok_changed();
    }
    bool title_status_ok() const { return title_status_ok_; }
    void set_title_status_ok(bool value) {
        if (assign(title_status_ok_, value)) emit title_status_ok_changed();
    }
    int title_editor_index() const { return title_editor_index_; }
    void set_title_editor_index(int value) {
        if (assign(title_editor_index_, value)) emit title_editor_index_changed();
    }
    const QString& album_text() const { return album_text_; }
    void set_album_text(QString value) {
        if (assign(album_text_, std::move(value))) emit album_text_changed();
    }
    const QStringList& album_spelling_errors_model() const { return album_spelling_errors_model_; }
    void set_album_spelling_errors_model(QStringList value) {
        if (assign(album_spelling_errors_model_, std::move(value))) emit album_spelling_errors_model_changed();
    }
    int editor_number_field() const { return editor_number_field_; }
    void set_editor_number_field(int value) {
        if (assign(editor_number_field_, value)) emit editor_number_field_changed();
    }
    int editor_start_marker_row() const { return editor_start_marker_row_; }
    void set_editor_start_marker_row(int value) {
        if (assign(editor_start_marker_row_, value)) emit editor_start_marker_row_changed();
    }
    int editor_end_choice_index() const { return editor_end_choice_index_; }
    void set_editor_end_choice_index(int value) {
        if (assign(editor_end_choice_index_, value)) emit editor_end_choice_index_changed();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t editor_start_field() const { return to_sample_count(editor_start_field_); }
    void set_editor_start_field(std::int64_t value) { set_editor_start_field_value(static_cast<double>(value)); }
    double editor_start_field_value() const { return editor_start_field_; }
    void set_editor_start_field_value(double value) {
        if (assign(editor_start_field_, value)) emit editor_start_field_changed();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t editor_end_field() const { return to_sample_count(editor_end_field_); }
    void set_editor_end_field(std::int64_t value) { set_editor_end_field_value(static_cast<double>(value)); }
    double editor_end_field_value() const { return editor_end_field_; }
    void set_editor_end_field_value(double value) {
        if (assign(editor_end_field_, value)) emit editor_end_field_changed();
    }
    const QString& editor_carried_text() const { return editor_carried_text_; }
    void set_editor_carried_text(QString value) {
        if (assign(editor_carried_text_, std::move(value))) emit editor_carried_text_changed();
    }
    const QStringList& start_marker_choices() const { return start_marker_choices_; }
    void set_start_marker_choices(QStringList value) {
        if (assign(start_marker_choices_, std::move(value))) emit start_marker_choices_changed();
    }
    const QStringList& end_marker_choices() const { return end_marker_choices_; }
    void set_end_marker_choices(QStringList value) {
        if (assign(end_marker_choices_, std::move(value))) emit end_marker_choices_changed();
    }
    const QList<int>& start_marker_choice_ids() const { return start_marker_choice_ids_; }
    void set_start_marker_choice_ids(QList<int> value) {
        if (assign(start_marker_choice_ids_, std::move(value))) emit start_marker_choice_ids_changed();
    }
    const QList<int>& end_marker_choice_ids() const { return end_marker_choice_ids_; }
    void set_end_marker_choice_ids(QList<int> value) {
        if (assign(end_marker_choice_ids_, std::move(value))) emit end_marker_choice_ids_changed();
    }
    const QStringList& editor_title_spelling_errors_model() const { return editor_title_spelling_errors_model_; }
    void set_editor_title_spelling_errors_model(QStringList value) {
        if (assign(editor_title_spelling_errors_model_, std::move(value)))
            emit editor_title_spelling_errors_model_changed();
    }
    QList<::tovu::rec::window::TitleRowData> title_rows() const { return rows_->rows(); }
    void set_title_rows(QList<::tovu::rec::window::TitleRowData> value) { rows_->set_rows(std::move(value)); }
    QList<::tovu::rec::window::TitleEditorPartData> editor_parts_model() const { return editor_parts_->rows(); }
    void set_editor_parts_model(QList<::tovu::rec::window::TitleEditorPartData> value) {
        editor_parts_->set_rows(std::move(value));
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_add_title(std::function<void()> handler) { on_add_title_.install(std::move(handler)); }
    void invoke_on_add_title() { emit addTitle(); }
    void on_titles_from_markers(std::function<void()> handler) { on_titles_from_markers_.install(std::move(handler)); }
    void invoke_on_titles_from_markers() { emit titlesFromMarkers(); }
    void on_delete_title(std::function<void(int a0)> handler) { on_delete_title_.install(std::move(handler)); }
    void invoke_on_delete_title(int a0) { emit deleteTitle(a0); }
    void on_open_folder(std::function<void()> handler) { on_open_folder_.install(std::move(handler)); }
    void invoke_on_open_folder() { emit openFolder(); }
    void on_open_title_folder(std::function<void()> handler) { on_open_title_folder_.install(std::move(handler)); }
    void invoke_on_open_title_folder() { emit openTitleFolder(); }
    void on_external_export(std::function<void()> handler) { on_external_export_.install(std::move(handler)); }
    void invoke_on_external_export() { emit externalExport(); }
    void on_open_title_editor(std::function<void(int a0)> handler) {
        on_open_title_editor_.install(std::move(handler));
    }
    void invoke_on_open_title_editor(int a0) { emit openTitleEditor(a0); }
    void on_save_title_wav(std::function<void(int a0)> handler) { on_save_title_wav_.install(std::move(handler)); }
    void invoke_on_save_title_wav(int a0) { emit saveTitleWav(a0); }
    void on_export_title_mp3(std::function<void(int a0)> handler) { on_export_title_mp3_.install(std::move(handler)); }
    void invoke_on_export_title_mp3(int a0) { emit exportTitleMp3(a0); }
    void on_open_title_in_editor(std::function<void(int a0)> handler) {
        on_open_title_in_editor_.install(std::move(handler));
    }
    void invoke_on_open_title_in_editor(int a0) { emit openTitleInEditor(a0); }
    void on_retag_title(std::function<void(int a0)> handler) { on_retag_title_.install(std::move(handler)); }
    void invoke_on_retag_title(int a0) { emit retagTitle(a0); }
    void on_apply_title_editor(std::function<void(int a0)> handler) {
        on_apply_title_editor_.install(std::move(handler));
    }
    void invoke_on_apply_title_editor(int a0) { emit applyTitleEditor(a0); }
    void on_refresh_titles(std::function<void()> handler) { on_refresh_titles_.install(std::move(handler)); }
    void invoke_on_refresh_titles() { emit refreshTitles(); }
    void on_title_editor_start_marker(std::function<void(int a0, int a1)> handler) {
        on_title_editor_start_marker_.install(std::move(handler));
    }
    void invoke_on_title_editor_start_marker(int a0, int a1) { emit titleEditorStartMarker(a0, a1); }
    void on_title_editor_end_marker(std::function<void(int a0, int a1)> handler) {
        on_title_editor_end_marker_.install(std::move(handler));
    }
    void invoke_on_title_editor_end_marker(int a0, int a1) { emit titleEditorEndMarker(a0, a1); }
    void on_album_text_changed(std::function<void(const QString& a0)> handler) {
        on_album_text_changed_.install(std::move(handler));
    }
    void invoke_on_album_text_changed(const QString& a0) { emit albumTextChanged(a0); }
    void on_apply_spelling_suggestion(std::function<void(const QString& a0, int a1, const QString& a2)> handler) {
        on_apply_spelling_suggestion_.install(std::move(handler));
    }
    void invoke_on_apply_spelling_suggestion(const QString& a0, int a1, const QString& a2) {
        emit applySpellingSuggestion(a0, a1, a2);
    }

signals:
    void title_status_text_changed();
    void external_export_ok_changed();
    void title_status_ok_changed();
    void title_editor_index_changed();
    void album_text_changed();
    void album_spelling_errors_model_changed();
    void editor_number_field_changed();
    void editor_start_marker_row_changed();
    void editor_end_choice_index_changed();
    void editor_start_field_changed();
    void editor_end_field_changed();
    void editor_carried_text_changed();
    void start_marker_choices_changed();
    void end_marker_choices_changed();
    void start_marker_choice_ids_changed();
    void end_marker_choice_ids_changed();
    void editor_title_spelling_errors_model_changed();
    void addTitle();
    void titlesFromMarkers();
    void deleteTitle(int a0);
    void openFolder();
    void openTitleFolder();
    void externalExport();
    void openTitleEditor(int a0);
    void saveTitleWav(int a0);
    void exportTitleMp3(int a0);
    void openTitleInEditor(int a0);
    void retagTitle(int a0);
    void applyTitleEditor(int a0);
    void refreshTitles();
    void titleEditorStartMarker(int a0, int a1);
    void titleEditorEndMarker(int a0, int a1);
    void albumTextChanged(const QString& a0);
    void applySpellingSuggestion(const QString& a0, int a1, const QString& a2);

private:
    SuggestionModel* suggestions_;
    TitleListModel* rows_;
    EditorPartListModel* editor_parts_;
    QString title_status_text_ = QStringLiteral("Bereit");
    bool external_export_ok_ = true;
    bool title_status_ok_ = true;
    int title_editor_index_ = -1;
    QString album_text_ = QString();
    QStringList album_spelling_errors_model_ = QStringList();
    int editor_number_field_ = 1;
    int editor_start_marker_row_ = 0;
    int editor_end_choice_index_ = 0;
    double editor_start_field_ = 0.0;
    double editor_end_field_ = 0.0;
    QString editor_carried_text_ = QString();
    QStringList start_marker_choices_ = QStringList{QStringLiteral("(kein)")};
    QStringList end_marker_choices_ = QStringList{QStringLiteral("(kein)")};
    QList<int> start_marker_choice_ids_ = QList<int>{0};
    QList<int> end_marker_choice_ids_ = QList<int>{0};
    QStringList editor_title_spelling_errors_model_ = QStringList();
    HandlerSlot<void()> on_add_title_;
    HandlerSlot<void()> on_titles_from_markers_;
    HandlerSlot<void(int a0)> on_delete_title_;
    HandlerSlot<void()> on_open_folder_;
    HandlerSlot<void()> on_open_title_folder_;
    HandlerSlot<void()> on_external_export_;
    HandlerSlot<void(int a0)> on_open_title_editor_;
    HandlerSlot<void(int a0)> on_save_title_wav_;
    HandlerSlot<void(int a0)> on_export_title_mp3_;
    HandlerSlot<void(int a0)> on_open_title_in_editor_;
    HandlerSlot<void(int a0)> on_retag_title_;
    HandlerSlot<void(int a0)> on_apply_title_editor_;
    HandlerSlot<void()> on_refresh_titles_;
    HandlerSlot<void(int a0, int a1)> on_title_editor_start_marker_;
    HandlerSlot<void(int a0, int a1)> on_title_editor_end_marker_;
    HandlerSlot<void(const QString& a0)> on_album_text_changed_;
    HandlerSlot<void(const QString& a0, int a1, const QString& a2)> on_apply_spelling_suggestion_;
};

// ---- suggestions and spelling ----------------------------------------------------------------------
class SuggestionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int part_suggestions_index READ part_suggestions_index WRITE set_part_suggestions_index NOTIFY
                   part_suggestions_index_changed FINAL)
    Q_PROPERTY(QStringList part_suggestions_model READ part_suggestions_model WRITE set_part_suggestions_model NOTIFY
                   part_suggestions_model_changed FINAL)
    Q_PROPERTY(int suggestion_field_index READ suggestion_field_index WRITE set_suggestion_field_index NOTIFY
                   suggestion_field_index_changed FINAL)
    Q_PROPERTY(QStringList list_suggestions_model READ list_suggestions_model WRITE set_list_suggestions_model NOTIFY
                   list_suggestions_model_changed FINAL)
    Q_PROPERTY(int spelling_field_index READ spelling_field_index WRITE set_spelling_field_index NOTIFY
                   spelling_field_index_changed FINAL)
    Q_PROPERTY(QString spelling_word READ spelling_word WRITE set_spelling_word NOTIFY spelling_word_changed FINAL)
    Q_PROPERTY(QStringList spelling_suggestions_model READ spelling_suggestions_model WRITE
                   set_spelling_suggestions_model NOTIFY spelling_suggestions_model_changed FINAL)
    // Window-internal state of the suggestion popup.
    Q_PROPERTY(int suggestion_highlight_index READ suggestion_highlight_index WRITE set_suggestion_highlight_index
                   NOTIFY popup_state_changed)
    Q_PROPERTY(int suggestion_popup_field READ suggestion_popup_field WRITE set_suggestion_popup_field NOTIFY
                   popup_state_changed)
    Q_PROPERTY(bool suggestion_popup_open READ suggestion_popup_open WRITE set_suggestion_popup_open NOTIFY
                   popup_state_changed)
    Q_PROPERTY(double suggestion_popup_x READ suggestion_popup_x NOTIFY popup_state_changed)
    Q_PROPERTY(double suggestion_popup_y READ suggestion_popup_y NOTIFY popup_state_changed)
    Q_PROPERTY(double suggestion_popup_width READ suggestion_popup_width NOTIFY popup_state_changed)
    // The suggestion popup exists.
    Q_PROPERTY(bool popup_shown READ popup_shown NOTIFY popup_shown_changed)

public:
    explicit SuggestionModel(QObject* parent = nullptr);
    void attach_titles(TitleModel* titles);

    int suggestion_highlight_index() const { return highlight_; }
    void set_suggestion_highlight_index(int index);
    int suggestion_popup_field() const { return popup_field_; }
    void set_suggestion_popup_field(int field);
    bool suggestion_popup_open() const { return popup_open_; }
    void set_suggestion_popup_open(bool open);
    double suggestion_popup_x() const { return popup_x_; }
    double suggestion_popup_y() const { return popup_y_; }
    double suggestion_popup_width() const { return popup_width_; }
    Q_INVOKABLE void set_popup_anchor(double x, double y, double width);
    bool popup_shown() const;

    // Up / Down before the focused element sees them. True when taken.
    bool key_up();
    bool key_down();

    int part_suggestions_index() const { return part_suggestions_index_; }
    void set_part_suggestions_index(int value) {
        if (assign(part_suggestions_index_, value)) emit part_suggestions_index_changed();
    }
    const QStringList& part_suggestions_model() const { return part_suggestions_model_; }
    void set_part_suggestions_model(QStringList value) {
        if (assign(part_suggestions_model_, std::move(value))) emit part_suggestions_model_changed();
    }
    int suggestion_field_index() const { return suggestion_field_index_; }
    void set_suggestion_field_index(int value) {
        if (assign(suggestion_field_index_, value)) emit suggestion_field_index_changed();
    }
    const QStringList& list_suggestions_model() const { return list_suggestions_model_; }
    void set_list_suggestions_model(QStringList value) {
        if (assign(list_suggestions_model_, std::move(value))) emit list_suggestions_model_changed();
    }
    int spelling_field_index() const { return spelling_field_index_; }
    void set_spelling_field_index(int value) {
        if (assign(spelling_field_index_, value)) emit spelling_field_index_changed();
    }
    const QString& spelling_word() const { return spelling_word_; }
    void set_spelling_word(QString value) {
        if (assign(spelling_word_, std::move(value))) emit spelling_word_changed();
    }
    const QStringList& spelling_suggestions_model() const { return spelling_suggestions_model_; }
    void set_spelling_suggestions_model(QStringList value) {
        if (assign(spelling_suggestions_model_, std::move(value))) emit spelling_suggestions_model_changed();
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_take_bible_completion(std::function<void(int a0, const QString& a1)> handler) {
        on_take_bible_completion_.install(std::move(handler));
    }
    void invoke_on_take_bible_completion(int a0, const QString& a1) { emit takeBibleCompletion(a0, a1); }
    void on_take_list_entry(std::function<void(int a0, const QString& a1)> handler) {
        on_take_list_entry_.install(std::move(handler));
    }
    void invoke_on_take_list_entry(int a0, const QString& a1) { emit takeListEntry(a0, a1); }
    void on_suggest_part_entries(std::function<void(int a0, const QString& a1)> handler) {
        on_suggest_part_entries_.install(std::move(handler));
    }
    void invoke_on_suggest_part_entries(int a0, const QString& a1) { emit suggestPartEntries(a0, a1); }
    void on_spellcheck_request(std::function<void(const QString& a0)> handler) {
        on_spellcheck_request_.install(std::move(handler));
    }
    void invoke_on_spellcheck_request(const QString& a0) { emit spellcheckRequest(a0); }
    void on_spellcheck_request_plain(std::function<void(const QString& a0)> handler) {
        on_spellcheck_request_plain_.install(std::move(handler));
    }
    void invoke_on_spellcheck_request_plain(const QString& a0) { emit spellcheckRequestPlain(a0); }
    void on_request_spelling_suggestions(std::function<void(int a0, const QString& a1)> handler) {
        on_request_spelling_suggestions_.install(std::move(handler));
    }
    void invoke_on_request_spelling_suggestions(int a0, const QString& a1) { emit requestSpellingSuggestions(a0, a1); }

signals:
    void part_suggestions_index_changed();
    void part_suggestions_model_changed();
    void suggestion_field_index_changed();
    void list_suggestions_model_changed();
    void spelling_field_index_changed();
    void spelling_word_changed();
    void spelling_suggestions_model_changed();
    void takeBibleCompletion(int a0, const QString& a1);
    void takeListEntry(int a0, const QString& a1);
    void suggestPartEntries(int a0, const QString& a1);
    void spellcheckRequest(const QString& a0);
    void spellcheckRequestPlain(const QString& a0);
    void requestSpellingSuggestions(int a0, const QString& a1);
    void popup_state_changed();
    void popup_shown_changed();

private:
    void recheck_popup();

    TitleModel* titles_ = nullptr;
    int highlight_ = 0;
    int popup_field_ = -1;
    bool popup_open_ = false;
    double popup_x_ = 0.0;
    double popup_y_ = 0.0;
    double popup_width_ = 0.0;
    bool popup_shown_ = false;
    int part_suggestions_index_ = -1;
    QStringList part_suggestions_model_ = QStringList();
    int suggestion_field_index_ = -1;
    QStringList list_suggestions_model_ = QStringList();
    int spelling_field_index_ = -1;
    QString spelling_word_ = QString();
    QStringList spelling_suggestions_model_ = QStringList();
    HandlerSlot<void(int a0, const QString& a1)> on_take_bible_completion_;
    HandlerSlot<void(int a0, const QString& a1)> on_take_list_entry_;
    HandlerSlot<void(int a0, const QString& a1)> on_suggest_part_entries_;
    HandlerSlot<void(const QString& a0)> on_spellcheck_request_;
    HandlerSlot<void(const QString& a0)> on_spellcheck_request_plain_;
    HandlerSlot<void(int a0, const QString& a1)> on_request_spelling_suggestions_;
};

}  // namespace tovu::rec::window
