// Name templates ("{date} {sorthelper} {daytime}"), daytime segments, and
// the session record operations: where the session folder lies, its start
// time and the operator's daytime choice (session.json).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"

namespace tovu::settings {

// The values of one template expansion.
struct NamingContext {
    std::string date;        // 2025-03-01
    std::string year;        // 2025
    std::string time;        // 193012
    std::string datetime;    // 2025-03-01_193012
    std::string daytime;     // name of the daytime segment, or empty
    std::string sorthelper;  // sort text of that segment, or empty
    std::string weekday;     // Mo Di Mi Do Fr Sa So
    std::string title;
    std::string artist;
    std::string album;
    std::uint32_t track = 0;  // 0 means none

    bool operator==(const NamingContext&) const = default;
};

// ---- time ---------------------------------------------------------------

// The moment as local date and time of the machine's time zone.
std::chrono::local_seconds to_local_time(std::chrono::system_clock::time_point t);

// RFC 3339 in local time with its offset: 2025-03-01T19:30:12.500+01:00.
// The fraction has 3, 6 or 9 digits (the fewest that hold the nanoseconds
// exactly) and is left out when zero; UTC is written as +00:00.
std::string format_rfc3339_local(std::chrono::system_clock::time_point t);

// Parses an RFC 3339 time stamp (date, "T", time, optional fraction, "Z" or
// an offset); none when the text is not one.
std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> parse_rfc3339(std::string_view text);

// ---- daytime segments and contexts --------------------------------------

// The (sort, name) of the segment in force at hour:minute. Segments whose
// start is not a valid "H:MM" are ignored; before the earliest start the
// latest segment is still in force (it runs past midnight). Both texts are
// empty when no segment has a valid start.
std::pair<std::string, std::string> daytime_for_time(const std::vector<settings::DaytimeSegment>& segments,
                                                     unsigned hour, unsigned minute);

// Date and time forms, weekday and daytime of a local moment; the title
// values stay empty.
NamingContext naming_context_for_time(std::chrono::local_seconds t,
                                      const std::vector<settings::DaytimeSegment>& segments);

// The context of the running session: its start time (now when unknown)
// and the daytime segments of the settings; the operator's daytime override
// wins over the segment of the start time.
NamingContext naming_context_for_session();

// The daytime name in force now for the running session: the override when
// one is set, else the segment of the present time.
std::string current_daytime_name();

// ---- templates ----------------------------------------------------------

// Replaces the placeholders one after another: {datetime} {date} {year}
// {time} {weekday} {daytime} {sorthelper} {sortierhilfe} {track:02} {track}
// {title} {artist} {album}. Other text in braces stays.
std::string expand_placeholders(std::string_view tmpl, const NamingContext& ctx);

// The template expanded with `ctx`; a blank template gives
// "<weekday> <date> <daytime>".
std::string expand_template(std::string_view tmpl, const NamingContext& ctx);
// expand_template with the session's context.
std::string expand_template_now(std::string_view tmpl);

// The longest file or folder name the file systems take (bytes of UTF-8).
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Trims white space, replaces the characters " * / : < > ? \ | and every
// control character (C0, DEL, C1) with "_" and cuts the result to
// kMaxFileNameBytes at a character boundary.
std::string sanitize_path_component(std::string_view text);

// Expands the template and turns it into a relative path: split at "/" and
// "\", every part sanitized, empty parts and the parts "." and ".." dropped,
// so the result never leaves the folder it is joined to. Empty when nothing
// remains.
std::filesystem::path expand_path_template(std::string_view tmpl, const NamingContext& ctx);

// File name stem of a title: its part texts (one per schema part, missing
// ones empty, extra ones ignored), trimmed, empty ones dropped, joined with
// " - " and sanitized; "Titel_NN" when nothing remains.
std::string title_file_stem(const std::vector<settings::TitlePart>& schema_parts, const std::vector<std::string>& texts,
                            std::uint32_t number);

// ---- session record -----------------------------------------------------

// The session folder below the (already expanded) record folder. Reuses the
// folder recorded in session.json while it exists and its capture was not
// ended (`capture_ended`); otherwise names a new one
// from the path template (with " (2)", " (3)", … appended when that folder
// already holds an earlier recording: audio or markers), creates it
// and records it with the start time.
// Never fails.
std::filesystem::path resolve_session_dir(const std::filesystem::path& target_dir);

// Deletes session.json; every error is ignored.
void remove_session_file();

// The recorded session folder, when session.json loads and names one.
std::optional<std::string> load_session_base_dir();

// Sets started_at to now and saves; a failed save is logged.
void stamp_session_started_at();
// Sets the record's start to now (what stamp_session_started_at stores).
void stamp_started_at(settings::SessionConfig& rec);

// Stores the operator's daytime choice (empty clears it); a failed save is
// logged.
void save_daytime_override(std::string_view name);

}  // namespace tovu::settings
