/*
 * Turns the title list into window rows, either completely or only in their time columns. The full
 * refresh works on a copy of the list, asks the export context about each title's files and
 * replaces all rows. The light refresh keeps the rows the window holds and matches them to the
 * current list through the list they were built from. Both share one helper for the time columns,
 * so planned titles look the same either way.
 */
#include "titles/title_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "markers/marker_text.hpp"
#include "tovu/core/text.hpp"

namespace tovu::rec {

namespace fs = std::filesystem;

namespace {

// "m:ss" of whole seconds; minutes are not limited to 59.
std::string title_time_text(std::uint64_t samples, std::uint32_t rate) {
    // Guards the division below. At 48000 samples per second, 3600000 samples are 75 seconds and
    // give "1:15".
    if (rate == 0) return "0:00";
    const std::uint64_t seconds = samples / rate;
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::int64_t row_position(std::uint64_t samples) {
    // A larger value would turn negative in the cast and could be mistaken for the -1 that stands
    // for "none".
    return static_cast<std::int64_t>(std::min<std::uint64_t>(samples, std::numeric_limits<std::int64_t>::max()));
}

// Times and positions of one title (the columns that follow moved markers).
void fill_times(TitleRow& row, const settings::TrackEntry& t, std::uint32_t rate) {
    // Only the range counts here: a title with marker ids but an empty range is shown as planned
    // too.
    if (t.end_sample <= t.start_sample) {
        row.start_text = "–";
        row.end_text = "–";
        row.duration_text = "geplant";
        row.start_sample = -1;
        row.end_sample = -1;
        return;
    }
    row.start_text = title_time_text(t.start_sample, rate);
    row.end_text = title_time_text(t.end_sample, rate);
    // Taken from the samples, not from the two rounded-down texts, so the columns may seem a
    // second apart: 1.6 s to 3.5 s shows 0:01, 0:03 and a duration of 0:01.
    row.duration_text = title_time_text(t.end_sample - t.start_sample, rate);
    row.start_sample = row_position(t.start_sample);
    // Without an end marker the end time is still shown as text, but the position stays -1.
    row.end_sample = t.end_marker_id ? row_position(t.end_sample) : -1;
}

}  // namespace

std::string title_display_label(const settings::TrackEntry& title, std::size_t schema_parts) {
    std::vector<std::string> parts = title.parts.empty() ? std::vector<std::string>{title.title} : title.parts;
    // Cuts before blanks are dropped, so a blank part still uses up a place: "Lied", " ", "Chor"
    // gives "Lied - Chor" for three parts but only "Lied" for two.
    parts.resize(schema_parts);
    std::string out;
    for (const std::string& part : parts) {
        const std::string_view trimmed = trim_unicode_space(part);
        if (trimmed.empty()) continue;
        if (!out.empty()) out += " - ";
        out += trimmed;
    }
    return out;
}

namespace {

// A row's columns that need no file.
TitleRow row_without_files(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position,
                           std::uint32_t sample_rate) {
    TitleRow row;
    fill_times(row, title, sample_rate);
    // The place in the list, not the title's track number, which may differ or still be 0.
    row.number = std::to_string(position);
    row.album = title.album;
    row.artist = title.artist;
    row.end_marker_id = title.end_marker_id ? window_marker_id(*title.end_marker_id) : 0;
    row.start_marker_id = title.start_marker_id ? row_position(*title.start_marker_id) : -1;
    row.title = title_display_label(title, context.title_schema.parts.size());
    return row;
}

}  // namespace

TitleRow build_title_row(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position,
                         std::uint32_t sample_rate) {
    TitleRow row = row_without_files(context, title, position, sample_rate);
    if (title.end_sample <= title.start_sample) return row;
    // Only the session's own exports count: a file of another session under
    // the title's name is neither "gespeichert" nor to be renamed.
    row.wav_saved = owns_export(context, ExportKind::Wav, title, title_wav_path(context, title, position));
    row.mp3_exported = owns_export(context, ExportKind::Mp3, title, title_export_path(context, title, position));
    // The search for a file to rename runs only when the expected one is not there as the
    // session's own, so a row is never both saved and renamable; the same holds for MP3.
    if (!row.wav_saved) row.wav_renamable = find_title_wav(context, title, position).has_value();
    if (!row.mp3_exported) row.mp3_renamable = find_exported_file(context, title, position).has_value();
    return row;
}

// The files are looked at on a copy of the list: the list's lock is never
// held across disk work.
void refresh_title_model(TitleView& view, TitleList& titles, std::uint32_t sample_rate, const ExportSession& session) {
    const settings::TrackList list = titles.copy();
    ExportContext context = build_export_context(session);
    note_title_names(context, list);
    std::vector<TitleRow> rows;
    rows.reserve(list.tracks.size());
    for (std::size_t i = 0; i < list.tracks.size(); ++i)
        rows.push_back(build_title_row(context, list.tracks[i], static_cast<std::uint32_t>(i + 1), sample_rate));
    view.set_title_rows(std::move(rows));
    view.set_title_status_text(fmt::format("{} Titel", list.tracks.size()));
}

void refresh_title_times(TitleView& view, TitleList& titles, std::uint32_t sample_rate,
                         const settings::TrackList& shown) {
    std::vector<TitleRow> rows = view.title_rows();
    const settings::TrackList list = titles.copy();
    // Row i belongs to title i of `shown`; the smaller count keeps both indexes in range when the
    // window holds fewer or more rows.
    const std::size_t n = std::min(rows.size(), shown.tracks.size());
    for (std::size_t i = 0; i < n; ++i) {
        // If a title was inserted in front, row 0 still gets the times of the title it shows, now
        // at index 1. Its number column waits for the next full refresh.
        const auto now = find_title(list.tracks, identity_of(shown.tracks, i));
        if (!now) continue;
        fill_times(rows[i], list.tracks[*now], sample_rate);
        view.set_title_row(i, rows[i]);
    }
    // Comes after the loop so that the editor is synced against rows that already carry the new
    // times.
    view.sync_title_editor();
}

std::function<void()> title_times_refresher(TitleView& view, std::shared_ptr<TitleList> titles,
                                            std::uint32_t sample_rate,
                                            std::shared_ptr<const settings::TrackList> shown) {
    // The view is held by reference and must outlive the returned function; the two lists are kept
    // alive by shared ownership. The function stays tied to the `shown` it was given, so rows
    // built from another list need a new one.
    return [&view, titles = std::move(titles), sample_rate, shown = std::move(shown)] {
        refresh_title_times(view, *titles, sample_rate, *shown);
    };
}

}  // namespace tovu::rec
