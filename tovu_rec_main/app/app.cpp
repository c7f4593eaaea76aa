#include "app/app.hpp"

#include <cstdio>

#include "app/window_views.hpp"
#include "capture/install.hpp"
#include "close/confirm.hpp"
#include "close/install.hpp"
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
#include "review/session_switch.hpp"
#include "review_ui/file_chooser.hpp"
#include "review_ui/import_dialog.hpp"
#include "review_ui/install.hpp"
#include "run_state/shared_state.hpp"
#include "run_state/work_folder.hpp"
#include "scans/install.hpp"
#include "session_model/install.hpp"
#include "session_model/session_model.hpp"
#include "settings_ui/install.hpp"
#include "settings_ui/settings_port.hpp"
#include "spelling/install.hpp"
#include "startup/install.hpp"
#include "startup/workers.hpp"
#include "title_panel/install.hpp"
#include "titles/title_list.hpp"
#include "titles/title_model.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/early_log.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/settings_file.hpp"
#include "tovu/settings/tracklist.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "tovu/ui/worker_pool.hpp"
#include "tovu/update/update.hpp"
#include "window/main_window.hpp"
#include "window_state/install.hpp"
#include "window_state/start_geometry.hpp"
#include "window_state/view_switches.hpp"
#include "wizard_ui/install.hpp"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>

namespace tovu::rec::app {

namespace fs = std::filesystem;
using window::MainWindow;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main";

}  // namespace

struct App::Impl {
    AppOptions options;
    run_state::SessionInfo info;
    std::shared_ptr<run_state::SharedState> state = std::make_shared<run_state::SharedState>();
    // The title rows are built here.
    std::shared_ptr<tovu::ui::SerialStrand> disk = std::make_shared<tovu::ui::SerialStrand>("tovu-disk");
    tovu::ui::WorkerPool workers{"tovu-pool", 2};
    // Update checks and installs: a release server that does not answer
    // holds up only these, never local work.
    tovu::ui::WorkerPool network{"tovu-net", 2};
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<close::ConfirmDialog> confirm;
    std::unique_ptr<review_ui::OpenSessionDialogs> open_session;
    settings_ui::Panels settings_pages;
    // The reader, monitor and control of the capture.
    capture::CaptureSide capture_side;
    close::CloseAndTimers close_and_timers;
    std::shared_ptr<const audio::ShmMapping> published_ring;
    // This run's claim on its session folder.
    std::shared_ptr<run_state::SessionClaim> claim;

    // The session's state (markers, titles, settings, session record) and
    // its writer; `markers` and `titles` are the model's.
    std::shared_ptr<SessionModel> model;
    std::shared_ptr<MarkerStore> markers;
    std::shared_ptr<TitleList> titles;
    std::shared_ptr<WindowMarkerView> marker_view;
    std::unique_ptr<WindowTitleView> title_view;
    std::shared_ptr<MarkerActions> marker_actions;
    // Title panel: rows, typing aids, title editor, title actions.
    title_panel::TitlePanel title_panel_parts;
    // The title list as the title rows show it (UI thread only).
    std::shared_ptr<settings::TrackList> shown_titles = std::make_shared<settings::TrackList>();
    std::shared_ptr<tovu::ui::SerialStrand> lists_strand = std::make_shared<tovu::ui::SerialStrand>("tovu-lists");

    // The log of the start, until it is carried into the session folder.
    std::shared_ptr<EarlyLog> early_log;
    QEventLoop* loop = nullptr;
    bool quit = false;
    bool shut_down = false;
    // The file given for review, and how its opening went.
    review_ui::ReviewStart review;
    // The settings files set aside before this start (the loads of the
    // process before it are not its business).
    std::size_t set_aside_before = 0;

    // ---- steps of the start-up ----
    VoidResult start();
    Result<review::ReviewTarget> open_review_in_window(const fs::path& path);
    VoidResult start_without_session();
    void show_window();
    std::shared_ptr<review_ui::FileChooser> chooser() {
        if (!options.chooser) options.chooser = review_ui::make_quick_file_chooser();
        return options.chooser;
    }
    VoidResult create_window();
    startup::StartPort start_port() const { return {window->capture_model(), window->window()}; }
    settings_ui::SettingsPort settings_port() const {
        return {window->settings().pages(), window->daytime_model(), window->window()};
    }
    settings_ui::AboutPort about_port() const { return settings_ui::AboutPort(window->about_model()); }
    std::unique_ptr<review_ui::OpenSessionDialogs> install_session_opening();
    void register_handlers();
    void install_close_and_timers();
    window_state::WindowStateInstall window_state_install() const {
        if (!window) return {};
        return {window->window(), &window->view_model(), model};
    }
    void request_quit(bool discard);
    // An empty session is offered for deletion only while no other instance
    // works in its folder.
    bool session_may_be_deleted() const {
        return close::session_may_be_deleted(info, markers.get(), titles.get()) &&
               !(claim && claim->shared_with_others());
    }
    run_state::ViewState& view() { return *state->view; }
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
    window_state::ViewSwitchesInstall view_switches() {
        return {&window->capture_model(), &window->view_model(), state->view,
                [m = model](std::function<void(settings::MainConfig&)> edit) { m->change_settings(std::move(edit)); }};
    }
    // Settings files (main_config.json) and playback work, one after the other.
    std::shared_ptr<tovu::ui::SerialStrand> serial = std::make_shared<tovu::ui::SerialStrand>("tovu-serial");
    void register_title_handlers();
    ExportSession export_session() const {
        auto exports = model ? model->exports() : nullptr;
        if (!info.live) return export_session_of(info, markers, std::move(exports));
        return export_session_of(info, markers, std::move(exports), [s = state] { return s->raw_format.refusal(); });
    }
    void shutdown();
};

// The start-up, step by step.
VoidResult App::Impl::start() {
    workers.on_spawn_failure(startup::spawn_failed);
    set_aside_before = settings::settings_files_set_aside().size();
    const startup::CommandLine command_line = startup::read_command_line(options.args);
    if (command_line.review_path) review.path = fs::path(*command_line.review_path);
    auto logged = startup::load_settings_and_start_logger(options.install_logger);
    if (!logged) return std::unexpected(logged.error());
    early_log = std::move(*logged);
    // Before the capture program is started: a program of the suite left only
    // as "<name>.old" by an update that was ended halfway is put back.
    update::repair_interrupted_update();
    // The first-start setup before the session is chosen: the session goes
    // into the folders the operator chose there.
    if (auto first = wizard_ui::install_desktop_entry_and_run_first_start(
            {set_aside_before, chooser(), &workers, options.wizard_shown});
        !first)
        return first;
    auto chosen = startup::decide_mode_and_session(
        command_line,
        {early_log, review_ui::import_dialog_asker(), [this](const fs::path& p) { return open_review_in_window(p); }},
        *state);
    if (!chosen) {
        if (!review.failure) return std::unexpected(chosen.error());
        return start_without_session();
    }
    info = chosen->info;
    published_ring = chosen->published_ring;
    claim = chosen->claim;
    // From here on the raw file is read in this format and in no other.
    if (info.live) state->raw_format.watch(info.format(), info.paths.raw);
    // The owner of main_config.json from here on.
    open_session_model();
    if (auto created = create_window(); !created) return created;
    startup::prepare_session_files(info, [this] { model->change_session_record(tovu::settings::stamp_started_at); });
    startup::show_files_set_aside(start_port(),
                                  {set_aside_before, model->markers_set_aside().size(), info.paths.marker_dir});
    spelling::start_dictionary_warm_up(workers, startup::notice_from_any_thread(start_port()));
    capture_side =
        capture::start_capture_side({capture_port(), info, state, model, markers, options.verazed_program}, workers);
    live_view::start_live_view(live_view_setup(), workers);
    live_view::start_render_worker(live_view_install(), workers);
    register_handlers();
    startup::start_test_mode(info, state, start_port(), workers, [this] { request_quit(false); });
    install_close_and_timers();
    // An instance that started this one ends once the window is up.
    review::announce_opened();
    return {};
}

// A review opens its window first; the opening runs while the window shows it.
Result<review::ReviewTarget> App::Impl::open_review_in_window(const fs::path& path) {
    if (auto created = create_window(); !created) return std::unexpected(created.error());
    return review_ui::open_review_in_window(
        path, start_port(), [this] { window->show(); }, review);
}

// A review that could not be opened: the window stays with the reason and
// offers "Session öffnen…"; no session is opened or changed, nothing records.
VoidResult App::Impl::start_without_session() {
    info = review_ui::no_session_info();
    if (auto created = create_window(); !created) return created;
    review_ui::show_no_session(window->capture_model());
    confirm = std::make_unique<close::ConfirmDialog>(window->confirm_model());
    open_session = install_session_opening();
    install_close_and_timers();
    if (review.cancelled || review::started_by_instance()) {
        // An instance that handed its session over to this one stays with
        // its window and shows the reason; this one ends without a window.
        review::announce_failure(review.cancelled ? *review.failure
                                                  : "Datei kann nicht geöffnet werden: " + *review.failure);
        window->window()->hide();
        quit = true;
        return {};
    }
    // Without a session the window has nothing to offer but another one:
    // "Schließen" ends the program.
    review_ui::offer_other_session(*confirm, *open_session, *review.failure, [this] { request_quit(false); });
    return {};
}

void App::Impl::show_window() {
    review_ui::show_window(window->window(), [this] { window->show(); });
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
    MainWindow* w = window.get();
    window_state::restore_window_state({w->window(),
                                        [w](double px) { w->view_model().set_right_panel_width_value(px); },
                                        [w](bool maximized) { w->show_maximized_at_start(maximized); },
                                        [w](QSize wanted) { w->resize_to_start_size(wanted); }});
    return {};
}

// "Session öffnen…" for the session running now.
std::unique_ptr<review_ui::OpenSessionDialogs> App::Impl::install_session_opening() {
    std::optional<fs::path> reviewed;
    if (info.mode == run_state::StartMode::Review && !review.failure) reviewed = review.path;
    return review_ui::install_session_opening(
        {start_port(), info, reviewed, [this] { return session_may_be_deleted(); }, state,
         [this] { request_quit(false); }, options.instance_program, chooser(), &workers},
        *confirm);
}

void App::Impl::request_quit(bool discard) {
    if (discard && session_may_be_deleted()) state->discard_session.store(true);
    quit = true;
    if (loop != nullptr) loop->quit();
}

// Every window callback gets its handler; the markers loaded from the
// session's folder appear.
void App::Impl::register_handlers() {
    confirm = std::make_unique<close::ConfirmDialog>(window->confirm_model());
    open_session = install_session_opening();
    settings_pages = settings_ui::install(
        settings_port(), about_port(), {model, chooser(), serial, &workers, &info.paths.export_dir}, workers, network);
    capture::install_capture_handlers(capture_side, capture_port(), state,
                                      [this](const std::string& title, const std::string& question,
                                             const std::string& yes_label, std::function<void()> yes, bool destroys) {
                                          confirm->open_with_cancel(
                                              title, question, yes_label, "Abbrechen", std::move(yes), nullptr,
                                              destroys ? close::DefaultAnswer::cancel : close::DefaultAnswer::accept);
                                      });
    // The markers and the model's news in the window, through the window's
    // two views of the marker and title code.
    title_view = std::make_unique<WindowTitleView>(*window);
    marker_view = std::make_shared<WindowMarkerView>(
        *window, *confirm, title_times_refresher(*title_view, titles, info.sample_rate, shown_titles));
    show_session_model_events({SessionModelPort(window->title_model(), window->capture_model()), model, titles,
                               title_view.get(), info.sample_rate, shown_titles, run_state::work_folder_problem});
    marker_actions = install_marker_handlers({&window->marker_model(), markers, marker_view, state->view,
                                              info.sample_rate, info.paths.raw, info.format().channels,
                                              [s = state] { return s->raw_format.refused(); },
                                              [this] { return window && window->capture_model().recording(); }});
    markers->publish();
    register_title_handlers();
    lists::install(
        lists::ListsPort(window->lists_model(), *window->settings().title_scheme_settings(), window->window()),
        lists_strand, model, *confirm);
    // What a killed run left of its title files goes.
    title_export::start_stale_title_file_removal(workers, export_session(), titles->copy().tracks);
    marker_port = scans::install(
        {&window->capture_model(), &window->marker_model(), markers, state,
         std::make_shared<live_view::WindowScanStatus>(live_view_port()), info.paths.raw, session_format(),
         info.connected_at_start, [this] { live_view::start_live_block_scan(live_view_setup(), workers); }},
        workers);
    window_state::install_view_switches(view_switches());
    // Wave views, marker menu and playback from the cursor.
    live_view::install_view_and_playback(
        live_view_install(), marker_port,
        [m = model](std::function<void(settings::MainConfig&)> edit) {
            if (m) m->change_settings(std::move(edit));
        },
        serial);
    window_state::show_live_block_scan_setting(view_switches());
}

void App::Impl::register_title_handlers() {
    title_panel::TitlePanelInstall in;
    in.window =
        title_panel::TitlePanelPort(window->title_model(), window->suggestion_model(),
                                    [m = &window->marker_model()](int marker_id) { m->selectMarker(marker_id); });
    in.rows = title_view.get();
    in.model = model;
    in.titles = titles;
    in.sample_rate = info.sample_rate;
    in.shown_titles = shown_titles;
    in.disk = disk;
    in.lists_strand = lists_strand;
    in.session = [this] { return export_session(); };
    in.choose_full_dir = [this](std::function<void(Result<fs::path>)> chosen) {
        chooser()->choose_folder(window->window(), "Komplettexport-Zielordner wählen", {}, std::move(chosen));
    };
    in.show_full_dir = settings_ui::full_export_dir_shower(settings_port());
    in.ask_replace = [this](const std::string& text, std::function<void()> replace, std::function<void()> keep) {
        confirm->open_with_cancel("Fremde Datei ersetzen?", text, "Ersetzen", "Behalten", std::move(replace),
                                  std::move(keep), close::DefaultAnswer::cancel);
    };
    in.open_notice = model->open_notice();
    title_panel_parts = title_panel::install(in, workers);
    title_view->set_editor_follower([e = title_panel_parts.editor.get()] { e->titles_changed(); });
}

live_view::LiveViewStart App::Impl::live_view_setup() {
    return live_view::LiveViewStart{info, state, state->view, markers, live_view_port()};
}

capture::CapturePort App::Impl::capture_port() const {
    MainWindow& w = *window;
    return capture::CapturePort({&w.capture_model(), &w.meter_model(), &w.title_model(), &w.wave_a_model(),
                                 &w.wave_b_model(), &w.wave_c_model(), &w.marker_model()});
}

live_view::LiveViewPort App::Impl::live_view_port() const {
    MainWindow& w = *window;
    return live_view::LiveViewPort({&w.capture_model(), &w.view_model(), &w.wave_a_model(), &w.wave_b_model(),
                                    &w.wave_c_model(), &w.playback_model(), &w.marker_model(), &w.title_model(),
                                    &w.meter_model()});
}

void App::Impl::install_close_and_timers() {
    close_and_timers = close::install_close_and_timers(
        {&window->capture_model(), confirm.get(), info.paths, window_state_install(),
         [this] { return session_may_be_deleted(); }, [this](bool discard) { request_quit(discard); },
         [this] { return claim && claim->shared_with_others(); }});
}

void App::Impl::shutdown() {
    if (shut_down) return;
    shut_down = true;
    // Window state and title list.
    window_state::save_window_state(window_state_install());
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
    close::discard_session_if_asked(info, *state, claim.get());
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
    if (impl_->quit) return;
    impl_->show_window();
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

const run_state::SessionInfo& App::info() const {
    return impl_->info;
}

run_state::SharedState& App::state() {
    return *impl_->state;
}

capture::CaptureControl& App::capture_control() {
    return *impl_->capture_side.control;
}

MarkerStore& App::markers() {
    return *impl_->markers;
}

close::ConfirmDialog& App::confirm() {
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
    // normal shutdown, during the start-up too.
    startup::TerminationEnd end;
    const auto stop_signals = startup::end_on_termination_signals(end);
    auto app = App::start(std::move(options));
    if (!app) {
        review::announce_failure(app.error().to_string());
        std::fprintf(stderr, "%s\n", app.error().to_string().c_str());
        return 1;
    }
    end.quit = [running = app->get()] { running->request_quit(); };
    if (end.signalled) (*app)->request_quit();
    (*app)->run_event_loop();
    (*app)->shutdown();
    return 0;
}

}  // namespace tovu::rec::app
