// Helpers shared by the tests: a private temporary HOME, captured log
// records, small file helpers, stand-in programs and tool runs.
#pragma once

#include <sys/types.h>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tovu/core/log.hpp"

// For checks inside a forked child, where gtest's assertions cannot report:
// prints the failed condition and ends the child with status 1.
#define CHILD_CHECK(cond)                                                   \
    do {                                                                    \
        if (!(cond)) {                                                      \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::_Exit(1);                                                  \
        }                                                                   \
    } while (0)

namespace tovu::test {

// A fresh temporary folder, removed again at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets (or, with nullopt, removes) an environment variable for the object's
// lifetime.
class EnvOverride {
public:
    EnvOverride(const char* name, std::optional<std::string> value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Points HOME at a fresh temporary folder for the object's lifetime.
class TempHome {
public:
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path work_dir() const { return path() / ".tovuRecorder"; }

private:
    TempDir dir_;
    EnvOverride home_{"HOME", dir_.path().string()};
};

// Makes a folder immutable for the object's lifetime: nobody, root
// included, can create, remove or rename names in it, while files already in
// it stay writable. ok() is false where the file system cannot do that.
class ImmutableFolder {
public:
    explicit ImmutableFolder(std::filesystem::path dir);
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool ok() const { return ok_; }

private:
    std::filesystem::path dir_;
    bool ok_ = false;
};

// Central European time with its summer time, as a POSIX TZ string.
inline constexpr const char* kBerlinTz = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets the process's time zone (a POSIX TZ string) for the object's lifetime.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz);
    ~ScopedTz();

private:
    std::optional<EnvOverride> env_;
};

struct LogRecord {
    log::Level level;
    std::string target;
    std::string message;
};

// Collects every record logged while it lives (replaces the default logger's
// sinks and restores them afterwards).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<LogRecord> records() const;
    bool contains(log::Level level, const std::string& target, const std::string& needle) const;

private:
    struct Impl;
    Impl* impl_;
};

std::string read_file(const std::filesystem::path& p);
// Creates the parent folders and writes the file (create or truncate).
void write_file(const std::filesystem::path& p, const std::string& content);
// A shell script stand-in for a program: "#!/bin/sh", `body`, executable.
void write_script(const std::filesystem::path& p, const std::string& body);
// The names of what is in the folder `dir`, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& dir);

// A process of another user (nobody, 65534) that opens `file` for reading,
// as anyone may whose mode lets them, and holds an exclusive flock on it
// until the object ends. ok() is false, with the reason in why_not(), when
// this process may not run another user's process (it is not root) or the
// other user could not open the file or take the lock (open_errno() says
// why the open failed, 0 otherwise).
class ForeignLockHolder {
public:
    explicit ForeignLockHolder(const std::filesystem::path& file);
    ~ForeignLockHolder();
    ForeignLockHolder(const ForeignLockHolder&) = delete;
    ForeignLockHolder& operator=(const ForeignLockHolder&) = delete;
    bool ok() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    int open_errno() const { return open_errno_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int open_errno_ = 0;
    std::string why_not_;
};
// Lets every user list `dir` and enter it and the folders above it up to
// `from` (as in a HOME that others may read), so that ForeignLockHolder
// reaches a file there whose own mode lets it.
void open_folders_to_others(const std::filesystem::path& from, const std::filesystem::path& dir);

// Whether process `pid` runs (a zombie has ended).
bool process_running(pid_t pid);
// Whether `pid` is gone altogether: ended and reaped (no zombie either).
bool process_gone(pid_t pid);
// A stand-in ffmpeg as a wrapper script is one: it writes its PID to
// <pids>/wrapper.pid, then runs a child that writes its PID to
// <pids>/child.pid and sleeps for an hour, holding the script's standard
// input and output; the script waits for it. With `own_session` the child
// leaves the script's process group (setsid).
void write_forking_stand_in(const std::filesystem::path& script, const std::filesystem::path& pids,
                            bool own_session = false);
// The PID a stand-in wrote to `file` once it is there; 0 after a minute.
pid_t wait_for_pid_file(const std::filesystem::path& file);

struct ToolRun {
    int status = -1;  // exit code, -1 when it did not end normally
    std::string out;  // standard output
};
// Runs a tool with its arguments (no shell interpretation of the words),
// standard input from /dev/null, standard error discarded.
ToolRun run_tool(const std::vector<std::string>& argv);
#ifdef TOVU_TEST_DATA_DIR
// Path of a test data file (the DATA folder of the test program).
inline std::filesystem::path data_file(const std::string& name) {
    return std::filesystem::path(TOVU_TEST_DATA_DIR) / name;
}
#endif

}  // namespace tovu::test
