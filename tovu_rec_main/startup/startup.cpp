/*
 * Turns the parsed arguments and the state of the machine into one SessionStart: the mode, the
 * claimed folder, the file paths and the audio ring. parse_command_line comes first; its result
 * reaches prepare_session inside StartupInputs. prepare_session opens a review if one is asked
 * for, picks the mode, claims the folder, moves the log and then sets up the ring, through
 * connect_live_session for a live session. The order counts: a fresh start drops the old memory
 * and session record before folder and ring are looked up. The peak helpers at the end work on
 * their arguments alone, except peak_cache_budget, which reads /proc/meminfo.
 */
#include "startup/startup.hpp"

#include <sys/mman.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "capture/placeholder_ring.hpp"
#include "capture/process.hpp"
#include "tovu/core/file_logger.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/verazed.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::startup {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main";
constexpr std::uint64_t kDefaultTestSecs = 120;
// How long a start waits for an instance that deletes its empty session
// folder (it ends the capture and deletes within a few seconds).
constexpr std::chrono::seconds kClaimWait{15};

// Settings that cannot be loaded count as 2 channels. An empty channel list is raised to 1, and
// the upper bound keeps the cast to 16 bits from wrapping.
std::uint16_t configured_channels() {
    auto cfg = settings::load_verazed_config();
    const std::size_t n = cfg ? cfg->active_channels.size() : 2;
    return static_cast<std::uint16_t>(std::clamp<std::size_t>(n, 1, 65535));
}

}  // namespace

// Takes two passes: the first finds the test mode and its seconds, the second the review path.
// Only the first --test sets the seconds, even when its value is unusable.
CommandLine parse_command_line(std::span<const std::string> args) {
    CommandLine out;
    bool value_seen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--test") continue;
        out.test_mode = true;
        if (!value_seen) {
            value_seen = true;
            const auto secs = i + 1 < args.size() ? parse_decimal<std::uint64_t>(args[i + 1]) : std::nullopt;
            out.test_secs = secs.value_or(kDefaultTestSecs);
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The word after a --test is skipped here whether or not it parsed as a number, so a file
        // name standing there is never opened for review.
        if (a == "--test" || (i > 0 && args[i - 1] == "--test") || a.starts_with('-')) continue;
        out.review_path = a;
        break;
    }
    return out;
}

// The live session's format, taken once: from the capture's memory while a
// capture records, else from the session's format file, else 48000 Hz and
// the channels the capture settings choose; and the ring the reader follows.
static VoidResult connect_live_session(const std::string& shm_name, const fs::path& session_dir, SessionStart& out) {
    run_state::SessionInfo& info = out.info;
    const fs::path format_file = session_dir / settings::kRawSessionFormatFile;
    const auto format = settings::read_raw_session_format(format_file);
    std::error_code ec;
    if (!format && fs::exists(fs::symlink_status(format_file, ec)))
        log::warn(kTarget, "{} nicht lesbar – übersprungen", format_file.string());
    // Rate and channels are judged separately: a format file with 44100 Hz and 0 channels gives
    // 44100 Hz and the configured channels. Both are settled before the memory is opened, because
    // a stand-by ring is made with them.
    info.sample_rate = format && format->sample_rate > 0 ? format->sample_rate : 48000;
    info.channels = format && format->channels > 0 ? format->channels : configured_channels();
    auto shm = audio::open_shm(shm_name);
    if (shm) {
        log::info(kTarget, "Mit Audio-SHM verbunden");
        info.connected_at_start = true;
        const audio::AudioShmStatus header = audio::read_audio_shm_status(*shm);
        // A memory whose header is not valid, or has no rate yet, is still followed, but the
        // format found above stays in force.
        if (header.valid && header.sample_rate > 0) {
            info.sample_rate = header.sample_rate;
            info.channels = header.channels;
        }
        out.shm = std::make_shared<const audio::ShmMapping>(std::move(*shm));
        return {};
    }
    log::warn(kTarget, "Audio-SHM nicht verfügbar: {}", shm.error().to_string());
    log::info(kTarget, "Erstelle Dummy-SHM ({} Kanäle aus Konfiguration)", info.channels);
    // Has to be asked before create_local_ring, which would publish a ring under this same name.
    if (capture::shm_owned_by_other_user(shm_name)) {
        // Another user's object is never replaced: this run shows a ring of
        // its own and says why no capture can be followed.
        log::error(kTarget, "Audio-SHM {} gehört einem anderen Benutzer – wird nicht ersetzt", shm_name);
        info.startup_notice = fmt::format(
            "Fehler: Der Audio-Speicher „{}“ gehört einem anderen Benutzer – keine Aufnahme unter diesem Konto möglich",
            shm_name);
        auto ring = capture::create_private_ring(info.sample_rate, info.channels);
        if (!ring) return std::unexpected(ring.error());
        out.shm = std::move(*ring);
        return {};
    }
    auto ring = capture::create_local_ring(shm_name, info.sample_rate, info.channels);
    if (!ring) return std::unexpected(ring.error());
    out.shm = std::move(*ring);
    // Both pointers share one mapping. published_ring is set on this path alone; a capture's
    // memory or a private ring leaves it empty, so that neither is taken for something to remove
    // at exit.
    out.published_ring = out.shm;
    return {};
}

// A recovery works in the folder the running capture writes, whatever
// session.json says (it may be broken or name another folder): the record is
// brought back to that folder.
static fs::path follow_capture_dir(const fs::path& dir) {
    // The folder is compared in the lossy UTF-8 form in which base_dir is written below. On a
    // mismatch the record is built anew and nothing of the old one is carried over. A failed save
    // is only logged: the run follows the capture's folder all the same.
    auto rec = settings::load_session_config();
    if (rec && rec->base_dir == to_utf8_lossy(dir.native())) return dir;
    log::warn(kTarget, "session.json nennt nicht den Ordner der laufenden Aufnahme – Sitzung folgt {}", dir.string());
    settings::SessionConfig fixed;
    fixed.base_dir = to_utf8_lossy(dir.native());
    fixed.session_id = to_utf8_lossy(dir.filename().native());
    settings::stamp_started_at(fixed);
    if (auto saved = settings::save_session_config(fixed); !saved)
        log::warn(kTarget, "session.json speichern fehlgeschlagen: {}", saved.error().to_string());
    return dir;
}

// Errors come back for a review that cannot be opened and for a ring that cannot be made. Settings
// that do not load, a folder that is not claimed and a log that cannot be moved leave the start
// running, with a default or a warning.
Result<SessionStart> prepare_session(const StartupInputs& in) {
    SessionStart out;
    run_state::SessionInfo& info = out.info;
    info.shm_name = in.shm_name;
    info.test_mode = in.command_line.test_mode;
    info.test_secs = in.command_line.test_secs;

    const settings::VerazedToAll to_all = settings::load_verazed_to_all().value_or(settings::default_verazed_to_all());
    const fs::path recording_dir = expand_tilde(to_all.target_dir.string());
    const fs::path export_dir = expand_tilde(to_all.export_dir.string());

    // Review of a given file or folder.
    std::optional<ReviewTarget> review;
    // Opened once, ahead of the loop, so that a repeated claim uses the same target and a failure
    // returns before the fresh start's clean-up can run.
    if (in.command_line.review_path) {
        const fs::path path = *in.command_line.review_path;
        auto opened = in.open_review ? in.open_review(path) : review::open_for_review(path, in.ask_raw_format);
        if (opened) {
            log::info(kTarget, "Datei geöffnet (Review): {} → Basis {}, ID '{}'", path.string(), opened->base.string(),
                      opened->id);
            log::info(kTarget, "Review-Modus: laufende Session unberührt, keine Aufnahme");
            review = std::move(*opened);
        } else {
            // Never a fresh start instead: that would end the current session's record.
            log::error(kTarget, "Datei kann nicht geöffnet werden: {}", opened.error().message());
            return std::unexpected(BaseError::config("Datei kann nicht geöffnet werden: " + opened.error().message()));
        }
    }

    fs::path session_dir;
    // A live session keeps this id whatever its folder is called; a review puts in the id of what
    // was opened.
    std::string session_id = "session";
    std::optional<fs::path> capture_dir;
    // The folder is claimed beside the other instances working in it; one
    // that an instance ending with an empty session deleted meanwhile is
    // not used: the session is chosen again.
    for (int attempt = 0;; ++attempt) {
        // A capture found in an earlier round may have ended since. Its folder left here would
        // send a fresh start into follow_capture_dir.
        capture_dir.reset();
        if (review) {
            info.mode = run_state::StartMode::Review;
            info.live = false;
            info.startup_notice = review->notice;
            session_dir = review->base;
            session_id = review->id;
        } else {
            // A capture memory counts only while its capture runs: one that was
            // killed leaves its header saying "recording".
            const bool memory_live = capture::audio_shm_is_live(in.shm_name);
            const std::optional<std::int32_t> running = memory_live ? capture::running_capture_pid() : std::nullopt;
            if (running) {
                info.mode = run_state::StartMode::Recovery;
                log::info(kTarget, "Recovery-Modus: Verazed läuft bereits – behalte temporäre Dateien + Session");
                // May come back empty. The folder is then resolved as for a fresh start, but with
                // the session record still in place.
                capture_dir = capture::capture_session_dir(*running);
            } else {
                info.mode = run_state::StartMode::Fresh;
                if (memory_live) log::warn(kTarget, "Verazed-SHM ohne laufendes Verazed gefunden – wird verworfen");
                log::info(kTarget, "Frischstart: Verazed läuft nicht – lösche temporäre Dateien");
                // Only this user's object goes; another user's is never removed.
                if (auto removed = audio::unlink_own_shm(in.shm_name); !removed)
                    log::error(kTarget, "{}", removed.error().message());
                settings::remove_session_file();
            }
            session_dir = capture_dir ? follow_capture_dir(*capture_dir) : settings::resolve_session_dir(recording_dir);
        }
        // Each round gets a new claim object. The pointer is set even when the claim fails, so a
        // non-null claim does not prove that the folder is held.
        out.claim = std::make_shared<run_state::SessionClaim>();
        std::optional<BaseError> claim_error;
        const auto claimed = run_state::SessionClaim::share(session_dir, kClaimWait, *out.claim, &claim_error);
        if (claimed == run_state::SessionClaim::Outcome::held) break;
        // Attempts 0, 1 and 2 may choose again; a folder gone at attempt 3 falls through to the
        // warning and is used unclaimed.
        if (claimed == run_state::SessionClaim::Outcome::gone && attempt < 3) {
            log::info(kTarget, "Session-Verzeichnis {} wurde eben gelöscht – Sitzung wird neu bestimmt",
                      session_dir.string());
            continue;
        }
        // Without the claim the run goes on; an instance ending with an empty
        // session then cannot take the folder alone and keeps it.
        log::warn(kTarget, "Session-Verzeichnis {} nicht beansprucht: {}", session_dir.string(),
                  claim_error ? claim_error->to_string() : std::string("wird gerade gelöscht"));
        break;
    }
    // Built after the loop, since each round may settle on another folder. The log moves after it
    // too, so that it does not follow a folder given up on the way.
    info.paths = run_state::make_session_paths(recording_dir, export_dir, session_dir, session_id);
    if (info.mode == run_state::StartMode::Recovery)
        info.startup_notice = fmt::format("Sitzung „{}“ wird fortgesetzt – das Aufnahmeprogramm läuft bereits",
                                          to_utf8_lossy(session_dir.filename().native()));
    log::info(kTarget, "Session-Basis: {}", session_dir.string());
    if (auto moved = in.move_log ? in.move_log(session_dir) : move_log_to_session_dir(session_dir); !moved)
        log::warn(kTarget, "Protokoll nicht in den Sitzungsordner verschoben: {}", moved.error().to_string());

    if (review) {
        info.channels = std::max<std::uint16_t>(review->channels, 1);
        info.sample_rate = review->sample_rate;
        log::info(kTarget, "Review-Modus: Dummy-SHM ({} Hz, {} Kanäle) – kein Live-Verazed", info.sample_rate,
                  info.channels);
        // A ring of this instance alone: a capture recording under the shared
        // name meanwhile keeps its memory.
        auto ring = capture::create_private_ring(info.sample_rate, info.channels);
        if (!ring) return std::unexpected(ring.error());
        out.shm = std::move(*ring);
        std::error_code ec;
        const auto t = fs::last_write_time(info.paths.raw, ec);
        // Without a readable write time the field stays empty; the review goes on.
        if (!ec) info.review_file_time = t;
    } else if (auto connected = connect_live_session(in.shm_name, session_dir, out); !connected) {
        return std::unexpected(connected.error());
    }
    log::info(kTarget, "Sample-Rate: {} Hz, Kanäle: {}", info.sample_rate, info.channels);
    // Needs the final rate, which the review or the capture's header may have changed just above.
    info.work_samples_per_peak = work_samples_per_peak(info.sample_rate);
    info.peak_cache_budget = peak_cache_budget();
    return out;
}

// Tries 1, 2 and 5 times each power of ten in rising order, so the first hit is the smallest. For
// 150 it passes 100 and returns 200.
std::uint64_t round_up_1_2_5(std::uint64_t n) {
    if (n <= 1) return 1;
    for (std::uint64_t decade = 1;; decade *= 10) {
        for (std::uint64_t m : {1, 2, 5}) {
            if (decade * m >= n) return decade * m;
        }
        // Stops after the decade of 10^18: five times the next one would overflow 64 bits. Larger
        // n give the highest value.
        if (decade > std::numeric_limits<std::uint64_t>::max() / 100) return std::numeric_limits<std::uint64_t>::max();
    }
}

// At 44100 Hz the first line gives 275.625, half of it rounds up to 138, and the result is 200.
// Very low rates are held at 1, so that the value can serve as a divisor.
std::uint64_t work_samples_per_peak(std::uint32_t sample_rate) {
    const double live_spp = std::max(double(sample_rate) * 5.0 / 800.0, 1.0);
    return std::max<std::uint64_t>(round_up_1_2_5(static_cast<std::uint64_t>(std::ceil(live_spp * 0.5))), 1);
}

// MemTotal is given in kB, so times 512 is half of it in bytes. A missing text, a missing line or
// an unusable number gives the floor.
std::uint64_t peak_cache_budget_from(std::optional<std::string_view> meminfo) {
    constexpr std::uint64_t kFloor = 134217728;
    if (!meminfo) return kFloor;
    std::string_view text = *meminfo;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // The text moves on before the line is looked at, so each continue below still makes
        // progress. A last line without a line break ends the loop.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() < 9 || !line.starts_with("MemTotal:")) continue;
        std::string_view rest = line.substr(9);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        const std::size_t end = rest.find_first_of(" \t");
        const auto kb = parse_decimal<std::uint64_t>(rest.substr(0, end));
        // The limit is tested before the multiplication, which could otherwise wrap to a small
        // budget.
        if (!kb || *kb > std::numeric_limits<std::uint64_t>::max() / 512) return kFloor;
        return std::max(*kb * 512, kFloor);
    }
    return kFloor;
}

std::uint64_t peak_cache_budget() {
    auto text = read_file_bytes("/proc/meminfo");
    if (!text) return peak_cache_budget_from(std::nullopt);
    // The view points into `text`, which lives until the call has returned.
    return peak_cache_budget_from(std::string_view(*text));
}

}  // namespace tovu::rec::startup
