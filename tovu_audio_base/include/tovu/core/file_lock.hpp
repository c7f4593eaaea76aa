// Lock files beside guarded files: "<name>.lock" holding the holder's
// process ID as decimal text. The editor keeps one beside every audio file
// it has open; the other programs of the suite ask whether a file is held
// before they write it.
//
// A lock file is never followed when it is a symbolic link: reading such a
// file counts as free and writing it fails, so nothing the link points to
// is touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "tovu/core/error.hpp"

namespace tovu {

// The path with ".lock" appended to its file name, in the same folder
// (song.wav → song.wav.lock; a path without a file name gives ".lock").
std::filesystem::path lock_path_for(const std::filesystem::path& path);

// The process ID of another live program of the suite that holds the file's
// lock, or nothing when the file is free: a missing, unreadable or linked
// lock file, text that is no positive 32-bit decimal number (an optional
// sign and surrounding white space allowed), the own process ID, a dead
// process or a live process of another program.
std::optional<std::int32_t> is_file_locked(const std::filesystem::path& path);

// A lock this process wrote. Releasing it (also by destruction) deletes the
// lock file only when it was the last lock of this process on that file (a
// load given up while the file is open, or loaded again, holds a second one,
// and whichever ends first leaves the file to the other) and the file still
// names this process: one that now names another process stays.
class FileLock {
public:
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    const std::filesystem::path& lock_path() const { return lock_path_; }
    void release();

private:
    friend struct LockTaker;
    explicit FileLock(std::filesystem::path lock_path) : lock_path_(std::move(lock_path)), held_(true) {}
    std::filesystem::path lock_path_;
    bool held_ = false;  // false: released or moved from
};

struct AlreadyLocked {
    std::int32_t pid = 0;
};

// The lock taken, held by another live program of the suite, or the error of
// writing the lock file.
using LockOutcome = std::variant<FileLock, AlreadyLocked, BaseError>;

// Takes the lock unless is_file_locked names a holder: writes the own process
// ID into the lock file (created or truncated, never through a link).
LockOutcome acquire_file_lock(const std::filesystem::path& path);

}  // namespace tovu
