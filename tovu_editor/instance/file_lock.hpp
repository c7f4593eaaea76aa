// Lock files: "<name>.lock" beside a guarded path, holding the holder's
// process ID as decimal text. The lock itself is an exclusive flock on that
// file, so a holder that dies releases it at once and a stale file or a
// reused process ID never blocks anybody; the text only names the holder.
// The editor guards its single instance (tovu_editor in the work folder)
// and every open audio file this way.
//
// Lock files are opened without following a symbolic link. Within one
// process a path is locked once: taking it again shares the held lock, and
// the file is released when the last holder lets go, so a late job can never
// release a lock that a newer holder of the same file relies on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "tovu/core/error.hpp"

namespace tovu::editor {

namespace fs = std::filesystem;

// song.wav → song.wav.lock in the same folder; a path without a file name
// gives ".lock" in its folder.
fs::path lock_path_for(const fs::path& path);

// A lock this process holds. Copies share it; the lock file is unlocked, and
// deleted while it still names this process, when the last copy is released
// or destroyed.
class FileLock {
public:
    FileLock() = default;
    bool held() const { return held_ != nullptr; }
    // The lock file's path (empty when not held).
    const fs::path& lock_path() const;
    // Lets go of this copy.
    void release() { held_.reset(); }

    struct Held;

private:
    explicit FileLock(std::shared_ptr<Held> held) : held_(std::move(held)) {}
    friend struct LockOutcome acquire_file_lock(const fs::path& path);
    std::shared_ptr<Held> held_;
};

struct LockOutcome {
    enum class Kind {
        Acquired,       // `lock` holds it
        AlreadyLocked,  // another process holds it; `holder` is the PID its file names (0 when unreadable)
        Io,             // the lock file cannot be opened or written; `error` says why
    };
    Kind kind = Kind::Io;
    FileLock lock;
    std::int32_t holder = 0;
    std::optional<BaseError> error;
};

// Takes the lock of `path` (its file: lock_path_for(path)) without waiting.
LockOutcome acquire_file_lock(const fs::path& path);

// Lets go of the lock (as FileLock::release).
void release_file_lock(FileLock& lock);

}  // namespace tovu::editor
