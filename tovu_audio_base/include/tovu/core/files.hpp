// Whole-file reads and atomic writes, the descriptor read and write loops,
// temporary files and the free space of a file system.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu {

// Writes the whole file through a temporary file of its own beside the
// target ("<name>.<random>.tmp", created exclusively), fsync, rename over
// the target and fsync of the folder. Overlapping writes of one target never
// mix: the later rename wins whole. On failure the target keeps its old
// content and the temporary file is removed. The new file's mode is `mode`
// less the umask.
VoidResult write_file_atomic(const std::filesystem::path& target, std::span<const std::byte> bytes, mode_t mode = 0666);
VoidResult write_file_atomic(const std::filesystem::path& target, std::string_view text, mode_t mode = 0666);

// One file of a batch of atomic writes.
struct FileWrite {
    std::filesystem::path target;
    std::string bytes;
};

// Writes each file as write_file_atomic does, with the costly steps shared:
// every temporary file is written first, then all are synced, renamed over
// their targets in list order, and each folder is synced once. Gives one
// result per file; a file that failed keeps its old content and leaves no
// temporary file, the others land all the same; with `in_order`, no file is
// renamed after one that failed (a later file must not land without the
// earlier ones).
std::vector<VoidResult> write_files_atomic(std::span<const FileWrite> files, bool in_order = false);

// Removes what atomic writes that never finished (a killed program, a full
// disk) left in `dir`: files "<name>.<16 hex digits>.tmp", not looking into
// sub-folders; with `target_name`, only those of that one file (a folder that
// other programs write into too). Gives the names removed.
std::vector<std::string> remove_interrupted_writes(const std::filesystem::path& dir, std::string_view target_name = {});

// Whether `name` is that of an atomic write's temporary file, "<target>.<16
// hex digits>.tmp"; with `target_name`, one of that target.
bool is_atomic_write_temp(std::string_view name, std::string_view target_name = {});

// Moves a file (or whatever stands at `path`) that could not be read out of
// the way, to "<name>.broken", or "<name>.broken.2", ".broken.3", … when that
// is taken; nothing is overwritten. Gives the new path.
Result<std::filesystem::path> set_aside_file(const std::filesystem::path& path);

// write_file_atomic for content that is written piece by piece (or by
// another program through temp_path()): the same exclusive temporary file
// beside the target. commit() syncs it, renames it over the target and syncs
// the folder; an object ended without a successful commit removes the
// temporary file, so a failed write leaves the target as it was.
class AtomicFile {
public:
    // The temporary file's mode is `mode` less the umask.
    static Result<AtomicFile> create(const std::filesystem::path& target, mode_t mode = 0666);
    // create() where clean-ups of left files (remove_unheld_files) may run at
    // the same time: the temporary file is held (hold_while_writing) until
    // its commit has renamed it (or the object ends), and one that a clean-up
    // removed between its creation and the lock is replaced by a new one.
    static Result<AtomicFile> create_held(const std::filesystem::path& target);
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    ~AtomicFile();

    int fd() const { return fd_; }
    const std::filesystem::path& temp_path() const { return tmp_; }
    const std::filesystem::path& target() const { return target_; }
    // Replace::No keeps an existing target: the new content is then dropped
    // and the commit still succeeds (someone else made the file first).
    enum class Replace { Yes, No };
    VoidResult commit(Replace replace = Replace::Yes);
    // The new file takes the permissions of `original` as it is at the
    // commit (a file that is replaced keeps its mode, and its owner and
    // group where this process may set them); nothing when `original` is no
    // regular file then.
    void keep_attributes_of(std::filesystem::path original) { attributes_of_ = std::move(original); }

private:
    AtomicFile(int fd, std::filesystem::path tmp, std::filesystem::path target)
        : fd_(fd), tmp_(std::move(tmp)), target_(std::move(target)) {}
    int fd_ = -1;
    std::filesystem::path tmp_;
    std::filesystem::path target_;
    bool done_ = false;
    bool held_ = false;
    std::optional<std::filesystem::path> attributes_of_;
};

// Flushes the folder holding `path` (the current folder when it has none) to
// disk, so that a rename into it lasts; errors are ignored.
void sync_parent_dir(const std::filesystem::path& path);

// Temporary files left by a writer that was killed: a writer holds an
// exclusive lock on its temporary file while it writes (hold_while_writing),
// and the lock ends with the process. remove_unheld_files removes the regular
// files of `dir` whose names `match` accepts and that nobody holds; errors
// are ignored.
void hold_while_writing(int fd);
void remove_unheld_files(const std::filesystem::path& dir, const std::function<bool(std::string_view name)>& match);

// An owned file descriptor, closed at the end of its scope (a negative one
// owns nothing).
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up without closing it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Writes all of `bytes` to an open descriptor, retrying after interruptions
// and partial writes. `written`, when given, receives how many bytes the
// descriptor took, on failure too.
VoidResult write_all_fd(int fd, std::span<const std::byte> bytes, std::size_t* written = nullptr);

// Reads up to `size` bytes at `offset` without moving the descriptor's
// position, going on after short reads and interruptions, so fewer bytes come
// back only where the file ends. −1 with errno set on an error.
ssize_t pread_full(int fd, void* out, std::size_t size, std::uint64_t offset);

// Reads exactly `out.size()` bytes at `offset` as pread_full does. A file
// that ends first fails with EIO.
VoidResult read_all_at_fd(int fd, std::span<std::byte> out, std::uint64_t offset);

// Writes all of `bytes` at `offset` without moving the descriptor's position,
// retrying after interruptions and short writes.
VoidResult write_all_at_fd(int fd, std::span<const std::byte> bytes, std::uint64_t offset);

// Settings and format files larger than this are not read.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{16} << 20;

// Reads a whole regular file of at most `max_bytes` bytes. It never waits on
// a named pipe or reads a device: anything but a regular file (after
// following links) fails with EINVAL "keine reguläre Datei", a longer file
// with EFBIG "Datei größer als <max> Bytes"; a missing file with ENOENT.
Result<std::string> read_regular_file(const std::filesystem::path& path,
                                      std::uint64_t max_bytes = kMaxSettingsFileBytes);

// Reads a whole file as bytes.
Result<std::string> read_file_bytes(const std::filesystem::path& path);
// Reads a whole file and checks that it is valid UTF-8.
Result<std::string> read_file_utf8(const std::filesystem::path& path);

// Bytes free for unprivileged users on the file system holding `path`
// (free blocks times fragment size, saturated); nothing when statvfs fails.
std::optional<std::uint64_t> free_disk_space(const std::filesystem::path& path);

// The temporary folder: TMPDIR when set and not empty, else /tmp.
std::filesystem::path temp_dir();
// A name "<prefix>_<pid>_<n>.<extension>" in the temporary folder, n counting
// up per process from 0. Nothing is created on disk, so the name is
// predictable: use it only where nobody else can write (see make_temp_file).
std::filesystem::path temp_file_path(std::string_view prefix, std::string_view extension);
// Creates a new, empty file "<prefix>_<pid>_<random>.<extension>" in the
// temporary folder, exclusively and readable only by the user, and returns
// its path. Safe to hand to a program that overwrites its output.
Result<std::filesystem::path> make_temp_file(std::string_view prefix, std::string_view extension);

// make_temp_file whose file is kept open and held (hold_while_writing) from
// its creation on, so a clean-up of left files (remove_unheld_files) never
// takes it; one removed between its creation and the lock is replaced by a
// new one. The caller owns `fd` (open for reading and writing); the lock
// ends with it.
struct HeldTempFile {
    int fd = -1;
    std::filesystem::path path;
};
Result<HeldTempFile> make_held_temp_file(std::string_view prefix, std::string_view extension);

}  // namespace tovu
