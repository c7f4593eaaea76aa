/*
 * Marks a file as in use through a "<name>.lock" file beside it that holds a process ID.
 * acquire_file_lock first asks is_file_locked for a live foreign holder, then writes its own ID
 * and counts the lock in a registry shared by the whole process. Releasing or destroying a
 * FileLock lowers that count, and the last one removes the lock file if it still names this
 * process.
 */
#include "tovu/core/file_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "tovu/core/files.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu {

namespace {

// Lock files hold a process ID; anything longer is not one.
constexpr std::size_t kMaxLockText = 64;

// The lock file's text: a regular file, not followed through a link, not
// waited on; nothing when it cannot be read that way.
std::optional<std::string> read_lock_text(const fs::path& lock) {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // One byte more than allowed, so that a longer file shows itself: 64 bytes read are
        // accepted, 65 are not.
        std::string buf(kMaxLockText + 1, '\0');
        const ssize_t got = pread_full(fd, buf.data(), buf.size(), 0);
        if (got >= 0 && static_cast<std::size_t>(got) <= kMaxLockText) {
            buf.resize(static_cast<std::size_t>(got));
            text = std::move(buf);
        }
    }
    ::close(fd);
    return text;
}

// A decimal process ID with an optional sign; nothing for anything else.
std::optional<std::int64_t> parse_pid(std::string_view text) {
    text = trim_unicode_space(text);
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    } else if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // Catches a second sign, as in "-+5" or "++5".
    if (text.starts_with('+')) return std::nullopt;
    auto v = parse_decimal<std::uint32_t>(text);
    if (!v) return std::nullopt;
    // Widened before the negation, so even 4294967295 can be negated without overflow.
    return negative ? -static_cast<std::int64_t>(*v) : static_cast<std::int64_t>(*v);
}

// How many lock objects of this process hold each lock file it wrote.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::uint64_t> holders;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

struct LockTaker {
    static FileLock make(fs::path lock) { return FileLock(std::move(lock)); }
};

fs::path lock_path_for(const fs::path& path) {
    fs::path name = path.filename();
    // Appended, not swapped for the extension: "a.wav" and "a.txt" get separate locks,
    // "a.wav.lock" and "a.txt.lock".
    name += ".lock";
    return path.parent_path() / name;
}

std::optional<std::int32_t> is_file_locked(const fs::path& path) {
    const auto text = read_lock_text(lock_path_for(path));
    if (!text) return std::nullopt;
    const auto pid = parse_pid(*text);
    if (!pid || *pid <= 0 || *pid > INT32_MAX) return std::nullopt;
    const auto id = static_cast<std::int32_t>(*pid);
    // Our own ID is no obstacle, so one process can lock a file repeatedly; the registry counts
    // those locks.
    if (id == ::getpid() || !is_suite_program_alive(id)) return std::nullopt;
    return id;
}

LockOutcome acquire_file_lock(const fs::path& path) {
    if (auto holder = is_file_locked(path)) return AlreadyLocked{*holder};
    const fs::path lock = lock_path_for(path);
    auto& reg = registry();
    // Held from the write to the count, so that a release on another thread cannot remove the file
    // in between.
    std::lock_guard guard(reg.mutex);
    // O_TRUNC matters when the old ID was longer: "12" written over "98765" would otherwise read
    // "12765".
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return io_error_errno(errno);
    const std::string pid = std::to_string(::getpid());
    auto written = write_all_fd(fd, std::as_bytes(std::span(pid.data(), pid.size())));
    const int closed = ::close(fd);
    if (!written) return written.error();
    // A delayed write error may show only at close. After EINTR Linux has already freed the
    // descriptor, so that is no failure.
    if (closed != 0 && errno != EINTR) return io_error_errno(errno);
    ++reg.holders[lock.native()];
    return LockTaker::make(lock);
}

FileLock::FileLock(FileLock&& other) noexcept
    : lock_path_(std::move(other.lock_path_)), held_(std::exchange(other.held_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // Gives up the lock held so far before taking over the other; the self-assignment test
        // above keeps this from dropping our own.
        release();
        lock_path_ = std::move(other.lock_path_);
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    // Clears the flag first, so a second release or the destructor after it does nothing.
    if (!std::exchange(held_, false)) return;
    auto& reg = registry();
    std::lock_guard guard(reg.mutex);
    auto it = reg.holders.find(lock_path_.native());
    if (it == reg.holders.end()) return;
    if (--it->second > 0) return;  // another lock of this process still holds the file
    reg.holders.erase(it);
    // Read again because another process may have written its ID since; its file must stay.
    const auto text = read_lock_text(lock_path_);
    if (!text) return;
    const auto pid = parse_pid(*text);
    if (pid && *pid == ::getpid()) ::unlink(lock_path_.c_str());
}

}  // namespace tovu
