/*
 * Walks down from a starting folder, turns the session folders it meets into descriptions, sorts
 * them by time and groups them under day headers. scan_past_sessions drives the search and asks
 * read_past_session, or read_set_aside_session when there is no session.raw, for the texts. Its
 * results are appended to the caller's vector in directory order, so sort_past_sessions has to run
 * before build_session_rows, which compares neighbouring dates. A raw file has no header, so its
 * length in time is worked out from its byte size and the files beside it.
 */
#include "review/past_sessions.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "peaks/peak_file.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/tracklist.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review {

namespace {

// An empty title counts as blank too, since all_of is true for no characters. The range from tab
// to carriage return covers the ASCII line breaks; a Unicode space is taken as text.
bool is_blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The day is cut after the change to local time, so a file written shortly after local midnight
// gets the new day even where UTC is still on the old one.
std::string local_date(const timespec& t) {
    const auto tp = std::chrono::system_clock::time_point(std::chrono::seconds(t.tv_sec));
    const auto local = settings::to_local_time(tp);
    const auto days = std::chrono::floor<std::chrono::days>(local);
    const std::chrono::year_month_day ymd(days);
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()));
}

// Strict comparison: equal times give false in both directions, which the sorts below need for a
// valid ordering and for keeping ties in place.
bool newer(const timespec& a, const timespec& b) {
    if (a.tv_sec != b.tv_sec) return a.tv_sec > b.tv_sec;
    return a.tv_nsec > b.tv_nsec;
}

}  // namespace

fs::path past_session_root() {
    const auto to_all = settings::load_verazed_to_all().value_or(settings::default_verazed_to_all());
    return expand_tilde(to_all.target_dir.string());
}

std::string session_duration_text(std::uint64_t raw_bytes, std::uint16_t channels, std::uint32_t sample_rate) {
    // Samples are 4 bytes wide, and 0 channels or a rate of 0 count as 1 so that nothing divides
    // by zero. With 48,000,000 bytes, 2 channels and 48000 Hz: 8 bytes per frame, 6,000,000
    // frames, 125 seconds, "2:05". Fractions of a second are dropped, and hours stay in the
    // minutes.
    const std::uint64_t frame_bytes = std::uint64_t{std::max<std::uint16_t>(channels, 1)} * 4;
    const std::uint64_t secs = raw_bytes / frame_bytes / std::max<std::uint32_t>(sample_rate, 1);
    return fmt::format("{}:{:02}", secs / 60, secs % 60);
}

std::optional<PastSessionInfo> read_past_session(const fs::path& folder, const fs::path& raw) {
    struct stat st {};
    if (::stat(raw.c_str(), &st) != 0) return std::nullopt;
    // The channel count comes from the format file, else from the overview peaks, else it is 2.
    // The peaks are not opened when the format file could be read.
    const auto format = settings::read_raw_session_format(folder / settings::kRawSessionFormatFile);
    std::uint16_t channels = 2;
    if (format) {
        channels = format->channels;
    } else if (const auto peaks = peaks::open_overview_peaks(folder / "session_overview.opk")) {
        // Capped before the narrowing cast, which would otherwise turn 65536 into 0.
        channels = static_cast<std::uint16_t>(std::min<std::uint32_t>(peaks->channels, 65535));
    }
    channels = std::max<std::uint16_t>(channels, 1);

    PastSessionInfo info;
    std::size_t track_count = 0;
    std::uint32_t list_rate = 0;
    if (const auto list = settings::load_track_list(folder / "tracklist.json")) {
        // Counts all tracks, blank titles included, so the number in the summary can be larger
        // than info.titles.
        track_count = list->tracks.size();
        list_rate = list->sample_rate;
        for (const auto& t : list->tracks)
            if (!is_blank(t.title)) info.titles.push_back(t.title);
    }
    // The rate follows its own order: format file, then track list, then 48000. A stored 0 counts
    // as not known and falls through to the next source.
    std::uint32_t rate = 48000;
    if (format && format->sample_rate != 0)
        rate = format->sample_rate;
    else if (list_rate != 0)
        rate = list_rate;

    const std::string duration = session_duration_text(static_cast<std::uint64_t>(st.st_size), channels, rate);
    info.folder = folder;
    info.modified = st.st_mtim;
    info.date = local_date(st.st_mtim);
    // A path ending in a slash has no file name; the whole path then serves as the name.
    info.name = folder.has_filename() ? to_utf8_lossy(folder.filename().native()) : to_utf8_lossy(folder.native());
    info.summary = track_count > 0 ? fmt::format("{} · {} Titel", duration, track_count) : duration;
    info.label = fmt::format("{} — {}", info.name, info.date);
    return info;
}

namespace {

// The recordings a format change set aside in a session folder (non-empty
// session.alt-*.raw files): how many, and the newest.
struct SetAside {
    std::size_t count = 0;
    std::optional<fs::path> newest;
    std::vector<std::pair<timespec, fs::path>> files;
};

SetAside set_aside_recordings(const fs::path& folder) {
    SetAside out;
    std::error_code ec;
    timespec newest_time{};
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!audio::is_set_aside_raw(it->path())) continue;
        struct stat st {};
        // stat follows links, so a link to a non-empty regular file counts. An entry that cannot
        // be examined is passed over without ending the search.
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) continue;
        ++out.count;
        out.files.emplace_back(st.st_mtim, it->path());
        if (!out.newest || newer(st.st_mtim, newest_time)) {
            out.newest = it->path();
            newest_time = st.st_mtim;
        }
    }
    // The arguments are swapped on purpose: newer(b, a) puts the oldest first, unlike the session
    // list.
    std::stable_sort(out.files.begin(), out.files.end(),
                     [](const auto& a, const auto& b) { return newer(b.first, a.first); });
    return out;
}

std::vector<std::string> set_aside_lines(const SetAside& aside) {
    std::vector<std::string> out;
    for (const auto& [time, path] : aside.files) out.push_back(set_aside_description(path));
    return out;
}

std::string set_aside_text(std::size_t count) {
    return count == 1 ? "1 beiseitegelegte Aufnahme" : fmt::format("{} beiseitegelegte Aufnahmen", count);
}

}  // namespace

std::string set_aside_description(const fs::path& raw) {
    const std::string where = to_utf8_lossy(raw.native());
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(raw, ec);
    const auto format = settings::read_raw_session_format(audio::set_aside_format_path(raw));
    // Size and format are both needed for a length, so failing to get either gives the text for an
    // unknown format. A mono file of 11,520,000 bytes at 48000 Hz reads "1:00, 1 Kanal, 48000 Hz".
    if (ec || !format || format->channels == 0 || format->sample_rate == 0)
        return fmt::format("{} (Format unbekannt: 32-Bit-Float, Kanäle und Abtastrate nicht vermerkt)", where);
    return fmt::format("{} ({}, {} {}, {} Hz, 32-Bit-Float)", where,
                       session_duration_text(bytes, format->channels, format->sample_rate), format->channels,
                       format->channels == 1 ? "Kanal" : "Kanäle", format->sample_rate);
}

std::string set_aside_notice(const PastSessionInfo& session) {
    if (session.set_aside.empty()) return {};
    std::string text = session.set_aside.size() == 1
                           ? std::string("Beiseitegelegte Aufnahme (anderes Format, wird beim Öffnen nicht gezeigt): ")
                           : std::string(
                                 "Beiseitegelegte Aufnahmen (anderes Format, werden beim Öffnen nicht "
                                 "gezeigt): ");
    for (std::size_t i = 0; i < session.set_aside.size(); ++i) {
        if (i > 0) text += "; ";
        text += session.set_aside[i];
    }
    text += session.set_aside.size() == 1 ? ". Sie bleibt unverändert dort liegen (Rohdaten ohne Dateikopf)."
                                          : ". Sie bleiben unverändert dort liegen (Rohdaten ohne Dateikopf).";
    return text;
}

std::optional<PastSessionInfo> read_set_aside_session(const fs::path& folder) {
    const SetAside aside = set_aside_recordings(folder);
    if (!aside.newest) return std::nullopt;
    // Borrowed for the date, name and titles; the duration it puts in the summary is replaced
    // below.
    auto info = read_past_session(folder, *aside.newest);
    if (!info) return std::nullopt;
    // Set aside because the recording's format changed: the folder's format
    // file describes the newer one, so no duration is told.
    info->set_aside = set_aside_lines(aside);
    const std::string kept = set_aside_text(aside.count);
    // The separator is present just when there are tracks, so the part before it is the duration.
    // "1:02 · 3 Titel" becomes "2 beiseitegelegte Aufnahmen · 3 Titel", and a bare "1:02" is
    // replaced whole.
    const auto titles = info->summary.find(" · ");
    info->summary = titles == std::string::npos ? kept : kept + info->summary.substr(titles);
    return info;
}

void scan_past_sessions(const fs::path& folder, int depth, std::vector<PastSessionInfo>& found) {
    // Started at depth 0, the search still examines level 5 and turns back at 6. This bound also
    // ends a loop of linked folders, as is_directory below follows links.
    if (depth > kMaxSessionDepth) return;
    std::error_code ec;
    const fs::path raw = folder / "session.raw";
    if (fs::is_regular_file(raw, ec)) {
        if (auto info = read_past_session(folder, raw)) {
            // Recordings set aside beside it are named, so that they are looked for.
            if (const SetAside aside = set_aside_recordings(folder); aside.count > 0) {
                info->summary += " · " + set_aside_text(aside.count);
                info->set_aside = set_aside_lines(aside);
            }
            found.push_back(std::move(*info));
        }
        // Returns even when the description failed: a folder with session.raw is not searched
        // further.
        return;
    }
    if (auto kept = read_set_aside_session(folder)) {
        found.push_back(std::move(*kept));
        return;
    }
    // A folder that cannot be listed ends just its own loop; the callers go on with its siblings.
    // The inner error code is separate so that a failed check of one entry does not stop the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!fs::is_directory(it->path(), e)) continue;
        const std::string name = to_utf8_lossy(it->path().filename().native());
        if (name == "peaks" || name == "marker" || name.ends_with(".tovuwork")) continue;
        scan_past_sessions(it->path(), depth + 1, found);
    }
}

void sort_past_sessions(std::vector<PastSessionInfo>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const PastSessionInfo& a, const PastSessionInfo& b) { return newer(a.modified, b.modified); });
}

// rows and table grow together, so an index into one fits the other; a header has an empty
// optional in table. Two sessions of one day and one of the day before give five rows: header,
// session, session, header, session.
SessionRows build_session_rows(std::vector<PastSessionInfo> sorted) {
    SessionRows out;
    std::string current;
    bool first = true;
    for (auto& s : sorted) {
        if (first || s.date != current) {
            out.rows.push_back(SessionListItem{"", "", s.date, true});
            out.table.emplace_back();
            current = s.date;
            first = false;
        }
        // The row copies its texts before the session is moved into table on the next line; the
        // order must stay.
        out.rows.push_back(SessionListItem{s.summary, to_utf8_lossy(s.folder.native()), s.name, false});
        out.table.emplace_back(std::move(s));
    }
    return out;
}

std::string no_sessions_text(const fs::path& root) {
    return fmt::format("Keine vergangenen Sessions in {} gefunden.", to_utf8_lossy(root.native()));
}

}  // namespace tovu::rec::review
