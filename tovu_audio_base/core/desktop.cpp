/*
 * Installs an icon and a .desktop entry under the user's home folder, in Wayland sessions only.
 * Both files are compared with what is on disk and rewritten when they differ; if at least one was
 * written, KDE's service cache is rebuilt. Failures to create folders or write files are logged
 * and not passed on as errors, so the caller learns just whether something was installed.
 */
#include "tovu/core/desktop.hpp"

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

// A path with a space gets double quotes around it. For /a$b the quoting gives "/a\$b", and the
// string escapes then turn that into "/a\\$b". Swapping the two passes would leave the backslashes
// from the quoting single.
std::string desktop_exec_value(std::string_view program_path) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = program_path.find_first_of(reserved) != std::string_view::npos;
    // First the quoting of the Exec key, then the escapes of a string value
    // (which double every backslash the quoting produced).
    std::string arg;
    if (quote) arg += '"';
    for (char c : program_path) {
        // A percent sign starts a field code in Exec and must be doubled with or without quotes;
        // it is not in the reserved set and does not cause quoting by itself.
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
    // Without a known executable path the entry holds the bare app id, which the desktop looks up
    // through the search path.
    std::string exec = exe ? desktop_exec_value(exe->native()) : std::string(app_id);
    // Icon is a theme name without folder or suffix and has to match the PNG's file name below.
    // StartupWMClass lets the desktop match open windows to this entry.
    return fmt::format(
        "[Desktop Entry]\nType=Application\nName={}\nComment={}\nExec={}\nIcon={}\n"
        "Categories=AudioVideo;Audio;\nTerminal=false\nStartupWMClass={}\n",
        desktop_display_name(app_id), comment, exec, app_id, app_id);
}

// Rewrites `path` when its bytes differ from `content`; true when written.
bool update_file(const fs::path& path, std::string_view content, std::string_view failure_text,
                 std::string_view success_text) {
    // A missing or unreadable file counts as different and goes on to the write. The result false
    // therefore means either unchanged or not written.
    auto existing = read_file_bytes(path);
    if (existing && *existing == content) return false;
    if (auto written = write_file_atomic(path, content); !written) {
        log::warn(kUtilTarget, "{}{}", failure_text, written.error().message());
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
    // argv takes pointers to mutable characters, so the name is an array and not a string literal.
    char name[] = "kbuildsycoca5";
    char* argv[] = {name, nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly. On a desktop without the program this just
    // ends quietly.
    if (rc != 0) return;
    int status = 0;
    // Blocks until the child ends and collects it, so no zombie stays behind; a signal that
    // interrupts the wait starts it again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool install_desktop_entry(std::string_view app_id, std::span<const std::byte> icon_png, std::string_view comment) {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // An unset variable or another session type returns before anything is touched on disk.
    if (session == nullptr || std::string_view(session) != "wayland") return false;

    fs::path home = home_dir();
    fs::path apps_dir = home / ".local/share/applications";
    fs::path icons_dir = home / ".local/share/icons/hicolor/64x64/apps";
    // A folder that cannot be made fails the file written into it, which is
    // logged there; the folder's own error is logged here.
    for (const fs::path& dir : {apps_dir, icons_dir})
        if (auto made = create_dir_all(dir); !made)
            log::warn(kUtilTarget, "[desktop] Ordner konnte nicht angelegt werden: {}", made.error().message());

    std::string_view icon(reinterpret_cast<const char*>(icon_png.data()), icon_png.size());
    // Both updates run before their results are tested; joining the calls with || would skip the
    // entry whenever the icon had changed.
    bool icon_changed =
        update_file(icons_dir / fmt::format("{}.png", app_id), icon,
                    "[desktop] Icon konnte nicht geschrieben werden: ", "[desktop] Icon installiert/aktualisiert: ");
    bool entry_changed = update_file(
        apps_dir / fmt::format("{}.desktop", app_id), desktop_entry_text(app_id, comment),
        "[desktop] .desktop-Datei konnte nicht geschrieben werden: ", "[desktop] .desktop installiert/aktualisiert: ");
    // An unchanged installation ends here and does not pay for starting the rebuild and waiting
    // for it.
    if (!icon_changed && !entry_changed) return false;
    rebuild_desktop_database();
    return true;
}

}  // namespace tovu
