// Helpers of the fuzz targets: the input as a file in memory (a memfd named
// by its /proc/self/fd path, so that readers open it as they open any
// regular file) and a scratch folder of the process's own.
#pragma once

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "tovu/core/log.hpp"

namespace tovu::fuzz {

// The bytes as a regular file that lives in memory.
class MemFile {
public:
    explicit MemFile(std::span<const std::uint8_t> bytes) {
        fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd_ < 0) std::abort();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::lseek(fd_, 0, SEEK_SET);
    }
    explicit MemFile(std::string_view text)
        : MemFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {}
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    ~MemFile() { ::close(fd_); }

    int fd() const { return fd_; }
    std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

// A folder of this process below TMPDIR (else /dev/shm, where a sync costs
// nothing, else /tmp), made once; HOME points into it, so that nothing the
// readers look up in the work folder is the user's.
inline const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        // libFuzzer ends without running exit handlers: what a run leaves
        // behind is cleared by the next one, once its process is gone.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("tovu-fuzz-")) continue;
            const long pid = std::strtol(name.c_str() + 10, nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), ec);
        }
        const std::filesystem::path made = base + "/tovu-fuzz-" + std::to_string(::getpid());
        std::filesystem::remove_all(made, ec);
        std::filesystem::create_directories(made / "home");
        ::setenv("HOME", (made / "home").c_str(), 1);
        std::atexit([] {
            std::error_code ec2;
            std::filesystem::remove_all(scratch_dir(), ec2);
        });
        return made;
    }();
    return dir;
}

// A folder below the scratch folder, emptied.
inline std::filesystem::path fresh_dir(std::string_view name) {
    const auto dir = scratch_dir() / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

// Only errors are logged: the readers' warnings about broken input would
// be most of a run's output.
inline void quiet_logs() {
    log::set_max_level(log::Level::Error);
}

// Splits the input at the first `separator` (a line of its own in the
// seeds); the rest is empty when there is none.
inline std::pair<std::string_view, std::string_view> split_once(std::string_view text, std::string_view separator) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return {text, {}};
    return {text.substr(0, at), text.substr(at + separator.size())};
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tovu::fuzz
