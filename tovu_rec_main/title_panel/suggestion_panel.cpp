/*
 * Connects the editor's fields to three kinds of typing aid: spell checks on a worker, Bible-book
 * completions worked out at once, and list completions read on a strand. The window's ports call
 * into the panel, which keeps the part texts in the shared EditorParts and shows its answers
 * through the window's models. Answers from other threads come back through the poster and are
 * checked on the UI thread against list_generation_ or awaited_pick_, so both are plain values
 * without a lock.
 */
#include "title_panel/suggestion_panel.hpp"

#include "suggestions/bible_books.hpp"
#include "suggestions/list_completion.hpp"
#include "suggestions/text_words.hpp"
#include "title_panel/spell_display.hpp"
#include "title_panel/title_panel_port.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::title_panel {

SuggestionPanel::SuggestionPanel(const TitlePanelPort& window, std::shared_ptr<EditorParts> editor,
                                 std::shared_ptr<AlbumPort> album, tovu::ui::WorkerPool& pool,
                                 std::shared_ptr<tovu::ui::SerialStrand> lists, ListEntries entries,
                                 spelling::SpellFunctions spell)
    : window_(window),
      editor_(std::move(editor)),
      album_(std::move(album)),
      lists_(std::move(lists)),
      entries_(std::move(entries)),
      spell_(std::move(spell)) {
    auto poster = window.poster();
    // The worker's results go to the window; a result of a picked word only
    // while no newer word was picked.
    pool.spawn("tovu-spell",
               [channel = channel_, spell = spell_, poster, awaited = awaited_pick_](std::stop_token stop) {
                   spelling::run_spell_worker(
                       *channel, stop, spell,
                       [poster](spelling::SpellResult r) {
                           poster.post([r = std::move(r)](const TitlePanelPort& w) { show_field_suggestions(w, r); });
                       },
                       [poster, awaited](spelling::PickedWordSuggestions p) {
                           poster.post([p = std::move(p), awaited](const TitlePanelPort& w) {
                               // Example: the user picks one word and then another before the
                               // first is answered. The first answer no longer equals the awaited
                               // pick and is dropped.
                               if (*awaited != Pick{p.field, p.word}) return;
                               // One pick takes one answer, so the awaited pick is cleared before
                               // the answer is shown.
                               awaited->reset();
                               show_spelling(w, p.field, p.word, p.suggestions);
                           });
                       });
               });

    // The popups' actions (the panel lives as long as the window).
    struct Popups final : SuggestionPort, SpellingFixPort {
        explicit Popups(SuggestionPanel* self) : self(self) {}
        SuggestionPanel* self;
        void suggest_part_entries(int part_row, const QString& part_text) override {
            self->suggest_part_entries(part_row, part_text);
        }
        void take_bible_completion(int part_row, const QString& completion) override {
            self->take_bible_completion(part_row, completion);
        }
        void take_list_entry(int part_row, const QString& entry) override { self->take_list_entry(part_row, entry); }
        void apply_spelling_suggestion(const QString& word, int field, const QString& replacement) override {
            self->apply_spelling_suggestion(word, field, replacement);
        }
        void request_spelling_suggestions(int field, const QString& word) override {
            self->request_spelling_suggestions(field, word);
        }
        void spellcheck_request(const QString& album_text) override {
            // The row is a mere 0 here, because an album result is shown under kAlbumField
            // whatever its row.
            self->request_spelling(spelling::SpellKind::Album, 0, album_text.toStdString());
        }
        void spellcheck_request_plain(const QString& title_text) override {
            self->request_spelling(spelling::SpellKind::TitleText, 0, title_text.toStdString());
        }
    };
    // One object serves both ports, and each port holds a share of it. It reaches the panel
    // through a plain pointer, so the calls need the panel to be alive.
    auto popups = std::make_shared<Popups>(this);
    window.suggestion_model().set_port(std::static_pointer_cast<SuggestionPort>(popups));
    window.title_model().set_port(std::static_pointer_cast<SpellingFixPort>(popups));
}

SuggestionPanel::~SuggestionPanel() {
    // The worker's function holds its own share of the channel, so the channel stays valid until
    // the worker has returned.
    channel_->close();
}

void SuggestionPanel::request_spelling(spelling::SpellKind kind, std::int32_t row, std::string text) {
    channel_->send({kind, row, std::move(text)});
}

// A number outside the schema yields a default part, so suggest_part_entries can ask for its part
// without a range check.
settings::TitlePart SuggestionPanel::part_at(int n) const {
    if (n < 0 || static_cast<std::size_t>(n) >= editor_->schema.size()) return {};
    return editor_->schema[static_cast<std::size_t>(n)];
}

// Asked before a text is written, since the number comes from the window and may name no part.
bool SuggestionPanel::has_text(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < editor_->texts.size();
}

// Changes the window's row alone; storing the text in editor_->texts is left to the caller.
void SuggestionPanel::set_editor_part_text(int n, const std::string& text) {
    auto rows = window_.title_model().editor_parts_model();
    if (n < 0 || n >= rows.size()) return;
    auto& row = rows[n];
    row.text = QString::fromStdString(text);
    // The check runs right here instead of on the worker, so the new text and its flagged words
    // reach the window in one update.
    if (row.spellcheck) row.errors = to_string_list(spell_.find_errors(text));
    window_.title_model().set_editor_parts_model(std::move(rows));
}

// Takes a changed part text through storing, spelling, Bible completion and list completion, in
// that order. The text is stored first, because taking over a list entry or a correction later
// works on the stored text.
void SuggestionPanel::suggest_part_entries(int n, const QString& qtext) {
    std::string text = qtext.toStdString();
    if (has_text(n)) editor_->texts[static_cast<std::size_t>(n)] = text;
    // The row holds what the field shows, so that a completion equal to the
    // text taken before still replaces what was typed since.
    if (auto rows = window_.title_model().editor_parts_model(); n >= 0 && n < rows.size() && rows[n].text != qtext) {
        rows[n].text = qtext;
        window_.title_model().set_editor_parts_model(std::move(rows));
    }
    const settings::TitlePart part = part_at(n);
    // Withdraws suggestions for a word that is gone at once, without waiting for the worker's next
    // result.
    forget_gone_word(n, text);

    if (part.spellcheck) request_spelling(spelling::SpellKind::Part, n, text);

    if (part.bible) {
        const auto books = suggest_bible_books(text);
        window_.suggestion_model().set_part_suggestions_index(books.empty() ? -1 : n);
        window_.suggestion_model().set_part_suggestions_model(to_string_list(books));
    } else if (window_.suggestion_model().part_suggestions_index() == n) {
        window_.suggestion_model().set_part_suggestions_index(-1);
        window_.suggestion_model().set_part_suggestions_model({});
    }

    // Counted up for a part without a list too, so that a list result still under way for an
    // earlier key cannot open its popup over the newer input.
    const std::uint64_t generation = ++*list_generation_;
    if (part.list_name) {
        // The list file is read away from the UI thread; what comes back is
        // shown only when no newer key was typed meanwhile.
        lists_->post([entries = entries_, list = *part.list_name, text = std::move(text), n, generation,
                      current = list_generation_, poster = window_.poster()] {
            auto found = complete_from_list(text, entries(list));
            poster.post([found = std::move(found), n, generation, current](const TitlePanelPort& w) {
                // Example: a request takes number 4 and the next key makes the counter 5. When the
                // answer for 4 arrives, it is dropped.
                if (*current != generation) return;
                w.suggestion_model().set_suggestion_field_index(found.empty() ? -1 : n);
                w.suggestion_model().set_list_suggestions_model(to_string_list(found));
            });
        });
    } else if (window_.suggestion_model().suggestion_field_index() == n) {
        window_.suggestion_model().set_suggestion_field_index(-1);
        window_.suggestion_model().set_list_suggestions_model({});
    }
}

void SuggestionPanel::forget_gone_word(int field, std::string_view text) {
    if (window_.suggestion_model().spelling_field_index() != field) return;
    // This string must stay alive through the search below, which compares against a view of it.
    const std::string word = window_.suggestion_model().spelling_word().toStdString();
    const auto words = split_words(text);
    if (std::ranges::find(words, std::string_view(word)) != words.end()) return;
    // An answer still under way for the vanished word would otherwise bring its suggestions back.
    awaited_pick_->reset();
    window_.suggestion_model().set_spelling_field_index(-1);
    window_.suggestion_model().set_spelling_word(QString());
    window_.suggestion_model().set_spelling_suggestions_model({});
}

// The choice replaces the whole text, unlike a list entry, which replaces the last token. The
// popup closes even when n names no part.
void SuggestionPanel::take_bible_completion(int n, const QString& chosen) {
    if (has_text(n)) {
        editor_->texts[static_cast<std::size_t>(n)] = chosen.toStdString();
        set_editor_part_text(n, chosen.toStdString());
    }
    window_.suggestion_model().set_part_suggestions_index(-1);
    window_.suggestion_model().set_part_suggestions_model({});
}

void SuggestionPanel::take_list_entry(int n, const QString& entry) {
    if (has_text(n)) {
        std::string& text = editor_->texts[static_cast<std::size_t>(n)];
        // Example: "Meier, sch" keeps the prefix "Meier, " and becomes "Meier, Schulz". The result
        // is built in its own string, so nothing from the old text is needed once it is
        // overwritten.
        std::string updated(last_token(text).prefix);
        updated += entry.toStdString();
        text = updated;
        set_editor_part_text(n, updated);
    }
    // Taking an entry counts as a newer request; without this, a list result still under way would
    // open the popup again.
    ++*list_generation_;
    window_.suggestion_model().set_suggestion_field_index(-1);
    window_.suggestion_model().set_list_suggestions_model({});
}

void SuggestionPanel::apply_spelling_suggestion(const QString& qword, int n, const QString& qreplacement) {
    const std::string word = qword.toStdString();
    const std::string replacement = qreplacement.toStdString();
    if (n == kAlbumField) {
        const std::string album = replace_word(album_->album(), word, replacement);
        // The new album goes to the session, while the lines below update the field and its
        // flagged words at once instead of waiting for the rows to be rebuilt.
        album_->set_album(album);
        window_.title_model().set_album_text(QString::fromStdString(album));
        window_.title_model().set_album_spelling_errors_model(to_string_list(spell_.find_errors(album)));
    } else if (has_text(n)) {
        // A negative field names no part: nothing is replaced.
        std::string& text = editor_->texts[static_cast<std::size_t>(n)];
        text = replace_word(text, word, replacement);
        set_editor_part_text(n, text);
    }
    // The choice settles the pick, so an answer that comes later is dropped. This and the closing
    // of the popup happen even when no text was replaced.
    awaited_pick_->reset();
    window_.suggestion_model().set_spelling_field_index(-1);
    window_.suggestion_model().set_spelling_word(QString());
    window_.suggestion_model().set_spelling_suggestions_model({});
}

// Overwrites an earlier pick, so that only the answer to the latest one matches when it arrives.
void SuggestionPanel::request_spelling_suggestions(int field, const QString& word) {
    *awaited_pick_ = Pick{field, word.toStdString()};
    channel_->send_pick(field, word.toStdString());
}

void SuggestionPanel::clear_completions() {
    // Bible completions are worked out within the call and have nothing under way, so the counter
    // matters for list results alone.
    ++*list_generation_;
    window_.suggestion_model().set_part_suggestions_index(-1);
    window_.suggestion_model().set_part_suggestions_model({});
    window_.suggestion_model().set_suggestion_field_index(-1);
    window_.suggestion_model().set_list_suggestions_model({});
}

}  // namespace tovu::rec::title_panel
