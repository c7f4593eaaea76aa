// The editor's single-instance lock: an exclusive flock on tovu_editor.lock
// in the work folder, held for the life of the process, the capture
// program's form. The file holds the holder's process ID as decimal text and
// stays when the lock is released; a holder that dies releases the lock at
// once, so neither a stale file nor a reused process ID blocks a start. The
// file is never opened through a symbolic link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tovu/core/error.hpp"

namespace tovu::editor {

namespace fs = std::filesystem;

class InstanceLock {
public:
    enum class State {
        Held,         // this process holds the lock
        HeldByOther,  // another process holds it; holder() names it
        Unavailable,  // the lock file cannot be opened or locked; error() says why
    };

    // Takes the lock of `guarded` (its file: lock_path_for(guarded)) without waiting.
    static InstanceLock acquire(const fs::path& guarded);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    ~InstanceLock();

    State state() const { return state_; }
    // HeldByOther: the PID the file names (0 when it names none).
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

}  // namespace tovu::editor
