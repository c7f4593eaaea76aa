// Helpers shared by the tests: a private temporary HOME, captured log
// records, small file helpers, stand-in programs and tool runs.
#pragma once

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

namespace fs = std::filesystem;

// A fresh temporary folder, removed again at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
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
    const fs::path& path() const { return dir_.path(); }
    fs::path work_dir() const { return path() / ".tovuRecorder"; }

private:
    TempDir dir_;
    EnvOverride home_{"HOME", dir_.path().string()};
};

// Makes a folder immutable for the object's lifetime: nobody, root
// included, can create, remove or rename names in it, while files already in
// it stay writable. ok() is false where the file system cannot do that.
class ImmutableFolder {
public:
    explicit ImmutableFolder(fs::path dir);
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool ok() const { return ok_; }

private:
    fs::path dir_;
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

std::string read_file(const fs::path& p);
// Creates the parent folders and writes the file (create or truncate).
void write_file(const fs::path& p, const std::string& content);
// A shell script stand-in for a program: "#!/bin/sh", `body`, executable.
void write_script(const fs::path& p, const std::string& body);
// The names of what is in the folder `dir`, sorted.
std::vector<std::string> entry_names(const fs::path& dir);

struct ToolRun {
    int status = -1;  // exit code, -1 when it did not end normally
    std::string out;  // standard output
};
// Runs a tool with its arguments (no shell interpretation of the words),
// standard input from /dev/null, standard error discarded.
ToolRun run_tool(const std::vector<std::string>& argv);
#ifdef TOVU_TEST_DATA_DIR
// Path of a test data file (the DATA folder of the test program).
inline fs::path data_file(const std::string& name) {
    return fs::path(TOVU_TEST_DATA_DIR) / name;
}
#endif

}  // namespace tovu::test
