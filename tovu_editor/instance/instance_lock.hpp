// The editor's single-instance lock: an exclusive flock on tovu_editor.lock
// in the work folder, held for the life of the process, the capture
// program's form. The file holds the holder's process ID as decimal text and
// stays when the lock is released; a holder that dies releases the lock at
// once, so neither a stale file nor a reused process ID blocks a start. The
// file is never opened through a symbolic link.
//
// The lock is this user's alone: the file is made readable and writable by
// its owner only (an older file that others could open is narrowed), and a
// file of another owner is replaced by a new one. A flock counts as held
// only while the file names a live program of the suite that runs as this
// user; anyone else holding it (another user who opened the file while it
// was readable, a process that is no editor) is shut out by a new lock file
// in its place. Callers serialise acquire() between processes (the mailbox
// lock): a holder has always written its process ID by the time another
// start looks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tovu/core/error.hpp"

namespace tovu::editor {

class InstanceLock {
public:
    enum class State {
        Held,         // this process holds the lock
        HeldByOther,  // another process holds it; holder() names it
        Unavailable,  // the lock file cannot be opened or locked; error() says why
    };

    // Takes the lock of `guarded` (its file: lock_path_for(guarded)) without waiting.
    static InstanceLock acquire(const std::filesystem::path& guarded);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    ~InstanceLock();

    State state() const { return state_; }
    // HeldByOther: the PID the file names (a live program of the suite of this user).
    std::int32_t holder() const { return holder_; }
    const std::optional<BaseError>& error() const { return error_; }
    // Lets go of the lock (also done by destruction).
    void release();

private:
    InstanceLock(State state, int fd, std::int32_t holder, std::optional<BaseError> error)
        : state_(state), fd_(fd), holder_(holder), error_(std::move(error)) {}
    State state_;
    int fd_ = -1;
    std::int32_t holder_ = 0;
    std::optional<BaseError> error_;
};

// The lock file at `path` opened for reading and writing as this user's own
// (see above): created with mode 0600, an older file of this user narrowed
// to 0600, a regular file of another owner replaced by a new one. A symbolic
// link is not followed (ELOOP). -1 with `err` set on failure.
int open_own_lock_file(const std::filesystem::path& path, int& err);
// Puts a new, empty lock file of this user at `path` in place of whatever
// file is there (someone else may hold that one) and returns it, already
// locked (LOCK_EX) by the caller. -1 with `err` set on failure.
int replace_lock_file(const std::filesystem::path& path, int& err);

}  // namespace tovu::editor
