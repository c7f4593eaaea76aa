#include "app/app.hpp"

#include "tovu/ui/termination_signals.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "app/command_line.hpp"
#include "app/single_instance.hpp"
#include "app/window_views.hpp"
#include "audio/audio_thread.hpp"
#include "audio/raw_file.hpp"
#include "common/program_icon.hpp"
#include "common/ui_thread.hpp"
#include "common/workers.hpp"
#include "device/device_choice.hpp"
#include "device/device_feature.hpp"
#include "device/opening_watch.hpp"
#include "recording/recording_feature.hpp"
#include "settings/settings_feature.hpp"
#include "settings/settings_store.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/desktop.hpp"
#include "tovu/core/early_log.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu/update/update.hpp"
#include "tray/tray_feature.hpp"
#include "tray/tray_icon.hpp"
#include "window/window_fill.hpp"
#include "window/window_state.hpp"

namespace tovu::verazed {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_verazed";
constexpr std::string_view kLogFile = "tovu_verazed.log";
// How long the shutdown waits for the audio thread's last cycle, and for
// the other threads.
constexpr auto kAudioThreadJoinLimit = std::chrono::seconds(5);
constexpr auto kWorkersJoinLimit = std::chrono::seconds(5);

std::vector<std::byte> read_icon_png() {
    QFile file(QString::fromLatin1(kProgramIcon));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    std::vector<std::byte> out(static_cast<std::size_t>(data.size()));
    std::memcpy(out.data(), data.constData(), out.size());
    return out;
}

[[noreturn]] void fatal_stop(std::string_view text, std::string_view detail) {
    log::error(kTarget, "{}: {}", text, detail);
    std::fprintf(stderr, "%.*s: %.*s\n", int(text.size()), text.data(), int(detail.size()), detail.data());
    std::fflush(stderr);
    // Other threads may be running: no static destructors under their feet.
    std::_Exit(1);
}

// ---- the program, step by step ---------------------------------------------------------

class CaptureProgram {
public:
    CaptureProgram(int argc, char** argv) : argc_(argc), argv_(argv) {
        const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
        cmd_ = parse_command_line(args);
        test_mode_ = cmd_.test_secs.has_value();
    }

    int run() {
        if (!claim_work_folder()) return kExitAlreadyRunning;
        start_logging();
        introduce_to_desktop();
        load_settings();
        create_shared_memory();
        resolve_session_folder();
        open_input_device();
        write_header();
        prepare_raw_file();
        start_audio_thread();
        create_window();
        start_window_helpers();
        create_tray();
        show_window_and_run();
        return shut_down();
    }

private:
    // One capture per work folder: a second start shows the running
    // program's window and ends before it touches anything.
    bool claim_work_folder() {
        shm_name_ = audio::audio_shm_name();
        instance_.emplace(InstanceLock::acquire(work_dir()));
        if (instance_->state() == InstanceLock::State::HeldByOther) {
            report_running_instance(instance_->path(), shm_name_);
            return false;
        }
        // A raw file that reaches the process's file-size limit is a write
        // error, not the end of the program.
        ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }

    // The log beside the program file (deleted at every start), or in the
    // work folder when that folder takes no file.
    void start_logging() {
        const auto exe = current_exe_path();
        const fs::path exe_dir = exe && exe->has_parent_path() ? exe->parent_path() : fs::path(".");
        std::error_code ec;
        fs::remove(exe_dir / kLogFile, ec);
        auto logger = install_logger(kProgramName, exe_dir);
        if (!logger) fatal_stop("Logger-Initialisierung fehlgeschlagen", logger.error().debug_string());
        log_ = std::move(*logger);
        if (!log_beside_error(*log_).empty())
            log::warn(kTarget, "Log-Datei neben dem Programm nicht möglich ({}) – Log im Arbeitsordner",
                      log_beside_error(*log_));
        log::info(kTarget, "tovu_verazed gestartet");
        // A program of the suite left only as "<name>.old" by an update that
        // was ended halfway is put back.
        update::repair_interrupted_update();
        // The toolkit's own messages (its D-Bus warnings among them) go to
        // the log file too.
        install_qt_message_handler();
        if (instance_->state() == InstanceLock::State::Unavailable)
            log::warn(kTarget, "Sperrdatei {} nicht verfügbar ({}) – ein zweiter Start wird nicht erkannt",
                      instance_->path().string(), instance_->error() ? instance_->error()->message() : "");
        // SIGTERM and SIGINT wait in a pipe until the event loop takes them.
        if (auto installed = tovu::ui::TerminationSignals::install())
            signals_ = std::move(*installed);
        else
            log::error(kTarget, "Signalbehandlung (SIGTERM/SIGINT) konnte nicht eingerichtet werden: {}",
                       installed.error().message());
    }

    void introduce_to_desktop() {
        QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName.data(), kProgramName.size()));
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgramName.data(), kProgramName.size()));
        const std::vector<std::byte> icon = read_icon_png();
        (void)install_desktop_entry(kProgramName, icon, "Dauerhafter Audio-Rekorder");
    }

    void load_settings() {
        settings_ = SettingsStore::load();
        clamp_capture_settings(*settings_);
        cfg_ = settings_->get();
        to_all_ = settings::load_verazed_to_all().value_or(settings::default_verazed_to_all());
        log::info(kTarget, "VerazedConfig geladen (Gerät: {}, Kanäle: {})", cfg_.source_device_id,
                  channel_list_debug(cfg_.active_channels));
        selection_ = test_mode_ ? std::vector<std::uint16_t>{0, 1} : cfg_.active_channels;
        log::info(kTarget, "Aktive Kanaele: {}, Format: {}", channel_list_debug(selection_),
                  settings::output_format_label(cfg_.output_format));
        format_code_ = cfg_.output_format == settings::VerazedOutputFormat::Wav64 ? 1 : 0;
    }

    void create_shared_memory() {
        log::info(kTarget, "Erstelle Audio-SHM ({} Bytes)...", audio::kCaptureShmSize);
        auto created = audio::recreate_audio_shm(audio::kCaptureShmSize, shm_name_);
        if (!created) fatal_stop("Audio-SHM konnte nicht erstellt werden", created.error().debug_string());
        shm_ = std::make_shared<audio::ShmMapping>(std::move(*created));
        // The main window may send a command from now on (a stop while the
        // device still opens): the audio thread obeys what came after this.
        commands_seen_ = audio::shm_load(shm_->header().command_seq, std::memory_order_acquire);
        log::info(kTarget, "Audio-SHM erstellt: {}", shm_name_);
    }

    // From here on a fatal stop also removes the shared memory's name.
    [[noreturn]] void stop(std::string_view text, std::string_view detail) {
        audio::unlink_shm(shm_name_);
        fatal_stop(text, detail);
    }

    void resolve_session_folder() {
        session_dir_ = settings::resolve_session_dir(expand_tilde(to_all_.target_dir.string()));
        if (auto carried = carry_into_session_log(*log_, session_dir_); !carried)
            log::warn(kTarget, "Log im Sitzungsordner nicht möglich: {}", carried.error().to_string());
    }

    void open_input_device() {
        if (test_mode_)
            log::info(kTarget, "TEST-MODUS: Überspringe Audio-Gerät-Öffnung");
        else
            log::info(kTarget, "Starte Audio-Verazed...");
        {
            // While a device opens the header names it; one whose opening
            // does not return is named as not answering (the window comes
            // once it returns).
            std::optional<OpeningWatch> watch;
            if (!test_mode_) watch.emplace(shm_->header());
            // The event loop that takes SIGTERM and SIGINT runs only after
            // the opening returned: a signal meanwhile ends the program
            // here, without waiting for the device (nothing is recorded yet).
            std::jthread signal_watch;
            if (signals_ && !test_mode_) {
                try {
                    signal_watch = std::jthread([this](std::stop_token stop) {
                        while (!stop.stop_requested())
                            if (signals_->wait_for(std::chrono::milliseconds(100)) && !stop.stop_requested())
                                end_while_opening();
                    });
                } catch (const std::system_error& e) {
                    log::warn(kTarget, "Beenden-Signal während des Geräte-Öffnens nicht überwacht: {}", e.what());
                }
            }
            choice_ = open_startup_device(*device_, cfg_, test_mode_,
                                          [&watch](const std::string& name) { watch->trying(name); });
        }
        shared_->device_channels.store(choice_.channels);
        if (choice_.missing_device) device_missing_->store(true);
        shared_->input_open.store(test_mode_ || (!choice_.name.empty() && !choice_.missing_device));
        {
            std::lock_guard lock(device_->audio_lock);
            lsb_ = device_->state.lsb_amplitude;
            device_rate_ = device_->state.sample_rate;
        }
        const float amplitude = cfg_.start_threshold_db ? threshold_from_db(*cfg_.start_threshold_db) : lsb_;
        shared_->threshold_amplitude.store(amplitude);
        log::info(kTarget, "Signal-Schwelle: amp={:.10f} ({:.1f} dBFS), Pre-Roll={}s", amplitude,
                  threshold_to_db(amplitude), cfg_.start_preroll_secs);
    }

    // SIGTERM or SIGINT while the input device opens at start-up: the
    // opening thread may never return, so the process ends at once.
    [[noreturn]] void end_while_opening() {
        log::info(kTarget,
                  "Beenden-Signal empfangen, während das Eingabegerät geöffnet wird – Verazed wird beendet, "
                  "ohne auf das Gerät zu warten");
        audio::unlink_shm(shm_name_);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    }

    void write_header() {
        rate_ = kTestSampleRate;
        if (!test_mode_) {
            if (choice_.missing_device) {
                const auto saved = settings::read_raw_session_format(session_dir_ / settings::kRawSessionFormatFile);
                rate_ = saved ? saved->sample_rate : 48000;
            } else {
                rate_ = device_rate_;
            }
        }
        log::info(kTarget, "Geräte-Abtastrate für SHM-Header: {} Hz", rate_);
        audio::write_audio_shm_header(*shm_, audio::AudioShmHeaderValues{
                                                 .sample_rate = rate_,
                                                 .channels = static_cast<std::uint16_t>(selection_.size()),
                                                 .channel_mask = channel_mask_of(selection_),
                                                 .recording = static_cast<std::uint8_t>(cmd_.no_record ? 0 : 1),
                                                 .output_format = format_code_,
                                             });
    }

    void prepare_raw_file() {
        const settings::RawSessionFormat format{static_cast<std::uint16_t>(selection_.size()), rate_};
        PreparedRawFile prepared = verazed::prepare_raw_file(session_dir_, format, shm_->header());
        raw_ = std::make_shared<RawRecorder>(std::move(prepared.recorder));
        // What is recorded reaches the disk while it is recorded.
        syncer_ = std::make_shared<RawSyncer>(session_dir_);
        try {
            syncer_->start();
        } catch (const std::system_error& e) {
            stop("Thread 'tovu-rawsync' konnte nicht gestartet werden", e.what());
        }
        raw_->sync_through(syncer_);
    }

    void start_audio_thread() {
        try {
            audio_thread_ = verazed::start_audio_thread(AudioThreadContext{
                .shared = shared_,
                .shm = shm_,
                .device = test_mode_ ? nullptr : device_,
                .raw = raw_,
                .selection = selection_,
                .clock = steady_clock(),
                .recording = !cmd_.no_record,
                .commands_seen = commands_seen_,
                .test_mode = test_mode_,
                .test_secs = cmd_.test_secs.value_or(0),
                .preroll_secs = cfg_.start_preroll_secs,
            });
        } catch (const std::system_error& e) {
            stop("Audio-Thread konnte nicht gestartet werden", e.what());
        }
    }

    void create_window() {
        qt_argc_ = argc_;
        auto app = create_ui_application(qt_argc_, argv_);
        if (!app) stop("Fenster konnte nicht erstellt werden", app.error().message());
        app_ = std::move(*app);
        auto created = VerazedWindow::create();
        if (!created) stop("Fenster konnte nicht erstellt werden", created.error().message());
        window_ = std::move(*created);
        // The main window's saved place, so that this window opens beside it.
        const auto main = settings::load_main_config();
        restore_geometry(*window_, cfg_.window_state,
                         main ? main->window_state : std::optional<settings::RecWindowState>{});
        fill_window(*window_, WindowFill{
                                  .device_channels = choice_.channels,
                                  .device_name = choice_.name,
                                  .channels = selection_,
                                  .start_threshold_db = cfg_.start_threshold_db,
                                  .lsb_amplitude = lsb_,
                                  .output_format_code = format_code_,
                                  .idle = cmd_.no_record,
                                  .device_awaited = choice_.missing_device.has_value(),
                                  .audio_backend = cfg_.audio_backend,
                              });
    }

    // Starts thread bodies named `name` among the program's workers; a
    // thread that cannot be started is a fatal stop.
    StartThread thread_starter(const char* name) {
        return [this, name](std::function<void(std::stop_token)> body) {
            try {
                workers_.spawn(name, std::move(body));
            } catch (const std::system_error& e) {
                stop(fmt::format("Thread '{}' konnte nicht gestartet werden", name), e.what());
            }
        };
    }

    // The features behind the window's areas, each through its port: their
    // handlers, timers and threads.
    void start_window_helpers() {
        views_ = make_window_views(*window_);
        recording_ = install(window_->recording(), RecordingFeatureContext{
                                                       .view = views_.recording,
                                                       .shared = shared_,
                                                       .shm = shm_,
                                                       .session_dir = session_dir_,
                                                       .start_clock = thread_starter("tovu-clock"),
                                                   });
        install(window_->settings(), SettingsFeatureContext{
                                         .view = views_.settings,
                                         .shared = shared_,
                                         .settings = settings_,
                                     });
        devices_ = install(window_->devices(), DeviceFeatureContext{
                                                   .view = views_.devices,
                                                   .shared = shared_,
                                                   .device = device_,
                                                   .settings = settings_,
                                                   .device_missing = device_missing_,
                                                   .start_listing = thread_starter("tovu-devlist"),
                                                   .start_switch = thread_starter("tovu-switch"),
                                                   .start_watcher = thread_starter("tovu-watcher"),
                                                   .missing_device = choice_.missing_device,
                                                   .start_threshold_db = cfg_.start_threshold_db,
                                               });
    }

    void create_tray() {
        auto created = VerazedTrayIcon::create();
        if (!created) stop("Tray-Icon konnte nicht erstellt werden", created.error().message());
        tray_ = std::move(*created);
        install(*tray_, TrayFeatureContext{
                            .window = views_.tray,
                            .running = std::shared_ptr<std::atomic<bool>>(shared_, &shared_->running),
                            .start_update = thread_starter("tovu-update"),
                        });
        window_feature_ = install(*window_, settings_, shm_);
        if (signals_) {
            signals_->watch([shared = shared_] {
                log::info(kTarget, "Beenden-Signal empfangen – Verazed wird beendet");
                shared->running.store(false);
                QCoreApplication::quit();
            });
        }
    }

    void show_window_and_run() {
        log::info(kTarget, "Verazed-Fenster wird geöffnet");
        if (auto shown = window_->show(); !shown)
            stop("Fenster konnte nicht angezeigt werden", shown.error().message());
        QCoreApplication::exec();
    }

    // The audio thread writes its last cycle, finishes the raw file and
    // stops; every other thread is asked to stop and joined; the settings
    // are written; the shared memory's name goes. When a thread does not end
    // in time, the process ends without destroying what it still uses.
    int shut_down() {
        log::info(kTarget, "Verazed wird beendet");
        save_geometry(*window_, *settings_);
        shared_->running.store(false);
        bool clean = audio_thread_.join_for(kAudioThreadJoinLimit);
        if (!clean) log::error(kTarget, "Audio-Thread beendet sich nicht – Rohdaten werden nicht abgeschlossen");
        // The audio thread no longer writes the header.
        audio::shm_store(shm_->header().recording, 0);
        // The last of the raw file reaches the disk.
        if (!syncer_->stop_for(kAudioThreadJoinLimit)) clean = false;
        if (!workers_.stop_and_join(kWorkersJoinLimit)) {
            log::error(kTarget, "Nicht alle Threads beendet – Verazed endet ohne Aufräumen");
            clean = false;
        }
        (void)settings_->flush();
        audio::unlink_shm(shm_name_);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        log::info(kTarget, "Verazed beendet");
        std::fflush(stdout);
        std::fflush(stderr);
        if (!clean) std::_Exit(0);
        // Everything started has ended: take the window, tray and
        // application down in order.
        if (signals_) signals_->unwatch();
        window_feature_ = {};
        recording_ = {};
        devices_ = {};
        tray_.reset();
        window_.reset();
        app_.reset();
        return 0;
    }

    int argc_;
    char** argv_;
    int qt_argc_ = 0;
    CommandLine cmd_;
    bool test_mode_ = false;

    std::string shm_name_;
    std::optional<InstanceLock> instance_;
    std::shared_ptr<EarlyLog> log_;
    std::shared_ptr<SettingsStore> settings_;
    settings::VerazedConfig cfg_;
    settings::VerazedToAll to_all_;
    std::vector<std::uint16_t> selection_;
    std::uint8_t format_code_ = 0;
    std::shared_ptr<audio::ShmMapping> shm_;
    std::uint32_t commands_seen_ = 0;
    fs::path session_dir_;

    std::shared_ptr<CaptureShared> shared_ = std::make_shared<CaptureShared>();
    std::shared_ptr<audio::LockedDeviceState> device_ = std::make_shared<audio::LockedDeviceState>();
    std::shared_ptr<std::atomic<bool>> device_missing_ = std::make_shared<std::atomic<bool>>(false);
    DeviceChoice choice_;
    float lsb_ = 0x1p-15f;
    std::uint32_t device_rate_ = 48000;
    std::uint32_t rate_ = 48000;
    std::shared_ptr<RawRecorder> raw_;
    std::shared_ptr<RawSyncer> syncer_;
    AudioThread audio_thread_;
    Workers workers_;

    std::unique_ptr<QApplication> app_;
    std::unique_ptr<VerazedWindow> window_;
    WindowViews views_;
    RecordingFeature recording_;
    DeviceFeature devices_;
    std::unique_ptr<VerazedTrayIcon> tray_;
    WindowFeature window_feature_;
    std::unique_ptr<tovu::ui::TerminationSignals> signals_;
};

}  // namespace

int run(int argc, char** argv) {
    CaptureProgram program(argc, argv);
    return program.run();
}

}  // namespace tovu::verazed
