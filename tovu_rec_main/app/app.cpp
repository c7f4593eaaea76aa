#include "app/app.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <future>
#include <span>
#include <stop_token>
#include <thread>

#include "app/window_views.hpp"
#include "capture/install.hpp"
#include "capture/process.hpp"
#include "close/confirm.hpp"
#include "close/install.hpp"
#include "export/title_actions.hpp"
#include "export/title_wav.hpp"
#include "lists/install.hpp"
#include "lists/lists_port.hpp"
#include "live_view/install.hpp"
#include "live_view/live_view_port.hpp"
#include "live_view/start.hpp"
#include "live_view/window_wiring.hpp"
#include "markers/install.hpp"
#include "markers/marker_actions.hpp"
#include "markers/marker_store.hpp"
#include "markers/marker_text.hpp"
#include "review/session_switch.hpp"
#include "review_ui/file_chooser.hpp"
#include "review_ui/import_dialog.hpp"
#include "review_ui/open_session_dialog.hpp"
#include "run_state/shared_state.hpp"
#include "run_state/work_folder.hpp"
#include "scans/install.hpp"
#include "session_model/install.hpp"
#include "session_model/session_model.hpp"
#include "settings_form/settings_form.hpp"
#include "settings_ui/install.hpp"
#include "settings_ui/settings_port.hpp"
#include "spelling/spell_checker.hpp"
#include "startup/startup.hpp"
#include "startup/viewport_test.hpp"
#include "startup/workers.hpp"
#include "title_panel/install.hpp"
#include "title_panel/session_titles.hpp"
#include "title_panel/suggestion_panel.hpp"
#include "title_panel/title_editor.hpp"
#include "title_panel/title_panel_port.hpp"
#include "title_panel/title_session.hpp"
#include "titles/title_list.hpp"
#include "titles/title_model.hpp"
#include "tovu/audio/alsa_device.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/desktop.hpp"
#include "tovu/core/early_log.hpp"
#include "tovu/core/file_logger.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/settings_file.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/tracklist.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "tovu/ui/termination_signals.hpp"
#include "tovu/ui/worker_pool.hpp"
#include "window/main_window.hpp"
#include "window_state/install.hpp"
#include "window_state/view_switches.hpp"
#include "window_state/window_state.hpp"
#include "wizard_ui/setup_wizard_window.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>

namespace tovu::rec::app {

namespace fs = std::filesystem;
using window::MainWindow;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main";
constexpr std::string_view kProgram = "tovu_rec_main";

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::vector<std::byte> program_icon() {
    QFile file(QStringLiteral(":/tovu_rec_main/assets/tovu_rec_main.png"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    std::vector<std::byte> out(static_cast<std::size_t>(data.size()));
    std::memcpy(out.data(), data.constData(), out.size());
    return out;
}

// The raw file exists (created empty when missing) so that the peak builders
// and the close question find it.
void prepare_raw_file(const fs::path& raw) {
    (void)create_dir_all(raw.parent_path());
    const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        log::warn(kTarget, "Rohdaten-Datei anlegen fehlgeschlagen ({}): {}", raw.string(), std::strerror(errno));
    else
        ::close(fd);
    log::info(kTarget, "Rohdaten-Datei vorbereitet: {}", raw.string());
}

// One more line of the window's notices (what the start found and did
// about it).
void add_notice_line(MainWindow& w, std::string_view line) {
    QString text = w.capture_model().notice_text();
    if (!text.isEmpty()) text += QLatin1Char('\n');
    w.capture_model().set_notice_text(text + q(line));
}

// Title rows built away from the window, to be shown there afterwards.
struct CollectedTitleRows final : TitleView {
    std::vector<TitleRow> rows;
    std::string status;
    void set_title_rows(std::vector<TitleRow> r) override { rows = std::move(r); }
    std::vector<TitleRow> title_rows() override { return rows; }
    void set_title_row(std::size_t index, const TitleRow& row) override {
        if (index < rows.size()) rows[index] = row;
    }
    void set_title_status_text(const std::string& text) override { status = text; }
    void sync_title_editor() override {}
};

}  // namespace

struct App::Impl {
    AppOptions options;
    session::SessionInfo info;
    std::shared_ptr<session::SharedState> state = std::make_shared<session::SharedState>();
    std::unique_ptr<tovu::ui::SerialStrand> disk = std::make_unique<tovu::ui::SerialStrand>("tovu-disk");
    tovu::ui::WorkerPool workers{"tovu-pool", 2};
    // Update checks and installs: a release server that does not answer
    // holds up only these, never local work.
    tovu::ui::WorkerPool network{"tovu-net", 2};
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<session::ConfirmDialog> confirm;
    std::unique_ptr<review_ui::OpenSessionDialogs> open_session;
    settings_ui::Panels settings_pages;
    // The reader, monitor and control of the capture.
    capture::CaptureSide capture_side;
    session::CloseAndTimers close_and_timers;
    std::shared_ptr<const audio::ShmMapping> published_ring;

    // The session's state (markers, titles, settings, session record) and
    // its writer; `markers` and `titles` are the model's.
    std::shared_ptr<SessionModel> model;
    std::shared_ptr<MarkerStore> markers;
    std::shared_ptr<TitleList> titles;
    std::shared_ptr<WindowMarkerView> marker_view;
    std::unique_ptr<WindowTitleView> title_view;
    std::shared_ptr<MarkerActions> marker_actions;
    // Title panel: the editor's part texts, typing aids, title actions, lists.
    std::shared_ptr<title_panel::EditorParts> editor_parts = std::make_shared<title_panel::EditorParts>();
    std::shared_ptr<title_panel::SessionTitles> title_session;
    // The title list as the title rows show it (UI thread only).
    std::shared_ptr<settings::TrackList> shown_titles = std::make_shared<settings::TrackList>();
    std::unique_ptr<title_panel::SuggestionPanel> suggestion_panel;
    std::unique_ptr<title_panel::TitleEditorPanel> title_editor;
    std::unique_ptr<title_export::TitleActions> title_actions;
    std::shared_ptr<tovu::ui::SerialStrand> lists_strand = std::make_shared<tovu::ui::SerialStrand>("tovu-lists");

    // The log of the start, until it is carried into the session folder.
    std::shared_ptr<EarlyLog> early_log;
    QEventLoop* loop = nullptr;
    bool quit = false;
    bool shut_down = false;
    // Why the file given for review could not be opened (the window says it).
    std::optional<std::string> review_failure;
    // The opening was stopped (the window closed): the program ends.
    bool review_cancelled = false;
    // The file or folder given for review.
    std::optional<fs::path> review_path;

    // ---- steps of the start-up ----
    VoidResult start();
    session::CommandLine read_command_line();
    VoidResult load_settings_and_start_logger();
    VoidResult decide_mode_and_session(const session::CommandLine& command_line);
    Result<review::ReviewTarget> open_review_in_window(const fs::path& path);
    VoidResult start_without_session();
    void show_window();
    VoidResult install_desktop_entry_and_run_first_start();
    std::shared_ptr<review_ui::FileChooser> chooser();
    VoidResult create_window();
    void prepare_session_files();
    void warm_spell_dictionary();
    void show_files_set_aside();
    // The settings files set aside by this start (the loads of the process
    // before it are not its business).
    std::size_t set_aside_before = 0;
    std::vector<settings::SetAsideFile> settings_set_aside() const {
        auto all = settings::settings_files_set_aside();
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(set_aside_before, all.size())));
        return all;
    }
    void register_handlers();
    void start_test_mode();
    void install_close_and_timers();
    review_ui::OpenSessionSetup open_session_setup();
    session::WindowStateInstall window_state_install() const {
        if (!window) return {};
        return {window->window(), &window->view_model(), model};
    }
    void request_quit(bool discard);
    bool session_may_be_deleted() const { return session::session_may_be_deleted(info, markers.get(), titles.get()); }
    live_view::ViewState& view() { return *state->view; }
    void open_session_model() {
        OpenedSession opened = open_session_model_for(info);
        model = opened.model;
        markers = opened.markers;
        titles = opened.titles;
    }
    live_view::LiveViewStart live_view_setup();
    live_view::LiveViewPort live_view_port() const;
    live_view::LiveViewInstall live_view_install() const { return {live_view_port(), info, state, markers}; }
    capture::CapturePort capture_port() const;
    SessionFormat session_format() const { return info.format(); }
    std::shared_ptr<scans::MarkerPort> marker_port;
    session::ViewSwitchesInstall view_switches() {
        return {&window->capture_model(), &window->view_model(), state->view,
                [m = model](std::function<void(settings::MainConfig&)> edit) { m->change_settings(std::move(edit)); }};
    }
    // Settings files (main_config.json) and playback work, one after the other.
    std::shared_ptr<tovu::ui::SerialStrand> serial = std::make_shared<tovu::ui::SerialStrand>("tovu-serial");
    void register_title_handlers();
    // Rebuilds the title rows; `status_after`, when given, is shown in place
    // of the row count; `then` runs once the rows are shown. Any thread.
    void refresh_titles(std::optional<std::string> status_after, std::function<void()> then = {},
                        title_panel::TitleSession::Status status = title_panel::TitleSession::Status::Count);
    ExportSession export_session() const { return export_session_of(info, markers); }
    void shutdown();
};

void App::Impl::request_quit(bool discard) {
    if (discard && session_may_be_deleted()) state->discard_session.store(true);
    quit = true;
    if (loop != nullptr) loop->quit();
}

// "Session öffnen…": another session opens in a new instance; this one ends
// through its normal exit path (discarding an empty session when asked to).
review_ui::OpenSessionSetup App::Impl::open_session_setup() {
    review_ui::OpenSessionSetup setup;
    setup.switching.raw_path = info.paths.raw;
    setup.switching.session_dir = info.paths.session_dir;
    if (info.mode == session::StartMode::Review && !review_failure) setup.switching.reviewed = review_path;
    setup.switching.may_offer_deletion = [this] { return session_may_be_deleted(); };
    setup.switching.delete_session_on_exit = [this] {
        if (session_may_be_deleted()) state->discard_session.store(true);
    };
    setup.switching.quit = [this] { request_quit(false); };
    setup.switching.program = options.instance_program;
    setup.switching.report_failure = [this](const std::string& text) {
        if (window) window->capture_model().set_verazed_status_text(q(text));
    };
    setup.chooser = chooser();
    setup.workers = &workers;
    return setup;
}

// The start-up, step by step.
VoidResult App::Impl::start() {
    workers.on_spawn_failure(session::spawn_failed);
    set_aside_before = settings::settings_files_set_aside().size();
    const session::CommandLine command_line = read_command_line();
    if (command_line.review_path) review_path = fs::path(*command_line.review_path);
    if (auto logged = load_settings_and_start_logger(); !logged) return logged;
    // The first-start setup before the session is chosen: the session goes
    // into the folders the operator chose there.
    if (auto first = install_desktop_entry_and_run_first_start(); !first) return first;
    if (auto decided = decide_mode_and_session(command_line); !decided) {
        if (!review_failure) return decided;
        return start_without_session();
    }
    // The owner of main_config.json from here on.
    open_session_model();
    if (auto created = create_window(); !created) return created;
    prepare_session_files();
    show_files_set_aside();
    warm_spell_dictionary();
    capture_side =
        capture::start_capture_side({capture_port(), info, state, model, markers, options.verazed_program}, workers);
    live_view::start_live_view(live_view_setup(), workers);
    live_view::start_render_worker(live_view_install(), workers);
    register_handlers();
    start_test_mode();
    install_close_and_timers();
    return {};
}

session::CommandLine App::Impl::read_command_line() {
    const session::CommandLine cl = session::parse_command_line(options.args);
    if (cl.test_mode) {
        std::printf("TEST-MODUS: %llu Sekunden automatisierte Viewport-Simulation\n",
                    static_cast<unsigned long long>(cl.test_secs));
        std::fflush(stdout);
    }
    return cl;
}

// The logger starts in the work folder's logs (the recording folder may not
// be the operator's choice yet: the first-start assistant comes later) and
// moves into the session folder with what it wrote so far; then the main
// settings are loaded once early (a missing file is created).
VoidResult App::Impl::load_settings_and_start_logger() {
    // The logger first, so that what loading the settings finds (a broken
    // file set aside, values brought into range) reaches the log file.
    if (options.install_logger) {
        auto installed = install_logger(kProgram, work_dir() / "logs");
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
    return {};
}

// Review, recovery or a fresh start; the session folder and the audio ring.
VoidResult App::Impl::decide_mode_and_session(const session::CommandLine& command_line) {
    session::StartupInputs inputs{command_line, audio::audio_shm_name(), review_ui::import_dialog_asker(), {}, {}};
    if (early_log)
        inputs.move_log = [log = early_log](const fs::path& dir) { return carry_into_session_log(*log, dir); };
    inputs.open_review = [this](const fs::path& path) { return open_review_in_window(path); };
    auto prepared = session::prepare_session(inputs);
    if (!prepared) return std::unexpected(prepared.error());
    info = prepared->info;
    state->audio_shm.replace(prepared->shm);
    published_ring = prepared->published_ring;
    if (info.mode == session::StartMode::Recovery) {
        // The capture that is recording: joined, so that it can be stopped and
        // is never given a second one beside it.
        if (auto pid = capture::running_capture_pid()) {
            state->verazed_pid.store(*pid);
            log::info(kTarget, "Recovery: laufendes tovu_verazed (PID {}) übernommen", *pid);
        }
    }
    return {};
}

// The window comes up first and says what is being opened and how far the
// conversion got; the opening runs on a worker while the window stays
// responsive. Closing the window (a signal closes it too) stops it at once,
// a decoder included. A file that cannot be opened is said in the window,
// and the program stays.
Result<review::ReviewTarget> App::Impl::open_review_in_window(const fs::path& path) {
    if (auto created = create_window(); !created) return std::unexpected(created.error());
    const QString idle_status = window->capture_model().verazed_status_text();
    const std::string name = to_utf8_lossy(path.filename().native());
    window->capture_model().set_verazed_status_text(q(fmt::format("Öffne „{}“ …", name)));
    show_window();

    std::stop_source stop;
    QQuickWindow* shown = window->window();
    const QMetaObject::Connection closed =
        QObject::connect(shown, &QWindow::visibleChanged, shown, [stop](bool visible) mutable {
            if (!visible) stop.request_stop();
        });
    const window::Poster poster = window->poster();
    review::ReviewOpening how;
    how.stop = stop.get_token();
    // Progress that arrives after the opening ended is not shown.
    auto opening = std::make_shared<std::atomic<bool>>(true);
    how.progress = [poster, name, opening](std::uint64_t frames, std::uint32_t rate) {
        const std::uint64_t secs = frames / std::max<std::uint32_t>(rate, 1);
        poster.post([opening, text = q(fmt::format("Öffne „{}“ … {}:{:02} gelesen", name, secs / 60, secs % 60))](
                        MainWindow& w) {
            if (opening->load()) w.capture_model().set_verazed_status_text(text);
        });
    };
    // The question for a foreign raw file's format is asked on the UI thread.
    how.ask = [poster, token = stop.get_token()](const fs::path& p) -> std::optional<review::RawImportParams> {
        auto answer = std::make_shared<std::promise<std::optional<review::RawImportParams>>>();
        auto future = answer->get_future();
        const bool posted = poster.post([answer = std::move(answer), p, token](MainWindow&) {
            answer->set_value(token.stop_requested() ? std::nullopt : review_ui::import_dialog_asker()(p));
        });
        if (!posted) return std::nullopt;
        try {
            return future.get();
        } catch (const std::future_error&) {
            return std::nullopt;  // the question was dropped unasked
        }
    };

    Result<review::ReviewTarget> opened = std::unexpected(BaseError::io("Öffnen abgebrochen"));
    std::atomic<bool> done{false};
    {
        std::jthread worker([&] {
            opened = review::open_for_review(path, how);
            done.store(true);
            poster.post([](MainWindow&) {});  // wakes the loop below
        });
        while (!done.load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    opening->store(false);
    QObject::disconnect(closed);
    if (stop.stop_requested()) {
        log::info(kTarget, "Öffnen von {} abgebrochen", to_utf8_lossy(path.native()));
        review_cancelled = true;
        review_failure = "Öffnen abgebrochen";
        return std::unexpected(BaseError::io("Öffnen abgebrochen"));
    }
    if (opened)
        window->capture_model().set_verazed_status_text(idle_status);
    else
        review_failure = opened.error().message();
    return opened;
}

// A review that could not be opened: the window stays with the reason and
// offers "Session öffnen…"; no session is opened or changed, nothing records.
VoidResult App::Impl::start_without_session() {
    log::info(kTarget, "Kein Review geöffnet – das Fenster nennt den Grund");
    info = session::SessionInfo{};
    info.mode = session::StartMode::Review;
    info.live = false;
    info.shm_name = audio::audio_shm_name();
    if (auto created = create_window(); !created) return created;
    window->capture_model().set_verazed_connected(false);
    window->capture_model().set_recording(false);
    window->capture_model().set_verazed_status_text(QStringLiteral("Keine Datei geöffnet"));
    confirm = std::make_unique<session::ConfirmDialog>(window->confirm_model());
    open_session = review_ui::install_open_session_dialog(window->capture_model(), window->window(), *confirm,
                                                          open_session_setup());
    install_close_and_timers();
    if (review_cancelled) {
        quit = true;
        return {};
    }
    // The reason in full, with the way to another session.
    confirm->open_with_cancel("Datei kann nicht geöffnet werden", *review_failure, "Session öffnen…", "Schließen",
                              [this] { open_session->open(); }, {});
    return {};
}

// Shows the window; the instance that started this one ends once it is up.
void App::Impl::show_window() {
    QQuickWindow* shown = window->window();
    if (shown != nullptr)
        QObject::connect(
            shown, &QQuickWindow::frameSwapped, shown, [] { review::announce_window_up(); }, Qt::SingleShotConnection);
    window->show();
}

std::shared_ptr<review_ui::FileChooser> App::Impl::chooser() {
    if (!options.chooser) options.chooser = review_ui::make_quick_file_chooser();
    return options.chooser;
}

// The desktop entry; on the first start (setup not done) the setup wizard
// runs before the main window. Finished or closed, the start goes on.
VoidResult App::Impl::install_desktop_entry_and_run_first_start() {
    const std::vector<std::byte> icon = program_icon();
    (void)install_desktop_entry(kProgram, icon, "Audio-Bearbeitung und Export");
    if (settings::load_main_config().value_or(settings::default_main_config()).setup_done) return {};
    // A main_config.json that could not be read was set aside: the program
    // was set up before, so this is no first start (the window says what
    // was set aside).
    const auto aside = settings_set_aside();
    if (std::ranges::any_of(aside, [](const auto& f) { return f.file == work_dir() / "main_config.json"; })) {
        log::warn(kTarget, "main_config.json war nicht lesbar – kein Erststart, Setup-Assistent entfällt");
        if (auto marked = settings::update_main_config([](settings::MainConfig& c) { c.setup_done = true; }); !marked)
            log::error(kTarget, "MainConfig konnte nicht gespeichert werden: {}", marked.error().to_string());
        return {};
    }
    log::info(kTarget, "Erststart erkannt – starte Setup-Assistent");
    wizard_ui::WizardSetup setup;
    setup.chooser = chooser();
    // No session model runs yet: the wizard writes main_config.json itself.
    setup.main_config = settings_form::file_main_config_writer();
    setup.workers = &workers;
    setup.shown = options.wizard_shown;
    switch (wizard_ui::run_setup_wizard(setup)) {
        case wizard_ui::WizardEnd::Finished:
            log::info(kTarget, "Setup abgeschlossen – starte Main");
            break;
        case wizard_ui::WizardEnd::Closed:
            log::warn(kTarget, "Setup-Assistent wurde abgebrochen");
            break;
        case wizard_ui::WizardEnd::NoWindow:
            return std::unexpected(BaseError::config("SetupWizard konnte nicht erstellt werden"));
    }
    return {};
}

// The raw file exists, and a session that has recorded nothing yet is
// stamped as starting now.
void App::Impl::prepare_session_files() {
    prepare_raw_file(info.paths.raw);
    if (!info.live) return;
    std::error_code ec;
    const auto size = fs::file_size(info.paths.raw, ec);
    if (ec || size == 0) model->change_session_record(tovu::settings::stamp_started_at);
}

// What could not be read and was set aside, said in the window with where
// it went: what the start found, and each settings file a later load of the
// run sets aside (the title list is said where the title count goes).
void App::Impl::show_files_set_aside() {
    const auto line = [](const settings::SetAsideFile& f) {
        return fmt::format("{} nicht lesbar – beiseitegelegt als {}", f.file.filename().string(), f.aside.string());
    };
    const auto before =
        settings::watch_settings_files_set_aside([poster = window->poster(), line](const settings::SetAsideFile& f) {
            poster.post([text = line(f)](MainWindow& w) { add_notice_line(w, text); });
        });
    for (std::size_t i = std::min(set_aside_before, before.size()); i < before.size(); ++i)
        add_notice_line(*window, line(before[i]));
    if (const auto& markers_aside = model->markers_set_aside(); !markers_aside.empty())
        add_notice_line(*window, fmt::format("{} Marker-Datei(en) nicht lesbar – beiseitegelegt in {} (Endung .broken)",
                                             markers_aside.size(), info.paths.marker_dir.string()));
}

// The spelling dictionary is built first, away from the UI thread; when it
// cannot be built, the window says that spell checking is off.
void App::Impl::warm_spell_dictionary() {
    workers.spawn("tovu-spell-warm", [poster = window->poster()] {
        spelling::warm_spell_dictionary();
        if (!spelling::spell_checking_available())
            poster.post([](MainWindow& w) { add_notice_line(w, spelling::kSpellCheckingOffText); });
    });
}

// Every window callback gets its handler; the markers loaded from the
// session's folder appear.
void App::Impl::register_handlers() {
    confirm = std::make_unique<session::ConfirmDialog>(window->confirm_model());
    open_session = review_ui::install_open_session_dialog(window->capture_model(), window->window(), *confirm,
                                                          open_session_setup());
    settings_pages = settings_ui::install(
        settings_ui::SettingsPort(window->settings(), window->daytime_model(), window->window()),
        {model, chooser(), serial, &workers,
         [this](const std::string& export_dir) {
             info.paths.export_dir = expand_tilde(export_dir);
             log::info(kTarget, "Export-Ordner der laufenden Sitzung: {}", info.paths.export_dir.string());
         }},
        workers, network);
    capture::install_capture_handlers(
        capture_side, capture_port(), state,
        [this](const std::string& title, const std::string& question, const std::string& yes_label,
               std::function<void()> yes) { confirm->open(title, question, yes_label, std::move(yes)); });
    // The markers and the model's news in the window, through the window's
    // two views of the marker and title code.
    title_view = std::make_unique<WindowTitleView>(*window);
    marker_view = std::make_shared<WindowMarkerView>(*window, *confirm, [this] {
        refresh_title_times(*title_view, *titles, info.sample_rate, *shown_titles);
        title_view->sync_title_editor();
    });
    show_session_model_events({SessionModelPort(window->title_model(), window->capture_model()), model, titles,
                               title_view.get(), info.sample_rate, shown_titles, session::work_folder_problem});
    marker_actions = install_marker_handlers({&window->marker_model(), markers, marker_view, state->view,
                                              info.sample_rate, info.paths.raw, info.format().channels});
    markers->publish();
    register_title_handlers();
    // What a killed run left of its title files goes, away from the UI thread.
    workers.spawn("tovu-stale-files", [session = export_session(), list = titles->copy().tracks] {
        title_export::remove_stale_title_files(session, list);
    });
    marker_port = scans::install(
        {&window->capture_model(), &window->marker_model(), markers, state,
         std::make_shared<live_view::WindowScanStatus>(live_view_port()), info.paths.raw, session_format(),
         info.connected_at_start, [this] { live_view::start_live_block_scan(live_view_setup(), workers); }},
        workers);
    session::install_view_switches(view_switches());
    // Wave views, marker menu and playback from the cursor.
    live_view::install_view_and_playback(
        live_view_install(), marker_port,
        [m = model](std::function<void(settings::MainConfig&)> edit) {
            if (m) m->change_settings(std::move(edit));
        },
        serial);
    session::show_live_block_scan_setting(view_switches());
}

// The automated viewport run of the test mode, when asked for.
void App::Impl::start_test_mode() {
    if (!info.test_mode) return;
    session::ViewportTest t;
    t.running = session::member(state, &session::SharedState::running);
    t.view_limit_frames = std::shared_ptr<const std::atomic<std::uint64_t>>(state->view, &view().view_limit_frames);
    t.view_start_frame = std::shared_ptr<std::atomic<std::uint64_t>>(state->view, &view().view_start_frame);
    t.test_secs = info.test_secs;
    t.sample_rate = info.sample_rate;
    t.quit = [this, poster = window->poster()] { poster.post([this](MainWindow&) { request_quit(false); }); };
    workers.spawn("tovu-viewport", [t] { session::run_viewport_test(t); });
}

VoidResult App::Impl::create_window() {
    // A review opens its window before the session is known.
    if (window) {
        window->capture_model().set_sample_rate(static_cast<int>(info.sample_rate));
        return {};
    }
    auto created = MainWindow::create();
    if (!created) {
        log::error(kTarget, "Hauptfenster konnte nicht erstellt werden: {}", created.error().message());
        return std::unexpected(created.error());
    }
    window = std::move(*created);
    // The rate of the session (or of the reviewed file), for playback from the cursor.
    window->capture_model().set_sample_rate(static_cast<int>(info.sample_rate));
    if (auto saved = session::load_window_state()) {
        log::info(kTarget, "Fensterzustand geladen: {}x{} @ ({},{}), Panel {}px", saved->width, saved->height, saved->x,
                  saved->y, saved->right_panel_width);
        session::apply_window_state(*window->window(), *saved,
                                    [w = window.get()](double px) { w->view_model().set_right_panel_width_value(px); });
        window->show_maximized_at_start(saved->maximized);
    } else {
        log::info(kTarget, "Kein gespeicherter Fensterzustand vorhanden – setze Default-Größe");
        const double s = session::pixel_scale(*window->window());
        window->resize_to_start_size(QSize(static_cast<int>(1300 / s), static_cast<int>(760 / s)));
    }
    return {};
}

// Rebuilds the title rows on the disk thread from a copy of the list and
// shows them with that copy, which names the title behind each row.
void App::Impl::refresh_titles(std::optional<std::string> status_after, std::function<void()> then,
                               title_panel::TitleSession::Status status) {
    disk->post([list = titles, rate = info.sample_rate, session = export_session(), poster = window->poster(),
                view = title_view.get(), shown = shown_titles, status_after = std::move(status_after),
                then = std::move(then), status] {
        CollectedTitleRows collected;
        TitleList copy(list->copy());
        refresh_title_model(collected, copy, rate, session);
        std::optional<std::string> text;
        if (status_after)
            text = *status_after;
        else if (status == title_panel::TitleSession::Status::Count)
            text = std::move(collected.status);
        // A count is no failure; a result passed on keeps its colour.
        const bool count = !status_after && text.has_value();
        poster.post([view, shown, rows = std::move(collected.rows), listed = copy.copy(), text = std::move(text), then,
                     count](MainWindow& w) mutable {
            view->set_title_rows(std::move(rows));
            *shown = std::move(listed);
            if (text) view->set_title_status_text(*text);
            if (count) w.title_model().set_title_status_ok(true);
            // What the change's sender does first: it knows where its title went.
            if (then) then();
            view->sync_title_editor();
        });
    });
}

void App::Impl::register_title_handlers() {
    // The title rows follow the title list whenever the marker code changed it.
    // The rows are built on the disk thread (settings and exported files are
    // read for them) and shown on the UI thread.
    window->title_model().on_refresh_titles([this] { refresh_titles(std::nullopt); });

    title_panel::TitlePanelInstall panel_in;
    panel_in.window = title_panel::TitlePanelPort(
        window->title_model(), window->suggestion_model(),
        [m = &window->marker_model()](int marker_id) { m->invoke_on_select_marker(marker_id); });
    panel_in.model = model;
    panel_in.sample_rate = info.sample_rate;
    panel_in.rebuild_rows = [this](title_panel::TitleSession::Status status, std::function<void()> then) {
        refresh_titles(std::nullopt, std::move(then), status);
    };
    panel_in.shown_titles = shown_titles;
    panel_in.stored_album = titles->copy().album;
    panel_in.editor_parts = editor_parts;
    panel_in.lists_strand = lists_strand;
    panel_in.session = [this] { return export_session(); };
    title_panel::TitlePanel panel = title_panel::install(panel_in, workers);
    title_session = std::move(panel.session);
    suggestion_panel = std::move(panel.suggestions);
    title_editor = std::move(panel.editor);
    title_view->set_editor_follower([this] { title_editor->titles_changed(); });
    title_export::TitleActionsSetup actions;
    actions.titles = [list = titles] { return list->copy(); };
    actions.shown_titles = [shown = shown_titles] { return *shown; };
    actions.ensure_track_number = [this](const TitleIdentity& title, std::uint32_t number) {
        title_session->change_titles(
            [title, number](settings::TrackList& l) {
                const auto i = find_title(l.tracks, title);
                if (i && l.tracks[*i].track_number == 0) l.tracks[*i].track_number = number;
            },
            {}, title_panel::TitleSession::Status::Keep);
    };
    actions.session = [this] { return export_session(); };
    actions.refresh_titles_then = [this](std::string status) { refresh_titles(std::move(status)); };
    actions.choose_full_dir = [this](std::function<void(Result<fs::path>)> chosen) {
        chooser()->choose_folder(window->window(), "Komplettexport-Zielordner wählen", {}, std::move(chosen));
    };
    // Kept in main_config.json through its owner and shown on the settings
    // page, so that its "Speichern" keeps it too.
    actions.keep_full_dir = [this](const fs::path& folder) {
        const std::string text = to_utf8_lossy(folder.native());
        model->change_settings([text](settings::MainConfig& c) { c.external_export_full_dir = text; },
                               [text](const VoidResult& saved) {
                                   if (!saved)
                                       log::warn(kTarget, "Komplettexport-Ordner speichern fehlgeschlagen: {}",
                                                 saved.error().to_string());
                               });
        window::SettingsForm form = window->settings_data();
        form.external_export_full_dir = QString::fromStdString(text);
        window->set_settings_data(form);
    };
    title_actions = std::make_unique<title_export::TitleActions>(title_export::TitleActionsPort(window->title_model()),
                                                                 workers, std::move(actions));
    // The album's flagged words come from the spell worker, so the start never
    // waits for the dictionary.
    suggestion_panel->request_spelling(spelling::SpellKind::Album, 0, window->title_model().album_text().toStdString());
    // A title list that could not be read is said where the title count goes.
    if (model->open_notice().empty())
        window->title_model().invoke_on_refresh_titles();
    else
        refresh_titles(model->open_notice());

    lists::install(lists::ListsPort(window->lists_model(), window->settings(), window->window()), lists_strand, model,
                   *confirm);
}

live_view::LiveViewStart App::Impl::live_view_setup() {
    return live_view::LiveViewStart{info, state, state->view, markers, live_view_port()};
}

capture::CapturePort App::Impl::capture_port() const {
    MainWindow& w = *window;
    return capture::CapturePort({&w.capture_model(), &w.meter_model(), &w.title_model(), &w.wave_a_model(),
                                 &w.wave_b_model(), &w.wave_c_model()});
}

live_view::LiveViewPort App::Impl::live_view_port() const {
    MainWindow& w = *window;
    return live_view::LiveViewPort({&w.capture_model(), &w.view_model(), &w.wave_a_model(), &w.wave_b_model(),
                                    &w.wave_c_model(), &w.playback_model(), &w.marker_model(), &w.title_model(),
                                    &w.meter_model()});
}

void App::Impl::install_close_and_timers() {
    close_and_timers = session::install_close_and_timers(
        {&window->capture_model(), confirm.get(), info.paths, window_state_install(),
         [this] { return session_may_be_deleted(); }, [this](bool discard) { request_quit(discard); }});
}

void App::Impl::shutdown() {
    if (shut_down) return;
    shut_down = true;
    // Window state and title list.
    session::save_window_state(window_state_install());
    if (model && !state->discard_session.load()) model->save_titles();
    // Every thread ends.
    close_and_timers.stop_timers();
    state->running.store(false);
    capture_side.end_control();
    workers.stop_and_join(std::chrono::hours(24));
    // A check waiting for a server that does not answer ends on the stop;
    // an install under way is left to end by itself, nothing local waits.
    if (!network.stop_and_join(std::chrono::seconds(5)))
        log::warn(kTarget, "Update-Auftrag läuft beim Beenden noch – wird nicht abgewartet");
    capture_side.stop_reader();
    // The stand-by ring of this run goes; a capture's memory stays.
    if (published_ring) audio::unlink_shm_if_still_ours(*published_ring);
    serial->flush();
    disk->flush();
    // Every marker, title and setting handed to the model lands (or is tried
    // once more) before the program ends.
    if (model) {
        model->flush();
        model->set_events({});
    }
    (void)settings::watch_settings_files_set_aside({});
    // The empty session.
    session::discard_session_if_asked(info, *state);
    log::info(kTarget, "tovu_rec_main beendet");
}

// ---- App ---------------------------------------------------------------------------------------

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

App::~App() {
    if (impl_) impl_->shutdown();
}

Result<std::unique_ptr<App>> App::start(AppOptions options) {
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    if (auto started = impl->start(); !started) {
        impl->shutdown();
        return std::unexpected(started.error());
    }
    return std::unique_ptr<App>(new App(std::move(impl)));
}

void App::run_event_loop() {
    log::info(kTarget, "Main-Fenster wird geöffnet");
    impl_->show_window();
    if (impl_->quit) return;
    QEventLoop loop;
    impl_->loop = &loop;
    loop.exec();
    impl_->loop = nullptr;
}

void App::shutdown() {
    impl_->shutdown();
}

bool App::quit_requested() const {
    return impl_->quit;
}

void App::request_quit() {
    impl_->request_quit(false);
}

window::MainWindow& App::window() {
    return *impl_->window;
}

const session::SessionInfo& App::info() const {
    return impl_->info;
}

session::SharedState& App::state() {
    return *impl_->state;
}

capture::CaptureControl& App::capture_control() {
    return *impl_->capture_side.control;
}

MarkerStore& App::markers() {
    return *impl_->markers;
}

session::ConfirmDialog& App::confirm() {
    return *impl_->confirm;
}

int run_main(int argc, char** argv) {
    // Before anything starts a child: the pipe to the instance that started this one.
    review::take_ready_descriptor();
    QGuiApplication qt(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    AppOptions options;
    options.args = std::move(args);
    // SIGTERM and SIGINT end the program through its event loop and the
    // normal shutdown; one that arrives during the start-up ends a window
    // the start-up shows and waits for the start-up.
    App* running = nullptr;
    bool signalled = false;
    auto stop_signals = tovu::ui::TerminationSignals::install();
    if (stop_signals)
        (*stop_signals)->watch([&running, &signalled] {
            log::info(kTarget, "Beenden-Signal empfangen – tovu_rec_main wird beendet");
            signalled = true;
            if (running != nullptr) {
                running->request_quit();
                return;
            }
            // A window of the start-up (the first-start wizard, the raw-import
            // question) is closed, so that the start-up ends and the program
            // with it.
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->isVisible()) window->close();
        });
    else
        log::error(kTarget, "Signalbehandlung (SIGTERM/SIGINT) nicht eingerichtet: {}", stop_signals.error().message());
    auto app = App::start(std::move(options));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().to_string().c_str());
        return 1;
    }
    running = app->get();
    if (signalled) running->request_quit();
    (*app)->run_event_loop();
    (*app)->shutdown();
    return 0;
}

}  // namespace tovu::rec::app
