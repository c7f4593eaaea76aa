/*
 * Provides the steps that take the program from its arguments to a running window. The early ones
 * read the command line, start the logger and the settings, prepare the session and enter its
 * shared memory and any running capture into SharedState. The later ones work on the open window:
 * they show notices about files set aside and start the test mode. Work from other threads reaches
 * the window through its poster, never directly. The EarlyLog handed in with the SessionChoice
 * links the two halves of logging, as preparing the session moves it into the session folder.
 */
#include "startup/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "capture/process.hpp"
#include "startup/viewport_test.hpp"
#include "tovu/audio/alsa_device.hpp"
#include "tovu/core/early_log.hpp"
#include "tovu/core/error.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/ui/termination_signals.hpp"
#include "tovu/ui/worker_pool.hpp"

#include <QGuiApplication>
#include <QString>
#include <QWindow>

namespace tovu::rec::startup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main";
constexpr std::string_view kProgram = "tovu_rec_main";

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void prepare_raw_file(const fs::path& raw) {
    (void)create_dir_all(raw.parent_path());
    // Creates the file if it is missing and leaves the contents of an existing one alone: there is
    // no O_TRUNC, so a recording being recovered keeps its data. A failure is logged and the start
    // goes on.
    const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        log::warn(kTarget, "Rohdaten-Datei anlegen fehlgeschlagen ({}): {}", raw.string(),
                  tovu::system_error_text(errno));
    else
        ::close(fd);
    log::info(kTarget, "Rohdaten-Datei vorbereitet: {}", raw.string());
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args) {
    const CommandLine cl = parse_command_line(args);
    if (cl.test_mode) {
        std::printf("TEST-MODUS: %llu Sekunden automatisierte Viewport-Simulation\n",
                    static_cast<unsigned long long>(cl.test_secs));
        // Output to a pipe or file is buffered, so without the flush the line could appear long
        // after the test began.
        std::fflush(stdout);
    }
    return cl;
}

// The logger starts in the work folder's logs (the recording folder may not
// be the operator's choice yet: the first-start assistant comes later) and
// moves into the session folder with what it wrote so far.
Result<std::shared_ptr<EarlyLog>> load_settings_and_start_logger(bool install_logger) {
    // The logger first, so that what loading the settings finds (a broken
    // file set aside, values brought into range) reaches the log file.
    std::shared_ptr<EarlyLog> early_log;
    // Without a logger of its own the function returns a null pointer, which
    // decide_mode_and_session accepts.
    if (install_logger) {
        auto installed = tovu::install_logger(kProgram, work_dir() / "logs");
        if (!installed)
            return std::unexpected(
                BaseError::config("Logger-Initialisierung fehlgeschlagen: " + installed.error().to_string()));
        early_log = std::move(*installed);
    }
    log::info(kTarget, "tovu_rec_main gestartet");
    (void)settings::load_main_config();
    audio::install_alsa_log_handler();
    log::info(kTarget, "Konfiguration geladen");
    QGuiApplication::setDesktopFileName(q(kProgram));
    return early_log;
}

Result<ChosenSession> decide_mode_and_session(const CommandLine& command_line, const SessionChoice& in,
                                              run_state::SharedState& state) {
    StartupInputs inputs{command_line, audio::audio_shm_name(), in.ask_raw_format, {}, {}};
    // The callback shares ownership of the log, so it stays valid for as long as the inputs do.
    // With no early log it is left empty.
    if (in.early_log)
        inputs.move_log = [log = in.early_log](const fs::path& dir) { return carry_into_session_log(*log, dir); };
    inputs.open_review = in.open_review;
    auto prepared = prepare_session(inputs);
    if (!prepared) return std::unexpected(prepared.error());
    // The shared state is touched only after the preparation succeeded; on an error it stays as it
    // was.
    state.audio_shm.replace(prepared->shm);
    if (prepared->info.mode == run_state::StartMode::Recovery) {
        // The capture that is recording: joined, so that it can be stopped and
        // is never given a second one beside it.
        if (auto pid = capture::running_capture_pid()) {
            state.verazed_pid.store(*pid);
            log::info(kTarget, "Recovery: laufendes tovu_verazed (PID {}) übernommen", *pid);
        }
    }
    return ChosenSession{std::move(prepared->info), std::move(prepared->published_ring), std::move(prepared->claim)};
}

// The raw file is created first, so that its size can be asked for. A live session whose file
// holds 0 bytes is starting now and gets its start time stamped; one with 4096 bytes already was
// started earlier and keeps the time it has. If the size cannot be read, the time is stamped too.
void prepare_session_files(const run_state::SessionInfo& info, const std::function<void()>& stamp_started_at) {
    prepare_raw_file(info.paths.raw);
    if (!info.live) return;
    std::error_code ec;
    const auto size = fs::file_size(info.paths.raw, ec);
    if (ec || size == 0) stamp_started_at();
}

// Returns what was set aside after the caller took its count. With 2 counted before and 5 now, the
// last 3 remain. The count is capped at the list's length, so a larger one gives an empty list
// instead of erasing past the end.
std::vector<settings::SetAsideFile> settings_set_aside(std::size_t before) {
    auto all = settings::settings_files_set_aside();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())));
    return all;
}

void add_notice_line(live_view::CaptureModel& capture, std::string_view line) {
    // Adds to the text already shown, so that several notices stand below each other and none
    // replaces an earlier one.
    QString text = capture.notice_text();
    if (!text.isEmpty()) text += QLatin1Char('\n');
    capture.set_notice_text(text + q(line));
}

std::function<void(std::string_view)> notice_from_any_thread(const StartPort& window) {
    return [poster = window.poster()](std::string_view line) {
        // The view may point at text that is gone by the time the posted call runs, so the call
        // carries its own string.
        poster.post([text = std::string(line)](StartPort& w) { add_notice_line(w.capture_model(), text); });
    };
}

// The title list is said where the title count goes.
void show_files_set_aside(const StartPort& window, const SetAsideShown& found) {
    const auto line = [](const settings::SetAsideFile& f) {
        return fmt::format("{} nicht lesbar – beiseitegelegt als {}", f.file.filename().string(), f.aside.string());
    };
    // One call registers the watcher for files set aside from now on and returns the list of those
    // found so far. The callback formats its line at once and posts only the finished text.
    const auto before =
        settings::watch_settings_files_set_aside([poster = window.poster(), line](const settings::SetAsideFile& f) {
            poster.post([text = line(f)](StartPort& w) { add_notice_line(w.capture_model(), text); });
        });
    // Skips the entries that the caller had counted earlier: with settings_before at 1 and three
    // files in the list, entries 1 and 2 are shown. The cap keeps a count beyond the list from
    // reading past it.
    for (std::size_t i = std::min(found.settings_before, before.size()); i < before.size(); ++i)
        add_notice_line(window.capture_model(), line(before[i]));
    if (found.markers_set_aside > 0)
        add_notice_line(window.capture_model(),
                        fmt::format("{} Marker-Datei(en) nicht lesbar – beiseitegelegt in {} (Endung .broken)",
                                    found.markers_set_aside, found.marker_dir.string()));
}

void start_test_mode(const run_state::SessionInfo& info, const std::shared_ptr<run_state::SharedState>& state,
                     const StartPort& window, tovu::ui::WorkerPool& workers, std::function<void()> quit) {
    if (!info.test_mode) return;
    ViewportTest t;
    t.running = run_state::member(state, &run_state::SharedState::running);
    // These pointers aim at single counters but share ownership of the whole view, so the counters
    // live as long as the test thread holds them.
    t.view_limit_frames =
        std::shared_ptr<const std::atomic<std::uint64_t>>(state->view, &state->view->view_limit_frames);
    t.view_start_frame = std::shared_ptr<std::atomic<std::uint64_t>>(state->view, &state->view->view_start_frame);
    t.test_secs = info.test_secs;
    t.sample_rate = info.sample_rate;
    // The test runs on a worker thread, so quitting is posted to the window instead of being
    // called from there.
    t.quit = [poster = window.poster(), quit = std::move(quit)] { poster.post([quit](StartPort&) { quit(); }); };
    workers.spawn("tovu-viewport", [t] { run_viewport_test(t); });
}

// The watcher keeps a reference to `end`, which must therefore outlive the returned object. When
// the handling cannot be set up, the error is logged and the caller gets a null pointer.
std::unique_ptr<tovu::ui::TerminationSignals> end_on_termination_signals(TerminationEnd& end) {
    auto stop_signals = tovu::ui::TerminationSignals::install();
    if (!stop_signals) {
        log::error(kTarget, "Signalbehandlung (SIGTERM/SIGINT) nicht eingerichtet: {}", stop_signals.error().message());
        return nullptr;
    }
    (*stop_signals)->watch([&end] {
        log::info(kTarget, "Beenden-Signal empfangen – tovu_rec_main wird beendet");
        // Set before anything is closed, so that code which runs on after a window closes can tell
        // a signal from the operator's own choice.
        end.signalled = true;
        // While the start-up is still going on there may be no quit function yet; the windows are
        // then closed instead.
        if (end.quit) {
            end.quit();
            return;
        }
        // A window of the start-up (the first-start wizard, the raw-import
        // question) is closed, so that the start-up ends and the program
        // with it.
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible()) window->close();
    });
    return std::move(*stop_signals);
}

}  // namespace tovu::rec::startup
