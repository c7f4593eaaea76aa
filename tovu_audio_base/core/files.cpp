/*
 * Reads and writes files so that interrupted calls, short transfers and left-over temporary files
 * are dealt with in one place. An atomic write fills a temporary file beside the target, syncs it,
 * renames it and syncs the folder, so a reader of the target finds either the old content or the
 * new. Held files add an flock that tells a clean-up their writer is still at work: create_held
 * and make_held_temp_file take it, and remove_unheld_files respects it. Failed system calls become
 * errors through io_error_errno, which must see errno before another call changes it.
 */
#include "tovu/core/files.hpp"

#include <sys/file.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovu/core/desktop.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu {

VoidResult write_all_fd(int fd, std::span<const std::byte> bytes, std::size_t* written) {
    std::size_t done = 0;
    // Each return goes through here, so *written is set on failure too and tells the caller how
    // much reached the descriptor.
    auto result = [&](VoidResult r) {
        if (written) *written = done;
        return r;
    };
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers 6
        // from position 4. An empty span makes no call and succeeds.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return result(std::unexpected(io_error_errno(errno)));
        }
        if (n == 0) return result(std::unexpected(BaseError::io(std::errc::io_error, "failed to write whole buffer")));
        done += static_cast<std::size_t>(n);
    }
    return result({});
}

// Reads at an offset without moving the file position. A result below size means the end of the
// file was reached: 10 bytes asked at offset 95 of a 100-byte file give 5. An error gives -1 even
// after some bytes were read, with the reason in errno.
ssize_t pread_full(int fd, void* out, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

VoidResult read_all_at_fd(int fd, std::span<std::byte> out, std::uint64_t offset) {
    const ssize_t got = pread_full(fd, out.data(), out.size(), offset);
    if (got < 0) return std::unexpected(io_error_errno(errno));
    // A file that ends too early is an error here, reported as EIO because errno is not set by a
    // short read.
    if (static_cast<std::size_t>(got) < out.size()) return std::unexpected(io_error_errno(EIO));
    return {};
}

VoidResult write_all_at_fd(int fd, std::span<const std::byte> bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The descriptor must not be opened with O_APPEND: Linux would then append the bytes and
        // ignore the offset.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(io_error_errno(errno));
        }
        if (n == 0) return std::unexpected(io_error_errno(EIO));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

namespace {

// Opens a new temporary file beside `target`, exclusively: "<name>.<random>.tmp".
Result<std::pair<int, fs::path>> open_unique_temp(const fs::path& target, mode_t mode = 0666) {
    static std::atomic<std::uint64_t> counter{0};
    // Returned only when each of the 100 names tried was already taken.
    BaseError last = io_error_errno(EEXIST);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t noise = 0;
        if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != sizeof noise)
            noise = std::uint64_t(::getpid()) << 32 ^ counter.fetch_add(1);
        fs::path tmp = target;
        // The suffix goes onto the full target path, so both files share a folder and the later
        // rename stays within one file system. Padding to 16 digits gives the fixed length that
        // is_atomic_write_temp looks for.
        tmp += fmt::format(".{:016x}.tmp", noise ^ counter.fetch_add(1));
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return std::pair{fd, std::move(tmp)};
        // Only a taken name is worth another try; a missing folder or a refused permission would
        // fail again.
        if (errno != EEXIST) return std::unexpected(io_error_errno(errno));
    }
    return std::unexpected(std::move(last));
}

// Whether the open file still has a name (no clean-up removed it).
bool still_named(int fd) {
    struct stat st {};
    // A file that was unlinked while open still works through its descriptor, but its link count
    // is 0.
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// A clean-up of left files may remove a file between its creation and the
// lock of its writer; after this many new files in a row the write gives up.
constexpr int kHeldCreateTries = 8;

VoidResult fsync_retrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return std::unexpected(io_error_errno(errno));
    }
    return {};
}

}  // namespace

void hold_while_writing(int fd) {
    // Waits until the lock is free, and starts again when a signal interrupts the wait. The lock
    // belongs to the open file and ends when its descriptor is closed.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void remove_unheld_files(const fs::path& dir, const std::function<bool(std::string_view name)>& match) {
    std::error_code ec;
    // Steps with increment(ec), as the plain ++ would throw. A folder that cannot be opened or
    // read ends the loop quietly.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (!match(name)) continue;
        // O_NONBLOCK keeps a named pipe from blocking the open, and O_NOFOLLOW leaves links alone.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Removed while locked: a writer starting now finds its lock taken.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

// Makes a rename or a new name in the folder last through a power cut, which syncing the file
// alone does not promise. Failures are not reported.
void sync_parent_dir(const fs::path& path) {
    fs::path dir = path.parent_path();
    // A bare "a.txt" has no parent path; its folder is the current one.
    if (dir.empty()) dir = ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    while (::fsync(dfd) != 0 && errno == EINTR) {
    }
    ::close(dfd);
}

Result<AtomicFile> AtomicFile::create(const fs::path& target, mode_t mode) {
    auto name = target.filename();
    // Catches paths such as "dir/" or "dir/..", where the temporary name would be built from
    // something that is no file name.
    if (name.empty() || name == "." || name == "..") {
        return std::unexpected(BaseError::io(std::errc::invalid_argument, "Pfad ohne Dateinamen: " + target.string()));
    }
    auto opened = open_unique_temp(target, mode);
    if (!opened) return std::unexpected(std::move(opened.error()));
    return AtomicFile(opened->first, std::move(opened->second), target);
}

Result<AtomicFile> AtomicFile::create_held(const fs::path& target) {
    for (int tries = 0; tries < kHeldCreateTries; ++tries) {
        auto file = create(target);
        if (!file) return file;
        hold_while_writing(file->fd());
        file->held_ = true;
        // Asked only once the lock is held: a clean-up may have removed the file before that, but
        // respects the lock from here on. If the name is gone, the next round starts with a new
        // file.
        if (still_named(file->fd())) return file;
    }
    return std::unexpected(io_error_errno(ENOENT));
}

// The source is left with fd_ -1 and done_ true, so its destructor neither closes the descriptor
// nor unlinks the file that now belongs to this object.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      tmp_(std::move(other.tmp_)),
      target_(std::move(other.target_)),
      done_(std::exchange(other.done_, true)),
      held_(other.held_),
      attributes_of_(std::move(other.attributes_of_)) {}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    // Without a successful commit the temporary file goes and the target stays as it was.
    if (!done_) ::unlink(tmp_.c_str());
}

// Finishes the write in a fixed order: attributes, sync, rename, folder sync. It can be called
// once; after success or failure done_ is set and a further call returns an error.
VoidResult AtomicFile::commit(Replace replace) {
    if (done_) return std::unexpected(BaseError::io(std::errc::invalid_argument, "bereits abgeschlossen"));
    // Takes a finished BaseError, so errno has been read before close and unlink can change it.
    // done_ keeps the destructor from unlinking the name a second time.
    auto fail = [&](BaseError e) -> VoidResult {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        ::unlink(tmp_.c_str());
        done_ = true;
        return std::unexpected(std::move(e));
    };
    if (attributes_of_) {
        struct stat st {};
        if (::stat(attributes_of_->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // Owner and group first: a change of owner may clear set-ID bits.
            // Either may be refused to a process that is not privileged.
            (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
            (void)::fchown(fd_, st.st_uid, static_cast<gid_t>(-1));
            // Keeps the permission and set-ID bits and drops the file type: 0100644 becomes 0644.
            if (::fchmod(fd_, st.st_mode & 07777) != 0) return fail(io_error_errno(errno));
        }
    }
    // Must come before the rename. Otherwise a crash could leave the final name on a file whose
    // data never reached the disk.
    while (::fsync(fd_) != 0) {
        if (errno == EINTR) continue;
        return fail(io_error_errno(errno));
    }
    auto close_fd = [&]() -> VoidResult {
        const int closed = ::close(fd_);
        // Cleared whatever close returned, so neither fail nor the destructor closes the same
        // number again, which by then may belong to another file.
        fd_ = -1;
        if (closed != 0 && errno != EINTR) return std::unexpected(io_error_errno(errno));
        return {};
    };
    // A held file keeps its lock until it has its final name: a clean-up
    // of left files would take it in between.
    if (!held_) {
        if (auto closed = close_fd(); !closed) return fail(std::move(closed.error()));
    }
    if (replace == Replace::Yes) {
        if (::rename(tmp_.c_str(), target_.c_str()) != 0) return fail(io_error_errno(errno));
    } else if (::renameat2(AT_FDCWD, tmp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        // With RENAME_NOREPLACE the kernel refuses an existing target in one step, with no gap
        // between test and rename. That case is not an error: the existing file stays, our
        // temporary one is dropped and commit reports success.
        if (errno != EEXIST) return fail(io_error_errno(errno));
        ::unlink(tmp_.c_str());
    }
    done_ = true;
    // Only a held file is still open here. It has its final name and is synced, so a close error
    // no longer changes the result.
    if (fd_ >= 0) (void)close_fd();

    sync_parent_dir(target_);
    return {};
}

VoidResult write_file_atomic(const fs::path& target, std::span<const std::byte> bytes, mode_t mode) {
    auto file = AtomicFile::create(target, mode);
    if (!file) return std::unexpected(std::move(file.error()));
    // Leaving here destroys the uncommitted AtomicFile, which removes the temporary file.
    if (auto written = write_all_fd(file->fd(), bytes); !written) return written;
    return file->commit();
}

VoidResult write_file_atomic(const fs::path& target, std::string_view text, mode_t mode) {
    return write_file_atomic(target, std::as_bytes(std::span(text.data(), text.size())), mode);
}

// Writes a group of files in passes, temporary files first and renames last, and returns one
// result per file in the order given. Each file is atomic, the group is not: files renamed before
// a failure keep their new content. If a target is listed twice, the later entry wins.
std::vector<VoidResult> write_files_atomic(std::span<const FileWrite> files, bool in_order) {
    std::vector<VoidResult> results(files.size());
    // An fd of -1 means the file is not open, and an empty tmp means there is nothing left to
    // rename.
    struct Pending {
        int fd = -1;
        fs::path tmp;
    };
    std::vector<Pending> pending(files.size());
    auto fail = [&](std::size_t i, BaseError e) {
        if (pending[i].fd >= 0) ::close(pending[i].fd);
        pending[i].fd = -1;
        if (!pending[i].tmp.empty()) ::unlink(pending[i].tmp.c_str());
        // The empty name is how the rename pass recognises a file that failed earlier.
        pending[i].tmp.clear();
        results[i] = std::unexpected(std::move(e));
    };
    // Write every temporary file, then sync them all.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto name = files[i].target.filename();
        if (name.empty() || name == "." || name == "..") {
            fail(i, BaseError::io(std::errc::invalid_argument, "Pfad ohne Dateinamen: " + files[i].target.string()));
            continue;
        }
        auto opened = open_unique_temp(files[i].target);
        if (!opened) {
            fail(i, std::move(opened.error()));
            continue;
        }
        pending[i] = Pending{opened->first, std::move(opened->second)};
        const std::string& bytes = files[i].bytes;
        if (auto w = write_all_fd(pending[i].fd, std::as_bytes(std::span(bytes.data(), bytes.size()))); !w)
            fail(i, std::move(w.error()));
    }
    // Start the write-back of all of them first: the file system then
    // allocates them together, and one journal commit carries them all.
    for (const Pending& p : pending)
        if (p.fd >= 0) ::sync_file_range(p.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (pending[i].fd < 0) continue;
        auto synced = fsync_retrying(pending[i].fd);
        const int fd = std::exchange(pending[i].fd, -1);
        if (synced && ::close(fd) != 0) synced = std::unexpected(io_error_errno(errno));
        if (!synced) fail(i, std::move(synced.error()));
    }
    std::vector<fs::path> folders;
    bool failed = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (pending[i].tmp.empty()) {
            failed = true;
            continue;
        }
        // With in_order, one failure stops what comes after it: if B of A, B, C fails, A is
        // renamed and C is cancelled. Without it, C is still renamed.
        if (in_order && failed) {
            fail(i, BaseError::io(std::errc::operation_canceled, "nicht geschrieben: eine Datei davor fehlt"));
            continue;
        }
        if (::rename(pending[i].tmp.c_str(), files[i].target.c_str()) != 0) {
            failed = true;
            fail(i, io_error_errno(errno));
            continue;
        }
        pending[i].tmp.clear();
        fs::path dir = files[i].target.parent_path();
        // Each folder is noted once, so many files in one folder cost a single folder sync.
        if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(std::move(dir));
    }
    // sync_parent_dir takes the parent of its argument, so any name will do here; "x" is never
    // opened.
    for (const fs::path& dir : folders) sync_parent_dir(dir / "x");
    return results;
}

// Deletes temporary files that atomic writes left in dir and returns the names of those removed.
// An empty target_name matches the leftovers of any target. Unlike remove_unheld_files it looks at
// no locks, so a write still running for a matching target would lose its temporary file.
std::vector<std::string> remove_interrupted_writes(const fs::path& dir, std::string_view target_name) {
    std::vector<std::string> removed;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_atomic_write_temp(name, target_name)) continue;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec) || ::unlink(it->path().c_str()) != 0) continue;
        removed.push_back(name);
    }
    return removed;
}

bool is_atomic_write_temp(std::string_view name, std::string_view target_name) {
    // "<name>.<16 hex>.tmp" with a name of at least one character.
    constexpr std::size_t kTail = 1 + 16 + 4;
    if (name.size() <= kTail || !name.ends_with(".tmp")) return false;
    // The tail is 21 characters long. "a.json.0123456789abcdef.tmp" has 27, so the dot is expected
    // at 6 and the name before it is "a.json".
    const std::size_t dot = name.size() - kTail;
    if (name[dot] != '.') return false;
    if (!target_name.empty() && name.substr(0, dot) != target_name) return false;
    // Checks the characters between that dot and ".tmp". Capital hex digits do not match, since
    // open_unique_temp writes small ones.
    return std::all_of(name.begin() + long(dot) + 1, name.end() - 4,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Renames a file out of the way without overwriting an earlier one: first "x.broken", then
// "x.broken.2" up to "x.broken.999". It returns the name used, or EEXIST when all are taken.
Result<fs::path> set_aside_file(const fs::path& path) {
    for (int n = 1; n < 1000; ++n) {
        fs::path aside = path;
        aside += n == 1 ? std::string(".broken") : fmt::format(".broken.{}", n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno != EEXIST) return std::unexpected(io_error_errno(errno));
    }
    return std::unexpected(io_error_errno(EEXIST));
}

Result<std::string> read_regular_file(const fs::path& path, std::uint64_t max_bytes) {
    // Non-blocking open: a named pipe without a writer must not hold us up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::unexpected(io_error_errno(errno));
    auto fail = [fd](BaseError e) -> Result<std::string> {
        ::close(fd);
        return std::unexpected(std::move(e));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(io_error_errno(errno));
    // Checked on the open descriptor, so the answer is about the very file that is read below.
    if (!S_ISREG(st.st_mode)) return fail(BaseError::io(std::errc::invalid_argument, "keine reguläre Datei"));
    const std::string too_big = fmt::format("Datei größer als {} Bytes", max_bytes);
    // Refuses a file that is too large before reading any of it; a size equal to max_bytes is
    // still accepted.
    if (std::uint64_t(st.st_size) > max_bytes) return fail(BaseError::io(std::errc::file_too_large, too_big));
    std::string out;
    out.reserve(std::size_t(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(io_error_errno(errno));
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.size() + std::size_t(n) > max_bytes) return fail(BaseError::io(std::errc::file_too_large, too_big));
        out.append(buf, std::size_t(n));
    }
    ::close(fd);
    return out;
}

// Reads to the end with no size limit and no check of the file type, unlike read_regular_file. The
// open waits if the path is a named pipe without a writer.
Result<std::string> read_file_bytes(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(io_error_errno(errno));
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, as close may change errno.
            int e = errno;
            ::close(fd);
            return std::unexpected(io_error_errno(e));
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

Result<std::string> read_file_utf8(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return bytes;
    // The bytes are returned unchanged or not at all; nothing is replaced or repaired.
    if (!is_valid_utf8(*bytes))
        return std::unexpected(BaseError::io(std::errc::illegal_byte_sequence, "stream did not contain valid UTF-8"));
    return bytes;
}

std::optional<std::uint64_t> free_disk_space(const fs::path& path) {
    const std::string& native = path.native();
    // c_str() would end at the NUL, and the answer would be for a different, shorter path.
    if (native.find('\0') != std::string::npos) return std::nullopt;
    struct statvfs st {};
    if (::statvfs(native.c_str(), &st) != 0) return std::nullopt;
    std::uint64_t bytes = 0;
    // Blocks open to ordinary users times the block size: 1000 blocks of 4096 bytes give 4096000.
    // A product beyond 64 bits is reported as the largest value.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(st.f_bavail), static_cast<std::uint64_t>(st.f_frsize),
                               &bytes))
        return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

// ---- temporary files --------------------------------------------------------

fs::path temp_dir() {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as not set.
    return fs::path(dir && *dir ? dir : "/tmp");
}

// Only makes up a name and creates no file. The process ID and the counter keep names from one run
// apart: process 42 asking first for "rec" and "wav" gets "rec_42_0.wav" in the temporary folder.
fs::path temp_file_path(std::string_view prefix, std::string_view extension) {
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t n = counter.fetch_add(1);
    return temp_dir() / fmt::format("{}_{}_{}.{}", prefix, ::getpid(), n, extension);
}

namespace {

// The mkostemps pattern of a temporary file, "<prefix>_<pid>_XXXXXX[.<extension>]",
// and the length of its suffix.
Result<std::pair<std::string, int>> temp_pattern(std::string_view prefix, std::string_view extension) {
    const std::string suffix = extension.empty() ? std::string() : fmt::format(".{}", extension);
    std::string pattern = (temp_dir() / fmt::format("{}_{}_XXXXXX{}", prefix, ::getpid(), suffix)).native();
    if (pattern.find('\0') != std::string::npos)
        return std::unexpected(
            BaseError::io(std::errc::invalid_argument, "file name contained an unexpected NUL byte"));
    // mkostemps needs the suffix length, dot included, to find the six X before it: ".wav" counts
    // 4, no extension 0.
    return std::pair{std::move(pattern), static_cast<int>(suffix.size())};
}

}  // namespace

Result<fs::path> make_temp_file(std::string_view prefix, std::string_view extension) {
    auto pattern = temp_pattern(prefix, extension);
    if (!pattern) return std::unexpected(pattern.error());
    auto& [name, suffix] = *pattern;
    // Writes the chosen characters into name itself, which is why the pattern is a changeable
    // string. The empty file stays on disk to reserve the name, and removing it is up to the
    // caller.
    int fd = ::mkostemps(name.data(), suffix, O_CLOEXEC);
    if (fd < 0) return std::unexpected(io_error_errno(errno, to_utf8_lossy(temp_dir().native())));
    ::close(fd);
    return fs::path(std::move(name));
}

Result<HeldTempFile> make_held_temp_file(std::string_view prefix, std::string_view extension) {
    const auto pattern = temp_pattern(prefix, extension);
    if (!pattern) return std::unexpected(pattern.error());
    const auto& [unfilled, suffix] = *pattern;
    for (int tries = 0; tries < kHeldCreateTries; ++tries) {
        // A fresh copy each time, because mkostemps replaces the X and the next try needs them
        // again.
        std::string name = unfilled;
        const int fd = ::mkostemps(name.data(), suffix, O_CLOEXEC);
        if (fd < 0) return std::unexpected(io_error_errno(errno, to_utf8_lossy(temp_dir().native())));
        hold_while_writing(fd);
        // The descriptor is handed over open, and the lock lasts as long as it does. As in
        // create_held, the name is checked after locking.
        if (still_named(fd)) return HeldTempFile{fd, fs::path(std::move(name))};
        ::close(fd);
    }
    return std::unexpected(io_error_errno(ENOENT, to_utf8_lossy(temp_dir().native())));
}

UniqueFd::~UniqueFd() {
    // A negative value stands for no descriptor.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tovu
