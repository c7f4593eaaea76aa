/*
 * Carries the window's title actions into the session's title list and keeps the open editor on
 * its title while the list changes. Port calls arrive at the private methods, which work out a
 * target on a copy of the list and hand the session an edit plus a callback for its return. Titles
 * are held by identity and looked up again in the list at hand, since an index goes stale once the
 * list is sorted, merged or shortened. Edits of the editor's title form a chain: each knows the
 * slot in which the one before leaves the title's new name. The shown_ values record what the
 * editor was last given, which is how a value typed by the operator is told from one the list
 * supplied.
 */
#include "title_panel/title_editor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "export/title_mp3.hpp"
#include "markers/marker_text.hpp"
#include "title_panel/spell_display.hpp"
#include "title_panel/suggestion_panel.hpp"
#include "title_panel/title_panel_port.hpp"
#include "titles/title_list.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::rec::title_panel {

namespace {

constexpr std::string_view kLogTarget = "tovu_rec_main::title_panel";

// Row 0 is the answer both for a title without a marker and for a marker the choices do not hold.
// With ids {0, 10, 12}, marker 12 gives row 2 and marker 99 gives row 0.
std::int32_t choice_row_of(const QList<int>& ids, const std::optional<std::uint64_t>& marker_id) {
    if (!marker_id) return 0;
    const std::int32_t wanted = window_marker_id(*marker_id);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (ids[i] == wanted) return static_cast<std::int32_t>(i);
    }
    return 0;
}

}  // namespace

// A title without parts puts its whole name into the first row, so it can be edited there. The
// resize then pads with empty texts or cuts: under a schema of three, a fourth part is dropped.
std::vector<std::string> editor_part_texts(const settings::TrackEntry& title, std::size_t part_count) {
    std::vector<std::string> texts = title.parts.empty() ? std::vector<std::string>{title.title} : title.parts;
    texts.resize(part_count);
    return texts;
}

std::string compose_title_from_parts(const settings::TrackEntry& title, std::size_t part_count) {
    std::string out;
    for (const auto& text : editor_part_texts(title, part_count)) {
        // The view points into the vector the loop holds, so it must not be kept beyond this pass.
        const std::string_view t = trim_unicode_space(text);
        if (t.empty()) continue;
        // The separator depends on what is already written, not on the part's position, so a blank
        // part leaves no double or leading " - ": {"", "a", "", "b"} gives "a - b".
        if (!out.empty()) out += " - ";
        out += t;
    }
    return out;
}

TitleEditorPanel::TitleEditorPanel(const TitlePanelPort& window, std::shared_ptr<TitleSession> session,
                                   std::shared_ptr<EditorParts> editor, SuggestionPanel* suggestions,
                                   FindErrors find_errors)
    : window_(window),
      session_(std::move(session)),
      editor_(std::move(editor)),
      suggestions_(suggestions),
      find_errors_(std::move(find_errors)) {
    // The title model's list and editor actions (the panel lives as long as the window).
    struct Edits final : TitleEditPort {
        // Holds a bare pointer, as do the callbacks given to the session below; the shared port
        // keeps this object alive, not the panel.
        explicit Edits(TitleEditorPanel* self) : self(self) {}
        TitleEditorPanel* self;
        void add_title() override { self->add_title(); }
        void titles_from_markers() override { self->titles_from_markers(); }
        void delete_title(int title_index) override { self->delete_title(title_index); }
        void open_title_editor(int title_index) override { self->open_title_editor(title_index); }
        void apply_title_editor(int title_index) override { self->apply_title_editor(title_index); }
        void title_editor_start_marker(int title_index, int choice_row) override {
            self->assign_title_marker(title_index, choice_row, true);
        }
        void title_editor_end_marker(int title_index, int choice_row) override {
            self->assign_title_marker(title_index, choice_row, false);
        }
        void apply_album_text(const QString& album_text) override { self->album_text_changed(album_text); }
    };
    window.title_model().set_port(std::make_shared<Edits>(this));
}

// Looked up afresh on each call. It is also -1 with a title open when the list does not hold it
// under the editor's name, as can happen while a change is still out.
int TitleEditorPanel::open_index() const {
    if (!open_) return -1;
    const auto i = find_title(session_->titles().tracks, *open_);
    return i ? static_cast<int>(*i) : -1;
}

// `edit` can run twice, first on a copy here and then on the session's list, so it must change
// nothing but the list it is given and must capture its values by copy. It has to return the
// title's index after its own sorting, because the new identity is read at that index.
void TitleEditorPanel::change_title(TitleIdentity target,
                                    std::function<std::size_t(settings::TrackList&, std::size_t)> edit,
                                    std::function<void()> done) {
    // The editor's title is named at once by what the change will make of
    // it (worked out on a copy), so that what the operator does before the
    // change is back still reaches it; the change's own answer follows.
    const bool editors = open_ == target;
    // The comparison holds only when open_ has a value, so *open_ can be read further down. If the
    // copy does not hold the target, open_ keeps its name and the foreseen name equals the old
    // one.
    if (editors) {
        settings::TrackList copy = session_->titles();
        if (const auto i = find_title(copy.tracks, target)) open_ = identity_of(copy.tracks, edit(copy, *i));
    }
    // One slot shared by the edit, the callback, last_out_ and out_. It stays empty until the
    // session has run the edit, and for good if the edit finds no title.
    auto after = std::make_shared<std::optional<TitleIdentity>>();
    // The copy may not yet hold an earlier change of the editor's title that
    // is still out: the session, applying the changes in order, then finds
    // the title under the name that earlier change gave it.
    std::shared_ptr<const std::optional<TitleIdentity>> earlier = editors ? last_out_ : nullptr;
    if (editors) {
        // `earlier` has to be read before this line replaces last_out_. If change 1 turns A into B
        // and change 2 follows at once, change 2 targets B but looks into the slot of change 1
        // first, so it finds the title even if the session gave it another name than foreseen.
        last_out_ = after;
        out_.push_back({target, *open_, after});
    }
    session_->change_titles(
        [target, earlier, edit, after](settings::TrackList& list) {
            // An empty earlier slot means that change found no title, or that there was none; the
            // name known at hand-over is then used.
            const TitleIdentity& name = earlier && *earlier ? **earlier : target;
            const auto i = find_title(list.tracks, name);
            if (!i) return;
            *after = identity_of(list.tracks, edit(list, *i));
        },
        [this, editors, opened = opened_, after, done = std::move(done)] {
            if (editors) {
                // Matched by slot and not by name, since two changes can carry equal names.
                std::erase_if(out_, [&](const OutChange& c) { return c.after == after; });
                // Cleared only if no newer change took its place; otherwise the next change would
                // lose its link to that newer one.
                if (last_out_ == after) last_out_.reset();
                // The answers come in order: the last one names the title.
                if (open_ && opened == opened_ && *after) open_ = **after;
            }
            // Also runs after changes to other titles, since those can shift the editor's title.
            // `done` comes last and so sees the editor brought up to date.
            titles_changed();
            if (done) done();
        });
}

std::shared_ptr<const std::optional<TitleIdentity>> TitleEditorPanel::renamed(const TitleIdentity& shown) const {
    // The rows show a title under the name it had before the editor's
    // changes still out; follow them from there.
    std::shared_ptr<const std::optional<TitleIdentity>> slot;
    // One pass is enough because out_ is in hand-over order. With A to B and B to C still out, a
    // row showing A ends at the slot of the second change. That slot may itself still be empty.
    TitleIdentity name = shown;
    for (const OutChange& c : out_) {
        if (c.from != name) continue;
        slot = c.after;
        name = c.foreseen;
    }
    return slot;
}

// `index` counts in the list the rows were built from, the result in `now`. A title shown in row 2
// that has since moved to the front gives 0; one that is gone gives nothing.
std::optional<std::size_t> TitleEditorPanel::title_of_row(const settings::TrackList& now, int index) {
    const settings::TrackList shown = session_->shown_titles();
    if (index < 0 || static_cast<std::size_t>(index) >= shown.tracks.size()) return std::nullopt;
    return find_title(now.tracks, identity_of(shown.tracks, static_cast<std::size_t>(index)));
}

void TitleEditorPanel::close_editor() {
    open_.reset();
    // Answers to changes sent earlier carry the old count. One sent at 4 no longer renames open_
    // once the count is 5, even if another title has been opened by then.
    ++opened_;
    last_out_.reset();
    window_.title_model().set_title_editor_index(-1);
}

void TitleEditorPanel::show_range(const settings::TrackEntry& title) {
    // A field the operator changed keeps his value until he applies it.
    const auto start = static_cast<std::int64_t>(title.start_sample);
    const auto end = static_cast<std::int64_t>(title.end_sample);
    // The fields must be compared before shown_start_ and shown_end_ take the new values. With
    // 1000 shown and 1000 in the field, a move to 1500 updates the field; a typed 1200 stays, and
    // still differs from 1500 when it is applied.
    if (window_.title_model().editor_start_field() == shown_start_) window_.title_model().set_editor_start_field(start);
    if (window_.title_model().editor_end_field() == shown_end_) window_.title_model().set_editor_end_field(end);
    shown_start_ = start;
    shown_end_ = end;
    const auto number = static_cast<std::int32_t>(title.track_number);
    if (window_.title_model().editor_number_field() == shown_number_)
        window_.title_model().set_editor_number_field(number);
    shown_number_ = number;
    // The marker choices need no such check: choosing one is applied at once, so no pending choice
    // can be overwritten here.
    window_.title_model().set_editor_start_marker_row(
        choice_row_of(window_.title_model().start_marker_choice_ids(), title.start_marker_id));
    window_.title_model().set_editor_end_choice_index(
        choice_row_of(window_.title_model().end_marker_choice_ids(), title.end_marker_id));
}

void TitleEditorPanel::titles_changed() {
    if (!result_ && !open_) return;
    const settings::TrackList list = session_->titles();
    // The whole list is compared, so any difference in it drops the stored result for good.
    if (result_ && result_->list == list) {
        window_.title_model().set_title_status_text(result_->text);
        window_.title_model().set_title_status_ok(true);
    } else
        result_.reset();
    if (!open_) return;
    const auto i = find_title(list.tracks, *open_);
    if (!i) {
        // While a change of it is still out, the list may not yet hold the
        // title under the name the editor already gives it; that change's
        // return tells.
        if (out_.empty()) close_editor();
        // The index in the window stays as it is; the returning change calls this method again and
        // settles it.
        return;
    }
    window_.title_model().set_title_editor_index(static_cast<int>(*i));
    show_range(list.tracks[*i]);
}

void TitleEditorPanel::open_title_editor(int index) {
    const settings::TrackList list = session_->titles();
    const auto row_title = title_of_row(list, index);
    if (open_) {
        // A row whose title is gone also counts as different, so the edits are applied before the
        // editor closes. Opening the same title again skips the apply and refills the editor from
        // the list.
        const auto previous = find_title(list.tracks, *open_);
        // Has to come before the editor is refilled: the apply reads the texts, fields and open_
        // of the previous title.
        if (previous && previous != row_title) apply_title_editor(static_cast<int>(*previous));
    }
    if (!row_title) {
        close_editor();
        return;
    }
    const std::size_t i = *row_title;
    const settings::TrackEntry& t = list.tracks[i];
    const settings::TitleSchema schema = session_->title_schema();
    editor_->schema = schema.parts;
    // Gives as many texts as the schema has parts, which is what lets the loop below index
    // texts[p].
    editor_->texts = editor_part_texts(t, schema.parts.size());

    QList<view_kit::TitleEditorPartData> rows;
    for (std::size_t p = 0; p < schema.parts.size(); ++p) {
        const auto& part = schema.parts[p];
        view_kit::TitleEditorPartData row;
        row.heading = QString::fromStdString(part.heading);
        row.text = QString::fromStdString(editor_->texts[p]);
        if (part.spellcheck) row.errors = to_string_list(find_errors_(editor_->texts[p]));
        row.bible = part.bible;
        row.has_list = part.list_name.has_value();
        row.spellcheck = part.spellcheck;
        rows.push_back(std::move(row));
    }
    window_.title_model().set_editor_parts_model(std::move(rows));
    if (suggestions_ != nullptr) suggestions_->clear_completions();

    window_.title_model().set_editor_carried_text(QString::fromStdString(t.title));
    // Unlike in show_range, fields and shown values are set without a comparison, so nothing typed
    // for the previous title can pass for an edit of this one.
    shown_number_ = static_cast<std::int32_t>(t.track_number);
    window_.title_model().set_editor_number_field(shown_number_);
    shown_start_ = static_cast<std::int64_t>(t.start_sample);
    shown_end_ = static_cast<std::int64_t>(t.end_sample);
    window_.title_model().set_editor_start_field(shown_start_);
    window_.title_model().set_editor_end_field(shown_end_);
    window_.title_model().set_editor_start_marker_row(
        choice_row_of(window_.title_model().start_marker_choice_ids(), t.start_marker_id));
    window_.title_model().set_editor_end_choice_index(
        choice_row_of(window_.title_model().end_marker_choice_ids(), t.end_marker_id));
    window_.title_model().set_editor_title_spelling_errors_model(to_string_list(find_errors_(t.title)));
    window_.suggestion_model().set_spelling_field_index(-1);
    window_.suggestion_model().set_spelling_word(QString());
    window_.suggestion_model().set_spelling_suggestions_model({});

    open_ = identity_of(list.tracks, i);
    // A new count cuts off answers meant for the previous title, and clearing last_out_ keeps this
    // title's first change from following that title's slot. Both must come after the apply above,
    // which sets last_out_ itself.
    ++opened_;
    last_out_.reset();
    window_.title_model().set_title_editor_index(static_cast<int>(i));
    if (t.start_marker_id) window_.select_marker(window_marker_id(*t.start_marker_id));
}

void TitleEditorPanel::apply_title_editor(int index) {
    // The editor's values belong to the title it shows, wherever that stands now.
    if (index < 0 || !open_) return;
    // With a change still out, a missing title proves nothing yet; the edit goes to the session,
    // which leaves the list alone if the title is really gone.
    if (out_.empty() && !find_title(session_->titles().tracks, *open_)) return;

    const std::vector<settings::TitlePart> schema = session_->title_schema().parts;
    // Copied, because the edit may run after the editor has been filled with another title.
    const std::vector<std::string> parts = editor_->texts;
    std::optional<std::uint32_t> number;
    // Negative input is raised to 0 before the cast, as -5 would otherwise become 4294967291.
    if (window_.title_model().editor_number_field() != shown_number_)
        number = static_cast<std::uint32_t>(std::max(window_.title_model().editor_number_field(), 0));
    std::optional<std::uint64_t> start, end;
    // With 1000 shown and 1200 typed, 1200 is written. When the change returns, show_range finds
    // the field still differing from 1000, leaves it, and records 1200 as shown, so the next apply
    // no longer counts it as typed.
    if (window_.title_model().editor_start_field() != shown_start_)
        start = static_cast<std::uint64_t>(std::max<std::int64_t>(window_.title_model().editor_start_field(), 0));
    if (window_.title_model().editor_end_field() != shown_end_)
        end = static_cast<std::uint64_t>(std::max<std::int64_t>(window_.title_model().editor_end_field(), 0));
    change_title(*open_, [parts, number, start, end, schema](settings::TrackList& list, std::size_t i) {
        settings::TrackEntry& t = list.tracks[i];
        t.parts = parts;
        // Reads the parts stored just above, so the order matters. If they are all blank, the
        // title becomes empty.
        t.title = compose_title_from_parts(t, schema.size());
        // The artist the MP3's tags name, so that the list and its rows
        // name the same one.
        t.artist = title_export::id3_artist(t, schema);
        if (number) t.track_number = *number;
        if (start) t.start_sample = *start;
        if (end) t.end_sample = *end;
        // A new start can move the title, so the index after sorting is returned; `t` may refer to
        // another title from here on.
        return sort_tracks_following(list.tracks, i);
    });
}

void TitleEditorPanel::assign_title_marker(int index, int choice_row, bool start) {
    // The choice is the editor's: it links the title the editor shows.
    if (index < 0 || !open_) return;
    // With a change of the title still out, the list may not hold it under
    // the editor's name yet; the session applies this one after that one.
    if (out_.empty() && !find_title(session_->titles().tracks, *open_)) return;
    const QList<int> ids =
        start ? window_.title_model().start_marker_choice_ids() : window_.title_model().end_marker_choice_ids();
    // A negative row counts as row 0, and a row past the end gives id 0. An id of 0 or less
    // removes the link.
    const qsizetype row = std::max(choice_row, 0);
    const std::int32_t chosen = row < ids.size() ? ids[row] : 0;
    std::optional<std::uint64_t> marker_id;
    std::optional<std::uint64_t> position;
    if (chosen > 0) {
        marker_id = static_cast<std::uint64_t>(chosen);
        // Turns the window's 32-bit id back into the marker's own id and fetches its position.
        // Without a match the chosen id is linked and the title's time stays as it is.
        for (const settings::Marker& m : session_->markers()) {
            if (marker_matches(m, chosen)) {
                marker_id = m.id;
                position = m.position_samples;
                break;
            }
        }
    }
    const TitleIdentity target = *open_;
    change_title(target, [marker_id, position, start](settings::TrackList& l, std::size_t i) {
        if (marker_id) {
            // A marker starts, or ends, one title at most. If title 0 starts at marker 10 and
            // title 2 is given marker 10, title 0 loses the link but keeps its start sample.
            for (std::size_t k = 0; k < l.tracks.size(); ++k) {
                auto& link = start ? l.tracks[k].start_marker_id : l.tracks[k].end_marker_id;
                if (k != i && link == marker_id) link.reset();
            }
        }
        settings::TrackEntry& t = l.tracks[i];
        (start ? t.start_marker_id : t.end_marker_id) = marker_id;
        // Removing a link leaves the time where the marker had put it.
        if (position) (start ? t.start_sample : t.end_sample) = *position;
        return i;
    });
    // Field and shown value are set together, replacing anything typed, so the marker's position
    // counts as given and a later apply does not write it back over a newer one.
    if (position) {
        const auto p = static_cast<std::int64_t>(*position);
        if (start) {
            window_.title_model().set_editor_start_field(p);
            shown_start_ = p;
        } else {
            window_.title_model().set_editor_end_field(p);
            shown_end_ = p;
        }
    }
}

void TitleEditorPanel::add_title() {
    const std::uint32_t rate = session_->sample_rate();
    // No existing title is targeted, so change_title is not used. The album is read inside the
    // edit, from the list as it is when the title goes in; the callback moves the editor's index
    // if its title was shifted.
    session_->change_titles(
        [rate](settings::TrackList& list) {
            settings::TrackEntry t;
            t.title = std::string(kNewTitleName);
            t.album = list.album;
            t.sample_rate = rate;
            add_track_sorted(list.tracks, std::move(t));
        },
        [this] { titles_changed(); });
}

void TitleEditorPanel::delete_title(int index) {
    // "Löschen" names the editor's title; any other index a row.
    const settings::TrackList now = session_->titles();
    std::optional<TitleIdentity> target;
    if (open_ && index >= 0 && index == window_.title_model().title_editor_index()) {
        target = open_;
    } else if (const auto at = title_of_row(now, index)) {
        // Kept as an identity because the index may no longer fit when the session runs the edit.
        target = identity_of(now.tracks, *at);
    }
    if (!target) return;
    // The editor's title, when another one goes, may be named anew by its
    // place among titles alike.
    auto open_after = std::make_shared<std::optional<TitleIdentity>>();
    session_->change_titles(
        [target = *target, open = open_, open_after](settings::TrackList& l) {
            const auto i = find_title(l.tracks, target);
            if (!i) return;
            const std::size_t gone = *i;
            const std::size_t none = l.tracks.size();
            // Both places are looked up before the erase, while the old identities still match the
            // list.
            const std::size_t o = open ? find_title(l.tracks, *open).value_or(none) : none;
            l.tracks.erase(l.tracks.begin() + static_cast<std::ptrdiff_t>(gone));
            // Titles behind the gap move up by one: with the editor's title at 3 and title 1
            // erased, its name is read at 2. If the editor's own title is erased, the slot stays
            // empty and the callback closes the editor.
            if (o != none && o != gone) *open_after = identity_of(l.tracks, o > gone ? o - 1 : o);
        },
        [this, open = open_, open_after] {
            // Skipped when the editor has moved to another title or name since the request.
            if (open_ && open_ == open) {
                if (*open_after)
                    open_ = **open_after;
                else
                    close_editor();
            }
            titles_changed();
        });
}

void TitleEditorPanel::titles_from_markers() {
    const std::vector<settings::Marker> markers = session_->markers();
    const std::uint32_t rate = session_->sample_rate();
    struct Counts {
        std::size_t pairs = 0, titles = 0, planned = 0;
    };
    // Filled by the edit and read by the callback, so the status describes the list as merged.
    auto counts = std::make_shared<Counts>();
    session_->change_titles(
        [markers, rate, counts](settings::TrackList& list) {
            const auto built = build_tracks_from_markers(markers, rate);
            merge_tracks_from_markers(list.tracks, built);
            // Passes a copy of the album, so the argument is not a reference into the list being
            // changed.
            set_track_list_album(list, std::string(list.album));
            counts->pairs = built.size();
            counts->titles = list.tracks.size();
            // A title whose end is not after its start has no length and counts as planned: 0 to 0
            // does, 0 to 88200 does not.
            counts->planned = static_cast<std::size_t>(std::ranges::count_if(
                list.tracks, [](const settings::TrackEntry& t) { return t.end_sample <= t.start_sample; }));
        },
        [this, counts] {
            close_editor();
            // Five titles, one of them without length, from three pairs read "5 Titel (1 geplant)
            // – 3 Marker-Paare".
            const QString status = QString::fromStdString(
                fmt::format("{} Titel ({} geplant) – {} Marker-Paare", counts->titles, counts->planned, counts->pairs));
            window_.title_model().set_title_status_text(status);
            window_.title_model().set_title_status_ok(true);
            // Stored with the resulting list, which titles_changed compares before showing the
            // text again.
            result_ = ShownResult{status, session_->titles()};
            log::info(kLogTarget, "Merge aus Markern: {} Paare, {} Titel gesamt", counts->pairs, counts->titles);
        });
}

void TitleEditorPanel::album_text_changed(const QString& text) {
    if (suggestions_ != nullptr) suggestions_->forget_gone_word(kAlbumField, text.toStdString());
    // The edit owns its copy of the text, as `text` is only a reference. No callback is passed, so
    // titles_changed is not called from here.
    session_->change_titles(
        [album = text.toStdString()](settings::TrackList& list) { set_track_list_album(list, album); }, {},
        TitleSession::Status::Keep);
}

}  // namespace tovu::rec::title_panel
