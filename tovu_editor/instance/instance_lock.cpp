#include "instance/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "tovu/core/file_lock.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"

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

}  // namespace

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
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return unavailable(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        ::close(fd);
        return unavailable(S_ISREG(st.st_mode) ? err : EINVAL);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            const std::int32_t holder = pid_in_lock_file(fd);
            ::close(fd);
            return InstanceLock(State::HeldByOther, -1, holder, std::nullopt);
        }
        ::close(fd);
        return unavailable(err);
    }
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(fd, 0) == 0) (void)write_all_at_fd(fd, std::as_bytes(std::span(pid.data(), pid.size())), 0);
    return InstanceLock(State::Held, fd, 0, std::nullopt);
}

}  // namespace tovu::editor
