// A title as a WAV file in the session folder: its sample range cut out of
// the raw file, the silence and pause regions inside it left out on request,
// normalised to a target true peak on request, in the configured sample
// format, written block by block through a temporary file and renamed into
// place, with the recording-folder marker sidecar beside it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/marker_sidecar.hpp"
#include "titles/export_context.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::title_export {

// What a title job ends with: its value, or the German text to show.
template <class T>
using JobResult = std::expected<T, std::string>;

// The job's copy of a title: a title without a track number takes its
// position in the list.
settings::TrackEntry numbered_copy(settings::TrackEntry title, std::uint32_t position);

// Moves the title's bounds to the current positions of its start and end
// markers (when they still exist); true when a bound changed.
bool follow_moved_markers(settings::TrackEntry& title, const std::vector<settings::Marker>& markers);

// The parts of [start, end) that stay when the skip ranges lying wholly
// inside the title are left out (overlapping ranges count once).
std::vector<FrameRange> keep_segments(std::uint64_t start, std::uint64_t end, const std::vector<FrameRange>& skips);

// The session's markers as they are now.
std::vector<settings::Marker> current_markers(const ExportSession& session);

// main_to_all.json (its defaults when it cannot be loaded).
settings::MainToAll load_export_settings();

// Writes the marker sidecar of `file` in `format` (None: nothing) with the
// markers as they are now; a failure is only logged, naming `where`
// ("Aufnahmeordner", "Exportordner").
void write_sidecar(const std::filesystem::path& file, const settings::TrackEntry& title, const ExportSession& session,
                   settings::MarkerExportFormat format, bool skip, std::string_view where);

// True when the path's metadata can be read (a file lies there).
bool file_present(const std::filesystem::path& path);

// Writes the title's WAV (replacing an existing one), records it as the
// title's own and writes its recording-folder sidecar; gives the WAV's path. A failure leaves the previous WAV as it
// was and no temporary file behind.
JobResult<std::filesystem::path> write_title_wav(const ExportSession& session, const settings::TrackEntry& title,
                                                 std::uint32_t position);

// The temporary files of a title WAV's and a title MP3's atomic writes:
// "<title>.wav.<16 hex digits>.tmp", "<title>.mp3.<16 hex digits>.tmp".
bool is_title_wav_temp(std::string_view name);
bool is_title_mp3_temp(std::string_view name);

// The name start of an MP3 export's 16-bit intermediate in the temporary
// folder ("tovu_mp3_<pid>_<random>.wav").
inline constexpr const char* kMp3IntermediatePrefix = "tovu_mp3";
// Files an MP3 export or re-tag works in that a killed program may leave:
// an intermediate in the temporary folder; an MP3 being written beside its
// target (also under the fixed names of earlier versions).
bool is_mp3_intermediate(std::string_view name);
bool is_mp3_work_file(std::string_view name);

// Removes the temporary files of title WAV writes, MP3 encodes and re-tags
// that a killed program left in the session's WAV folder, the titles' export
// folders and the temporary folder; those of jobs running now stay.
void remove_stale_title_files(const ExportSession& session, const std::vector<settings::TrackEntry>& titles);
// The same on a thread of its own ("tovu-stale-files") among `workers`, away
// from the UI thread.
void start_stale_title_file_removal(tovu::ui::WorkerPool& workers, ExportSession session,
                                    std::vector<settings::TrackEntry> titles);

}  // namespace tovu::rec::title_export
