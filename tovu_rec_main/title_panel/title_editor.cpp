#include "title_panel/title_editor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "markers/marker_text.hpp"
#include "title_panel/spell_display.hpp"
#include "titles/title_list.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "window/main_window.hpp"

namespace tovu::rec::title_panel {

using window::MainWindow;

namespace {

constexpr std::string_view kLogTarget = "tovu_rec_main::title_panel";

std::int32_t choice_row_of(const QList<int>& ids, const std::optional<std::uint64_t>& marker_id) {
    if (!marker_id) return 0;
    const std::int32_t wanted = window_marker_id(*marker_id);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (ids[i] == wanted) return static_cast<std::int32_t>(i);
    }
    return 0;
}

}  // namespace

TitleIdentity identity_of(const std::vector<TrackEntry>& tracks, std::size_t index) {
    TitleIdentity id;
    const TrackEntry& t = tracks.at(index);
    id.start_marker_id = t.start_marker_id;
    if (!t.start_marker_id) {
        id.content = t;
        id.equal_before = static_cast<std::size_t>(
            std::count(tracks.begin(), tracks.begin() + static_cast<std::ptrdiff_t>(index), t));
    }
    return id;
}

std::optional<std::size_t> find_title(const std::vector<TrackEntry>& tracks, const TitleIdentity& id) {
    std::size_t equal_seen = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (id.start_marker_id) {
            if (tracks[i].start_marker_id == id.start_marker_id) return i;
        } else if (tracks[i] == id.content) {
            if (equal_seen == id.equal_before) return i;
            ++equal_seen;
        }
    }
    return std::nullopt;
}

std::vector<std::string> editor_part_texts(const TrackEntry& title, std::size_t part_count) {
    std::vector<std::string> texts = title.parts.empty() ? std::vector<std::string>{title.title} : title.parts;
    texts.resize(part_count);
    return texts;
}

std::string compose_title_from_parts(const TrackEntry& title, std::size_t part_count) {
    std::string out;
    for (const auto& text : editor_part_texts(title, part_count)) {
        const std::string_view t = trim_unicode_space(text);
        if (t.empty()) continue;
        if (!out.empty()) out += " - ";
        out += t;
    }
    return out;
}

TitleEditorPanel::TitleEditorPanel(MainWindow& window, std::shared_ptr<TitleSession> session,
                                   std::shared_ptr<EditorParts> editor, SuggestionPanel* suggestions,
                                   FindErrors find_errors)
    : window_(window),
      session_(std::move(session)),
      editor_(std::move(editor)),
      suggestions_(suggestions),
      find_errors_(std::move(find_errors)) {
    window.on_add_title([this] { add_title(); });
    window.on_delete_title([this](int index) { delete_title(index); });
    window.on_titles_from_markers([this] { titles_from_markers(); });
    window.on_album_text_changed([this](const QString& text) { album_text_changed(text); });
    window.on_open_title_editor([this](int index) { open_title_editor(index); });
    window.on_apply_title_editor([this](int index) { apply_title_editor(index); });
    window.on_title_editor_start_marker([this](int index, int row) { assign_title_marker(index, row, true); });
    window.on_title_editor_end_marker([this](int index, int row) { assign_title_marker(index, row, false); });
}

int TitleEditorPanel::open_index() const {
    if (!open_) return -1;
    const auto i = find_title(session_->titles().tracks, *open_);
    return i ? static_cast<int>(*i) : -1;
}

void TitleEditorPanel::change_title(const TitleIdentity& target,
                                    std::function<std::size_t(TrackList&, std::size_t)> edit,
                                    std::function<void()> done) {
    auto after = std::make_shared<std::optional<TitleIdentity>>();
    session_->change_titles(
        [target, edit = std::move(edit), after](TrackList& list) {
            const auto i = find_title(list.tracks, target);
            if (!i) return;
            *after = identity_of(list.tracks, edit(list, *i));
        },
        [this, target, after, done = std::move(done)] {
            if (open_ == target && *after) open_ = **after;
            titles_changed();
            if (done) done();
        });
}

void TitleEditorPanel::close_editor() {
    open_.reset();
    window_.set_title_editor_index(-1);
}

void TitleEditorPanel::show_range(const TrackEntry& title) {
    // A field the operator changed keeps his value until he applies it.
    const auto start = static_cast<std::int64_t>(title.start_sample);
    const auto end = static_cast<std::int64_t>(title.end_sample);
    if (window_.editor_start_field() == shown_start_) window_.set_editor_start_field(start);
    if (window_.editor_end_field() == shown_end_) window_.set_editor_end_field(end);
    shown_start_ = start;
    shown_end_ = end;
    window_.set_editor_start_marker_row(choice_row_of(window_.start_marker_choice_ids(), title.start_marker_id));
    window_.set_editor_end_choice_index(choice_row_of(window_.end_marker_choice_ids(), title.end_marker_id));
}

void TitleEditorPanel::titles_changed() {
    if (!result_ && !open_) return;
    const TrackList list = session_->titles();
    if (result_ && result_->list == list)
        window_.set_title_status_text(result_->text);
    else
        result_.reset();
    if (!open_) return;
    const auto i = find_title(list.tracks, *open_);
    if (!i) {
        close_editor();
        return;
    }
    window_.set_title_editor_index(static_cast<int>(*i));
    show_range(list.tracks[*i]);
}

void TitleEditorPanel::open_title_editor(int index) {
    const TrackList list = session_->titles();
    if (open_) {
        const auto previous = find_title(list.tracks, *open_);
        if (previous && static_cast<int>(*previous) != index) apply_title_editor(static_cast<int>(*previous));
    }
    if (index < 0 || static_cast<std::size_t>(index) >= list.tracks.size()) {
        close_editor();
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    const TrackEntry& t = list.tracks[i];
    const config::TitleSchema schema = session_->title_schema();
    editor_->schema = schema.parts;
    editor_->texts = editor_part_texts(t, schema.parts.size());

    QList<window::TitleEditorPartData> rows;
    for (std::size_t p = 0; p < schema.parts.size(); ++p) {
        const auto& part = schema.parts[p];
        window::TitleEditorPartData row;
        row.heading = QString::fromStdString(part.heading);
        row.text = QString::fromStdString(editor_->texts[p]);
        if (part.spellcheck) row.errors = to_string_list(find_errors_(editor_->texts[p]));
        row.bible = part.bible;
        row.has_list = part.list_name.has_value();
        row.spellcheck = part.spellcheck;
        rows.push_back(std::move(row));
    }
    window_.set_editor_parts_model(std::move(rows));
    if (suggestions_ != nullptr) suggestions_->clear_completions();

    window_.set_editor_carried_text(QString::fromStdString(t.title));
    window_.set_editor_number_field(static_cast<int>(t.track_number));
    shown_start_ = static_cast<std::int64_t>(t.start_sample);
    shown_end_ = static_cast<std::int64_t>(t.end_sample);
    window_.set_editor_start_field(shown_start_);
    window_.set_editor_end_field(shown_end_);
    window_.set_editor_start_marker_row(choice_row_of(window_.start_marker_choice_ids(), t.start_marker_id));
    window_.set_editor_end_choice_index(choice_row_of(window_.end_marker_choice_ids(), t.end_marker_id));
    window_.set_editor_title_spelling_errors_model(to_string_list(find_errors_(t.title)));
    window_.set_spelling_field_index(-1);
    window_.set_spelling_word(QString());
    window_.set_spelling_suggestions_model({});

    open_ = identity_of(list.tracks, i);
    window_.set_title_editor_index(index);
    if (t.start_marker_id) window_.invoke_on_select_marker(window_marker_id(*t.start_marker_id));
}

void TitleEditorPanel::apply_title_editor(int index) {
    if (index < 0 || !open_) return;
    // Only while the index still names the title the editor shows.
    const auto current = find_title(session_->titles().tracks, *open_);
    if (!current || static_cast<int>(*current) != index) return;

    const std::size_t part_count = session_->title_schema().parts.size();
    const std::vector<std::string> parts = editor_->texts;
    const auto number = static_cast<std::uint32_t>(std::max(window_.editor_number_field(), 0));
    std::optional<std::uint64_t> start, end;
    if (window_.editor_start_field() != shown_start_)
        start = static_cast<std::uint64_t>(std::max<std::int64_t>(window_.editor_start_field(), 0));
    if (window_.editor_end_field() != shown_end_)
        end = static_cast<std::uint64_t>(std::max<std::int64_t>(window_.editor_end_field(), 0));
    change_title(*open_, [parts, number, start, end, part_count](TrackList& list, std::size_t i) {
        TrackEntry& t = list.tracks[i];
        t.parts = parts;
        t.title = compose_title_from_parts(t, part_count);
        t.track_number = number;
        if (start) t.start_sample = *start;
        if (end) t.end_sample = *end;
        return sort_tracks_following(list.tracks, i);
    });
}

void TitleEditorPanel::assign_title_marker(int index, int choice_row, bool start) {
    const TrackList list = session_->titles();
    if (index < 0 || static_cast<std::size_t>(index) >= list.tracks.size()) return;
    const QList<int> ids = start ? window_.start_marker_choice_ids() : window_.end_marker_choice_ids();
    const qsizetype row = std::max(choice_row, 0);
    const std::int32_t chosen = row < ids.size() ? ids[row] : 0;
    std::optional<std::uint64_t> marker_id;
    std::optional<std::uint64_t> position;
    if (chosen > 0) {
        marker_id = static_cast<std::uint64_t>(chosen);
        for (const Marker& m : session_->markers()) {
            if (marker_matches(m, chosen)) {
                marker_id = m.id;
                position = m.position_samples;
                break;
            }
        }
    }
    const TitleIdentity target = identity_of(list.tracks, static_cast<std::size_t>(index));
    const bool shown = open_ == target;
    change_title(target, [marker_id, position, start](TrackList& l, std::size_t i) {
        if (marker_id) {
            for (std::size_t k = 0; k < l.tracks.size(); ++k) {
                auto& link = start ? l.tracks[k].start_marker_id : l.tracks[k].end_marker_id;
                if (k != i && link == marker_id) link.reset();
            }
        }
        TrackEntry& t = l.tracks[i];
        (start ? t.start_marker_id : t.end_marker_id) = marker_id;
        if (position) (start ? t.start_sample : t.end_sample) = *position;
        return i;
    });
    if (shown && position) {
        const auto p = static_cast<std::int64_t>(*position);
        if (start) {
            window_.set_editor_start_field(p);
            shown_start_ = p;
        } else {
            window_.set_editor_end_field(p);
            shown_end_ = p;
        }
    }
}

void TitleEditorPanel::add_title() {
    const std::uint32_t rate = session_->sample_rate();
    session_->change_titles(
        [rate](TrackList& list) {
            TrackEntry t;
            t.title = std::string(kNewTitleName);
            t.album = list.album;
            t.sample_rate = rate;
            add_track_sorted(list.tracks, std::move(t));
        },
        [this] { titles_changed(); });
}

void TitleEditorPanel::delete_title(int index) {
    const TrackList list = session_->titles();
    if (index < 0 || static_cast<std::size_t>(index) >= list.tracks.size()) return;
    const TitleIdentity target = identity_of(list.tracks, static_cast<std::size_t>(index));
    session_->change_titles(
        [target](TrackList& l) {
            if (const auto i = find_title(l.tracks, target))
                l.tracks.erase(l.tracks.begin() + static_cast<std::ptrdiff_t>(*i));
        },
        [this] { titles_changed(); });
}

void TitleEditorPanel::titles_from_markers() {
    const std::vector<Marker> markers = session_->markers();
    const std::uint32_t rate = session_->sample_rate();
    struct Counts {
        std::size_t pairs = 0, titles = 0, planned = 0;
    };
    auto counts = std::make_shared<Counts>();
    session_->change_titles(
        [markers, rate, counts](TrackList& list) {
            const auto built = build_tracks_from_markers(markers, rate);
            merge_tracks_from_markers(list.tracks, built);
            set_track_list_album(list, std::string(list.album));
            counts->pairs = built.size();
            counts->titles = list.tracks.size();
            counts->planned = static_cast<std::size_t>(std::ranges::count_if(
                list.tracks, [](const TrackEntry& t) { return t.end_sample <= t.start_sample; }));
        },
        [this, counts] {
            close_editor();
            const QString status = QString::fromStdString(
                fmt::format("{} Titel ({} geplant) – {} Marker-Paare", counts->titles, counts->planned, counts->pairs));
            window_.set_title_status_text(status);
            result_ = ShownResult{status, session_->titles()};
            log::info(kLogTarget, "Merge aus Markern: {} Paare, {} Titel gesamt", counts->pairs, counts->titles);
        });
}

void TitleEditorPanel::album_text_changed(const QString& text) {
    session_->change_titles([album = text.toStdString()](TrackList& list) { set_track_list_album(list, album); });
}

}  // namespace tovu::rec::title_panel
