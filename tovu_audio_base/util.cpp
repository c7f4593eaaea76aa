#include "tovu_audio_base/util.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace tovu {

fs::path home_dir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home);
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
    if (home) return fs::path(home);
    return fs::path(".");
}

fs::path expand_tilde(std::string_view path) {
    std::string text = to_utf8_lossy(path);
    if (text.starts_with("~/")) return home_dir() / text.substr(2);
    return fs::path(text);
}

fs::path work_dir() { return home_dir() / ".tovuRecorder"; }

IoResult<void> create_dir_all(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(make_io_error(ec, dir.string()));
    if (!fs::is_directory(dir, ec))
        return std::unexpected(make_io_error(std::make_error_code(std::errc::not_a_directory), dir.string()));
    return {};
}

namespace {

IoError errno_error(int err) { return make_io_error_errno(err); }

}  // namespace

IoResult<void> write_file_atomic(const fs::path& target, std::span<const std::byte> bytes) {
    auto name = target.filename();
    if (name.empty() || name == "." || name == "..") {
        return std::unexpected(IoError{std::make_error_code(std::errc::invalid_argument),
                                       "Pfad ohne Dateinamen: " + target.string()});
    }
    fs::path tmp = target;
    tmp += ".tmp";

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(errno_error(errno));

    auto fail = [&](IoError e) -> IoResult<void> {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return std::unexpected(std::move(e));
    };

    const auto* p = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno_error(errno));
        }
        if (n == 0) {
            return fail(IoError{std::make_error_code(std::errc::io_error), "failed to write whole buffer"});
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return fail(errno_error(errno));
    }
    if (::close(fd) != 0) {
        fd = -1;
        return fail(errno_error(errno));
    }
    fd = -1;
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno_error(errno));

    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

IoResult<void> write_file_atomic(const fs::path& target, std::string_view text) {
    return write_file_atomic(target, std::as_bytes(std::span(text.data(), text.size())));
}

IoResult<std::string> read_file_bytes(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_error(errno));
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return std::unexpected(errno_error(e));
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

IoResult<std::string> read_file_utf8(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return bytes;
    if (!is_valid_utf8(*bytes))
        return std::unexpected(IoError{std::make_error_code(std::errc::illegal_byte_sequence),
                                       "stream did not contain valid UTF-8"});
    return bytes;
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
std::size_t utf8_seq_len(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned int cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_seq_len(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_seq_len(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace tovu
