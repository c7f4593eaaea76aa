/*
 * Builds names and paths for recordings from the time of day, and picks or creates the folder of a
 * session. A moment is turned into local time, matched against the daytime segments and spread
 * over the texts of a NamingContext; templates are then filled from that context and path parts
 * are cleaned before they are joined. resolve_session_dir runs this chain for the folder and
 * writes the session record, whose start time and daytime override later feed
 * naming_context_for_session. What lasts between calls lies in the settings files, not in memory.
 */
#include "tovu/settings/naming.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::settings {

namespace chr = std::chrono;

namespace {

constexpr const char* kLogTarget = "tovu_audio_base::naming";

// The search goes on behind the inserted text, so a value that contains its own placeholder is not
// expanded again and the loop ends. The searched text must not be empty, as an empty one matches
// at each position.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

// Minute of the day at which a segment starts ("06:00" gives 360).
std::optional<unsigned> segment_start_minute(std::string_view start) {
    // The text is split at the first colon and both halves are trimmed, so "22 : 30" gives 22 * 60
    // + 30 = 1350. "24:00" is refused because the hour ends at 23.
    auto colon = start.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto h = parse_decimal<unsigned>(trim_unicode_space(start.substr(0, colon)));
    auto m = parse_decimal<unsigned>(trim_unicode_space(start.substr(colon + 1)));
    if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
    return *h * 60 + *m;
}

const char* weekday_text(chr::weekday wd) {
    static constexpr const char* kNames[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    // iso_encoding counts Monday as 1 to Sunday as 7, which matches the table after subtracting
    // one; c_encoding would put Sunday at 0.
    return kNames[wd.iso_encoding() - 1];
}

// localtime_r fills the caller's buffer, where localtime would use a shared one. Its tm_gmtoff
// holds the UTC offset in force at that very moment, summer time included.
std::tm local_tm(std::time_t tt) {
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

// A record that fails to load looks the same as an empty one here, so callers must treat empty
// fields as "not known".
settings::SessionConfig load_session_or_empty() {
    auto rec = settings::load_session_config();
    return rec ? *rec : settings::SessionConfig{};
}

settings::MainToAll load_main_to_all_or_default() {
    auto rec = settings::load_main_to_all();
    return rec ? *rec : settings::default_main_to_all();
}

}  // namespace

// ---- time ---------------------------------------------------------------

chr::local_seconds to_local_time(chr::system_clock::time_point t) {
    // floor goes to the earlier second before 1970 too, where a plain cast would round towards
    // zero and land one second late.
    auto secs = chr::floor<chr::seconds>(t);
    std::tm tm = local_tm(static_cast<std::time_t>(secs.time_since_epoch().count()));
    // The offset is added to the UTC count, so 10:00 UTC at an offset of 3600 seconds becomes the
    // local time 11:00.
    return chr::local_seconds{secs.time_since_epoch() + chr::seconds{tm.tm_gmtoff}};
}

std::string format_rfc3339_local(chr::system_clock::time_point t) {
    auto secs = chr::floor<chr::seconds>(t);
    // Because secs was rounded down, this remainder lies between 0 and 999999999 and needs no
    // sign.
    auto ns = chr::duration_cast<chr::nanoseconds>(t - secs).count();
    std::tm tm = local_tm(static_cast<std::time_t>(secs.time_since_epoch().count()));

    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (ns != 0) {
        // The fraction takes the shortest of three, six or nine digits that loses nothing:
        // 250000000 ns gives ".250", 250500000 gives ".250500" and 1500 gives ".000001500". A
        // whole second gets no fraction at all.
        if (ns % 1000000 == 0)
            out += fmt::format(".{:03}", ns / 1000000);
        else if (ns % 1000 == 0)
            out += fmt::format(".{:06}", ns / 1000);
        else
            out += fmt::format(".{:09}", ns);
    }
    long off = tm.tm_gmtoff;
    // The sign is taken before the absolute value; otherwise the hours and the minutes would each
    // carry one. An offset of -12600 seconds gives "-03:30".
    char sign = off < 0 ? '-' : '+';
    off = std::labs(off);
    out += fmt::format("{}{:02}:{:02}", sign, off / 3600, off % 3600 / 60);
    return out;
}

// Reads the text from left to right with one shared position and gives the moment in UTC, or
// nothing when a part is malformed, out of range or followed by further characters. The offset is
// mandatory, either as Z or as signed hours and minutes.
std::optional<chr::sys_time<chr::nanoseconds>> parse_rfc3339(std::string_view text) {
    std::size_t pos = 0;
    // Takes exactly n ASCII digits. The position moves only when all of them fit, so a failed
    // attempt consumes nothing.
    auto digits = [&](std::size_t n) -> std::optional<int> {
        if (pos + n > text.size()) return std::nullopt;
        int v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            char c = text[pos + i];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        pos += n;
        return v;
    };
    // Takes one character if it is among those listed. A mismatch leaves the position alone, which
    // lets the same helper test for the optional fraction and for Z.
    auto expect = [&](std::string_view any_of) {
        if (pos >= text.size() || any_of.find(text[pos]) == std::string_view::npos) return false;
        ++pos;
        return true;
    };

    auto year = digits(4);
    if (!year || !expect("-")) return std::nullopt;
    auto month = digits(2);
    if (!month || !expect("-")) return std::nullopt;
    auto day = digits(2);
    if (!day || !expect("Tt ")) return std::nullopt;
    auto hour = digits(2);
    if (!hour || !expect(":")) return std::nullopt;
    auto minute = digits(2);
    if (!minute || !expect(":")) return std::nullopt;
    auto second = digits(2);
    if (!second) return std::nullopt;

    long long nanos = 0;
    if (expect(".")) {
        std::size_t start = pos;
        // The first digit counts 100 million nanoseconds and each further one a tenth of that:
        // ".25" gives 200000000 + 50000000. After nine digits the scale is 0.
        long long scale = 100000000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            nanos += (text[pos] - '0') * scale;  // digits beyond nanoseconds fall away
            scale /= 10;
            ++pos;
        }
        // A point without a digit behind it is no valid fraction.
        if (pos == start) return std::nullopt;
    }

    int offset_minutes = 0;
    if (!expect("Zz")) {
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return std::nullopt;
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        auto oh = digits(2);
        if (!oh || !expect(":")) return std::nullopt;
        auto om = digits(2);
        if (!om || *oh > 23 || *om > 59) return std::nullopt;
        // Offsets east of UTC are positive and are subtracted below: 12:00 at +02:00 gives 0 - 120
        // minutes, hence 10:00 UTC.
        offset_minutes = sign * (*oh * 60 + *om);
    }
    if (pos != text.size()) return std::nullopt;

    // Building the date checks nothing by itself; ok() then refuses days such as 30 February or
    // month 13.
    chr::year_month_day ymd{chr::year{*year}, chr::month{static_cast<unsigned>(*month)},
                            chr::day{static_cast<unsigned>(*day)}};
    // A leap second (:60) is accepted as the RFC allows.
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;

    // The sum carries over on its own, so 23:59:60 becomes 00:00:00 of the next day and a negative
    // minute count reaches back into earlier hours.
    const chr::sys_seconds at =
        chr::sys_days{ymd} + chr::hours{*hour} + chr::minutes{*minute - offset_minutes} + chr::seconds{*second};
    // Nanoseconds since 1970 reach from 1677 to 2262 only: a stamp outside
    // that is no time, not a count that wraps.
    constexpr auto lowest = chr::duration_cast<chr::seconds>(chr::nanoseconds::min());
    constexpr auto highest = chr::duration_cast<chr::seconds>(chr::nanoseconds::max());
    // Both limits were cut to whole seconds towards zero. The limit seconds themselves are
    // excluded as well, because adding the fraction to the highest one could still overflow.
    if (at.time_since_epoch() <= lowest || at.time_since_epoch() >= highest) return std::nullopt;
    return chr::sys_time<chr::nanoseconds>(at) + chr::nanoseconds{nanos};
}

// ---- daytime segments and contexts --------------------------------------

std::pair<std::string, std::string> daytime_for_time(const std::vector<settings::DaytimeSegment>& segments,
                                                     unsigned hour, unsigned minute) {
    // The pointer refers into the caller's segment list, so an entry is valid only during this
    // call.
    struct Kept {
        unsigned start;
        const settings::DaytimeSegment* seg;
    };
    // Segments whose start cannot be read are left out. If none remains, both the sort text and
    // the name come back empty.
    std::vector<Kept> kept;
    for (const auto& s : segments)
        if (auto start = segment_start_minute(s.start)) kept.push_back({*start, &s});
    if (kept.empty()) return {};
    // Segments with the same start keep their list order, and the loop below then picks the last
    // of them.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.start < b.start; });

    const unsigned t = hour * 60 + minute;
    // With starts at 06:00 (360) and 22:00 (1320), 02:00 is minute 120: no start is reached and
    // 22:00 stays picked. At 07:00 (420) the loop moves on to 06:00.
    const Kept* pick = &kept.back();  // before the earliest start: the latest runs past midnight
    for (const auto& k : kept)
        if (k.start <= t) pick = &k;
    return {pick->seg->sort, pick->seg->name};
}

// Expects local time, not UTC. Only the texts that follow from the time are filled; track, title,
// artist and album keep their initial values for the caller to set.
NamingContext naming_context_for_time(chr::local_seconds t, const std::vector<settings::DaytimeSegment>& segments) {
    const auto days = chr::floor<chr::days>(t);
    const chr::year_month_day ymd{days};
    const chr::hh_mm_ss hms{t - days};
    const auto h = static_cast<unsigned>(hms.hours().count());
    const auto m = static_cast<unsigned>(hms.minutes().count());
    const auto s = static_cast<unsigned>(hms.seconds().count());

    NamingContext ctx;
    auto [sort, name] = daytime_for_time(segments, h, m);
    ctx.sorthelper = std::move(sort);
    ctx.daytime = std::move(name);
    ctx.year = fmt::format("{:04}", static_cast<int>(ymd.year()));
    ctx.date =
        fmt::format("{}-{:02}-{:02}", ctx.year, static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    ctx.time = fmt::format("{:02}{:02}{:02}", h, m, s);
    // Joins the two texts just built, as in "2024-03-09_140507", so date and time have to be set
    // first. It holds no colon or slash and can serve as a folder name.
    ctx.datetime = ctx.date + "_" + ctx.time;
    ctx.weekday = weekday_text(chr::weekday{days});
    return ctx;
}

// Uses the start of the session, not the present, so names stay the same while a session runs past
// midnight or into the next daytime. Without a readable start time the present is used.
NamingContext naming_context_for_session() {
    const settings::MainToAll main = load_main_to_all_or_default();
    const settings::SessionConfig session = load_session_or_empty();

    chr::local_seconds when;
    if (auto started = parse_rfc3339(session.started_at))
        when = to_local_time(chr::time_point_cast<chr::system_clock::duration>(*started));
    else
        when = to_local_time(chr::system_clock::now());

    NamingContext ctx = naming_context_for_time(when, main.daytime_segments);
    if (!session.daytime_override.empty()) {
        ctx.daytime = session.daytime_override;
        auto it = std::find_if(main.daytime_segments.begin(), main.daytime_segments.end(),
                               [&](const settings::DaytimeSegment& s) { return s.name == session.daytime_override; });
        // If no segment bears the override's name, the sort text of the segment chosen by time
        // stays in place.
        if (it != main.daytime_segments.end()) ctx.sorthelper = it->sort;
    }
    return ctx;
}

// Goes by the present time, unlike naming_context_for_session: in a session begun shortly before a
// segment change the two can give different daytimes. An override settles the answer before the
// segments are loaded.
std::string current_daytime_name() {
    const settings::SessionConfig session = load_session_or_empty();
    if (!session.daytime_override.empty()) return session.daytime_override;
    const settings::MainToAll main = load_main_to_all_or_default();
    return naming_context_for_time(to_local_time(chr::system_clock::now()), main.daytime_segments).daytime;
}

// ---- templates ----------------------------------------------------------

std::string expand_placeholders(std::string_view tmpl, const NamingContext& ctx) {
    // Track 0 means no track number, and both track placeholders then expand to nothing. The table
    // below only holds views, so these strings must outlive it.
    std::string track2, track;
    if (ctx.track != 0) {
        track2 = fmt::format("{:02}", ctx.track);
        track = fmt::format("{}", ctx.track);
    }
    const std::pair<std::string_view, std::string_view> steps[] = {
        {"{datetime}", ctx.datetime},
        {"{date}", ctx.date},
        {"{year}", ctx.year},
        {"{time}", ctx.time},
        {"{weekday}", ctx.weekday},
        {"{daytime}", ctx.daytime},
        {"{sorthelper}", ctx.sorthelper},
        {"{sortierhilfe}", ctx.sorthelper},
        {"{track:02}", track2},
        {"{track}", track},
        {"{title}", ctx.title},
        {"{artist}", ctx.artist},
        {"{album}", ctx.album},
    };
    // The steps run one after another over the same text, so a value inserted early is searched by
    // the later steps: a title containing "{album}" gets the album filled in. Changing the order
    // changes such results. Unknown placeholders stay as written.
    std::string out(tmpl);
    for (const auto& [placeholder, value] : steps) replace_all(out, placeholder, value);
    return out;
}

std::string expand_template(std::string_view tmpl, const NamingContext& ctx) {
    // A blank template falls back to weekday, date and daytime. expand_path_template does not pass
    // through here, so a blank path template yields an empty path instead.
    if (trim_unicode_space(tmpl).empty()) return ctx.weekday + " " + ctx.date + " " + ctx.daytime;
    return expand_placeholders(tmpl, ctx);
}

std::string expand_template_now(std::string_view tmpl) {
    return expand_template(tmpl, naming_context_for_session());
}

std::string sanitize_path_component(std::string_view text) {
    // Control characters (a line break, a tab, an escape sequence) never
    // reach a name: each one becomes "_" like the reserved characters.
    std::string out = replace_control_characters(trim_unicode_space(text), "_");
    // Going byte by byte is correct for UTF-8, since these ASCII characters never occur inside a
    // multi-byte character. "AC/DC: Live" becomes "AC_DC_ Live".
    for (char& c : out) {
        switch (c) {
            case '"':
            case '*':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '\\':
            case '|':
                c = '_';
                break;
            default:
                break;
        }
    }
    // Trimmed a second time because the cut to the length limit can leave a space at the end.
    return std::string(trim_unicode_space(utf8_prefix(out, kMaxFileNameBytes)));
}

fs::path expand_path_template(std::string_view tmpl, const NamingContext& ctx) {
    // Placeholders are filled before the split, so a slash or backslash inside a value, such as a
    // title, also starts a new folder level.
    const std::string expanded = expand_placeholders(tmpl, ctx);
    fs::path out;
    std::size_t begin = 0;
    // The last part ends at the text's end, which puts begin one past it and stops the loop.
    // Leading or doubled separators give empty parts that are dropped, so the result is always
    // relative.
    while (begin <= expanded.size()) {
        std::size_t end = expanded.find_first_of("/\\", begin);
        if (end == std::string::npos) end = expanded.size();
        std::string part = sanitize_path_component(std::string_view(expanded).substr(begin, end - begin));
        // "." and ".." would lead out of the folder the path is joined to.
        if (!part.empty() && part != "." && part != "..") out /= part;
        begin = end + 1;
    }
    return out;
}

std::string title_file_stem(const std::vector<settings::TitlePart>& schema_parts, const std::vector<std::string>& texts,
                            std::uint32_t number) {
    std::string joined;
    // Parts and texts are paired by position; whichever list is longer has its surplus ignored.
    for (std::size_t i = 0; i < schema_parts.size() && i < texts.size(); ++i) {
        std::string_view t = trim_unicode_space(texts[i]);
        // Blank texts are skipped before the separator is added: "Andacht", "" and "Frieden" give
        // "Andacht - Frieden".
        if (t.empty()) continue;
        if (!joined.empty()) joined += " - ";
        joined += t;
    }
    std::string stem = sanitize_path_component(joined);
    // When nothing usable is left, the number makes the name, for example "Titel_07" for 7.
    if (stem.empty()) stem = fmt::format("Titel_{:02}", number);
    return stem;
}

// ---- session record -----------------------------------------------------

namespace {

// Whether a folder already holds a recording of an earlier session: audio in
// its raw file or markers (titles name markers; a run that recorded nothing
// leaves an empty title list and a log, which a new session may share).
bool holds_recording(const fs::path& dir) {
    std::error_code ec;
    const auto raw_size = fs::file_size(dir / "session.raw", ec);
    // A missing file sets ec and yields a huge size, so the error has to be checked before the
    // size.
    if (!ec && raw_size > 0) return true;
    // is_empty returns false on an error, so a marker folder that cannot be listed counts as
    // holding a recording.
    return fs::is_directory(dir / "marker", ec) && !fs::is_empty(dir / "marker", ec);
}

// The folder `dir`, or beside it "<name> (2)", "<name> (3)", … when it
// already holds a recording: a new session never joins an earlier one.
fs::path unused_session_dir(const fs::path& dir) {
    if (!holds_recording(dir)) return dir;
    const fs::path parent = dir.parent_path();
    const std::string name = to_utf8_lossy(dir.filename().native());
    for (unsigned n = 2; n < 100000; ++n) {
        // Each candidate starts from the original name, so the numbers do not pile up as "(2)
        // (2)". A folder that does not exist yet counts as unused.
        const fs::path next = parent / fs::path(fmt::format("{} ({})", name, n));
        if (!holds_recording(next)) return next;
    }
    return dir;
}

}  // namespace

// Goes on with the recorded session when its folder still exists and its capture was not marked as
// ended; nothing is written then. Otherwise it chooses a new folder, creates it and replaces the
// session record.
fs::path resolve_session_dir(const fs::path& target_dir) {
    if (auto session = settings::load_session_config(); session && !session->base_dir.empty()) {
        struct stat st {};
        // A record without this mark counts as still running.
        if (session->capture_ended.value_or(false))
            log::info(kLogTarget, "Sitzung {} wurde mit „Hintergrundprogramm beenden“ abgeschlossen – neue Sitzung",
                      session->base_dir);
        else if (::stat(session->base_dir.c_str(), &st) == 0)
            return fs::path(session->base_dir);
    }

    const settings::MainToAll main = load_main_to_all_or_default();
    // One moment names the folder and stamps its start.
    const auto now = chr::system_clock::now();
    const NamingContext ctx = naming_context_for_time(to_local_time(now), main.daytime_segments);
    fs::path relative = expand_path_template(main.path_template, ctx);
    // A template that leaves no usable part would make the target folder itself the session
    // folder, so the date and time step in.
    if (relative.empty()) relative = ctx.datetime;
    const fs::path dir = unused_session_dir(target_dir / relative);
    if (dir != target_dir / relative)
        log::info(kLogTarget, "Sitzungsordner {} enthält bereits eine Aufnahme – neue Sitzung in {}",
                  (target_dir / relative).string(), dir.string());

    // On failure the path is used and recorded all the same.
    if (auto made = create_dir_all(dir); !made)
        log::warn(kLogTarget, "Sitzungsordner {} nicht anlegbar: {}", dir.string(), made.error().to_string());

    // Starting from an empty record keeps the earlier session's daytime override and end mark out
    // of the new one.
    settings::SessionConfig rec;
    rec.base_dir = to_utf8_lossy(dir.native());
    const fs::path name = dir.filename();
    if (name != "." && name != "..") rec.session_id = to_utf8_lossy(name.native());
    rec.started_at = format_rfc3339_local(now);
    if (auto saved = settings::save_session_config(rec); !saved)
        log::warn(kLogTarget, "session.json speichern fehlgeschlagen: {}", saved.error().to_string());
    return dir;
}

// Without the record, the next resolve_session_dir starts a new session. The error is dropped, so
// callers do not learn of a failed removal.
void remove_session_file() {
    std::error_code ec;
    fs::remove(work_dir() / settings::kSessionConfigFile, ec);
}

// Gives the folder as recorded without checking that it exists, unlike resolve_session_dir.
std::optional<std::string> load_session_base_dir() {
    auto session = settings::load_session_config();
    if (!session || session->base_dir.empty()) return std::nullopt;
    return session->base_dir;
}

namespace {

// Loads session.json, changes one field and saves it; a record that does not
// load is left alone, a failed save is logged naming the field.
void update_session(std::string_view field, const std::function<void(settings::SessionConfig&)>& change) {
    auto session = settings::load_session_config();
    if (!session) return;
    change(*session);
    if (auto r = settings::save_session_config(*session); !r)
        log::warn(kLogTarget, "session.json ({}) speichern fehlgeschlagen: {}", field, r.error().to_string());
}

}  // namespace

// Writes the form that parse_rfc3339 reads back for naming_context_for_session.
void stamp_started_at(settings::SessionConfig& rec) {
    rec.started_at = format_rfc3339_local(chr::system_clock::now());
}

void stamp_session_started_at() {
    update_session("started_at", stamp_started_at);
}

// An empty name clears the override, and the daytime follows the clock again.
void save_daytime_override(std::string_view name) {
    update_session("Tageszeit-Override", [&](settings::SessionConfig& s) { s.daytime_override = std::string(name); });
}

}  // namespace tovu::settings
