#include "tovu/audio/ffmpeg_setup.hpp"

#include <cstdlib>
#include <system_error>

#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"

namespace tovu::ffmpeg_setup {

namespace {

constexpr const char* kTarget = "tovu_audio_base::ffmpeg_setup";
// Executables carry no suffix on Linux.
constexpr const char* kExeName = "ffmpeg";

// "Exists" means the file system can report metadata for the path (a file, a
// folder or a link to one); nothing checks that it is executable.
bool path_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) && !ec;
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && !ec;
}

}  // namespace

fs::path ffmpeg_local_path() {
    return work_dir() / "ffmpeg" / kExeName;
}

fs::path find_ffmpeg() {
    if (const char* env = std::getenv("TOVU_FFMPEG"); env && *env) {
        fs::path p(env);
        if (path_exists(p)) return p;
    }
    if (fs::path local = ffmpeg_local_path(); path_exists(local)) return local;
    if (auto exe = current_exe_path()) {
        const fs::path dir = exe->parent_path();
        // A folder named ffmpeg beside the program is the unpacked bundle
        // (ffmpeg/bin/ffmpeg), never something to start itself.
        fs::path beside = dir / kExeName;
        if (path_exists(beside) && !is_folder(beside)) return beside;
        fs::path bundled = dir / "ffmpeg" / "bin" / kExeName;
        if (path_exists(bundled)) return bundled;
    }
    return fs::path(kExeName);
}

std::optional<fs::path> ffmpeg_path_if_exists() {
    fs::path p = find_ffmpeg();
    if (path_exists(p)) return p;
    return std::nullopt;
}

Result<fs::path> install_ffmpeg(bool force) {
    fs::path local = ffmpeg_local_path();
    if (!force && path_exists(local)) {
        log::info(kTarget, "ffmpeg bereits installiert: {}", local.string());
        return local;
    }
    return std::unexpected(BaseError::ffmpeg(
        "Automatische ffmpeg-Installation ist nur unter Windows verfügbar. Bitte ffmpeg über die Paketverwaltung "
        "installieren (z. B. `sudo apt install ffmpeg`)."));
}

}  // namespace tovu::ffmpeg_setup
