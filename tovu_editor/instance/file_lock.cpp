#include "instance/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "tovu/core/files.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The locks this process holds, by the identity of their lock file.
std::mutex g_mutex;
std::map<FileId, std::weak_ptr<FileLock::Held>> g_held;

// The decimal PID a lock file names, 0 when it names none.
std::int32_t pid_in_lock_file(int fd) {
    char buf[32];
    const ssize_t n = pread_full(fd, buf, sizeof buf, 0);
    if (n <= 0) return 0;
    std::string_view text = trim_unicode_space(std::string_view(buf, static_cast<std::size_t>(n)));
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    const auto value = parse_decimal<std::uint32_t>(text);
    if (!value || negative || *value == 0 || *value > 0x7fffffffU) return 0;
    return static_cast<std::int32_t>(*value);
}

}  // namespace

struct FileLock::Held {
    fs::path path;
    int fd = -1;
    FileId id{};
    pid_t owner = 0;

    ~Held() {
        // Under the registry's mutex until the file is closed: a taker in
        // this process waits and then finds the file gone.
        std::lock_guard lock(g_mutex);
        auto it = g_held.find(id);
        if (it != g_held.end() && it->second.expired()) g_held.erase(it);
        // Delete the file while still holding the lock, and only while it is
        // the file we locked and names us: a process that opened it before
        // the deletion finds its file gone once it gets the lock and retries.
        struct stat st {};
        if (pid_in_lock_file(fd) == ::getpid() && ::lstat(path.c_str(), &st) == 0 && st.st_dev == id.first &&
            st.st_ino == id.second)
            ::unlink(path.c_str());
        ::close(fd);
    }
};

fs::path lock_path_for(const fs::path& path) {
    fs::path name = path.filename();
    return path.parent_path() / (name.string() + ".lock");
}

const fs::path& FileLock::lock_path() const {
    static const fs::path empty;
    return held_ ? held_->path : empty;
}

LockOutcome acquire_file_lock(const fs::path& path) {
    const fs::path lock_path = lock_path_for(path);
    auto io_failure = [](int err) {
        LockOutcome out;
        out.kind = LockOutcome::Kind::Io;
        out.error = io_error_errno(err);
        return out;
    };
    // A holder that deletes the file as we open it makes us retry; a few
    // rounds are plenty.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) return io_failure(errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int err = errno;
            ::close(fd);
            return io_failure(err);
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return io_failure(EINVAL);
        }
        const FileId id{st.st_dev, st.st_ino};

        std::unique_lock registry(g_mutex);
        if (auto it = g_held.find(id); it != g_held.end()) {
            auto shared = it->second.lock();
            // A forked child inherits the table but not the locks' ownership.
            if (shared && shared->owner == ::getpid()) {
                ::close(fd);
                LockOutcome out;
                out.kind = LockOutcome::Kind::Acquired;
                out.lock = FileLock(std::move(shared));
                return out;
            }
            if (!shared) {
                // Our own last holder is letting go right now: once it has,
                // the file is gone and the next round makes a new one.
                registry.unlock();
                ::close(fd);
                std::this_thread::yield();
                --attempt;
                continue;
            }
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK) {
                LockOutcome out;
                out.kind = LockOutcome::Kind::AlreadyLocked;
                out.holder = pid_in_lock_file(fd);
                ::close(fd);
                return out;
            }
            ::close(fd);
            return io_failure(err);
        }
        // The file may have been deleted (or replaced) by its last holder
        // between our open and our lock: then this lock guards nothing.
        struct stat now {};
        if (::lstat(lock_path.c_str(), &now) != 0 || now.st_dev != id.first || now.st_ino != id.second) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid());
        if (::ftruncate(fd, 0) != 0) {
            const int err = errno;
            ::close(fd);
            return io_failure(err);
        }
        if (auto written = write_all_at_fd(fd, std::as_bytes(std::span(pid.data(), pid.size())), 0); !written) {
            ::close(fd);
            LockOutcome out;
            out.kind = LockOutcome::Kind::Io;
            out.error = written.error();
            return out;
        }
        auto held = std::make_shared<FileLock::Held>();
        held->path = lock_path;
        held->fd = fd;
        held->id = id;
        held->owner = ::getpid();
        g_held[id] = held;
        LockOutcome out;
        out.kind = LockOutcome::Kind::Acquired;
        out.lock = FileLock(std::move(held));
        return out;
    }
    return io_failure(EAGAIN);
}

void release_file_lock(FileLock& lock) {
    lock.release();
}

}  // namespace tovu::editor
