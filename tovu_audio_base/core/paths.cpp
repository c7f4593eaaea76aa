/*
 * Finds the home folder, the work folder and the running program's file, creates folders, and
 * deletes folder trees behind a guard. Deletion goes through remove_dir_all_guarded, which asks
 * check_removal for a verdict before it removes anything. Both work on the path from
 * removal_target, so the path that is judged is formed the same way as the one that is deleted.
 * The guard takes its protected folders from home_dir, so a change there also changes what may be
 * deleted.
 */
#include "tovu/core/paths.hpp"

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

namespace fs = std::filesystem;

namespace tovu {

// A non-empty HOME wins, then the user database. An empty HOME is returned as an empty path if the
// database has no folder either, and "." is the answer when HOME is unset; callers must expect
// both.
fs::path home_dir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home);
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
    if (home) return fs::path(home);
    return fs::path(".");
}

fs::path expand_tilde(std::string_view path) {
    std::string text = to_utf8_lossy(path);
    // Only a leading "~/" is expanded; "~" alone and "~name/x" stay literal.
    if (text.starts_with("~/")) return home_dir() / text.substr(2);
    return fs::path(text);
}

fs::path work_dir() {
    return home_dir() / ".tovuRecorder";
}

VoidResult create_dir_all(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(io_error(ec, dir.string()));
    // Success promises a folder, or a link to one, so the result is checked instead of relying on
    // the call above to report a plain file in the way.
    if (!fs::is_directory(dir, ec))
        return std::unexpected(io_error(std::make_error_code(std::errc::not_a_directory), dir.string()));
    return {};
}

// Creates missing folders from the top down with mode 0700. narrow applies to dir itself if it
// already exists; existing parents are passed false and keep their mode. With only /srv/u present,
// /srv/u/a/b makes a and b private and leaves /srv/u alone.
VoidResult create_private_dir_all(const fs::path& dir, bool narrow) {
    if (dir.empty()) return std::unexpected(io_error(std::make_error_code(std::errc::invalid_argument), ""));
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return std::unexpected(io_error_errno(errno, dir.string()));
        const fs::path parent = dir.parent_path();
        if (!parent.empty() && parent != dir)
            if (auto made = create_private_dir_all(parent, false); !made) return made;
        // EEXIST is no failure: another process may have been faster, or dir ends in a slash and
        // the call for its parent has just made the same folder. The second stat then decides what
        // is really there.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(io_error_errno(errno, dir.string()));
        if (::stat(dir.c_str(), &st) != 0) return std::unexpected(io_error_errno(errno, dir.string()));
        // Made now (or by someone else at the same moment): narrowed like an
        // older one, whatever the umask let through.
        narrow = true;
    }
    if (!S_ISDIR(st.st_mode))
        return std::unexpected(io_error(std::make_error_code(std::errc::not_a_directory), dir.string()));
    // Narrowing is the best that can be done: a folder whose mode cannot be
    // changed (an immutable one) is used as it is.
    if (narrow && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) (void)::chmod(dir.c_str(), 0700);
    return {};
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
    // With a trailing slash filename() would be empty, and the system would follow a final link
    // instead of naming the link itself.
    std::string text = abs.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    abs = fs::path(text);
    fs::path name = abs.filename();
    if (abs == abs.root_path() || name == "." || name == "..") {
        fs::path resolved = fs::weakly_canonical(abs, ec);
        return ec ? abs.lexically_normal() : resolved;
    }
    // Only the parent is resolved, so a final link keeps its own name. weakly_canonical also copes
    // with parts that do not exist.
    fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
    if (ec) parent = abs.parent_path().lexically_normal();
    return parent / name;
}

std::vector<fs::path> components(const fs::path& p) {
    std::vector<fs::path> parts;
    for (const auto& part : p)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// True when `a` is `b` or one of its parent folders (component by component).
bool is_same_or_parent(const fs::path& a, const fs::path& b) {
    auto pa = components(a), pb = components(b);
    // The size test must come first, since std::equal would otherwise run past the end of pb.
    // Whole components are compared, so /home/u is no parent of /home/user.
    return pa.size() <= pb.size() && std::equal(pa.begin(), pa.end(), pb.begin());
}

RemovalCheck check_one(const fs::path& p, const std::vector<fs::path>& homes) {
    if (p == p.root_path() && p.has_root_directory()) return RemovalCheck::Root;
    // The root counts as a component: /usr has two and is refused, /home/u has three and goes on
    // to the home check.
    if (components(p).size() < 3) return RemovalCheck::TooShort;
    for (const auto& home : homes)
        if (is_same_or_parent(p, home)) return RemovalCheck::Home;
    return RemovalCheck::Allowed;
}

}  // namespace

RemovalCheck check_removal(const fs::path& dir) {
    std::vector<fs::path> homes;
    if (fs::path home = home_dir(); !home.empty()) {
        std::error_code ec;
        fs::path abs = fs::absolute(home, ec);
        if (!ec) {
            homes.push_back(abs.lexically_normal());
            // Home is kept both as written and with links resolved, so a home reached through a
            // link is recognised under either path.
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
        // A link /data/x/l that points to /home/u gets the verdict for /home/u. If the link cannot
        // be resolved, the verdict on its own path stands.
        if (!ec) return check_one(resolved, homes);
    }
    return RemovalCheck::Allowed;
}

VoidResult remove_dir_all_guarded(const fs::path& dir) {
    RemovalCheck verdict = check_removal(dir);
    if (verdict != RemovalCheck::Allowed) {
        const char* reason = verdict == RemovalCheck::Root       ? "Pfad ist '/'"
                             : verdict == RemovalCheck::TooShort ? "Pfad zu kurz"
                                                                 : "Pfad ist das Heimatverzeichnis oder enthält es";
        return std::unexpected(
            BaseError::io(std::errc::operation_not_permitted,
                          fmt::format("Sicherheitsstopp: {} – {} wird nicht gelöscht", reason, dir.string())));
    }
    fs::path target = removal_target(dir);
    std::error_code ec;
    // A final link is removed without its target's contents, and a target that does not exist
    // counts as success.
    fs::remove_all(target, ec);
    if (ec) return std::unexpected(io_error(ec, target.string()));
    return {};
}

// ---- desktop entries -------------------------------------------------------

fs::path program_file_from_exe_link(const fs::path& link_target) {
    constexpr std::string_view kDeleted = " (deleted)";
    const std::string& text = link_target.native();
    std::error_code ec;
    // Linux appends this suffix to the link text once the program's file is unlinked, as when an
    // update replaces it. It is cut only if no file has that full name, so a program really called
    // "app (deleted)" keeps its path.
    if (!text.ends_with(kDeleted) || fs::symlink_status(link_target, ec).type() != fs::file_type::not_found)
        return link_target;
    return fs::path(text.substr(0, text.size() - kDeleted.size()));
}

// The path may name a newer file than the one running, or none at all, once the program has been
// replaced or removed.
std::optional<fs::path> current_exe_path() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return program_file_from_exe_link(exe);
}

}  // namespace tovu
