// Lock files beside files a program of the suite has open for editing: the
// file's name followed by ".lock", holding that program's process ID.
#pragma once

#include <cstdint>
#include <filesystem>

namespace tovu {

// "<folder>/<name>.lock" for "<folder>/<name>".
std::filesystem::path lock_path_for(const std::filesystem::path& path);

struct FileLockState {
    bool locked = false;
    std::int32_t pid = 0;  // the holder, when locked
};

// Whether a live program of the suite other than this one holds the lock of
// `path`. A missing, unreadable or malformed lock file, a PID of 0 or less,
// this process's own PID, an ended process and a process of another program
// hold no lock.
FileLockState is_file_locked(const std::filesystem::path& path);

}  // namespace tovu
