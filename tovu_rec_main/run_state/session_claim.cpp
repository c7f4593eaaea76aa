#include "run_state/session_claim.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>
#include <variant>

namespace tovu::rec::run_state {

namespace fs = std::filesystem;

namespace {

void set_error(std::optional<BaseError>* error, int err, const fs::path& dir) {
    if (error != nullptr) *error = io_error_errno(err, (dir / kSessionClaimFile).string());
}

// The folder's lock file opened (its descriptor), or why not: `gone` where
// the folder is, `failed` (with its error) where it cannot be made.
std::variant<int, SessionClaim::Outcome> open_lock_file(const fs::path& dir, std::optional<BaseError>* error) {
    const fs::path path = dir / kSessionClaimFile;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    const int err = errno;
    if (err == ENOENT) return SessionClaim::Outcome::gone;
    set_error(error, err, dir);
    return SessionClaim::Outcome::failed;
}

// Whether the locked file is still the one under its name in `dir`: a
// folder deleted (or deleted and made anew) while the lock was awaited
// leaves the descriptor on a file without that name.
bool still_named(int fd, const fs::path& dir) {
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0) return false;
    const fs::path path = dir / kSessionClaimFile;
    if (::lstat(path.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

SessionClaim::SessionClaim(SessionClaim&& other) noexcept
    : dir_(std::move(other.dir_)), fd_(std::exchange(other.fd_, -1)) {}

SessionClaim& SessionClaim::operator=(SessionClaim&& other) noexcept {
    if (this != &other) {
        release();
        dir_ = std::move(other.dir_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

SessionClaim::~SessionClaim() {
    release();
}

void SessionClaim::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

SessionClaim::Outcome SessionClaim::share(const fs::path& dir, std::chrono::milliseconds wait, SessionClaim& out,
                                          std::optional<BaseError>* error) {
    out.release();
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto opened = open_lock_file(dir, error);
        if (const auto* why = std::get_if<Outcome>(&opened)) return *why;
        const int fd = std::get<int>(opened);
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            if (still_named(fd, dir)) {
                out.dir_ = dir;
                out.fd_ = fd;
                return Outcome::held;
            }
            ::close(fd);
            return Outcome::gone;
        }
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) {
            set_error(error, err, dir);
            return Outcome::failed;
        }
        // An instance deletes the folder now: it ends within moments.
        if (std::chrono::steady_clock::now() >= end) {
            set_error(error, err, dir);
            return Outcome::failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SessionClaim::Outcome SessionClaim::alone(const fs::path& dir, SessionClaim& out, std::optional<BaseError>* error) {
    out.release();
    const auto opened = open_lock_file(dir, error);
    if (const auto* why = std::get_if<Outcome>(&opened)) return *why;
    const int fd = std::get<int>(opened);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Outcome::taken;
        set_error(error, err, dir);
        return Outcome::failed;
    }
    if (!still_named(fd, dir)) {
        ::close(fd);
        return Outcome::gone;
    }
    out.dir_ = dir;
    out.fd_ = fd;
    return Outcome::held;
}

bool SessionClaim::shared_with_others() {
    if (fd_ < 0) return false;
    const fs::path dir = dir_;
    release();
    SessionClaim probe;
    const Outcome outcome = alone(dir, probe);
    if (outcome == Outcome::held) {
        // Back to a shared claim on the same descriptor: nobody else holds
        // one, so the change waits for nothing.
        (void)::flock(probe.fd_, LOCK_SH);
        *this = std::move(probe);
        return false;
    }
    (void)share(dir, std::chrono::seconds(5), *this);
    // A folder that another instance deletes or that cannot be locked is
    // not this instance's alone.
    return true;
}

}  // namespace tovu::rec::run_state
