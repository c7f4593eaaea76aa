/*
 * Runs each request as a job on one strand and drives the capture process through signals and
 * through commands written into its shared memory. A start first looks for a capture that is
 * already there: a usable one gets a command, an unusable one is cleared away, and a new process
 * is spawned when none is left. The PID sits in the shared state, which the monitor changes too,
 * so a start, the PID lookup of a stop and the ending of a capture hold the link's process mutex.
 * Starts, stops and endings tell the window their outcome as a StatusReport; a deletion ends in
 * callbacks instead.
 */
#include "capture/capture_control.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "capture/folder_guard.hpp"
#include "capture/placeholder_ring.hpp"
#include "capture/process.hpp"
#include "tovu/core/error.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::capture {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::callbacks::verazed";
constexpr std::string_view kHelpers = "tovu_rec_main::helpers";

// The capture memory under `name`, when it is one (valid header, long
// enough to be a capture's ring).
std::optional<audio::ShmMapping> open_capture(const std::string& name) {
    auto shm = audio::open_shm(name);
    if (!shm || !audio::is_capture_audio_shm(*shm)) return std::nullopt;
    return std::move(*shm);
}

// The flag is what the monitor reads when a known PID turns out dead: still set, it reports a
// recording that broke off; cleared, an ordinary end. Clearing it before a deliberate SIGTERM
// keeps the two apart. The header is checked first because the followed mapping need not be a
// capture's.
void clear_recording_flag(const audio::ShmMapping& shm) {
    if (audio::audio_shm_header_valid(shm)) audio::shm_store(shm.header().recording, std::uint8_t{0});
}

}  // namespace

// state and link are dereferenced unchecked by the jobs and must be set. The callbacks may be
// empty; each is tested before its call.
CaptureControl::CaptureControl(Context ctx) : ctx_(std::move(ctx)) {}

CaptureControl::~CaptureControl() {
    // Queued jobs hold a bare this, so the worker has to stop while the members they use still
    // exist.
    shutdown();
}

void CaptureControl::report(StatusReport r) const {
    if (ctx_.report) ctx_.report(std::move(r));
}

void CaptureControl::post(std::function<void()> job) {
    jobs_.post(std::move(job));
}

void CaptureControl::wait_idle() {
    jobs_.flush();
}

void CaptureControl::shutdown() {
    jobs_.stop();
}

void CaptureControl::queue_start(StartKind kind) {
    // exchange sets the flag and returns its old value in one step: of two quick clicks the first
    // sees false and queues, the second sees true and is dropped. The kind does not matter, so an
    // arm asked for during an idle start is dropped as well.
    if (start_pending_.exchange(true)) {
        log::info(kTarget, "Start bereits unterwegs – weiterer Start ignoriert");
        return;
    }
    post([this, kind] {
        run_start(kind);
        // Cleared after run_start has returned, by whichever path, so its wait for the new memory
        // also counts as a pending start.
        start_pending_.store(false);
    });
}

void CaptureControl::request_start() {
    queue_start(StartKind::Record);
}
void CaptureControl::request_arm() {
    queue_start(StartKind::Arm);
}
void CaptureControl::request_idle() {
    queue_start(StartKind::Idle);
}
void CaptureControl::request_stop() {
    // Stops are not merged like starts. One requested while a start is running waits in the queue
    // until that start has finished.
    post([this] { run_stop(); });
}
void CaptureControl::request_end_background(std::int32_t pid) {
    post([this, pid] { run_end_background(pid); });
}
void CaptureControl::request_delete(std::int32_t pid, bool alive) {
    post([this, pid, alive] { run_delete(pid, alive); });
}

bool CaptureControl::replace_unusable_capture(std::int32_t pid) {
    // Never a second capture beside one that still runs: end it first.
    if (terminate_process(pid) && wait_until_gone(pid, ctx_.replace_wait)) return true;
    // The signal may have failed, or the wait run out, just as the process went away; a PID that
    // is dead by now counts as replaced. On false the caller must not spawn, and the PID stays
    // stored.
    if (!verazed_is_alive(pid)) return true;
    log::error(kTarget, "Verazed (PID {}) läuft ohne gültiges SHM weiter – kein zweiter Start", pid);
    report(StatusReport::text(fmt::format("Fehler: Verazed (PID {}) reagiert nicht – kein zweiter Start", pid)));
    return false;
}

void CaptureControl::clear_old_peak_data() {
    std::error_code ec;
    const fs::path& dir = ctx_.files.peak_dir;
    // symlink_status looks at the entry itself, so a dangling link counts as existing and goes on
    // to the guard. A failed lookup counts as not existing and skips the removal.
    if (dir.empty() || !fs::exists(fs::symlink_status(dir, ec)) || !is_safe_to_remove(dir)) return;
    log::info(kHelpers, "Lösche alte Peak-Daten: {}", dir.string());
    if (auto removed = remove_dir_all_guarded(dir); !removed)
        log::warn(kHelpers, "Peak-Daten löschen fehlgeschlagen: {}", removed.error().message());
}

std::int32_t CaptureControl::join_running_capture() {
    run_state::SharedState& st = *ctx_.state;
    const std::int32_t known = st.verazed_pid.load();
    if (verazed_is_alive(known)) return known;
    // A capture started on its own (its desktop entry, a command line): the
    // one that holds the work folder's lock. From now on it is this run's.
    const auto running = running_capture_pid();
    // Returns the dead PID, not -1, so that run_start can tell a leftover capture from none at all
    // and clears its memory name.
    if (!running) return known;
    std::int32_t expected = known;
    // With 400 stored but dead and 512 holding the lock, 400 is swapped for 512. If the stored PID
    // has changed since it was read, the swap fails and the newer value is returned.
    if (st.verazed_pid.compare_exchange_strong(expected, *running))
        log::info(kTarget, "Laufendes tovu_verazed (PID {}) übernommen", *running);
    return st.verazed_pid.load();
}

void CaptureControl::run_start(StartKind kind) {
    run_state::SharedState& st = *ctx_.state;
    const std::uint64_t frames = ctx_.total_frames ? ctx_.total_frames() : 0;
    // Stamped while nothing has been recorded yet; a recording continued at frame 48000 keeps the
    // session's first start time.
    if (kind == StartKind::Record && frames == 0 && ctx_.stamp_started_at) ctx_.stamp_started_at();

    // Held until return, the wait for the memory included. The monitor only tries this mutex, so
    // it skips its dead-process handling meanwhile instead of blocking. end_capture locks it
    // itself and must not be called from here.
    std::unique_lock process_lock(ctx_.link->process_mutex);
    const std::int32_t known = join_running_capture();
    if (known > 0) {
        bool stale = false;
        if (!verazed_is_alive(known)) {
            if (kind == StartKind::Record) log::info(kTarget, "Verazed (PID {}) tot – bereinige SHM", known);
            stale = true;
        } else if (auto shm = open_capture(ctx_.shm_name); !shm) {
            if (kind == StartKind::Record)
                log::warn(kTarget, "Verazed-PID {} aktiv, aber kein gültiges SHM – starte neu", known);
            if (!replace_unusable_capture(known)) return;
            stale = true;
        } else {
            // The process is alive and its memory is valid, so a command through that memory is
            // enough.
            switch (kind) {
                case StartKind::Record:
                    audio::send_shm_command(*shm, audio::ShmCommand::Start);
                    log::info(kTarget, "Start-Kommando an laufendes Verazed (PID {})", known);
                    report(StatusReport::set(true, true, status::kRecording));
                    break;
                case StartKind::Arm:
                    audio::send_shm_command(*shm, audio::ShmCommand::ArmThreshold);
                    log::info(kTarget, "ARM-THRESHOLD an laufendes Verazed (PID {})", known);
                    report(StatusReport::set(true, false, status::kWaiting));
                    break;
                case StartKind::Idle:
                    audio::request_show_window(*shm);
                    log::info(kTarget, "Verazed läuft bereits (PID {}) – Fenster anzeigen", known);
                    report(StatusReport::set(true, false, status::kReady));
                    break;
            }
            // Peak files, cleanup epoch and PID stay as they are when a running capture was merely
            // commanded.
            return;
        }
        if (stale) {
            st.verazed_pid.store(-1);
            (void)audio::unlink_own_shm(ctx_.shm_name);
        }
    }

    // An idle start records nothing yet, so existing peak files stay. For the others the epoch
    // rises after the deletion, so code that sees the new value finds the files already dealt
    // with.
    if (kind != StartKind::Idle) {
        clear_old_peak_data();
        st.cleanup_epoch.fetch_add(1);
    }
    std::vector<std::string> args;
    // Without an argument the program records at once, which is why Record sends no Start command
    // later. Arm starts it idle and sends ArmThreshold once the memory is there.
    switch (kind) {
        case StartKind::Record:
            log::info(kTarget, "Starte tovu_verazed (Sofort-Aufnahme)");
            break;
        case StartKind::Arm:
            log::info(kTarget, "Starte tovu_verazed (--no-record) für Signal-Trigger");
            args.emplace_back(kIdleArgument);
            break;
        case StartKind::Idle:
            log::info(kTarget, "Starte tovu_verazed (--no-record, idle)");
            args.emplace_back(kIdleArgument);
            break;
    }
    // The capture records into this window's session.
    if (ctx_.capture_continues) ctx_.capture_continues();
    // Whatever lies under the name now is not the new capture's memory.
    const auto before = shm_identity(ctx_.shm_name);
    auto spawned = spawn_program(ctx_.program, args);
    // Nothing was spawned, so no PID is stored; the report changes the text and leaves the
    // connected and recording fields alone.
    if (!spawned) {
        log::error(kTarget, "tovu_verazed konnte nicht gestartet werden: {}", spawned.error().message());
        report(StatusReport::text(fmt::format("Fehler: {}", spawned.error().message())));
        return;
    }
    const std::int32_t pid = *spawned;
    // Stored before the memory exists, so the monitor already checks this process and can follow
    // its memory as soon as it appears.
    st.verazed_pid.store(pid);
    if (kind != StartKind::Arm) log::info(kTarget, "tovu_verazed gestartet (PID: {})", pid);

    // The pause comes before each look: with the defaults the first is after 250 ms and the
    // twentieth after 20 × 250 ms = 5 s, the time named in the log messages below.
    for (int attempt = 1; attempt <= ctx_.wait_attempts; ++attempt) {
        std::this_thread::sleep_for(ctx_.wait_interval);
        auto shm = open_capture(ctx_.shm_name);
        // A valid header is not enough. Memory left under the name by an earlier capture would
        // pass that test too, but its identity still equals the one taken before the spawn.
        if (shm && shm_identity(*shm) != before) {
            switch (kind) {
                case StartKind::Record:
                    log::info(kTarget, "Verbunden, Aufnahme läuft (Versuch {}/{})", attempt, ctx_.wait_attempts);
                    report(StatusReport::set(true, true, status::kRecording));
                    break;
                case StartKind::Arm:
                    audio::send_shm_command(*shm, audio::ShmCommand::ArmThreshold);
                    log::info(kTarget, "Verbunden + ARM-THRESHOLD (Versuch {}/{})", attempt, ctx_.wait_attempts);
                    report(StatusReport::set(true, false, status::kWaiting));
                    break;
                case StartKind::Idle:
                    log::info(kTarget, "Verazed verbunden (idle) (Versuch {}/{})", attempt, ctx_.wait_attempts);
                    report(StatusReport::set(true, false, status::kReady));
                    break;
            }
            // The monitor moves the reader to the new memory without waiting
            // for its next regular check.
            ctx_.link->reopen_requested.store(true);
            return;
        }
        if (!verazed_is_alive(pid)) break;  // it ended: its memory will not come
    }
    switch (kind) {
        case StartKind::Record:
            log::error(kTarget, "Verazed gestartet, aber Audio-SHM nicht verfügbar nach 5s");
            break;
        case StartKind::Arm:
            log::error(kTarget, "Verazed gestartet, aber Audio-SHM nicht verfügbar (arm)");
            break;
        case StartKind::Idle:
            log::error(kTarget, "Verazed (idle) gestartet, aber Audio-SHM nicht verfügbar nach 5s");
            break;
    }
    // A capture that still runs keeps its PID: the next start ends it first
    // instead of starting a second one beside it.
    if (!verazed_is_alive(pid)) {
        std::int32_t expected = pid;
        st.verazed_pid.compare_exchange_strong(expected, -1);
    }
    // Another user's memory under the name: the reason the start-up gave.
    if (shm_owned_by_other_user(ctx_.shm_name)) {
        report(StatusReport::text(fmt::format(
            "Fehler: Der Audio-Speicher „{}“ gehört einem anderen Benutzer – keine Aufnahme unter diesem Konto möglich",
            ctx_.shm_name)));
        return;
    }
    report(StatusReport::text(status::kShmMissing));
}

void CaptureControl::run_stop() {
    run_state::SharedState& st = *ctx_.state;
    std::int32_t pid = -1;
    {
        // The lock covers the PID lookup alone. Holding it through the wait below would keep the
        // monitor from handling a capture that dies meanwhile.
        std::lock_guard process_lock(ctx_.link->process_mutex);
        pid = join_running_capture();
    }
    if (!verazed_is_alive(pid)) {
        log::info(kTarget, "Stop: kein Verazed-Prozess aktiv");
        report(StatusReport::set(std::nullopt, false, status::kNoRecording));
        return;
    }
    // The capture's memory under its name; the current mapping when the name
    // holds none (the monitor may not have moved to a just-started capture).
    std::optional<audio::ShmMapping> shm = open_capture(ctx_.shm_name);
    // Reads the flag from the memory the command goes to. In the fallback the current mapping is
    // fetched anew on each call, since the monitor may replace it during the wait, and one without
    // a valid header counts as stopped.
    const auto stopped = [&] {
        if (shm) return audio::shm_load(shm->header().recording) == 0;
        return st.audio_shm.with([](const audio::ShmMapping& m) {
            return !audio::audio_shm_header_valid(m) || audio::shm_load(m.header().recording) == 0;
        });
    };
    if (shm) {
        audio::send_shm_command(*shm, audio::ShmCommand::Stop);
    } else {
        st.audio_shm.with([](const audio::ShmMapping& m) {
            // The mapping must at least hold a whole header, or the command would be written past
            // its end.
            if (m.length() >= audio::kAudioShmHeaderSize) audio::send_shm_command(m, audio::ShmCommand::Stop);
        });
    }
    // The capture obeys within a few of its periods; one that still records
    // after the wait did not take the command, and the window says so.
    const auto end = std::chrono::steady_clock::now() + ctx_.stop_wait;
    while (!stopped() && verazed_is_alive(pid) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Both conditions are read again after the loop, so a flag cleared during the last 20 ms sleep
    // still counts. A capture that died while waiting is treated as stopped and gets its marker.
    if (!stopped() && verazed_is_alive(pid)) {
        log::error(kTarget, "Stop: Verazed (PID {}) nimmt das Stopp-Kommando nicht an", pid);
        report(StatusReport::text(status::kStopRefused));
        return;
    }
    // Read after the wait, not when the stop was requested, so that frames counted while the
    // capture was still obeying lie before the marker.
    const std::uint64_t position = ctx_.total_frames ? ctx_.total_frames() : 0;
    if (ctx_.add_stop_marker) ctx_.add_stop_marker(position);
    log::info(kTarget, "Aufnahme gestoppt (disarm) + Undetermined-Marker bei Sample {}", position);
    report(StatusReport::set(std::nullopt, false, status::kStopped));
}

bool CaptureControl::end_capture(std::int32_t pid) {
    run_state::SharedState& st = *ctx_.state;
    std::lock_guard process_lock(ctx_.link->process_mutex);
    st.audio_shm.with(clear_recording_flag);
    terminate_process(pid);
    // The wait alone decides success; the result of sending the signal is not used.
    const bool ended = wait_until_gone(pid, ctx_.term_wait);
    if (ended) {
        std::int32_t expected = pid;
        st.verazed_pid.compare_exchange_strong(expected, -1);
    }
    (void)audio::unlink_own_shm(ctx_.shm_name);
    // The name is removed even when the capture did not end. Its PID then stays stored, and the
    // next start finds a live process without memory under the name and takes the
    // replace_unusable_capture path.
    return ended;
}

void CaptureControl::run_end_background(std::int32_t pid) {
    log::info(kTarget, "Hintergrundprogramm beenden bestätigt – beende tovu_verazed (PID {})", pid);
    // capture_ended is called only once the process is gone; otherwise the session goes on and
    // just the status text changes.
    if (end_capture(pid)) {
        if (ctx_.capture_ended) ctx_.capture_ended();
        log::info(kTarget, "Hintergrundprogramm (PID {}) erfolgreich beendet", pid);
        report(StatusReport::set(false, false, status::kEnded));
        return;
    }
    log::error(kTarget, "Hintergrundprogramm (PID {}) konnte nicht beendet werden – läuft weiter", pid);
    report(StatusReport::text(fmt::format("Fehler: Hintergrundprogramm (PID {}) läuft weiter", pid)));
}

void CaptureControl::run_delete(std::int32_t pid, bool alive) {
    run_state::SharedState& st = *ctx_.state;
    log::info(kTarget, "Aufräumen bestätigt");
    if (alive) {
        if (end_capture(pid))
            log::info(kTarget, "Verazed (PID {}) bei Cleanup beendet", pid);
        else
            log::error(kTarget, "Verazed (PID {}) konnte bei Cleanup nicht beendet werden", pid);
    }
    std::error_code ec;
    const auto remove_folder = [&](const fs::path& dir, const char* line) {
        if (dir.empty() || !fs::exists(fs::symlink_status(dir, ec)) || !is_safe_to_remove(dir)) return;
        // The format string arrives as a parameter, not a compile-time constant, hence
        // fmt::runtime. Each line passed in needs exactly one placeholder for the folder.
        log::info(kHelpers, fmt::runtime(line), dir.string());
        (void)remove_dir_all_guarded(dir);
    };
    remove_folder(ctx_.files.peak_dir, "Lösche Peak-Daten: {}");
    remove_folder(ctx_.files.marker_dir, "Lösche Marker: {}");
    const fs::path& raw = ctx_.files.raw;
    log::info(kHelpers, "Aufräumen: base={}, raw_path={}", raw.parent_path().string(), raw.string());
    if (!fs::exists(fs::symlink_status(raw, ec))) {
        log::warn(kHelpers, "Raw-Datei existiert nicht: {}", raw.string());
    } else {
        log::info(kHelpers, "Lösche Raw-Datei: {}", raw.string());
        // remove does not follow links: if the raw path is a symlink, the link goes and its target
        // stays.
        if (fs::remove(raw, ec))
            log::info(kHelpers, "Raw-Datei gelöscht: {}", raw.string());
        else
            log::error(kHelpers, "Raw-Datei löschen fehlgeschlagen: {} ({})", raw.string(), tovu::error_code_text(ec));
    }
    // The live view starts over from what the reader appends next: the
    // deleted recording's newest seconds are never drawn again.
    st.chunk_buffer.origin_bytes.store(st.chunk_buffer.written_bytes.load());
    // By now origin equals the written count, so the monitor's (written - origin) / 4 gives 0
    // samples until new audio arrives. The epoch rises after that and after the file removal, so
    // code that reacts to it meets neither old samples nor a deletion still under way.
    st.cleanup_epoch.fetch_add(1);
    if (ctx_.clear_markers) ctx_.clear_markers();
    if (ctx_.begin_new_session) ctx_.begin_new_session();
    // Comes last so that the window update is asked for after the markers and session data were
    // reset.
    if (ctx_.recording_deleted) ctx_.recording_deleted();
}

}  // namespace tovu::rec::capture
