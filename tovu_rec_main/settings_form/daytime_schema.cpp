/*
 * Edits the daytime list and the title schema for the settings pages and works out the path
 * previews. Each daytime change runs through one helper that loads the stored list, applies the
 * change, saves it and looks up the row of the daytime in force. Title schema edits touch a copy
 * in memory under a mutex, the setters through a shared index check. The previews run the form's
 * templates through the naming and export functions, with a notice when the recording template is
 * not taken as typed.
 */
#include "settings_form/daytime_schema.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "titles/export_context.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::rec::settings_form {

namespace {

// An empty list accepts no index. With a count of 3, index 2 passes while 3 and -1 do not, and the
// callers then leave their list alone.
bool in_range(int index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// Loads main_to_all.json, changes its segments and saves it. A file that is
// there but cannot be read is not replaced: the change is shown but not stored.
template <class Change>
DaytimeOutcome store_daytime_change(Change&& change) {
    DaytimeOutcome out;
    // Tells two failures apart: still false, the change never ran because loading failed; true, it
    // ran and only the save failed, so the changed list is already in `out`.
    bool applied = false;
    const auto saved = settings::update_settings(&settings::load_main_to_all, &settings::save_main_to_all,
                                                 &settings::default_main_to_all, [&](settings::MainToAll& rec) {
                                                     out.change = change(rec.daytime_segments);
                                                     out.segments = rec.daytime_segments;
                                                     applied = true;
                                                 });
    if (!saved) {
        out.saved = false;
        log::warn(kLogTarget, "MainToAll (Tageszeit) speichern fehlgeschlagen: {}", saved.error().to_string());
        if (!applied) {
            // Not loaded at all: show the change on the defaults.
            out.segments = settings::default_main_to_all().daytime_segments;
            // This is the first run of `change` on this path. It has to check its index itself,
            // since the default list may have fewer rows than the one on show.
            out.change = change(out.segments);
        }
    }
    // Looked up by name after the change, because adding or removing can shift rows; -1 when the
    // changed list has no segment of that name.
    out.selected_daytime_index = daytime_index(out.segments, settings::current_daytime_name());
    return out;
}

}  // namespace

DaytimeOutcome add_daytime_segment() {
    return store_daytime_change([](std::vector<settings::DaytimeSegment>& s) {
        s.push_back({"", "Neu", "00:00"});
        return RowChange{RowChange::Kind::Inserted, static_cast<int>(s.size()) - 1};
    });
}

DaytimeOutcome remove_daytime_segment(int index) {
    return store_daytime_change([index](std::vector<settings::DaytimeSegment>& s) {
        if (!in_range(index, s.size())) return RowChange{};
        s.erase(s.begin() + index);
        return RowChange{RowChange::Kind::Removed, index};
    });
}

DaytimeOutcome update_daytime_segment(int index, std::string sort, std::string name, std::string start) {
    // Stays unset unless the index was valid, which keeps the session untouched below when no row
    // was hit.
    std::optional<std::string> renamed_from;
    DaytimeOutcome out = store_daytime_change([&](std::vector<settings::DaytimeSegment>& s) {
        if (!in_range(index, s.size())) return RowChange{};
        // The old name has to be taken before the next line overwrites it. The new texts are
        // copied rather than moved, because `name` is still needed after the save.
        renamed_from = s[static_cast<std::size_t>(index)].name;
        s[static_cast<std::size_t>(index)] = {sort, name, start};
        return RowChange{RowChange::Kind::Updated, index};
    });
    // The daytime the session chose is renamed: the session keeps it under its
    // new name. The name is typed a key at a time, so a name emptied on the
    // way takes the chosen daytime along to the next one.
    if (out.saved && renamed_from && !name.empty() && *renamed_from != name) {
        const auto session = settings::load_session_config();
        const std::string chosen = session ? session->daytime_override : std::string();
        // With "Abend" chosen, typing it down to "Aben" moves the session to "Aben". Emptying the
        // field stops at the outer test, so the session still holds the last name, say "A". Typing
        // "N" next finds the old name empty and "A" in no segment, and the session takes "N". When
        // another segment still carries the chosen name, the choice stays with that one.
        if (!chosen.empty() && daytime_index(out.segments, chosen) < 0 &&
            (chosen == *renamed_from || renamed_from->empty())) {
            settings::save_daytime_override(name);
            // The index found earlier was worked out under the old name, so it is looked up again.
            out.selected_daytime_index = daytime_index(out.segments, settings::current_daytime_name());
        }
    }
    return out;
}

DaytimeChoice current_daytime_choice() {
    auto mta = settings::load_main_to_all();
    // Falls back to the default segments when the file cannot be loaded; the index then refers to
    // that default list.
    const auto segments = mta ? std::move(mta->daytime_segments) : settings::default_main_to_all().daytime_segments;
    DaytimeChoice out{settings::current_daytime_name(), -1};
    out.selected_daytime_index = daytime_index(segments, out.current_daytime_text);
    return out;
}

DaytimeChoice set_daytime_override(std::string_view name) {
    settings::save_daytime_override(name);
    return current_daytime_choice();
}

int daytime_index(const std::vector<settings::DaytimeSegment>& segments, std::string_view name) {
    const auto it = std::find_if(segments.begin(), segments.end(), [&](const auto& s) { return s.name == name; });
    return it == segments.end() ? -1 : static_cast<int>(it - segments.begin());
}

std::vector<std::string> daytime_names(const std::vector<settings::DaytimeSegment>& segments) {
    std::vector<std::string> out;
    out.reserve(segments.size());
    for (const auto& s : segments) out.push_back(s.name);
    return out;
}

std::vector<TitlePartRow> title_part_rows(const std::vector<settings::TitlePart>& parts) {
    std::vector<TitlePartRow> rows;
    rows.reserve(parts.size());
    for (const auto& p : parts)
        rows.push_back({p.heading, p.id3_field ? settings::id3_field_label(*p.id3_field) : "", p.list_name.value_or(""),
                        p.bible, p.spellcheck});
    return rows;
}

settings::TitlePart new_title_part() {
    settings::TitlePart p;
    p.heading = "Neuer Teil";
    return p;
}

settings::TitleSchema WorkingTitleSchema::get() const {
    std::lock_guard lock(mutex_);
    return schema_;
}

void WorkingTitleSchema::add_part() {
    std::lock_guard lock(mutex_);
    schema_.parts.push_back(new_title_part());
}

bool WorkingTitleSchema::remove_part(int index) {
    std::lock_guard lock(mutex_);
    if (!in_range(index, schema_.parts.size())) return false;
    schema_.parts.erase(schema_.parts.begin() + index);
    return true;
}

bool WorkingTitleSchema::move_part_up(int index) {
    std::lock_guard lock(mutex_);
    if (index <= 0 || !in_range(index, schema_.parts.size())) return false;
    std::swap(schema_.parts[static_cast<std::size_t>(index)], schema_.parts[static_cast<std::size_t>(index) - 1]);
    return true;
}

bool WorkingTitleSchema::move_part_down(int index) {
    std::lock_guard lock(mutex_);
    // The first test guards the second, so index + 1 is only formed for a valid index and cannot
    // overflow. In a list of 3, index 2 fails the second test because nothing lies below it.
    if (!in_range(index, schema_.parts.size()) || !in_range(index + 1, schema_.parts.size())) return false;
    std::swap(schema_.parts[static_cast<std::size_t>(index)], schema_.parts[static_cast<std::size_t>(index) + 1]);
    return true;
}

// Runs `f` on the part with the mutex held. `f` must not call another method of this class, since
// one thread cannot lock a std::mutex twice. For a bad index `f` does not run at all.
template <class F>
bool WorkingTitleSchema::with_part(int index, F&& f) {
    std::lock_guard lock(mutex_);
    if (!in_range(index, schema_.parts.size())) return false;
    f(schema_.parts[static_cast<std::size_t>(index)]);
    return true;
}

bool WorkingTitleSchema::set_heading(int index, std::string text) {
    return with_part(index, [&](settings::TitlePart& p) { p.heading = std::move(text); });
}

bool WorkingTitleSchema::set_list(int index, std::string_view name) {
    return with_part(index, [&](settings::TitlePart& p) {
        const auto trimmed = trim_unicode_space(name);
        if (trimmed.empty())
            p.list_name.reset();
        else
            p.list_name = std::string(trimmed);
    });
}

bool WorkingTitleSchema::set_id3_field(int index, std::string_view label) {
    return with_part(index, [&](settings::TitlePart& p) { p.id3_field = settings::id3_field_from_label(label); });
}

bool WorkingTitleSchema::set_bible(int index, bool on) {
    return with_part(index, [&](settings::TitlePart& p) { p.bible = on; });
}

bool WorkingTitleSchema::set_spellcheck(int index, bool on) {
    return with_part(index, [&](settings::TitlePart& p) { p.spellcheck = on; });
}

namespace {

// Why the expanded recording template is not the folder it seems to name,
// or nothing: a session folder is made from it inside the recording folder,
// a leading "/" or "\\" and the parts "." and ".." are dropped, "~" is a name.
std::string record_path_notice(const SettingsForm& form, const settings::NamingContext& session,
                               const std::string& relative) {
    // The tests look at the template with its placeholders filled in, not at the finished
    // `relative`, which no longer shows what was dropped.
    const std::string expanded = settings::expand_placeholders(form.path_template, session);
    const std::string_view text = trim_unicode_space(expanded);
    std::string reason;
    if (!text.empty() && (text.front() == '/' || text.front() == '\\')) {
        reason = fmt::format("Kein absoluter Pfad: Die Vorlage gilt im Zielverzeichnis, das „{}“ am Anfang entfällt.",
                             text.front());
    } else if (text.starts_with('~')) {
        reason = "„~“ steht hier nicht für den Home-Ordner: Die Vorlage gilt im Zielverzeichnis.";
    } else {
        // Walks the text part by part and stops at the first find. For "a/../b" the parts start at
        // 0 and 2: "a" passes, ".." sets the reason, and "b" is not looked at.
        for (std::size_t begin = 0; begin <= expanded.size() && reason.empty();) {
            std::size_t end = expanded.find_first_of("/\\", begin);
            if (end == std::string::npos) end = expanded.size();
            const std::string part =
                settings::sanitize_path_component(std::string_view(expanded).substr(begin, end - begin));
            if (part == "." || part == "..") reason = "„.“ und „..“ entfallen: Die Vorlage bleibt im Zielverzeichnis.";
            begin = end + 1;
        }
    }
    if (reason.empty()) return {};
    const std::string target = to_utf8_lossy(expand_tilde(form.target_dir).native());
    if (relative.empty()) return reason + " Sessions entstehen dort, benannt nach Datum und Uhrzeit.";
    if (target.empty()) return reason;
    // Adds the slash only where the folder lacks one: "/a" and "/a/" both give "/a/" before
    // `relative`.
    return reason + " Sessions entstehen in " + (target.ends_with('/') ? target : target + "/") + relative + ".";
}

}  // namespace

PathPreviews path_previews(const SettingsForm& form, const settings::NamingContext& session,
                           const settings::TitleSchema& stored_schema) {
    PathPreviews out;
    out.record_path_preview = to_utf8_lossy(settings::expand_path_template(form.path_template, session).native());
    out.record_path_notice = record_path_notice(form, session, out.record_path_preview);
    out.album_preview = settings::expand_template(form.default_album_template, session);
    ExportContext context;
    context.export_dir = expand_tilde(form.export_dir);
    context.export_path_template = form.export_path_template;
    context.title_schema = stored_schema;
    context.naming = session;
    settings::TrackEntry sample;
    for (const auto& p : stored_schema.parts) {
        sample.parts.push_back(p.heading);
        // A part without an ID3 field compares unequal to both values. The first part with a
        // non-empty heading fills the tag: for two Title parts "Thema" and "Text", the title is
        // "Thema".
        if (p.id3_field == settings::Id3Field::Title && sample.title.empty()) sample.title = p.heading;
        if (p.id3_field == settings::Id3Field::Artist && sample.artist.empty()) sample.artist = p.heading;
    }
    sample.album = out.album_preview;
    sample.track_number = 1;
    out.export_path_preview = to_utf8_lossy(title_export_path(context, sample, 1).native());
    return out;
}

}  // namespace tovu::rec::settings_form
