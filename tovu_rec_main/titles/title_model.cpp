#include "titles/title_model.hpp"

#include <dirent.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "markers/marker_text.hpp"
#include "tovu/core/text.hpp"

namespace tovu::rec {

namespace fs = std::filesystem;

namespace {

// "m:ss" of whole seconds; minutes are not limited to 59.
std::string title_time_text(std::uint64_t samples, std::uint32_t rate) {
    if (rate == 0) return "0:00";
    const std::uint64_t seconds = samples / rate;
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::int64_t row_position(std::uint64_t samples) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(samples, std::numeric_limits<std::int64_t>::max()));
}

bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The folders a refresh of the title rows looks into, each listed once: the
// rows' file states come from the listings instead of up to four probes of
// the disk per title. A folder that cannot be listed is probed as before.
class FolderListings {
public:
    bool exists(const fs::path& path) {
        const Listing& listing = of(path.parent_path());
        if (!listing.listed) return path_exists(path);
        return listing.names.contains(path.filename().native());
    }
    // find_track_file on the listing (`extension` in lower case), through
    // its index instead of a pass over every entry.
    std::optional<fs::path> find_track_file(const fs::path& folder, std::uint32_t number, const fs::path& expected,
                                            std::string_view extension, std::span<const std::string> taken) {
        if (number == 0) return std::nullopt;
        const Listing& listing = of(folder);
        const std::string expected_name = expected.filename().native();
        std::optional<std::size_t> first;
        for (const std::string& run : {fmt::format("{:02}", number), fmt::format("{}", number)}) {
            const auto it = listing.by_key.find(key(run, extension));
            if (it == listing.by_key.end()) continue;
            for (std::size_t i : it->second) {
                if (listing.entries[i] == expected_name) continue;
                const std::string name = name_after_number(fs::path(listing.entries[i]).stem().string());
                if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
                if (!first || i < *first) first = i;
                break;
            }
        }
        if (!first) return std::nullopt;
        return folder / listing.entries[*first];
    }

private:
    struct Listing {
        bool listed = false;
        std::vector<std::string> entries;  // names, in listing order
        std::unordered_set<std::string> names;
        // Entries by the digits their name begins with and their three-letter
        // extension in lower case ("05.wav"), in listing order.
        std::unordered_map<std::string, std::vector<std::size_t>> by_key;
    };
    static std::string key(std::string_view digits, std::string_view extension) {
        std::string k(digits);
        k += '.';
        k += extension;
        return k;
    }
    // As fs::path splits a name: the extension begins at the last dot, unless
    // that dot begins the name.
    static void index(Listing& l, std::size_t i) {
        const std::string_view name = l.entries[i];
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0 || name.size() - dot != 4) return;
        if (is_export_work_file(name)) return;
        std::size_t digits = 0;
        while (digits < dot && name[digits] >= '0' && name[digits] <= '9') ++digits;
        if (digits == 0) return;
        l.by_key[key(name.substr(0, digits), ascii_lower(name.substr(dot + 1)))].push_back(i);
    }
    const Listing& of(const fs::path& folder) {
        auto [it, fresh] = listings_.try_emplace(folder.native());
        if (!fresh) return it->second;
        Listing& l = it->second;
        // The names alone (readdir), without a path object per entry.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) return l;
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir.get());
            if (e == nullptr) break;
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            l.entries.emplace_back(name);
            l.names.insert(l.entries.back());
            index(l, l.entries.size() - 1);
        }
        l.listed = errno == 0;  // cut short: the names known may be incomplete
        return l;
    }
    std::unordered_map<std::string, Listing> listings_;
};

// Times and positions of one title (the columns that follow moved markers).
void fill_times(TitleRow& row, const settings::TrackEntry& t, std::uint32_t rate) {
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
    row.duration_text = title_time_text(t.end_sample - t.start_sample, rate);
    row.start_sample = row_position(t.start_sample);
    row.end_sample = t.end_marker_id ? row_position(t.end_sample) : -1;
}

}  // namespace

std::string title_display_label(const settings::TrackEntry& title, std::size_t schema_parts) {
    std::vector<std::string> parts = title.parts.empty() ? std::vector<std::string>{title.title} : title.parts;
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
    if (title.end_sample > title.start_sample) {
        row.wav_saved = path_exists(title_wav_path(context, title, position));
        row.mp3_exported = path_exists(title_export_path(context, title, position));
        if (!row.wav_saved) row.wav_renamable = find_title_wav(context, title, position).has_value();
        if (!row.mp3_exported) row.mp3_renamable = find_exported_file(context, title, position).has_value();
    }
    return row;
}

namespace {

// build_title_row with the file states taken from `folders`.
TitleRow listed_title_row(const ExportContext& context, FolderListings& folders, const settings::TrackEntry& title,
                          std::uint32_t position, std::uint32_t sample_rate) {
    TitleRow row = row_without_files(context, title, position, sample_rate);
    if (title.end_sample <= title.start_sample) return row;
    const fs::path wav = title_wav_path(context, title, position);
    const fs::path mp3 = title_export_path(context, title, position);
    row.wav_saved = folders.exists(wav);
    row.mp3_exported = folders.exists(mp3);
    if (!row.wav_saved)
        row.wav_renamable =
            folders.find_track_file(context.wav_dir, title.track_number, wav, "wav", context.names_taken).has_value();
    if (!row.mp3_exported && mp3.has_parent_path())
        row.mp3_renamable =
            folders.find_track_file(mp3.parent_path(), title.track_number, mp3, "mp3", context.names_taken).has_value();
    return row;
}

}  // namespace

// The files are looked at on a copy of the list: the list's lock is never
// held across disk work.
void refresh_title_model(TitleView& view, TitleList& titles, std::uint32_t sample_rate, const ExportSession& session) {
    const settings::TrackList list = titles.copy();
    ExportContext context = build_export_context(session);
    note_title_names(context, list);
    FolderListings folders;
    std::vector<TitleRow> rows;
    rows.reserve(list.tracks.size());
    for (std::size_t i = 0; i < list.tracks.size(); ++i)
        rows.push_back(
            listed_title_row(context, folders, list.tracks[i], static_cast<std::uint32_t>(i + 1), sample_rate));
    view.set_title_rows(std::move(rows));
    view.set_title_status_text(fmt::format("{} Titel", list.tracks.size()));
}

void refresh_title_times(TitleView& view, TitleList& titles, std::uint32_t sample_rate,
                         const settings::TrackList& shown) {
    std::vector<TitleRow> rows = view.title_rows();
    const settings::TrackList list = titles.copy();
    const std::size_t n = std::min(rows.size(), shown.tracks.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto now = find_title(list.tracks, identity_of(shown.tracks, i));
        if (!now) continue;
        fill_times(rows[i], list.tracks[*now], sample_rate);
        view.set_title_row(i, rows[i]);
    }
    view.sync_title_editor();
}

}  // namespace tovu::rec
