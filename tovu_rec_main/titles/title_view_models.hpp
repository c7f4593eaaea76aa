// The title panel's view models: the title list and the title editor
// (TitleModel), and the suggestion and spelling popup they share
// (SuggestionModel), with their actions and the ports behind them.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/list_models.hpp"
#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace tovu::rec {

// Field number of the album field in the suggestion machinery.
inline constexpr int kAlbumField = 1000;

// Declared ahead because TitleModel comes first and its inline code needs no more than the
// pointer; the calls through it are in the .cpp.
class SuggestionModel;

// What the title panel's editor does for the title list and the title editor; `titleIndex` is a row of the title list.
class TitleEditPort {
public:
    // Virtual, as in the other ports, so that deleting through the interface also runs the
    // implementer's destructor.
    virtual ~TitleEditPort() = default;
    virtual void add_title() = 0;
    virtual void titles_from_markers() = 0;
    // TitleModel passes title indexes on as they come from the caller, without a range check; an
    // implementation cannot rely on them being valid rows.
    virtual void delete_title(int title_index) = 0;
    virtual void open_title_editor(int title_index) = 0;
    virtual void apply_title_editor(int title_index) = 0;
    // `choice_row` is a position in the list of choices, not a marker's id, and arrives unchecked
    // as well.
    virtual void title_editor_start_marker(int title_index, int choice_row) = 0;
    virtual void title_editor_end_marker(int title_index, int choice_row) = 0;
    // Called for each edit reported by albumEdited, so possibly once per typed character, and
    // before the spelling request for the same text.
    virtual void apply_album_text(const QString& album_text) = 0;
};

// What the title panel opens in the file manager.
class TitleFolderPort {
public:
    virtual ~TitleFolderPort() = default;
    virtual void open_folder() = 0;
    virtual void open_title_folder() = 0;
};

// What rebuilds the title rows from the title list.
class TitleRefreshPort {
public:
    virtual ~TitleRefreshPort() = default;
    // Takes no argument: the implementation has to know where the titles come from and where the
    // rows go.
    virtual void refresh_titles() = 0;
};

// What the export does for one title or for all.
class TitleExportPort {
public:
    virtual ~TitleExportPort() = default;
    virtual void save_title_wav(int title_index) = 0;
    virtual void export_title_mp3(int title_index) = 0;
    virtual void open_title_in_editor(int title_index) = 0;
    virtual void retag_title(int title_index) = 0;
    // The one export action without a title index.
    virtual void external_export() = 0;
};

// What replaces a misspelt word by the suggestion chosen.
class SpellingFixPort {
public:
    virtual ~SpellingFixPort() = default;
    // `word` is the misspelt word, `replacement` the text for it. The references may point into
    // the suggestion model's own members, as they do when albumAccepted calls, so copy them before
    // changing that model's word or list.
    virtual void apply_spelling_suggestion(const QString& word, int field, const QString& replacement) = 0;
};

// Holds what the title panel displays and takes its actions. Values are written through the
// setters, which signal QML; actions go the other way, through the invokable methods to a port. An
// action does not change the properties itself: a new status or text appears only once someone
// calls the matching setter. Title rows and editor parts live in two list models of their own,
// which report their changes themselves.
class TitleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(
        QString titleStatusText READ title_status_text WRITE set_title_status_text NOTIFY titleStatusTextChanged FINAL)
    Q_PROPERTY(
        bool externalExportOk READ external_export_ok WRITE set_external_export_ok NOTIFY externalExportOkChanged FINAL)
    Q_PROPERTY(bool titleStatusOk READ title_status_ok WRITE set_title_status_ok NOTIFY titleStatusOkChanged FINAL)
    Q_PROPERTY(
        int titleEditorIndex READ title_editor_index WRITE set_title_editor_index NOTIFY titleEditorIndexChanged FINAL)
    Q_PROPERTY(QString albumText READ album_text WRITE set_album_text NOTIFY albumTextChanged FINAL)
    Q_PROPERTY(QStringList albumSpellingErrorsModel READ album_spelling_errors_model WRITE
                   set_album_spelling_errors_model NOTIFY albumSpellingErrorsModelChanged FINAL)
    Q_PROPERTY(int editorNumberField READ editor_number_field WRITE set_editor_number_field NOTIFY
                   editorNumberFieldChanged FINAL)
    Q_PROPERTY(int editorStartMarkerRow READ editor_start_marker_row WRITE set_editor_start_marker_row NOTIFY
                   editorStartMarkerRowChanged FINAL)
    Q_PROPERTY(int editorEndChoiceIndex READ editor_end_choice_index WRITE set_editor_end_choice_index NOTIFY
                   editorEndChoiceIndexChanged FINAL)
    Q_PROPERTY(double editorStartField READ editor_start_field_value WRITE set_editor_start_field_value NOTIFY
                   editorStartFieldChanged FINAL)
    Q_PROPERTY(double editorEndField READ editor_end_field_value WRITE set_editor_end_field_value NOTIFY
                   editorEndFieldChanged FINAL)
    Q_PROPERTY(QString editorCarriedText READ editor_carried_text WRITE set_editor_carried_text NOTIFY
                   editorCarriedTextChanged FINAL)
    Q_PROPERTY(QStringList startMarkerChoices READ start_marker_choices WRITE set_start_marker_choices NOTIFY
                   startMarkerChoicesChanged FINAL)
    Q_PROPERTY(QStringList endMarkerChoices READ end_marker_choices WRITE set_end_marker_choices NOTIFY
                   endMarkerChoicesChanged FINAL)
    Q_PROPERTY(QList<int> startMarkerChoiceIds READ start_marker_choice_ids WRITE set_start_marker_choice_ids NOTIFY
                   startMarkerChoiceIdsChanged FINAL)
    Q_PROPERTY(QList<int> endMarkerChoiceIds READ end_marker_choice_ids WRITE set_end_marker_choice_ids NOTIFY
                   endMarkerChoiceIdsChanged FINAL)
    Q_PROPERTY(QStringList editorTitleSpellingErrorsModel READ editor_title_spelling_errors_model WRITE
                   set_editor_title_spelling_errors_model NOTIFY editorTitleSpellingErrorsModelChanged FINAL)
    Q_PROPERTY(tovu::rec::view_kit::RowListBase* rows READ rows_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::view_kit::RowListBase* editorParts READ editor_parts_model_object CONSTANT FINAL)

public:
    // Needs a finished SuggestionModel; afterwards that model's attach_titles must be called with
    // this object, or spelling errors alone never show the popup.
    explicit TitleModel(SuggestionModel* suggestions, QObject* parent = nullptr);
    // The pointer stays the same for the object's whole life, which the CONSTANT property relies
    // on. New content goes into the existing model and never replaces it.
    view_kit::TitleListModel* rows_model() const { return rows_; }
    // Also the object whose model signals SuggestionModel listens to.
    view_kit::EditorPartListModel* editor_parts_model_object() const { return editor_parts_; }

    // Every edit of the album field by the operator.
    Q_INVOKABLE void albumEdited(const QString& text);
    // Return in the album field: applies the highlighted spelling suggestion of the album.
    Q_INVOKABLE void albumAccepted();
    // The album field gained or lost the keyboard focus; its place in window coordinates.
    Q_INVOKABLE void albumFocusChanged(bool focused, double x, double bottom, double width);

    // The setters here share one pattern: the value is taken by copy and moved on, and the signal
    // goes out only if assign returns true. Writing the member directly would leave QML bindings
    // on the old value.
    const QString& title_status_text() const { return title_status_text_; }
    void set_title_status_text(QString value) {
        if (view_kit::assign(title_status_text_, std::move(value))) emit titleStatusTextChanged();
    }
    bool external_export_ok() const { return external_export_ok_; }
    void set_external_export_ok(bool value) {
        if (view_kit::assign(external_export_ok_, value)) emit externalExportOkChanged();
    }
    bool title_status_ok() const { return title_status_ok_; }
    void set_title_status_ok(bool value) {
        if (view_kit::assign(title_status_ok_, value)) emit titleStatusOkChanged();
    }
    // A row of the title list, or -1, the starting value, which is no row.
    int title_editor_index() const { return title_editor_index_; }
    void set_title_editor_index(int value) {
        if (view_kit::assign(title_editor_index_, value)) emit titleEditorIndexChanged();
    }
    const QString& album_text() const { return album_text_; }
    void set_album_text(QString value) {
        if (view_kit::assign(album_text_, std::move(value))) emit albumTextChanged();
    }
    // The words found misspelt in the album text. As long as the list is not empty, the popup can
    // show for the focused album field even without suggestions; its change signal triggers that
    // check.
    const QStringList& album_spelling_errors_model() const { return album_spelling_errors_model_; }
    void set_album_spelling_errors_model(QStringList value) {
        if (view_kit::assign(album_spelling_errors_model_, std::move(value))) emit albumSpellingErrorsModelChanged();
    }
    int editor_number_field() const { return editor_number_field_; }
    void set_editor_number_field(int value) {
        if (view_kit::assign(editor_number_field_, value)) emit editorNumberFieldChanged();
    }
    // Position in start_marker_choices, starting at 0. Nothing here adjusts it when the choices
    // are replaced, so whoever sets a shorter list must set the row too.
    int editor_start_marker_row() const { return editor_start_marker_row_; }
    void set_editor_start_marker_row(int value) {
        if (view_kit::assign(editor_start_marker_row_, value)) emit editorStartMarkerRowChanged();
    }
    // The counterpart for end_marker_choices, likewise not adjusted when that list changes.
    int editor_end_choice_index() const { return editor_end_choice_index_; }
    void set_editor_end_choice_index(int value) {
        if (view_kit::assign(editor_end_choice_index_, value)) emit editorEndChoiceIndexChanged();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t editor_start_field() const { return view_kit::to_sample_count(editor_start_field_); }
    // Goes through the double setter, so both ways of writing share one member and one signal. A
    // double holds whole numbers exactly up to 2^53; above that, 9007199254740993 would be stored
    // as 9007199254740992.
    void set_editor_start_field(std::int64_t value) { set_editor_start_field_value(static_cast<double>(value)); }
    // The stored value as QML sees it, which may have a fraction; C++ code that needs samples uses
    // editor_start_field.
    double editor_start_field_value() const { return editor_start_field_; }
    void set_editor_start_field_value(double value) {
        if (view_kit::assign(editor_start_field_, value)) emit editorStartFieldChanged();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t editor_end_field() const { return view_kit::to_sample_count(editor_end_field_); }
    // Same path and same exact range as for the start. Start and end are not compared here, so an
    // end before the start is stored as given.
    void set_editor_end_field(std::int64_t value) { set_editor_end_field_value(static_cast<double>(value)); }
    double editor_end_field_value() const { return editor_end_field_; }
    void set_editor_end_field_value(double value) {
        if (view_kit::assign(editor_end_field_, value)) emit editorEndFieldChanged();
    }
    const QString& editor_carried_text() const { return editor_carried_text_; }
    void set_editor_carried_text(QString value) {
        if (view_kit::assign(editor_carried_text_, std::move(value))) emit editorCarriedTextChanged();
    }
    // The texts to choose from; the position in this list is what titleEditorStartMarker receives
    // as `choiceRow`.
    const QStringList& start_marker_choices() const { return start_marker_choices_; }
    void set_start_marker_choices(QStringList value) {
        if (view_kit::assign(start_marker_choices_, std::move(value))) emit startMarkerChoicesChanged();
    }
    const QStringList& end_marker_choices() const { return end_marker_choices_; }
    void set_end_marker_choices(QStringList value) {
        if (view_kit::assign(end_marker_choices_, std::move(value))) emit endMarkerChoicesChanged();
    }
    // Texts and ids are replaced by separate setters with separate signals. A handler that runs on
    // the first signal still sees the old version of the other list, so it must not assume equal
    // lengths at that moment.
    const QList<int>& start_marker_choice_ids() const { return start_marker_choice_ids_; }
    void set_start_marker_choice_ids(QList<int> value) {
        if (view_kit::assign(start_marker_choice_ids_, std::move(value))) emit startMarkerChoiceIdsChanged();
    }
    // Set apart from end_marker_choices in the same way, with the same moment in between.
    const QList<int>& end_marker_choice_ids() const { return end_marker_choice_ids_; }
    void set_end_marker_choice_ids(QList<int> value) {
        if (view_kit::assign(end_marker_choice_ids_, std::move(value))) emit endMarkerChoiceIdsChanged();
    }
    // Errors of the title in the editor. Unlike the album's errors, this list plays no part in the
    // popup's visibility, which looks at the errors of each part instead.
    const QStringList& editor_title_spelling_errors_model() const { return editor_title_spelling_errors_model_; }
    void set_editor_title_spelling_errors_model(QStringList value) {
        if (view_kit::assign(editor_title_spelling_errors_model_, std::move(value)))
            emit editorTitleSpellingErrorsModelChanged();
    }
    // Returns a list by value: changing the result leaves the model as it is. To change a row,
    // edit the copy and hand it to set_title_rows.
    QList<::tovu::rec::view_kit::TitleRowData> title_rows() const { return rows_->rows(); }
    void set_title_rows(QList<::tovu::rec::view_kit::TitleRowData> value) { rows_->set_rows(std::move(value)); }
    // By value too, so a caller that wants a reference has to bind the whole list first, as
    // popup_shown does, and not a part of the temporary.
    QList<::tovu::rec::view_kit::TitleEditorPartData> editor_parts_model() const { return editor_parts_->rows(); }
    // New parts can show or hide the popup, because SuggestionModel listens to this list model.
    void set_editor_parts_model(QList<::tovu::rec::view_kit::TitleEditorPartData> value) {
        editor_parts_->set_rows(std::move(value));
    }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<TitleEditPort> port) { edit_ = std::move(port); }
    // The type of the pointer picks the overload. A class that implements two of these ports must
    // therefore be passed as a pointer to the port meant, and a plain nullptr is ambiguous; an
    // empty std::shared_ptr of the port's type removes that port.
    void set_port(std::shared_ptr<TitleFolderPort> port) { folders_ = std::move(port); }
    void set_port(std::shared_ptr<TitleRefreshPort> port) { refresh_ = std::move(port); }
    void set_port(std::shared_ptr<TitleExportPort> port) { export_ = std::move(port); }
    // Without this port, Return in the album field still picks a suggestion, but nothing is
    // replaced.
    void set_port(std::shared_ptr<SpellingFixPort> port) { spelling_ = std::move(port); }

    Q_INVOKABLE void addTitle();
    Q_INVOKABLE void titlesFromMarkers();
    Q_INVOKABLE void deleteTitle(int titleIndex);
    Q_INVOKABLE void openTitleEditor(int titleIndex);
    Q_INVOKABLE void applyTitleEditor(int titleIndex);
    // `choiceRow`: a row of start_marker_choices.
    Q_INVOKABLE void titleEditorStartMarker(int titleIndex, int choiceRow);
    // `choiceRow`: a row of end_marker_choices.
    Q_INVOKABLE void titleEditorEndMarker(int titleIndex, int choiceRow);
    // Only hands the text to the edit port; album_text keeps its old value until set_album_text is
    // called.
    Q_INVOKABLE void applyAlbumText(const QString& albumText);
    // The recording's folder.
    Q_INVOKABLE void openFolder();
    // The titles' export folder.
    Q_INVOKABLE void openTitleFolder();
    // Asks for new rows but returns nothing; they arrive through set_title_rows.
    Q_INVOKABLE void refreshTitles();
    Q_INVOKABLE void saveTitleWav(int titleIndex);
    Q_INVOKABLE void exportTitleMp3(int titleIndex);
    Q_INVOKABLE void openTitleInEditor(int titleIndex);
    Q_INVOKABLE void retagTitle(int titleIndex);
    Q_INVOKABLE void externalExport();
    // `field`: the album field (kAlbumField) or an editor part's row.
    Q_INVOKABLE void applySpellingSuggestion(const QString& word, int field, const QString& replacement);

signals:
    void titleStatusTextChanged();
    void externalExportOkChanged();
    void titleStatusOkChanged();
    void titleEditorIndexChanged();
    void albumTextChanged();
    // Besides QML, SuggestionModel listens to this one to recheck the popup.
    void albumSpellingErrorsModelChanged();
    void editorNumberFieldChanged();
    void editorStartMarkerRowChanged();
    void editorEndChoiceIndexChanged();
    void editorStartFieldChanged();
    void editorEndFieldChanged();
    void editorCarriedTextChanged();
    void startMarkerChoicesChanged();
    void endMarkerChoicesChanged();
    void startMarkerChoiceIdsChanged();
    void endMarkerChoiceIdsChanged();
    void editorTitleSpellingErrorsModelChanged();

private:
    // Not owned. The suggestion model has to outlive the album handlers' last call.
    SuggestionModel* suggestions_;
    // Both list models are created in the constructor with this object as parent, so QObject
    // deletes them; do not delete them by hand.
    view_kit::TitleListModel* rows_;
    view_kit::EditorPartListModel* editor_parts_;
    // Shown until the first status is set.
    QString title_status_text_ = QStringLiteral("Bereit");
    bool external_export_ok_ = true;
    bool title_status_ok_ = true;
    int title_editor_index_ = -1;
    QString album_text_ = QString();
    QStringList album_spelling_errors_model_ = QStringList();
    // Starts at 1, unlike the rows and indexes around it, which count from 0.
    int editor_number_field_ = 1;
    int editor_start_marker_row_ = 0;
    int editor_end_choice_index_ = 0;
    // Kept as double because a QML number is one; a 64-bit integer member would need a conversion
    // at each binding.
    double editor_start_field_ = 0.0;
    double editor_end_field_ = 0.0;
    QString editor_carried_text_ = QString();
    // Never empty at the start, so that row 0, the default of editor_start_marker_row_, is a valid
    // choice from the beginning.
    QStringList start_marker_choices_ = QStringList{QStringLiteral("(kein)")};
    QStringList end_marker_choices_ = QStringList{QStringLiteral("(kein)")};
    // The id 0 stands beside the single text "(kein)" of the starting list.
    QList<int> start_marker_choice_ids_ = QList<int>{0};
    QList<int> end_marker_choice_ids_ = QList<int>{0};
    QStringList editor_title_spelling_errors_model_ = QStringList();
    // The ports are shared with whoever created them and stay alive at least as long as they are
    // set here. Each is null until its set_port, which is why the actions test before calling.
    std::shared_ptr<TitleEditPort> edit_;
    std::shared_ptr<TitleFolderPort> folders_;
    std::shared_ptr<TitleRefreshPort> refresh_;
    std::shared_ptr<TitleExportPort> export_;
    std::shared_ptr<SpellingFixPort> spelling_;
};

// ---- suggestions and spelling ----------------------------------------------------------------------
// What the title panel does for the completions and the spelling popups; `partRow` is a row of the editor's parts.
class SuggestionPort {
public:
    virtual ~SuggestionPort() = default;
    // The completion is the chosen text itself, not its position in the list, so the call stays
    // correct if the list changes in the meantime.
    virtual void take_bible_completion(int part_row, const QString& completion) = 0;
    virtual void take_list_entry(int part_row, const QString& entry) = 0;
    // Answers do not come back as a return value; they reach the popup through SuggestionModel's
    // setters.
    virtual void suggest_part_entries(int part_row, const QString& part_text) = 0;
    // Follows each album edit, so it should return quickly: it runs on the UI thread between two
    // keystrokes.
    virtual void spellcheck_request(const QString& album_text) = 0;
    virtual void spellcheck_request_plain(const QString& title_text) = 0;
    // `field` uses the same numbers as the popup: a part's row or kAlbumField.
    virtual void request_spelling_suggestions(int field, const QString& word) = 0;
};

// State of the one popup that the album field and the editor parts share. Three sources can fill
// it: part completions, list entries and spelling suggestions, each with an index naming the field
// it belongs to and a list of texts. Separately, the popup state records which field has the focus
// and whether the popup is open. It is visible only if it is open and a source or a spelling error
// belongs to the focused field.
class SuggestionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int partSuggestionsIndex READ part_suggestions_index WRITE set_part_suggestions_index NOTIFY
                   partSuggestionsIndexChanged FINAL)
    Q_PROPERTY(QStringList partSuggestionsModel READ part_suggestions_model WRITE set_part_suggestions_model NOTIFY
                   partSuggestionsModelChanged FINAL)
    Q_PROPERTY(int suggestionFieldIndex READ suggestion_field_index WRITE set_suggestion_field_index NOTIFY
                   suggestionFieldIndexChanged FINAL)
    Q_PROPERTY(QStringList listSuggestionsModel READ list_suggestions_model WRITE set_list_suggestions_model NOTIFY
                   listSuggestionsModelChanged FINAL)
    Q_PROPERTY(int spellingFieldIndex READ spelling_field_index WRITE set_spelling_field_index NOTIFY
                   spellingFieldIndexChanged FINAL)
    Q_PROPERTY(QString spellingWord READ spelling_word WRITE set_spelling_word NOTIFY spellingWordChanged FINAL)
    Q_PROPERTY(QStringList spellingSuggestionsModel READ spelling_suggestions_model WRITE set_spelling_suggestions_model
                   NOTIFY spellingSuggestionsModelChanged FINAL)
    // Window-internal state of the suggestion popup.
    Q_PROPERTY(int suggestionHighlightIndex READ suggestion_highlight_index WRITE set_suggestion_highlight_index NOTIFY
                   popupStateChanged)
    Q_PROPERTY(
        int suggestionPopupField READ suggestion_popup_field WRITE set_suggestion_popup_field NOTIFY popupStateChanged)
    Q_PROPERTY(
        bool suggestionPopupOpen READ suggestion_popup_open WRITE set_suggestion_popup_open NOTIFY popupStateChanged)
    Q_PROPERTY(double suggestionPopupX READ suggestion_popup_x NOTIFY popupStateChanged)
    Q_PROPERTY(double suggestionPopupY READ suggestion_popup_y NOTIFY popupStateChanged)
    Q_PROPERTY(double suggestionPopupWidth READ suggestion_popup_width NOTIFY popupStateChanged)
    // The suggestion popup exists.
    Q_PROPERTY(bool popupShown READ popup_shown NOTIFY popupShownChanged)

public:
    explicit SuggestionModel(QObject* parent = nullptr);
    // Call once, after both models exist. Before that, the popup works from the three indexes
    // alone and ignores spelling errors.
    void attach_titles(TitleModel* titles);

    // May lie outside the current list, since neither its setter nor a change of list clamps it;
    // clamp before using it as an index.
    int suggestion_highlight_index() const { return highlight_; }
    void set_suggestion_highlight_index(int index);
    // A part's row, kAlbumField, or a negative number for none. Both kinds share one range, so
    // part rows have to stay below 1000.
    int suggestion_popup_field() const { return popup_field_; }
    void set_suggestion_popup_field(int field);
    bool suggestion_popup_open() const { return popup_open_; }
    // True does not make the popup visible by itself: it also needs a field with suggestions or
    // errors.
    void set_suggestion_popup_open(bool open);
    double suggestion_popup_x() const { return popup_x_; }
    double suggestion_popup_y() const { return popup_y_; }
    double suggestion_popup_width() const { return popup_width_; }
    // Stores all three values before the single signal, so a handler never sees a new x with an
    // old width.
    Q_INVOKABLE void setPopupAnchor(double x, double y, double width);
    // Worked out anew on each call, so it is right even before popupShownChanged has gone out.
    bool popup_shown() const;

    // Up / Down before the focused element sees them. True when taken.
    bool key_up();
    // Stays true at the end of the list, so the focused element does not get the key there; false
    // if no active source has entries.
    bool key_down();

    // The part that the completions belong to, or -1 for none.
    int part_suggestions_index() const { return part_suggestions_index_; }
    void set_part_suggestions_index(int value) {
        if (view_kit::assign(part_suggestions_index_, value)) emit partSuggestionsIndexChanged();
    }
    // A change of this list alone does not recheck the popup; only the index does. Filling the
    // list before setting the index lets the popup appear with the right entries.
    const QStringList& part_suggestions_model() const { return part_suggestions_model_; }
    void set_part_suggestions_model(QStringList value) {
        if (view_kit::assign(part_suggestions_model_, std::move(value))) emit partSuggestionsModelChanged();
    }
    // The same for the list entries: a part's row or -1. key_down looks at it only if the part
    // completions are inactive or empty.
    int suggestion_field_index() const { return suggestion_field_index_; }
    void set_suggestion_field_index(int value) {
        if (view_kit::assign(suggestion_field_index_, value)) emit suggestionFieldIndexChanged();
    }
    const QStringList& list_suggestions_model() const { return list_suggestions_model_; }
    void set_list_suggestions_model(QStringList value) {
        if (view_kit::assign(list_suggestions_model_, std::move(value))) emit listSuggestionsModelChanged();
    }
    // Can be kAlbumField as well as a part's row. albumAccepted relies on it to tell the album's
    // suggestions from those of a part.
    int spelling_field_index() const { return spelling_field_index_; }
    void set_spelling_field_index(int value) {
        if (view_kit::assign(spelling_field_index_, value)) emit spellingFieldIndexChanged();
    }
    // The word the spelling suggestions are for. Word, field index and list are set one by one, so
    // they belong together only after the last of the three setters.
    const QString& spelling_word() const { return spelling_word_; }
    void set_spelling_word(QString value) {
        if (view_kit::assign(spelling_word_, std::move(value))) emit spellingWordChanged();
    }
    const QStringList& spelling_suggestions_model() const { return spelling_suggestions_model_; }
    void set_spelling_suggestions_model(QStringList value) {
        if (view_kit::assign(spelling_suggestions_model_, std::move(value))) emit spellingSuggestionsModelChanged();
    }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<SuggestionPort> port) { port_ = std::move(port); }

    Q_INVOKABLE void takeBibleCompletion(int partRow, const QString& completion);
    Q_INVOKABLE void takeListEntry(int partRow, const QString& entry);
    // The part's text as typed, for its completions.
    Q_INVOKABLE void suggestPartEntries(int partRow, const QString& partText);
    // Like the other actions here, only passes the call on; results show up when the port's side
    // calls the setters.
    Q_INVOKABLE void spellcheckRequest(const QString& albumText);
    Q_INVOKABLE void spellcheckRequestPlain(const QString& titleText);
    Q_INVOKABLE void requestSpellingSuggestions(int field, const QString& word);

signals:
    void partSuggestionsIndexChanged();
    void partSuggestionsModelChanged();
    void suggestionFieldIndexChanged();
    void listSuggestionsModelChanged();
    void spellingFieldIndexChanged();
    void spellingWordChanged();
    void spellingSuggestionsModelChanged();
    // One signal for highlight, focused field, open flag and the three anchor values. A handler
    // cannot tell which of them changed, and each of them also triggers recheck_popup.
    void popupStateChanged();
    // Sent only by recheck_popup, after popup_shown_ has taken the new value.
    void popupShownChanged();

private:
    void recheck_popup();

    // Not owned, null until attach_titles.
    TitleModel* titles_ = nullptr;
    int highlight_ = 0;
    // No field has had the focus yet; popup_shown is false for any negative value.
    int popup_field_ = -1;
    bool popup_open_ = false;
    double popup_x_ = 0.0;
    double popup_y_ = 0.0;
    double popup_width_ = 0.0;
    // The visibility last announced, not the current one; popup_shown gives that. Its starting
    // value matches a new object, whose popup is hidden, so the first appearance is signalled.
    bool popup_shown_ = false;
    int part_suggestions_index_ = -1;
    QStringList part_suggestions_model_ = QStringList();
    int suggestion_field_index_ = -1;
    QStringList list_suggestions_model_ = QStringList();
    int spelling_field_index_ = -1;
    QString spelling_word_ = QString();
    QStringList spelling_suggestions_model_ = QStringList();
    // May be null; the actions then return without effect and the lists stay as they are.
    std::shared_ptr<SuggestionPort> port_;
};

}  // namespace tovu::rec
