// The title editor's typing aids: storing a typed part text, Bible-book and
// list completions, the spell check of the album, the part fields and the
// title text, and taking over a chosen completion or spelling suggestion.
//
// Runs on the UI thread. The spell checks and suggestions run on the spell
// worker, the list files are read on a serial strand; their results come back
// to the window through its poster and are dropped when newer typing made
// them stale.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spelling/spell_worker.hpp"
#include "title_panel/title_panel_port.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::ui {
class SerialStrand;
class WorkerPool;
}  // namespace tovu::ui

namespace tovu::rec::title_panel {

// The title open in the editor: its part texts, one per part of the schema
// the editor was filled with (UI thread only).
struct EditorParts {
    std::vector<std::string> texts;
    std::vector<settings::TitlePart> schema;
};

// The session's album, as the title panel changes it.
class AlbumPort {
public:
    virtual ~AlbumPort() = default;
    virtual std::string album() = 0;
    // The album of the list and of every title; saved and shown in the rows.
    virtual void set_album(const std::string& album) = 0;
};

// Where managed-list entries come from (the list files; a fake in tests).
using ListEntries = std::function<std::vector<std::string>(const std::string& list_name)>;

class SuggestionPanel {
public:
    // Installs the window's suggestion and spelling callbacks and starts the
    // spell worker on `pool`. `lists` reads the list files.
    SuggestionPanel(const TitlePanelPort& window, std::shared_ptr<EditorParts> editor, std::shared_ptr<AlbumPort> album,
                    tovu::ui::WorkerPool& pool, std::shared_ptr<tovu::ui::SerialStrand> lists, ListEntries entries,
                    spelling::SpellFunctions spell);
    // Closes the spell channel (the worker ends after the check in hand).
    ~SuggestionPanel();
    SuggestionPanel(const SuggestionPanel&) = delete;
    SuggestionPanel& operator=(const SuggestionPanel&) = delete;

    // A spell request, as the window's handlers send them.
    void request_spelling(spelling::SpellKind kind, std::int32_t row, std::string text);
    // The field's text changed: its spelling suggestions go when their word
    // is no longer in it.
    void forget_gone_word(int field, std::string_view text);

    // Puts a new value into part row n of the editor (flagged words anew when
    // the part is spell-checked); without that row nothing happens.
    void set_editor_part_text(int n, const std::string& text);

    // The editor shows another title: completions offered for the last one
    // are withdrawn, also those still being worked out.
    void clear_completions();

private:
    void suggest_part_entries(int n, const QString& text);
    void take_bible_completion(int n, const QString& chosen);
    void take_list_entry(int n, const QString& entry);
    void apply_spelling_suggestion(const QString& word, int n, const QString& replacement);
    void request_spelling_suggestions(int field, const QString& word);
    settings::TitlePart part_at(int n) const;
    bool has_text(int n) const;

    TitlePanelPort window_;
    std::shared_ptr<EditorParts> editor_;
    std::shared_ptr<AlbumPort> album_;
    std::shared_ptr<tovu::ui::SerialStrand> lists_;
    ListEntries entries_;
    spelling::SpellFunctions spell_;
    std::shared_ptr<spelling::SpellChannel> channel_ = std::make_shared<spelling::SpellChannel>();
    // Counts list-completion requests; a result for an older one is dropped.
    std::shared_ptr<std::uint64_t> list_generation_ = std::make_shared<std::uint64_t>(0);
    // The word picked last whose suggestions are still awaited; suggestions
    // for any other (an older pick, or one already answered by a choice) are
    // dropped.
    struct Pick {
        int field = -1;
        std::string word;
        bool operator==(const Pick&) const = default;
    };
    std::shared_ptr<std::optional<Pick>> awaited_pick_ = std::make_shared<std::optional<Pick>>();
};

}  // namespace tovu::rec::title_panel
