/*
 * Runs the capture program from command line to process end: it takes the work folder's instance
 * lock, sets up logging, settings, shared memory and the input device, then starts the audio
 * thread before it builds the window and tray. Objects used by several threads are held through
 * shared pointers, and other threads reach the window by posting to the UI thread through a weak
 * handle. The shared `running` flag ends the worker loops, while quit() ends the event loop, after
 * which run() does the orderly shutdown. Once the audio thread runs, run() leaves only through
 * _Exit, so nothing a live thread still uses is destroyed.
 */
#include "tovu_verazed/app.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <fmt/format.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/desktop.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/logging.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/callbacks.hpp"
#include "tovu_verazed/device.hpp"
#include "tovu_verazed/raw_writer.hpp"
#include "tovu_verazed/single_instance.hpp"
#include "tovu_verazed/tray_icon.hpp"
#include "tovu_verazed/ui.hpp"
#include "tovu_verazed/ui_thread.hpp"
#include "tovu_verazed/update_tray.hpp"
#include "tovu_verazed/window_state.hpp"

namespace tovu::verazed {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_verazed";
constexpr std::string_view kLogFile = "tovu_verazed.log";
constexpr const char* kIconResource = ":/verazed/assets/verazed.png";
// How long the shutdown waits for the audio thread's last cycle.
constexpr auto kAudioThreadJoinLimit = std::chrono::seconds(5);

// ---- termination signals -----------------------------------------------------------
//
// SIGTERM and SIGINT only write a byte into a pipe; the UI thread reads it
// and quits the event loop, after which the orderly shutdown runs. Until the
// event loop runs, a signal waits in the pipe.

int g_signal_pipe[2] = {-1, -1};

// Runs between two arbitrary instructions of whatever thread was interrupted, so it keeps to calls
// allowed in a signal handler: write() is one, logging or Qt calls are not. errno is put back
// because the interrupted code may be about to read it. The result of write() can be ignored: if
// the pipe is full, unread bytes already announce a signal.
extern "C" void on_termination_signal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

bool install_termination_signals() {
    // Non-blocking mode matters at both ends: the handler can't hang on a full pipe, and the loop
    // in run() that empties the pipe gets an error instead of waiting when nothing is left.
    // O_CLOEXEC keeps the pipe out of programs started with exec.
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa {};
    sa.sa_handler = &on_termination_signal;
    sigemptyset(&sa.sa_mask);
    // System calls that can be restarted go on after the handler instead of failing with EINTR in
    // threads that know nothing of these signals.
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

// Returns an empty vector when the resource can't be opened; run() hands that on to the desktop
// entry without stopping the start.
std::vector<std::byte> read_icon_png() {
    QFile file(QString::fromLatin1(kIconResource));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    std::vector<std::byte> out(static_cast<std::size_t>(data.size()));
    std::memcpy(out.data(), data.constData(), out.size());
    return out;
}

}  // namespace

// ---- command line ------------------------------------------------------------------------

CommandLine parse_command_line(std::span<const std::string> args) {
    CommandLine out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--no-record" || a == "--idle") {
            out.no_record = true;
        } else if (a == "--test" && i + 1 < args.size()) {
            // The word after --test is consumed whether or not it is a number. With {"--test",
            // "abc", "--idle"}, "abc" is skipped, test_secs stays empty and no_record becomes
            // true. A --test in last place has no value and is ignored, as are unknown arguments.
            ++i;
            if (auto secs = parse_decimal<std::uint64_t>(args[i])) out.test_secs = secs;
        }
    }
    return out;
}

// Sets one bit for each channel index, counted from zero: {0, 1, 5} gives 1 + 2 + 32 = 35. An
// empty selection gives 0, and a repeated channel sets the same bit again.
std::uint64_t channel_mask_of(std::span<const std::uint16_t> selection) {
    std::uint64_t mask = 0;
    for (std::uint16_t ch : selection) {
        // Indices from 64 up have no bit in the mask, and shifting a 64-bit value that far is
        // undefined in C++.
        if (ch < 64) mask |= std::uint64_t{1} << ch;
    }
    return mask;
}

// ---- small services --------------------------------------------------------------------------

void fatal_stop(std::string_view text, std::string_view detail) {
    log::error(kTarget, "{}: {}", text, detail);
    // The views need not end in a null byte, so the lengths are passed along. The copy on stderr
    // also covers the call from run() where no logger could be started.
    std::fprintf(stderr, "%.*s: %.*s\n", int(text.size()), text.data(), int(detail.size()), detail.data());
    std::fflush(stderr);
    // Other threads are running: no static destructors under their feet.
    std::_Exit(1);
}

// The name is captured as a bare pointer and read on the new thread, so it must outlive this call;
// the callers here pass literals. Linux takes at most 15 characters for a thread name, and a
// longer one is refused with the result ignored here.
void spawn_detached(const char* name, std::function<void()> fn) {
    try {
        std::thread t([name, fn = std::move(fn)] {
            pthread_setname_np(pthread_self(), name);
            fn();
        });
        // Nobody can join the thread from here on, so fn has to own or share whatever it uses. A
        // failed start ends the whole process through fatal_stop, which leaves the shared memory's
        // name in place, unlike `stop` in run().
        t.detach();
    } catch (const std::system_error& e) {
        fatal_stop(fmt::format("Thread '{}' konnte nicht gestartet werden", name), e.what());
    }
}

// An unreadable configuration and one without a saved window state both come back empty; run()
// then sets the default size.
std::optional<config::RecWindowState> load_saved_window_state() {
    auto cfg = config::load_verazed_config();
    if (!cfg) return std::nullopt;
    return cfg->window_state;
}

void level_forwarder(std::shared_ptr<LevelChannel> levels, UiWeak<VerazedWindow> window) {
    while (auto level = levels->recv()) {
        // The level is copied into the closure because `level` ends with this pass of the loop,
        // while the closure runs later on the UI thread. The loop itself ends when recv() returns
        // nothing.
        post_to_ui(window, [value = *level](VerazedWindow& w) { show_input_level(w, value); });
    }
}

void clock_ticker(ClockContext ctx) {
    // Elapsed time is measured from this one point rather than by adding up intervals, so late
    // wake-ups don't accumulate. The steady clock also ignores changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    // The flag is looked at once per interval, before the sleep, so one more tick can be posted
    // after `running` has gone false.
    while (ctx.running->load()) {
        std::this_thread::sleep_for(ctx.interval);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        // The cast above cuts off fractions: 5.9 s after the start with an offset of 90 gives 5 +
        // 90 = 95 seconds.
        const std::uint64_t secs = static_cast<std::uint64_t>(elapsed) + ctx.start_offset_secs;
        std::error_code ec;
        // The session folder may not exist yet, so its parent is asked instead: a missing
        // /data/take is measured at /data. A bare relative name has an empty parent, which becomes
        // "." below. With the error code, a failed check counts as "no folder" instead of throwing
        // on this thread.
        const fs::path dir =
            fs::is_directory(ctx.free_space_dir, ec) ? ctx.free_space_dir : ctx.free_space_dir.parent_path();
        const auto free = free_disk_space(dir.empty() ? fs::path(".") : dir);
        post_to_ui(ctx.window,
                   [time = format_elapsed(secs), space = format_free_space(free),
                    low = is_low_disk_space(free)](VerazedWindow& w) { show_clock_tick(w, time, space, low); });
    }
}

// Lowering the flag lets the threads that share it start to finish; quit() makes exec() in run()
// return, which leads into the shutdown. The flag alone would leave the event loop running.
void quit_from_tray(std::atomic<bool>& running) {
    log::info(kTarget, "Verazed wird beendet (Tray-Menü)");
    running.store(false);
    QCoreApplication::quit();
}

// ---- the program -----------------------------------------------------------------------------

int run(int argc, char** argv) {
    // 1. Command line.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const CommandLine cmd = parse_command_line(args);
    // What counts is that a number was given, not its size: "--test 0" also turns on test mode.
    // Test mode replaces the configured channels with 0 and 1 and takes kTestSampleRate instead of
    // the device's rate.
    const bool test_mode = cmd.test_secs.has_value();

    // One capture per work folder: a second start shows the running
    // program's window and ends before it touches anything.
    const std::string shm_name = audio_shm_name();
    // The lock object stays in scope to the end of run(). A lock that is Unavailable doesn't
    // prevent the start; the warning about it comes further down, once there is a log to write it
    // to.
    const InstanceLock instance = InstanceLock::acquire(work_dir());
    if (instance.state() == InstanceLock::State::HeldByOther) {
        report_running_instance(instance.path(), shm_name);
        return kExitAlreadyRunning;
    }
    // A raw file that reaches the process's file-size limit is a write
    // error, not the end of the program.
    ::signal(SIGXFSZ, SIG_IGN);

    // 2. Log file beside the program (the work folder's logs when that
    // folder takes no file).
    const fs::path exe_dir = [] {
        auto exe = current_exe_path();
        return exe && exe->has_parent_path() ? exe->parent_path() : fs::path(".");
    }();
    {
        std::error_code ec;
        // A missing old log is normal and other errors are ignored too: whether the folder takes a
        // file is decided by init_logger just below.
        fs::remove(exe_dir / kLogFile, ec);
    }
    if (auto logged = init_logger(kProgramName, exe_dir); !logged) {
        if (auto fallback = init_logger(kProgramName); !fallback)
            fatal_stop("Logger-Initialisierung fehlgeschlagen", fallback.error().debug_string());
        log::warn(kTarget, "Log-Datei neben dem Programm nicht möglich ({}) – Log im Arbeitsordner",
                  logged.error().to_string());
    }
    log::info(kTarget, "tovu_verazed gestartet");
    // The toolkit's own messages (its D-Bus warnings among them) go to the
    // log file too.
    install_qt_message_handler();
    if (instance.state() == InstanceLock::State::Unavailable)
        log::warn(kTarget, "Sperrdatei {} nicht verfügbar ({}) – ein zweiter Start wird nicht erkannt",
                  instance.path().string(), instance.error());
    const bool signals_ready = install_termination_signals();
    if (!signals_ready) log::error(kTarget, "Signalbehandlung (SIGTERM/SIGINT) konnte nicht eingerichtet werden");

    // 3. Application identifier (the desktop entry's name).
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName.data(), kProgramName.size()));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgramName.data(), kProgramName.size()));

    // 4. Desktop entry and icon.
    {
        const std::vector<std::byte> icon = read_icon_png();
        (void)install_desktop_entry(kProgramName, icon, "Dauerhafter Audio-Rekorder");
    }

    // 5. Settings.
    const config::VerazedConfig cfg = config::load_verazed_config().value_or(config::default_verazed_config());
    // Missing or unreadable settings fall back to defaults, so neither load can stop the program.
    const config::VerazedToAll to_all = config::load_verazed_to_all().value_or(config::default_verazed_to_all());
    log::info(kTarget, "VerazedConfig geladen (Gerät: {}, Kanäle: {})", cfg.source_device_id,
              channel_list_debug(cfg.active_channels));

    // 6. Channel selection.
    const std::vector<std::uint16_t> selection = test_mode ? std::vector<std::uint16_t>{0, 1} : cfg.active_channels;
    log::info(kTarget, "Aktive Kanaele: {}, Format: {}", channel_list_debug(selection),
              config::output_format_label(cfg.output_format));

    // 7. Audio shared memory.
    log::info(kTarget, "Erstelle Audio-SHM ({} Bytes)...", kCaptureShmSize);
    auto created = recreate_audio_shm(kCaptureShmSize, shm_name);
    if (!created) fatal_stop("Audio-SHM konnte nicht erstellt werden", created.error().debug_string());
    auto shm = std::make_shared<ShmMapping>(std::move(*created));
    log::info(kTarget, "Audio-SHM erstellt: {}", shm_name);
    // From here on a fatal stop also removes the shared memory's name.
    const auto stop = [&shm_name](std::string_view text, std::string_view detail) {
        // The name has to go first, because fatal_stop ends in _Exit and neither later statements
        // nor destructors run. Failures after this point should use `stop` rather than fatal_stop.
        unlink_shm(shm_name);
        fatal_stop(text, detail);
    };

    // 8.
    if (test_mode)
        log::info(kTarget, "TEST-MODUS: Überspringe Audio-Gerät-Öffnung");
    else
        log::info(kTarget, "Starte Audio-Verazed...");

    // 9. Shared objects.
    auto device = std::make_shared<audio::LockedDeviceState>();
    auto device_channels = std::make_shared<DeviceChannels>(std::uint16_t{2});
    auto channel_selection = std::make_shared<ChannelSelection>(selection);
    const std::uint8_t format_code = cfg.output_format == config::VerazedOutputFormat::Wav64 ? 1 : 0;
    auto output_format_code = std::make_shared<std::atomic<std::uint8_t>>(format_code);
    auto armed = std::make_shared<std::atomic<bool>>(false);
    // 2^-15 is about 0.0000305, or -90.3 dBFS. It is a starting value that step 12 replaces before
    // the audio thread exists.
    auto threshold_amplitude = std::make_shared<std::atomic<float>>(0x1p-15f);
    auto device_missing = std::make_shared<std::atomic<bool>>(false);
    const float preroll_secs = std::max(cfg.start_preroll_secs, 0.0f);

    // 10. Session folder.
    const fs::path session_dir = resolve_session_dir(expand_tilde(to_all.target_dir.string()));
    (void)move_log_to_session_dir(session_dir);

    // 11. Input device.
    const DeviceChoice choice = open_startup_device(*device, cfg, test_mode);
    device_channels->set(choice.channels);
    if (choice.missing_device) device_missing->store(true);

    // 12. Start threshold.
    {
        float amplitude = 0x1p-15f;
        if (cfg.start_threshold_db) {
            amplitude = threshold_from_db(*cfg.start_threshold_db);
        } else {
            // Without a configured threshold, the amplitude of the opened device's state applies.
            // That state is read under audio_lock, here and for the sample rate in step 13.
            std::lock_guard lock(device->audio_lock);
            amplitude = device->state.lsb_amplitude;
        }
        threshold_amplitude->store(amplitude);
        log::info(kTarget, "Signal-Schwelle: amp={:.10f} ({:.1f} dBFS), Pre-Roll={}s", amplitude,
                  threshold_to_db(amplitude), preroll_secs);
    }

    // 13. Sample rate for the header.
    std::uint32_t rate = kTestSampleRate;
    // The rate goes into both the header and the raw session's format, so it must be settled
    // before either is written. With the device missing there is nothing to ask: a saved format of
    // 44100 Hz gives 44100, and without one 48000 is assumed.
    if (!test_mode) {
        if (choice.missing_device) {
            const auto saved = config::read_raw_session_format(session_dir / config::kRawSessionFormatFile);
            rate = saved ? saved->sample_rate : 48000;
        } else {
            std::lock_guard lock(device->audio_lock);
            rate = device->state.sample_rate;
        }
    }
    log::info(kTarget, "Geräte-Abtastrate für SHM-Header: {} Hz", rate);

    // 14. Header.
    write_audio_shm_header(*shm, AudioShmHeaderValues{
                                     .sample_rate = rate,
                                     .channels = static_cast<std::uint16_t>(selection.size()),
                                     .channel_mask = channel_mask_of(selection),
                                     .recording = static_cast<std::uint8_t>(cmd.no_record ? 0 : 1),
                                     .output_format = format_code,
                                 });

    // 15.
    auto level_channel = std::make_shared<LevelChannel>();
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto stream_error_pending = std::make_shared<std::atomic<bool>>(false);

    // 16. session.raw and session_format.json.
    const config::RawSessionFormat format{static_cast<std::uint16_t>(selection.size()), rate};
    // Channel count and rate are the same values the header was given; a change to one must be
    // made to the other.
    PreparedRawFile prepared = prepare_raw_file(session_dir, format, *shm);
    // Only the writer is moved out. `prepared` is still needed for pad_pending in the audio thread
    // and for start_offset_secs, from which the clock counts.
    auto raw_writer = std::make_shared<RawWriterSlot>(std::move(prepared.writer));
    auto raw_session = std::make_shared<RawSession>(session_dir, format, raw_writer, channel_selection, shm, test_mode);

    // 17. Audio thread.
    AudioThread audio_thread;
    try {
        audio_thread = start_audio_thread(AudioThreadContext{
            .level_tx = level_channel,
            .device_channels = device_channels,
            .shm = shm,
            .running = running,
            .armed = armed,
            .device = device,
            .stream_error_pending = stream_error_pending,
            .channel_selection = channel_selection,
            .threshold_amplitude = threshold_amplitude,
            .raw_writer = raw_writer,
            .raw_session = raw_session,
            .test_secs = cmd.test_secs.value_or(0),
            .preroll_secs = preroll_secs,
            .pad_pending = prepared.pad_pending,
            .test_mode = test_mode,
        });
    } catch (const std::system_error& e) {
        stop("Audio-Thread konnte nicht gestartet werden", e.what());
    }

    // 18. Window.
    int qt_argc = argc;
    // Qt keeps a reference to the argument count and may change it, so it gets a variable of its
    // own that lives as long as the application. The program's own arguments were copied into
    // strings in step 1.
    auto app = create_ui_application(qt_argc, argv);
    if (!app) stop("Fenster konnte nicht erstellt werden", app.error().message());
    auto created_window = VerazedWindow::create();
    if (!created_window) stop("Fenster konnte nicht erstellt werden", created_window.error().message());
    std::unique_ptr<VerazedWindow> window = std::move(*created_window);
    if (auto saved = load_saved_window_state()) {
        log::info(kTarget, "Fensterzustand geladen: {}x{} @ ({},{})", saved->width, saved->height, saved->x, saved->y);
        window_state::apply(*window, *saved);
    } else {
        log::info(kTarget, "Kein gespeicherter Fensterzustand – setze Default-Größe");
        window->set_physical_size(600, 620);
    }

    // 19.
    fill_window(*window, *device,
                WindowFill{
                    .device_channels = choice.channels,
                    .device_name = choice.name,
                    .channels = selection,
                    .start_threshold_db = cfg.start_threshold_db,
                    .output_format_code = format_code,
                    .idle = cmd.no_record,
                    .audio_backend = cfg.audio_backend,
                });

    // 20. Level forwarder, clock, callbacks.
    const UiWeak<VerazedWindow> weak = window->as_weak();
    // Both threads start before the event loop; what they post waits in the queue until exec()
    // runs. They capture shared objects and the weak window handle by value, since they are
    // detached and never joined.
    spawn_detached("tovu-level", [level_channel, weak] { level_forwarder(level_channel, weak); });
    spawn_detached("tovu-clock",
                   [ctx = ClockContext{running, weak, prepared.start_offset_secs, session_dir}] { clock_ticker(ctx); });
    register_window_callbacks(*window, CallbackContext{
                                           .device = device,
                                           .device_channels = device_channels,
                                           .shm = shm,
                                           .output_format_code = output_format_code,
                                           .threshold_amplitude = threshold_amplitude,
                                           .armed = armed,
                                           .device_missing = device_missing,
                                           .raw_session = raw_session,
                                           .start_switch = {},
                                       });

    // 21. Waiting for the saved device.
    if (choice.missing_device) {
        const std::string& name = *choice.missing_device;
        window->set_waiting_for_device(true);
        window->set_waiting_device_text(fmt::format("Eingabegerät '{}' nicht verfügbar – warte auf Anschluss …", name));
        window->set_status_line(fmt::format("Warte auf Gerät: {}", name));
        spawn_detached("tovu-watcher", [ctx = DeviceWatcherContext{
                                            .window = weak,
                                            .running = running,
                                            .device_missing = device_missing,
                                            .device = device,
                                            .saved_name = name,
                                            .start_threshold_db = cfg.start_threshold_db,
                                            .device_channels = device_channels,
                                            .threshold_amplitude = threshold_amplitude,
                                        }] { device_watcher(ctx); });
    }

    // 22. Tray, timers, close request, show-window watch, signals.
    auto created_tray = VerazedTrayIcon::create();
    if (!created_tray) stop("Tray-Icon konnte nicht erstellt werden", created_tray.error().message());
    std::unique_ptr<VerazedTrayIcon> tray = std::move(*created_tray);
    tray->on_show_window([weak] {
        if (VerazedWindow* w = weak.get()) (void)w->show();
    });
    tray->on_quit([running] { quit_from_tray(*running); });
    register_update_entries(*tray);
    tray->set_tray_visible(true);
    auto timers = window_state::start_timers(*window);
    window->on_close_requested([weak] {
        VerazedWindow* w = weak.get();
        return w ? window_state::close_request_handler(*w) : CloseAnswer::Hide;
    });
    auto show_watch = window_state::start_show_window_watch(*window, shm, shm_load(shm->header().show_window_seq));
    std::unique_ptr<QSocketNotifier> signal_notifier;
    if (signals_ready) {
        // The notifier needs the application object and works through its event loop. A signal
        // that arrived earlier isn't lost: its byte keeps the pipe readable, so the notifier fires
        // once the loop runs.
        signal_notifier = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
        QObject::connect(signal_notifier.get(), &QSocketNotifier::activated, [running] {
            char buf[16];
            // Empties the pipe, since the notifier would fire again for bytes left behind. Twenty
            // waiting bytes are read as 16, then 4, then the non-blocking read fails and ends the
            // loop.
            while (::read(g_signal_pipe[0], buf, sizeof buf) > 0) {
            }
            log::info(kTarget, "Beenden-Signal empfangen – Verazed wird beendet");
            running->store(false);
            QCoreApplication::quit();
        });
    }

    // 23. Show the window and run the event loop.
    log::info(kTarget, "Verazed-Fenster wird geöffnet");
    if (auto shown = window->show(); !shown) stop("Fenster konnte nicht angezeigt werden", shown.error().message());
    // Returns after quit() from the tray or the signal notifier. A quit() before this call would
    // have no effect, which is why early signals are kept in the pipe.
    QCoreApplication::exec();

    // Orderly shutdown: the audio thread writes its last cycle and stops,
    // then the raw file is written out and synced.
    log::info(kTarget, "Verazed wird beendet");
    window_state::save(*window);
    running->store(false);
    // The wait is bounded so that a stuck audio thread can't keep the process alive. On a timeout
    // the shutdown only logs it and goes on to finish the raw file.
    if (!audio_thread.join_for(kAudioThreadJoinLimit))
        log::error(kTarget, "Audio-Thread beendet sich nicht – Rohdaten werden trotzdem geschrieben");
    shm_store(shm->header().recording, 0);
    (void)finish_raw_writer(*raw_writer, shm.get());
    // Comes after the raw file is finished, so the shared memory can still be found by name while
    // that work goes on.
    unlink_shm(shm_name);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    log::info(kTarget, "Verazed beendet");
    // _Exit doesn't flush the stdio buffers, so buffered output would be lost without these two
    // calls.
    std::fflush(stdout);
    std::fflush(stderr);
    // Device, watcher and update threads may still run: end without
    // destroying what they use.
    std::_Exit(0);
}

}  // namespace tovu::verazed
