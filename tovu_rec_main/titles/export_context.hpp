// Where a title's files lie and what they are called: the WAV in the session
// folder, the MP3 in the export folder below the expanded export path
// template, both named "<nn> <name parts>". A file the title received under
// an earlier name is found again through the session's record of its own
// exports (export_record.hpp), never by its name alone. Nothing is cached:
// every context reads the settings files anew.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "titles/export_record.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec {

class MarkerStore;

// What a title job knows about the running session; built once at start-up.
struct ExportSession {
    std::filesystem::path raw_path;     // headerless interleaved 32-bit float frames
    std::filesystem::path export_dir;   // export folder, "~/" already expanded
    std::filesystem::path session_dir;  // title WAV files go here
    std::shared_ptr<MarkerStore> markers;
    // What this session exported itself; without it no file counts as a
    // title's own.
    std::shared_ptr<ExportRecord> exports;
    // Set only when a past recording is reviewed; a live session takes its
    // time from session.json.
    std::optional<std::chrono::local_seconds> naming_time;
    std::uint64_t channels = 1;  // 0 reads as 1
    std::uint32_t sample_rate = 0;
    // Why the raw file may not be read now (the capture began a new one in
    // another format than channels and sample_rate), or none. Unset: none.
    std::function<std::optional<std::string>()> raw_refusal{};
};

// What raw_refusal says.
inline std::optional<std::string> raw_refused(const ExportSession& session) {
    return session.raw_refusal ? session.raw_refusal() : std::nullopt;
}

struct ExportContext {
    std::filesystem::path wav_dir;
    std::filesystem::path export_dir;
    std::string export_path_template;
    settings::TitleSchema title_schema;
    settings::NamingContext naming;  // title, artist and album empty, track 0
    // The names (after their numbers) the list's titles have now: a file
    // under one of them is that title's, never another title's earlier file
    // (a title renumbered away leaves its file under its former number).
    std::vector<std::string> names_taken;
    std::shared_ptr<const ExportRecord> exports;  // the session's
};

// Reads main_to_all.json and main_config.json (their defaults when they
// cannot be loaded) and session.json for a live session.
ExportContext build_export_context(const ExportSession& session);
// Fills `names_taken` from the titles as they are now.
void note_title_names(ExportContext& context, const settings::TrackList& titles);
// A title file's stem without its leading number ("05 Meier - Alt" gives
// "Meier - Alt").
std::string name_after_number(std::string_view stem);

// The context with a title's values filled in (track 0 means none).
settings::NamingContext naming_context_with_title(settings::NamingContext context, std::string_view title,
                                                  std::string_view artist, std::string_view album, std::uint32_t track);

// "05 Predigt - Meier - Gnade": the track number with at least two digits
// (none when it is 0) and the title's name parts under the schema ("Titel_<nn>"
// of `position`, the title's 1-based place in the list, when none is left).
// The name parts are cut at a character boundary so that the stem takes at
// most kMaxTitleStemBytes (the number stays; the tags keep the whole title).
std::string title_file_stem(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position);
// A title file's stem leaves room for the longest name written beside it
// within kMaxFileNameBytes: the atomic writer's "<name>.<16 hex digits>.tmp"
// (21 bytes more) of its longest sidecar ("<stem>.json").
inline constexpr std::size_t kMaxTitleStemBytes = tovu::settings::kMaxFileNameBytes - 21 - 5;
// Whether the title's name parts were cut to make its stem.
bool title_file_stem_cut(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position);
std::filesystem::path title_wav_path(const ExportContext& context, const settings::TrackEntry& title,
                                     std::uint32_t position);
std::filesystem::path title_export_path(const ExportContext& context, const settings::TrackEntry& title,
                                        std::uint32_t position);

// The first entry of `folder` (in listing order) other than `expected` whose
// extension is `extension` (three letters, ASCII case ignored) and whose name
// begins with a digit run equal to `number` written with two digits or plain;
// export work files and files under a name in `taken` (see
// ExportContext::names_taken) are no candidates.
// None for number 0 or a folder that cannot be listed.
std::optional<std::filesystem::path> find_track_file(const std::filesystem::path& folder, std::uint32_t number,
                                                     const std::filesystem::path& expected, std::string_view extension,
                                                     std::span<const std::string> taken = {});
// A work file that earlier versions' exports wrote under a fixed name and
// then renamed into place ("05 A.export.tmp.mp3", "05 A.retag.tmp.mp3"); one
// may be left from a crash. Never a title's file, however it is numbered.
// (Exports now write "<name>.mp3.<16 hex>.tmp", see is_title_mp3_temp.)
bool is_export_work_file(std::string_view name);

// The title's own WAV / MP3 (see ExportRecord) when it lies under another
// name than the title's current one; files of other sessions or of nobody
// are never found.
std::optional<std::filesystem::path> find_title_wav(const ExportContext& context, const settings::TrackEntry& title,
                                                    std::uint32_t position);
std::optional<std::filesystem::path> find_exported_file(const ExportContext& context, const settings::TrackEntry& title,
                                                        std::uint32_t position);
// Whether `path` is the title's own export of `kind`.
bool owns_export(const ExportContext& context, ExportKind kind, const settings::TrackEntry& title,
                 const std::filesystem::path& path);

// Moves a file to its current name (creating the target folder); gives the
// new path, or an Io error whose message is the German text to show
// ("Zielordner anlegen: …", "Umbenennen <alt> → <neu>: …").
Result<std::filesystem::path> rename_exported_file(const std::filesystem::path& old_path,
                                                   const std::filesystem::path& new_path);

}  // namespace tovu::rec
