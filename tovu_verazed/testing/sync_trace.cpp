// Loaded into a program with LD_PRELOAD: traces the calls that write a file
// or bring it to the disk (write, fsync, fdatasync, sync_file_range) on the
// files whose name is $TOVU_SYNC_TRACE_NAME (e.g. "session.raw"), one line
// per call appended to $TOVU_SYNC_TRACE:
//
//     <call> <start ns> <end ns> <result> <thread name>
//
// with the monotonic clock's times around the call. With
// $TOVU_SYNC_FAIL_FROM=n (1 for the first) and $TOVU_SYNC_FAIL_COUNT=k the
// k fdatasync calls from the n-th on fail with EIO instead of syncing: the
// disk that loses data, which a test cannot have.
//
// The calls go straight to the kernel (no other library stands between), so
// nothing here depends on the order the libraries are loaded in.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<int> g_trace_fd{-2};  // -2: not opened yet, -1: no trace
std::atomic<long> g_datasyncs{0};

long now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000000000L + ts.tv_nsec;
}

int trace_fd() {
    int fd = g_trace_fd.load(std::memory_order_acquire);
    if (fd != -2) return fd;
    const char* path = getenv("TOVU_SYNC_TRACE");
    int opened = -1;
    if (path && *path)
        opened = int(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    int expected = -2;
    if (!g_trace_fd.compare_exchange_strong(expected, opened)) {
        if (opened >= 0) syscall(SYS_close, opened);
        return expected;
    }
    return opened;
}

// Whether `fd` is one of the traced files.
bool traced(int fd) {
    const char* name = getenv("TOVU_SYNC_TRACE_NAME");
    if (!name || !*name || trace_fd() < 0) return false;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const long n = syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    const char* base = strrchr(target, '/');
    return base && strcmp(base + 1, name) == 0;
}

void trace(const char* call, long start, long end, long result) {
    char thread[32] = {};
    prctl(PR_GET_NAME, thread, 0, 0, 0);
    char line[160];
    const int n = snprintf(line, sizeof line, "%s %ld %ld %ld %s\n", call, start, end, result, thread);
    if (n > 0) syscall(SYS_write, trace_fd(), line, size_t(n));
}

long env_number(const char* name) {
    const char* v = getenv(name);
    return v && *v ? strtol(v, nullptr, 10) : 0;
}

// Runs `call` (a system call returning -1 with errno on failure) and traces it.
template <class Call>
long around(const char* name, Call call) {
    const int saved = errno;
    const long start = now_ns();
    errno = saved;
    const long r = call();
    const int err = errno;
    trace(name, start, now_ns(), r < 0 ? -err : r);
    errno = err;
    return r;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    auto call = [&] { return syscall(SYS_write, fd, buf, n); };
    return traced(fd) ? around("write", call) : call();
}

int fsync(int fd) {
    auto call = [&] { return syscall(SYS_fsync, fd); };
    return int(traced(fd) ? around("fsync", call) : call());
}

int fdatasync(int fd) {
    if (!traced(fd)) return int(syscall(SYS_fdatasync, fd));
    return int(around("fdatasync", [&]() -> long {
        const long k = g_datasyncs.fetch_add(1) + 1;
        const long from = env_number("TOVU_SYNC_FAIL_FROM");
        if (from > 0 && k >= from && k < from + env_number("TOVU_SYNC_FAIL_COUNT")) {
            errno = EIO;
            return -1;
        }
        return syscall(SYS_fdatasync, fd);
    }));
}

int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags) {
    auto call = [&] { return syscall(SYS_sync_file_range, fd, offset, nbytes, flags); };
    return int(traced(fd) ? around("sync_file_range", call) : call());
}

}  // extern "C"
