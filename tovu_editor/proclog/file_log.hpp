// The processing log beside each edited file ("song.wav" → "song.wav.log"):
// every step that changes the file on disk or its loudness appends an
// entry, for people to read later:
//
//   === 2025-03-01 19:30:12 – Gespeichert ===
//   <detail, trimmed, when not empty>
//   <empty line>
//
// The time is local. The log takes the audio file's mode (read and write
// bits) when the file exists. A log that cannot be written only gives the warning
// "Verarbeitungs-Log {} nicht schreibbar: {}" (target tovu_editor::file_log);
// the step that called it is not affected. Safe from any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovu::editor {

// The log's path beside `audio_path`.
std::filesystem::path file_log_path(const std::filesystem::path& audio_path);

// One entry, as appended.
std::string format_file_log_entry(std::chrono::system_clock::time_point when, std::string_view message,
                                  std::string_view detail);

void append_file_log(const std::filesystem::path& audio_path, std::string_view message, std::string_view detail);
void append_file_log(const std::filesystem::path& audio_path, std::string_view message, std::string_view detail,
                     std::chrono::system_clock::time_point when);

}  // namespace tovu::editor
