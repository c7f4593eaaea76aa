#include "tovu/core/files.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "tovu/core/desktop.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace tovu {

VoidResult write_all_fd(int fd, std::span<const std::byte> bytes, std::size_t* written) {
    std::size_t done = 0;
    auto result = [&](VoidResult r) {
        if (written) *written = done;
        return r;
    };
    while (done < bytes.size()) {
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

VoidResult write_file_atomic(const fs::path& target, std::span<const std::byte> bytes) {
    auto name = target.filename();
    if (name.empty() || name == "." || name == "..") {
        return std::unexpected(BaseError::io(std::errc::invalid_argument, "Pfad ohne Dateinamen: " + target.string()));
    }
    fs::path tmp = target;
    tmp += ".tmp";

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A stale temporary file that cannot be reopened is removed as well.
        BaseError e = io_error_errno(errno);
        ::unlink(tmp.c_str());
        return std::unexpected(std::move(e));
    }

    auto fail = [&](BaseError e) -> VoidResult {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return std::unexpected(std::move(e));
    };

    if (auto written = write_all_fd(fd, bytes); !written) return fail(std::move(written.error()));
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return fail(io_error_errno(errno));
    }
    if (::close(fd) != 0) {
        fd = -1;
        return fail(io_error_errno(errno));
    }
    fd = -1;
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(io_error_errno(errno));

    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

VoidResult write_file_atomic(const fs::path& target, std::string_view text) {
    return write_file_atomic(target, std::as_bytes(std::span(text.data(), text.size())));
}

Result<std::string> read_file_bytes(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(io_error_errno(errno));
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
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
    if (!is_valid_utf8(*bytes))
        return std::unexpected(BaseError::io(std::errc::illegal_byte_sequence, "stream did not contain valid UTF-8"));
    return bytes;
}

std::optional<std::uint64_t> free_disk_space(const fs::path& path) {
    const std::string& native = path.native();
    if (native.find('\0') != std::string::npos) return std::nullopt;
    struct statvfs st {};
    if (::statvfs(native.c_str(), &st) != 0) return std::nullopt;
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(st.f_bavail), static_cast<std::uint64_t>(st.f_frsize),
                               &bytes))
        return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

}  // namespace tovu
