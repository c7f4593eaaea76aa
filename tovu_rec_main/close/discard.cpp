#include "close/discard.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <thread>

#include "capture/folder_guard.hpp"
#include "capture/process.hpp"
#include "run_state/session_claim.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/file_logger.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::close {

bool holds_recorded_audio(const fs::path& dir) {
    constexpr std::array<std::string_view, 8> kAudio = {".raw", ".wav",  ".mp3", ".flac",
                                                        ".ogg", ".opus", ".m4a", ".aac"};
    std::error_code ec;
    if (!fs::exists(dir, ec)) return ec.value() != 0 && ec != std::errc::no_such_file_or_directory;
    fs::recursive_directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (it->is_symlink(e) || !it->is_regular_file(e)) continue;
        if (std::ranges::find(kAudio, ascii_lower(it->path().extension().string())) == kAudio.end()) continue;
        const auto size = it->file_size(e);
        if (e || size > 0) return true;
    }
    return static_cast<bool>(ec);
}

namespace {

constexpr std::string_view kTarget = "tovu_rec_main";

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) || a.lexically_normal() == b.lexically_normal();
}

// Whether the capture `pid` records into `dir`; one whose folder cannot be
// seen is taken as this session's.
bool records_into(std::int32_t pid, const fs::path& dir) {
    const auto folder = capture::capture_session_dir(pid);
    return !folder || same_folder(*folder, dir);
}

}  // namespace

void discard_empty_session(const run_state::SessionPaths& paths, std::int32_t pid, const std::string& shm_name,
                           DiscardTimings timings) {
    const fs::path& dir = paths.session_dir;
    const bool safe = capture::is_safe_to_remove(dir);
    // The folder alone for the deletion: while another instance works in it
    // (a second start into the same session), neither the capture it may
    // record with is ended nor the folder deleted; one that starts now waits
    // until the folder is gone.
    run_state::SessionClaim sole;
    if (safe) {
        std::optional<BaseError> error;
        const auto claimed = run_state::SessionClaim::alone(dir, sole, &error);
        if (claimed == run_state::SessionClaim::Outcome::taken) {
            log::warn(kTarget, "Session-Verzeichnis {} wird von einer anderen Instanz benutzt – nicht gelöscht",
                      dir.string());
            return;
        }
        if (claimed == run_state::SessionClaim::Outcome::failed) {
            log::error(kTarget, "Session-Verzeichnis {} nicht allein beansprucht ({}) – nicht gelöscht", dir.string(),
                       error ? error->to_string() : std::string());
            return;
        }
    }
    // Only a process that is recognisably a capture program, and only while
    // it records into this session, is signalled.
    if (capture::may_signal(pid)) {
        if (records_into(pid, dir)) {
            log::info(kTarget, "Leere Session löschen: beende tovu_verazed (PID {})", pid);
            capture::terminate_process(pid);
            (void)capture::wait_until_gone(pid, timings.after_sigterm);
            (void)audio::unlink_own_shm(shm_name);
        } else {
            log::info(kTarget, "tovu_verazed (PID {}) nimmt in einen anderen Sitzungsordner auf – läuft weiter", pid);
        }
    }
    if (!safe) {
        (void)move_log_to_session_dir(paths.recording_dir);
        log::error(kTarget, "Sicherheitsstopp: Session-Verzeichnis {} nicht zur Löschung freigegeben", dir.string());
        return;
    }
    // A capture that still records into the folder (started on its own, or
    // one that did not end) keeps it.
    if (const auto running = capture::running_capture_pid(); running) {
        const auto folder = capture::capture_session_dir(*running);
        if (folder && same_folder(*folder, dir)) {
            log::warn(kTarget, "tovu_verazed (PID {}) nimmt in {} auf – nicht gelöscht", *running, dir.string());
            return;
        }
    }
    if (holds_recorded_audio(dir)) {
        log::warn(kTarget, "Session-Verzeichnis {} enthält Aufnahmen oder Titel – nicht gelöscht", dir.string());
        return;
    }
    (void)move_log_to_session_dir(paths.recording_dir);
    log::info(kTarget, "Lösche leeres Session-Verzeichnis: {}", dir.string());
    auto removed = remove_dir_all_guarded(dir);
    if (removed) {
        log::info(kTarget, "Session-Verzeichnis gelöscht");
        return;
    }
    log::warn(kTarget, "Löschen fehlgeschlagen ({}) – zweiter Versuch in 500 ms", removed.error().message());
    std::this_thread::sleep_for(timings.retry);
    removed = remove_dir_all_guarded(dir);
    if (removed)
        log::info(kTarget, "Session-Verzeichnis im zweiten Versuch gelöscht");
    else
        log::error(kTarget, "Session-Verzeichnis konnte nicht gelöscht werden ({}): {}", dir.string(),
                   removed.error().message());
}

}  // namespace tovu::rec::close
