// A title as MP3 with ID3 tags in the export folder, encoded by the ffmpeg
// program from a 16-bit intermediate of the title's WAV; and the re-tag job
// that moves a title's files to its current name and rewrites the tags
// without encoding again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/title_wav.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::rec::title_export {

using Id3Tags = std::vector<std::pair<std::string, std::string>>;

// "title" (always), then "artist", "album", "genre", "comment" when not empty,
// from the title's name parts as the schema's parts assign them.
Id3Tags id3_tags(const settings::TrackEntry& title, const std::vector<settings::TitlePart>& schema_parts);

// The artist the tags give the title (its "artist" tag; empty when it has none).
std::string id3_artist(const settings::TrackEntry& title, const std::vector<settings::TitlePart>& schema_parts);

// The ffmpeg arguments of the encoding and of the re-tag run.
std::vector<std::string> mp3_encode_args(const std::filesystem::path& input, std::uint32_t bitrate, const Id3Tags& tags,
                                         std::uint32_t track, const std::filesystem::path& output);
std::vector<std::string> retag_args(const std::filesystem::path& input, const Id3Tags& tags, std::uint32_t track,
                                    const std::filesystem::path& output);

// Encodes the title (writing its WAV first when the title's own is not under
// its name), writes the export-folder sidecar and records the MP3 as the
// title's own; gives the MP3's path. ffmpeg writes a temporary
// sibling that replaces the MP3 only when it succeeded.
JobResult<std::filesystem::path> export_title_mp3(const ExportSession& session, const settings::TrackEntry& title,
                                                  std::uint32_t position);

// Moves the title's own WAV under an earlier name to the current one and
// re-tags its own MP3 (under its current or an earlier name) into its
// current name; another session's file under a title's name is never
// touched. Gives the done steps joined with " + ".
JobResult<std::string> retag_title(const ExportSession& session, const settings::TrackEntry& title,
                                   std::uint32_t position, const settings::TrackList& titles = {});

}  // namespace tovu::rec::title_export
