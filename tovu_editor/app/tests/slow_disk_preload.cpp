// A disk that holds back part of one file, for tests that need to see a
// program while it is still reading: preloaded into the program, it makes
// every read of the file named by TOVU_SLOW_DISK_FILE (its last path
// components) that starts at or beyond byte TOVU_SLOW_DISK_FROM wait for as
// long as the file TOVU_SLOW_DISK_GATE exists. All other reads pass at once.
#include <dlfcn.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool held_back(int fd, off_t offset) {
    const char* file = std::getenv("TOVU_SLOW_DISK_FILE");
    const char* from = std::getenv("TOVU_SLOW_DISK_FROM");
    if (file == nullptr || *file == '\0' || from == nullptr || offset < std::atoll(from)) return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    const std::size_t length = std::strlen(file);
    return static_cast<std::size_t>(n) >= length && std::strcmp(path + n - length, file) == 0;
}

void wait_for_gate(int fd, off_t offset) {
    if (!held_back(fd, offset)) return;
    const char* gate = std::getenv("TOVU_SLOW_DISK_GATE");
    const timespec pause{0, 20'000'000};
    while (gate != nullptr && ::access(gate, F_OK) == 0) ::nanosleep(&pause, nullptr);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (std::getenv("TOVU_SLOW_DISK_FILE") != nullptr) wait_for_gate(fd, ::lseek(fd, 0, SEEK_CUR));
    return real(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    wait_for_gate(fd, offset);
    return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    wait_for_gate(fd, offset);
    return real(fd, buffer, count, offset);
}

}  // extern "C"
