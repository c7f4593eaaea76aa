#include "tovu/audio/ffmpeg_setup.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"

namespace fs = std::filesystem;

namespace tovu::audio {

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

// The executable file `name` the search path holds, as the system finds it
// when the bare name is started (an empty entry is the working folder).
std::optional<fs::path> search_path_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        const fs::path candidate = (entry.empty() ? fs::path(".") : fs::path(entry)) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

bool on_search_path(std::string_view name) {
    return search_path_program(name).has_value();
}

// The unpacked form of a copy in `folder`: ffmpeg/bin/ffmpeg.
fs::path bundled_in(const fs::path& folder) {
    return folder / "ffmpeg" / "bin" / kExeName;
}

}  // namespace

fs::path ffmpeg_local_path() {
    return work_dir() / "ffmpeg" / kExeName;
}

fs::path find_ffmpeg() {
    // The places in order of preference.
    std::vector<fs::path> places;
    if (const char* env = std::getenv("TOVU_FFMPEG"); env && *env) places.emplace_back(env);
    places.push_back(ffmpeg_local_path());
    places.push_back(bundled_in(work_dir()));
    if (auto exe = current_exe_path()) {
        const fs::path dir = exe->parent_path();
        places.push_back(dir / kExeName);
        places.push_back(bundled_in(dir));
    }
    // A folder in one of the places (usually the unpacked bundle "ffmpeg"
    // beside the program) cannot be started: it is passed over when a later
    // place or the search path holds a program, else it is what exists there.
    std::optional<fs::path> folder;
    for (const fs::path& p : places) {
        if (!path_exists(p)) continue;
        if (!is_folder(p)) return p;
        if (!folder) folder = p;
    }
    if (folder && !on_search_path(kExeName)) return *folder;
    return fs::path(kExeName);
}

std::optional<fs::path> ffmpeg_path_if_exists() {
    fs::path p = find_ffmpeg();
    // The bare name: the program the search path gives it.
    if (p == fs::path(kExeName))
        if (auto found = search_path_program(kExeName)) return found;
    if (path_exists(p)) return p;
    return std::nullopt;
}

Result<fs::path> install_ffmpeg(bool force) {
    if (!force) {
        for (const fs::path& copy : {ffmpeg_local_path(), bundled_in(work_dir())}) {
            if (!path_exists(copy)) continue;
            log::info(kTarget, "ffmpeg bereits installiert: {}", copy.string());
            return copy;
        }
    }
    return std::unexpected(BaseError::ffmpeg(
        "Automatische ffmpeg-Installation ist nur unter Windows verfügbar. Bitte ffmpeg über die Paketverwaltung "
        "installieren (z. B. `sudo apt install ffmpeg`)."));
}

}  // namespace tovu::audio
