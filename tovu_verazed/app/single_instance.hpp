// One capture program per work folder: an exclusive lock (flock) on
// tovu_verazed.lock in the work folder, held for the life of the process.
// The file holds the holder's process ID as decimal text. A second start
// with the same work folder finds the lock taken, asks the running program
// to show its window (the show-window request of the audio shared memory)
// and ends without touching anything else.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tovu/core/error.hpp"

namespace tovu::verazed {

inline constexpr std::string_view kInstanceLockFile = "tovu_verazed.lock";
// Exit status of a second start.
inline constexpr int kExitAlreadyRunning = 2;

class InstanceLock {
public:
    enum class State {
        Held,         // this process holds the lock
        HeldByOther,  // another process holds it
        Unavailable,  // the lock file cannot be made (no lock; the program runs on)
    };

    // Takes the lock in `work_dir` (creating the folder and the file) without
    // waiting.
    static InstanceLock acquire(const std::filesystem::path& work_dir);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&&) = delete;
    ~InstanceLock();

    State state() const { return state_; }
    const std::filesystem::path& path() const { return path_; }
    // Why the lock is unavailable.
    const std::optional<BaseError>& error() const { return error_; }

private:
    InstanceLock(State state, std::filesystem::path path, int fd, std::optional<BaseError> error);

    State state_;
    std::filesystem::path path_;
    int fd_ = -1;
    std::optional<BaseError> error_;
};

// The second start: the German message on the standard error output and the
// running program's window shown through the shared memory named `shm_name`.
void report_running_instance(const std::filesystem::path& lock_path, std::string_view shm_name);

}  // namespace tovu::verazed
