/*
 * Collects Linux helpers for files, UTF-8 text, processes, guarded deletion and desktop entries.
 * Expected failures come back as IoResult, an empty optional or false, and the file system calls
 * use their error code forms. The parts build on each other: atomic writing uses write_all_fd,
 * both UTF-8 functions share one decoder, and the process checks read names through the file
 * readers. Deletion first resolves the path, judges that form and then removes the same form.
 * Installing a desktop entry compares before it writes, so the menu database is rebuilt just after
 * a real change.
 */
#include "tovu_audio_base/util.hpp"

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

#include "tovu_audio_base/log.hpp"

namespace tovu {

// Prefers a non-empty HOME, then the user database. An empty HOME counts only when the database
// has nothing either, so the result can be an empty path, which check_removal allows for.
fs::path home_dir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home);
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
    if (home) return fs::path(home);
    return fs::path(".");
}

fs::path expand_tilde(std::string_view path) {
    std::string text = to_utf8_lossy(path);
    // Only a leading "~/" is expanded: "~/a" becomes a path under the home folder, while "~" alone
    // and "~name/a" stay as they are.
    if (text.starts_with("~/")) return home_dir() / text.substr(2);
    return fs::path(text);
}

fs::path work_dir() {
    return home_dir() / ".tovuRecorder";
}

IoResult<void> create_dir_all(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(make_io_error(ec, dir.string()));
    // Confirms that the path really is a folder afterwards. A folder that existed before counts as
    // success.
    if (!fs::is_directory(dir, ec))
        return std::unexpected(make_io_error(std::make_error_code(std::errc::not_a_directory), dir.string()));
    return {};
}

// write may accept fewer bytes than offered: if 4 of 10 are taken, the next call starts at offset
// 4 with 6 left. When written is given, it receives the count on failure too, so the caller knows
// how much reached the descriptor.
IoResult<void> write_all_fd(int fd, std::span<const std::byte> bytes, std::size_t* written) {
    std::size_t done = 0;
    auto result = [&](IoResult<void> r) {
        if (written) *written = done;
        return r;
    };
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return result(std::unexpected(make_io_error_errno(errno)));
        }
        // No progress and no error would repeat forever, so it is turned into an error.
        if (n == 0)
            return result(
                std::unexpected(IoError{std::make_error_code(std::errc::io_error), "failed to write whole buffer"}));
        done += static_cast<std::size_t>(n);
    }
    return result({});
}

// Replaces target through a temporary file beside it, so readers see the old or the new content
// but no mixture. On failure the temporary file is removed and target keeps its old content.
IoResult<void> write_file_atomic(const fs::path& target, std::span<const std::byte> bytes) {
    auto name = target.filename();
    // "dir/" has an empty file name and would yield the temporary name "dir/.tmp", so paths that
    // do not name a file are refused first.
    if (name.empty() || name == "." || name == "..") {
        return std::unexpected(
            IoError{std::make_error_code(std::errc::invalid_argument), "Pfad ohne Dateinamen: " + target.string()});
    }
    fs::path tmp = target;
    // Appends to the name instead of adding a folder: "a.json" becomes "a.json.tmp". Being in the
    // same folder lets rename replace target in one step.
    tmp += ".tmp";

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A stale temporary file that cannot be reopened is removed as well.
        IoError e = make_io_error_errno(errno);
        ::unlink(tmp.c_str());
        return std::unexpected(std::move(e));
    }

    // The error is built by the caller before this runs, so close and unlink cannot change the
    // errno it was made from.
    auto fail = [&](IoError e) -> IoResult<void> {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return std::unexpected(std::move(e));
    };

    if (auto written = write_all_fd(fd, bytes); !written) return fail(std::move(written.error()));
    // The data has to be on disk before the rename; after a crash the target name could otherwise
    // lead to an empty or partial file.
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return fail(make_io_error_errno(errno));
    }
    if (::close(fd) != 0) {
        // Linux releases the descriptor even when close fails, so fail must not close it a second
        // time.
        fd = -1;
        return fail(make_io_error_errno(errno));
    }
    fd = -1;
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(make_io_error_errno(errno));

    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // Makes the rename durable. The new content is already visible, so a failure to open or sync
    // the folder is ignored.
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

// Reads until the end instead of asking for the size first. That matters for files under /proc,
// which report a size of 0 although they have content.
IoResult<std::string> read_file_bytes(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(make_io_error_errno(errno));
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close may overwrite errno, so the cause of the failed read is kept first.
            int e = errno;
            ::close(fd);
            return std::unexpected(make_io_error_errno(e));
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
        return std::unexpected(
            IoError{std::make_error_code(std::errc::illegal_byte_sequence), "stream did not contain valid UTF-8"});
    return bytes;
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
std::size_t utf8_seq_len(std::string_view s, std::size_t i) {
    // The lead byte gives the length and the first bits, and each following byte adds six more. C2
    // A0 starts with 0x02 and becomes (0x02 << 6) | 0x20 = 0xA0, length 2. The index i must be
    // inside s.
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
    // Refuses characters written longer than necessary: C0 80 decodes to 0, which belongs in a
    // single byte. The next line refuses surrogates and values above the Unicode range.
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

// Changes the letters A to Z and nothing else, whatever the locale. Bytes of multi-byte characters
// are left alone, so valid UTF-8 stays valid.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string to_utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_seq_len(s, i);
        if (n == 0) {
            // Each invalid byte becomes one U+FFFD, and the scan moves on by a single byte so that
            // a valid character right behind it survives. The output can grow, since one byte is
            // replaced by three.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// ---- free space, processes -------------------------------------------------

std::optional<std::uint64_t> free_disk_space(const fs::path& path) {
    const std::string& native = path.native();
    // c_str() would end at an embedded zero byte, and the answer would then describe a different
    // path.
    if (native.find('\0') != std::string::npos) return std::nullopt;
    struct statvfs st {};
    if (::statvfs(native.c_str(), &st) != 0) return std::nullopt;
    std::uint64_t bytes = 0;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000. A product beyond 64 bits is reported as the largest value instead
    // of wrapping to a small one.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(st.f_bavail), static_cast<std::uint64_t>(st.f_frsize),
                               &bytes))
        return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

std::optional<std::string> read_process_name(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = read_file_utf8(fmt::format("/proc/{}/comm", pid));
    if (!text) return std::nullopt;
    // The kernel ends the name with a newline, which would defeat an exact comparison.
    std::string_view name = trim_unicode_space(*text);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

bool process_exists(std::int32_t pid) {
    if (pid <= 0) return false;
    // Signal 0 sends nothing and just checks the target. EPERM means that the process exists but
    // belongs to someone else. Zero and negative numbers are excluded above because kill would
    // address process groups with them.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

namespace {

// True when the process exists and its name cannot be read or fits.
template <class Fits>
bool alive_with_name(std::int32_t pid, Fits fits) {
    // The name check guards against a process number that has been reused by another program. If
    // the name cannot be read, the process counts as alive.
    if (!process_exists(pid)) return false;
    auto name = read_process_name(pid);
    return !name || fits(*name);
}

}  // namespace

bool is_suite_program_alive(std::int32_t pid) {
    return alive_with_name(pid, [](const std::string& name) { return name.starts_with(kProductWord); });
}

bool is_program_alive(std::int32_t pid, std::string_view program) {
    // The kernel keeps at most 15 bytes of a process name, so the expected name is cut the same
    // way: "tovu_recorder_helper" is compared as "tovu_recorder_h".
    constexpr std::size_t kernel_name_max = 15;
    return alive_with_name(pid, [&](const std::string& name) { return name == program.substr(0, kernel_name_max); });
}

// ---- guarded deletion ------------------------------------------------------

namespace {

// The path the system deletes for `dir`: absolute, without trailing slashes,
// with every folder on the way resolved. A final "." or ".." is resolved as
// well; a final symbolic link stays (it is what gets removed).
fs::path removal_target(const fs::path& dir) {
    std::error_code ec;
    fs::path abs = fs::absolute(dir, ec);
    if (ec) abs = dir;
    std::string text = abs.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    abs = fs::path(text);
    fs::path name = abs.filename();
    // These endings name no entry that could be split off, so the whole path is resolved:
    // "/a/b/.." becomes "/a" if b is an ordinary folder.
    if (abs == abs.root_path() || name == "." || name == "..") {
        fs::path resolved = fs::weakly_canonical(abs, ec);
        return ec ? abs.lexically_normal() : resolved;
    }
    // Only the parent is resolved and the last name is added back unresolved. If "/data/link"
    // leads to "/mnt", then "/data/link/x" becomes "/mnt/x", while "/data/link" itself stays.
    fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
    if (ec) parent = abs.parent_path().lexically_normal();
    return parent / name;
}

// The root counts as a part: "/home/u" gives "/", "home" and "u". Empty parts from trailing
// slashes are dropped so that they do not count towards the length.
std::vector<fs::path> components(const fs::path& p) {
    std::vector<fs::path> parts;
    for (const auto& part : p)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// True when `a` is `b` or one of its parent folders (component by component).
bool is_same_or_parent(const fs::path& a, const fs::path& b) {
    auto pa = components(a), pb = components(b);
    // The size test has to come first, because std::equal reads as many parts from pb as pa has.
    // Comparing whole parts keeps "/home/an" from counting as a parent of "/home/anna".
    return pa.size() <= pb.size() && std::equal(pa.begin(), pa.end(), pb.begin());
}

RemovalCheck check_one(const fs::path& p, const std::vector<fs::path>& homes) {
    // Tested before the length, since "/" is short too and would get the less precise verdict.
    // "/home" has two parts and is too short; "/home/u" has three and goes on to the comparison
    // with the home folders.
    if (p == p.root_path() && p.has_root_directory()) return RemovalCheck::Root;
    if (components(p).size() < 3) return RemovalCheck::TooShort;
    for (const auto& home : homes)
        if (is_same_or_parent(p, home)) return RemovalCheck::Home;
    return RemovalCheck::Allowed;
}

}  // namespace

RemovalCheck check_removal(const fs::path& dir) {
    // Holds the home folder as written and with its links resolved. The target has its parents
    // resolved, so comparing with the written form alone would miss a home reached through a link.
    std::vector<fs::path> homes;
    if (fs::path home = home_dir(); !home.empty()) {
        std::error_code ec;
        fs::path abs = fs::absolute(home, ec);
        if (!ec) {
            homes.push_back(abs.lexically_normal());
            if (fs::path real = fs::weakly_canonical(abs, ec); !ec) homes.push_back(real);
        }
    }
    fs::path target = removal_target(dir);
    if (auto verdict = check_one(target, homes); verdict != RemovalCheck::Allowed) return verdict;
    // A symbolic link is removed as the link, but a path that leads to a
    // protected folder is refused all the same.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        // The link's destination has to pass the same checks. If it cannot be resolved, the
        // verdict on the link itself stands.
        if (!ec) return check_one(resolved, homes);
    }
    return RemovalCheck::Allowed;
}

IoResult<void> remove_dir_all_guarded(const fs::path& dir) {
    RemovalCheck verdict = check_removal(dir);
    if (verdict != RemovalCheck::Allowed) {
        const char* reason = verdict == RemovalCheck::Root       ? "Pfad ist '/'"
                             : verdict == RemovalCheck::TooShort ? "Pfad zu kurz"
                                                                 : "Pfad ist das Heimatverzeichnis oder enthält es";
        return std::unexpected(
            IoError{std::make_error_code(std::errc::operation_not_permitted),
                    fmt::format("Sicherheitsstopp: {} – {} wird nicht gelöscht", reason, dir.string())});
    }
    // Deletes the resolved form that was checked, not the path as given. remove_all takes away a
    // final link without following it, and a target that does not exist counts as success.
    fs::path target = removal_target(dir);
    std::error_code ec;
    fs::remove_all(target, ec);
    if (ec) return std::unexpected(make_io_error(ec, target.string()));
    return {};
}

// ---- desktop entries -------------------------------------------------------

fs::path program_file_from_exe_link(const fs::path& link_target) {
    constexpr std::string_view kDeleted = " (deleted)";
    const std::string& text = link_target.native();
    std::error_code ec;
    // Linux adds this ending to the link once the running file has been removed or replaced:
    // "/opt/app (deleted)" becomes "/opt/app". If a file with the full name exists, the ending is
    // part of its real name and stays.
    if (!text.ends_with(kDeleted) || fs::symlink_status(link_target, ec).type() != fs::file_type::not_found)
        return link_target;
    return fs::path(text.substr(0, text.size() - kDeleted.size()));
}

std::optional<fs::path> current_exe_path() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return program_file_from_exe_link(exe);
}

// Turns a path into an Exec value. A path like /opt/a$b is first quoted to "/opt/a\$b", and the
// second pass then doubles the backslash to "/opt/a\\$b".
std::string desktop_exec_value(std::string_view program_path) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = program_path.find_first_of(reserved) != std::string_view::npos;
    // First the quoting of the Exec key, then the escapes of a string value
    // (which double every backslash the quoting produced).
    std::string arg;
    if (quote) arg += '"';
    for (char c : program_path) {
        // A percent sign starts a field code in Exec, so a literal one is doubled. It does not
        // require quotes.
        if (c == '%') {
            arg += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) arg += '\\';
        arg += c;
    }
    if (quote) arg += '"';
    std::string value;
    for (char c : arg) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

namespace {

constexpr std::string_view kUtilTarget = "tovu_audio_base::util";

std::string desktop_display_name(std::string_view app_id) {
    if (app_id == "tovu_rec_main") return "tovuRecorder Main";
    if (app_id == "tovu_verazed") return "tovuRecorder Verazed";
    return std::string(app_id);
}

std::string desktop_entry_text(std::string_view app_id, std::string_view comment) {
    auto exe = current_exe_path();
    // If the program's path is unknown, the bare id is written and the desktop looks it up in the
    // search path.
    std::string exec = exe ? desktop_exec_value(exe->native()) : std::string(app_id);
    return fmt::format(
        "[Desktop Entry]\nType=Application\nName={}\nComment={}\nExec={}\nIcon={}\n"
        "Categories=AudioVideo;Audio;\nTerminal=false\nStartupWMClass={}\n",
        desktop_display_name(app_id), comment, exec, app_id, app_id);
}

// Rewrites `path` when its bytes differ from `content`; true when written.
bool update_file(const fs::path& path, std::string_view content, std::string_view failure_text,
                 std::string_view success_text) {
    // A missing or unreadable file counts as different and is written. False therefore means
    // either unchanged or failed; the log tells the two apart.
    auto existing = read_file_bytes(path);
    if (existing && *existing == content) return false;
    if (auto written = write_file_atomic(path, content); !written) {
        log::warn(kUtilTarget, "{}{}", failure_text, written.error().message);
        return false;
    }
    log::info(kUtilTarget, "{}{}", success_text, path.string());
    return true;
}

// Runs kbuildsycoca5 through the search path with its output discarded and
// waits for it; its outcome does not matter.
void rebuild_desktop_database() {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char name[] = "kbuildsycoca5";
    char* argv[] = {name, nullptr};
    pid_t pid = -1;
    // The search path is used, and a non-zero result means that nothing was started, so there is
    // no child to wait for.
    int rc = posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;
    int status = 0;
    // Waiting collects the child so that it does not remain as a zombie; a signal during the wait
    // just repeats it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// Acts only in a Wayland session. True means that the icon or the entry was written and the
// rebuild was attempted.
bool install_desktop_entry(std::string_view app_id, std::span<const std::byte> icon_png, std::string_view comment) {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (session == nullptr || std::string_view(session) != "wayland") return false;

    fs::path home = home_dir();
    fs::path apps_dir = home / ".local/share/applications";
    fs::path icons_dir = home / ".local/share/icons/hicolor/64x64/apps";
    (void)create_dir_all(apps_dir);
    (void)create_dir_all(icons_dir);

    std::string_view icon(reinterpret_cast<const char*>(icon_png.data()), icon_png.size());
    // Both results are stored before they are tested, so a changed icon cannot cause the entry to
    // be skipped. The id names both files and also fills Icon in the entry, which ties the entry
    // to its picture.
    bool icon_changed =
        update_file(icons_dir / fmt::format("{}.png", app_id), icon,
                    "[desktop] Icon konnte nicht geschrieben werden: ", "[desktop] Icon installiert/aktualisiert: ");
    bool entry_changed = update_file(
        apps_dir / fmt::format("{}.desktop", app_id), desktop_entry_text(app_id, comment),
        "[desktop] .desktop-Datei konnte nicht geschrieben werden: ", "[desktop] .desktop installiert/aktualisiert: ");
    if (!icon_changed && !entry_changed) return false;
    rebuild_desktop_database();
    return true;
}

namespace {

// UTF-8 forms of the characters with the Unicode White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

}  // namespace

// Returns a view into s, so the caller's text must outlive it. Text made of white space alone
// gives an empty view.
std::string_view trim_unicode_space(std::string_view s) {
    auto strip = [&](auto matches, auto remove) {
        // Removes one matching character per pass and starts over until none fits, which handles
        // mixed runs such as a no-break space followed by a tab.
        for (bool again = true; again && !s.empty();) {
            again = false;
            for (auto ws : kWhiteSpace) {
                if (matches(ws)) {
                    remove(ws.size());
                    again = true;
                    break;
                }
            }
        }
    };
    strip([&](std::string_view ws) { return s.starts_with(ws); }, [&](std::size_t n) { s.remove_prefix(n); });
    strip([&](std::string_view ws) { return s.ends_with(ws); }, [&](std::size_t n) { s.remove_suffix(n); });
    return s;
}

}  // namespace tovu
