// The title list's actions and the title editor: adding, deleting, building
// titles from markers, the album field, opening a title in the editor,
// applying the editor and linking markers.
//
// A row's action acts on the title the row shows, found by its identity
// (TitleIdentity) in the list as it is now; a title that went away meanwhile
// is left alone. The editor follows its title the same way: whatever
// re-sorts or shifts the list, the editor's index is brought up to date,
// edits are applied only to the title it shows, and a title that went away
// closes the editor. Number, start and end are written back only when the
// operator changed them in the editor, so what file actions and marker moves
// gave the title meanwhile stays; while he has not, the fields follow it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "title_panel/suggestion_panel.hpp"
#include "title_panel/title_panel_port.hpp"
#include "title_panel/title_session.hpp"
#include "titles/title_list.hpp"

namespace tovu::rec::title_panel {

// A title's name from its parts (or its title), cut or padded to the schema's
// part count, trimmed, empty ones dropped, joined by " - ".
std::string compose_title_from_parts(const settings::TrackEntry& title, std::size_t part_count);

// The editor part rows of a title under a schema.
std::vector<std::string> editor_part_texts(const settings::TrackEntry& title, std::size_t part_count);

class TitleEditorPanel {
public:
    // Installs the title callbacks. `suggestions` is told when another title
    // opens (its completions go).
    using FindErrors = std::function<std::vector<std::string>(std::string_view)>;
    TitleEditorPanel(const TitlePanelPort& window, std::shared_ptr<TitleSession> session,
                     std::shared_ptr<EditorParts> editor, SuggestionPanel* suggestions, FindErrors find_errors);

    // After the title list changed (rows rebuilt): the editor's index and
    // range follow its title; a title that went away closes the editor.
    void titles_changed();

    // The index of the title the editor shows, -1 for none.
    int open_index() const;

    // When the title the rows show as `shown` is the editor's and a change
    // of it is still out: the slot the session fills, in order, with the
    // name the last such change gives it. Otherwise nothing.
    std::shared_ptr<const std::optional<TitleIdentity>> renamed(const TitleIdentity& shown) const;

private:
    void open_title_editor(int index);
    void apply_title_editor(int index);
    void assign_title_marker(int index, int choice_row, bool start);
    void add_title();
    void delete_title(int index);
    void titles_from_markers();
    void album_text_changed(const QString& text);
    void show_range(const settings::TrackEntry& title);
    // The title row `index` shows, in the list as it is now.
    std::optional<std::size_t> title_of_row(const settings::TrackList& now, int index);
    void close_editor();
    // Changes the title `target` names (edit gets the list and its index and
    // gives the index it has afterwards); the editor keeps following it.
    void change_title(TitleIdentity target, std::function<std::size_t(settings::TrackList&, std::size_t)> edit,
                      std::function<void()> done = {});

    TitlePanelPort window_;
    std::shared_ptr<TitleSession> session_;
    std::shared_ptr<EditorParts> editor_;
    SuggestionPanel* suggestions_;
    FindErrors find_errors_;
    std::optional<TitleIdentity> open_;
    // Counts the titles the editor was opened on (and its closings), so that
    // the answer of a change names the editor's title only while it is open
    // on the same one.
    std::uint64_t opened_ = 0;
    // The name the latest change of the editor's title still out gives it
    // (filled in by the session in order).
    std::shared_ptr<std::optional<TitleIdentity>> last_out_;
    // The changes of the editor's title handed to the session whose return
    // has not come yet, in order: the name each was handed over for, the one
    // the editor foresaw for it, and the slot the session fills.
    struct OutChange {
        TitleIdentity from;
        TitleIdentity foreseen;
        std::shared_ptr<std::optional<TitleIdentity>> after;
    };
    std::vector<OutChange> out_;
    // The result of "Aus Markern" and the list it produced: every rebuild of
    // the rows writes the title count first, and the result is shown again
    // after each one until the list changes.
    struct ShownResult {
        QString text;
        settings::TrackList list;
    };
    std::optional<ShownResult> result_;
    // The number, start and end the editor was last given, to tell whether the
    // operator changed them.
    std::int64_t shown_start_ = 0;
    std::int64_t shown_end_ = 0;
    std::int32_t shown_number_ = 0;
};

}  // namespace tovu::rec::title_panel
