/*
 * Guards a work folder with a non-blocking flock and lets a refused start ask the running program
 * for its window. acquire() returns an object that owns the locked descriptor, so the lock lasts
 * as long as that object. Failing to open or lock the file comes back as a state.
 */
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/files.hpp"

namespace tovu::verazed {

InstanceLock::InstanceLock(State state, std::filesystem::path path, int fd, std::optional<BaseError> error)
    : state_(state), path_(std::move(path)), fd_(fd), error_(std::move(error)) {}

// The source is left with -1, so its destructor cannot close the descriptor and drop the lock.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_),
      path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_)) {}

InstanceLock::~InstanceLock() {
    // Closing the descriptor releases the lock; the file stays.
    if (fd_ >= 0) ::close(fd_);
}

InstanceLock InstanceLock::acquire(const std::filesystem::path& work_dir) {
    const std::filesystem::path path = work_dir / kInstanceLockFile;
    std::error_code ec;
    // The error is not looked at: without the folder, open() below fails and supplies the reason.
    std::filesystem::create_directories(work_dir, ec);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLock(State::Unavailable, path, -1, io_error_errno(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return InstanceLock(State::HeldByOther, path, -1, std::nullopt);
        return InstanceLock(State::Unavailable, path, -1, io_error_errno(err));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied only under the lock, so a refused start leaves the holder's ID intact. A failed
    // write is ignored; the lock holds without it.
    if (::ftruncate(fd, 0) == 0) (void)write_all_fd(fd, std::as_bytes(std::span(pid.data(), pid.size())));
    return InstanceLock(State::Held, path, fd, std::nullopt);
}

void report_running_instance(const std::filesystem::path& lock_path, std::string_view shm_name) {
    std::string text = fmt::format(
        "tovu_verazed läuft bereits für diesen Arbeitsordner ({}); dieser Start wird beendet, das Fenster der "
        "laufenden Aufnahme wird angezeigt.\n",
        lock_path.parent_path().string());
    // The header must prove valid before the request is written into the mapping.
    if (auto shm = audio::open_shm(shm_name); shm && audio::audio_shm_header_valid(*shm))
        audio::request_show_window(*shm);
    else
        text += "Das Fenster der laufenden Aufnahme konnte nicht angefordert werden.\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tovu::verazed
