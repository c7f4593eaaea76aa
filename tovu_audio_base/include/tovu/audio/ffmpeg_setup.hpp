// Which ffmpeg executable the suite starts, and the settings page's
// install/update requests for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tovu/core/error.hpp"

namespace tovu::audio {

// The executable to start, first match wins: TOVU_FFMPEG (set, not empty and
// existing), the work-folder copy ~/.tovuRecorder/ffmpeg/ffmpeg or its
// unpacked form ~/.tovuRecorder/ffmpeg/bin/ffmpeg, ffmpeg or ffmpeg/bin/ffmpeg
// in the program's own folder, else the bare name "ffmpeg" for the search
// path. A place holding a folder (the unpacked bundle "ffmpeg" beside the
// program) is passed over when a later place or the search path holds a
// program; otherwise the first such folder is returned (it is what exists).
// Never fails.
std::filesystem::path find_ffmpeg();

// find_ffmpeg()'s result when something exists at that path; for the bare
// name, the program the search path holds (else it is tested relative to the
// current working folder).
std::optional<std::filesystem::path> ffmpeg_path_if_exists();

// The work-folder copy: ~/.tovuRecorder/ffmpeg/ffmpeg, whether or not it exists.
std::filesystem::path ffmpeg_local_path();

// Install (force false) or update (force true) the work-folder copy. On Linux
// nothing is downloaded: an existing copy (ffmpeg/ffmpeg, else
// ffmpeg/bin/ffmpeg in the work folder) is accepted when force is false,
// every other request ends with a hint to the package manager (Audio case,
// detail Ffmpeg: the hint is the display form).
Result<std::filesystem::path> install_ffmpeg(bool force);

}  // namespace tovu::audio
