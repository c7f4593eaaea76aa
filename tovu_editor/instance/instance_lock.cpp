#include "instance/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "tovu/core/file_lock.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

// The decimal PID a lock file names, 0 when it names none.
std::int32_t pid_in_lock_file(int fd) {
    char buf[32];
    const ssize_t n = pread_full(fd, buf, sizeof buf, 0);
    if (n <= 0) return 0;
    const auto value = parse_decimal<std::uint32_t>(trim_unicode_space(std::string_view(buf, std::size_t(n))));
    if (!value || *value == 0 || *value > 0x7fffffffU) return 0;
    return static_cast<std::int32_t>(*value);
}

// Whether the holder a lock file names may hold it: a live program of the
// suite running as this user.
bool rightful_holder(std::int32_t pid) {
    return pid > 0 && is_own_user_process(pid) && is_suite_program_alive(pid);
}

}  // namespace

int replace_lock_file(const fs::path& path, int& err) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t noise = 0;
        if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != sizeof noise)
            noise = std::uint64_t(::getpid()) << 32 ^ std::uint64_t(attempt);
        fs::path fresh = path;
        fresh += fmt::format(".{:016x}.new", noise);
        const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            err = errno;
            return -1;
        }
        // Nobody else knows the new file yet: the lock is free.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
            err = errno;
            ::unlink(fresh.c_str());
            ::close(fd);
            return -1;
        }
        return fd;
    }
    err = EEXIST;
    return -1;
}

int open_own_lock_file(const fs::path& path, int& err) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        err = errno;
        // A file of another user that this one may not write.
        if (err == EACCES) return replace_lock_file(path, err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return -1;
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        return replace_lock_file(path, err);
    }
    // Written by an earlier version for everyone to read: from now on
    // nobody else can open it.
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
        err = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_),
      fd_(std::exchange(other.fd_, -1)),
      holder_(other.holder_),
      error_(std::move(other.error_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        state_ = other.state_;
        fd_ = std::exchange(other.fd_, -1);
        holder_ = other.holder_;
        error_ = std::move(other.error_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    release();
}

void InstanceLock::release() {
    // Closing the descriptor releases the lock; the file stays.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

InstanceLock InstanceLock::acquire(const fs::path& guarded) {
    const fs::path path = lock_path_for(guarded);
    auto unavailable = [](int err) { return InstanceLock(State::Unavailable, -1, 0, io_error_errno(err)); };
    int err = 0;
    int fd = open_own_lock_file(path, err);
    if (fd < 0) return unavailable(err);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        if (err != EWOULDBLOCK) {
            ::close(fd);
            return unavailable(err);
        }
        const std::int32_t holder = pid_in_lock_file(fd);
        ::close(fd);
        if (rightful_holder(holder)) return InstanceLock(State::HeldByOther, -1, holder, std::nullopt);
        // Held by a process that is no editor of this user (one of another
        // user that opened the file while everybody could): a new file of
        // our own takes its place, and the old holder holds nothing.
        log::warn("tovu_editor::singleton",
                  "Instanz-Sperre {} gehalten von einem Prozess, der kein Editor dieses Benutzers ist "
                  "(Datei nennt PID {}) – neue Sperrdatei angelegt",
                  path.string(), holder);
        fd = replace_lock_file(path, err);
        if (fd < 0) return unavailable(err);
    }
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(fd, 0) == 0) (void)write_all_at_fd(fd, std::as_bytes(std::span(pid.data(), pid.size())), 0);
    return InstanceLock(State::Held, fd, 0, std::nullopt);
}

}  // namespace tovu::editor
