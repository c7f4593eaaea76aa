// The daytime segments and the title schema of the settings pages, and the
// three path previews of the folders page.
//
// Daytime segments have no working copy: each change starts from
// main_to_all.json and is stored at once. The title schema is edited in the
// working copy (WorkingTitleSchema) that "Speichern" writes.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "settings_form/settings_form.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"

namespace tovu::rec::settings_form {

// ---- daytime segments -----------------------------------------------------

// How the rows of the daytime list changed, so the list is updated in place:
// an edited row keeps its place (and the field being typed in keeps its
// focus); only add and remove insert or remove a row.
struct RowChange {
    enum class Kind { None, Updated, Inserted, Removed };
    Kind kind = Kind::None;
    int row = -1;
    bool operator==(const RowChange&) const = default;
};

struct DaytimeOutcome {
    std::vector<settings::DaytimeSegment> segments;  // the list as changed
    RowChange change;
    int selected_daytime_index = -1;  // of the daytime in force, in the changed list
    bool saved = true;
};

// "+ Tageszeit": appends sort "", name "Neu", start "00:00".
DaytimeOutcome add_daytime_segment();
// Removes the segment when 0 <= index < count; stores in every case.
DaytimeOutcome remove_daytime_segment(int index);
// Replaces the segment's three texts (stored as given) when 0 <= index < count.
DaytimeOutcome update_daytime_segment(int index, std::string sort, std::string name, std::string start);

// The daytime shown for the running session and its place in the stored
// segments.
struct DaytimeChoice {
    std::string current_daytime_text;
    int selected_daytime_index = -1;
    bool operator==(const DaytimeChoice&) const = default;
};
// The choice as stored (session.json's override, else the segment of now).
DaytimeChoice current_daytime_choice();
// Stores the override of the running session (empty clears it) and gives
// the choice then in force.
DaytimeChoice set_daytime_override(std::string_view name);

// The position of the first segment named exactly `name`, -1 when none is.
int daytime_index(const std::vector<settings::DaytimeSegment>& segments, std::string_view name);
// The segment names, in order (the main window's daytime choice).
std::vector<std::string> daytime_names(const std::vector<settings::DaytimeSegment>& segments);

// ---- title schema -----------------------------------------------------------

// One row of the title-schema page.
struct TitlePartRow {
    std::string heading;
    std::string id3_label;  // empty for none
    std::string list_name;  // empty for none
    bool bible = false;
    bool spellcheck = false;
    bool operator==(const TitlePartRow&) const = default;
};

std::vector<TitlePartRow> title_part_rows(const std::vector<settings::TitlePart>& parts);

// "Neuer Teil", before the artist, nothing checked, no list, no ID3 field.
settings::TitlePart new_title_part();

// The working copy of the title schema shared by the title-schema handlers
// and "Speichern". Each operation takes the lock for its change only; an
// index outside the list changes nothing (and gives false).
class WorkingTitleSchema {
public:
    explicit WorkingTitleSchema(settings::TitleSchema schema) : schema_(std::move(schema)) {}

    settings::TitleSchema get() const;

    void add_part();
    bool remove_part(int index);
    bool move_part_up(int index);
    bool move_part_down(int index);
    bool set_heading(int index, std::string text);
    // Trimmed of white space; empty means no list.
    bool set_list(int index, std::string_view name);
    // Through id3_field_from_label: unknown labels, "(kein)" too, mean none.
    bool set_id3_field(int index, std::string_view label);
    bool set_bible(int index, bool on);
    bool set_spellcheck(int index, bool on);

private:
    template <class F>
    bool with_part(int index, F&& f);
    mutable std::mutex mutex_;
    settings::TitleSchema schema_;
};

// ---- path previews ----------------------------------------------------------

struct PathPreviews {
    std::string record_path_preview;
    // What the page says when the recording template is not taken as typed
    // (an absolute path, "~", "." or ".."): the session folder always lies
    // in the recording folder. Empty otherwise.
    std::string record_path_notice;
    // The album a session gets from the default album template.
    std::string album_preview;
    // Where the export writes the MP3 of a sample title: the first of the
    // list, each name part holding its heading, in the album above.
    std::string export_path_preview;
    bool operator==(const PathPreviews&) const = default;
};

// The previews of the form's templates, named as the export and the title
// list name them, under the session's naming context
// and the title schema as stored (held in memory by the caller: nothing is
// read from disk here, so it can run on every keystroke).
PathPreviews path_previews(const SettingsForm& form, const settings::NamingContext& session,
                           const settings::TitleSchema& stored_schema);

}  // namespace tovu::rec::settings_form
