#include "app/editor_program.hpp"

#include <QCoreApplication>

#include "app/desktop_file_chooser.hpp"
#include "app/option_handlers.hpp"
#include "instance/open_requests.hpp"
#include "recovery/recovery_files.hpp"
#include "tovu/audio/device_names.hpp"
#include "tovu/core/log.hpp"
#include "tovu/ui/ui_poster.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

void show_output_devices(EditorWindow& w, const std::vector<std::string>& labels) {
    StringList devices{"Standard"};
    devices.insert(devices.end(), labels.begin(), labels.end());
    w.output_device_options.set(std::move(devices));
}

void fill_window(EditorWindow& w, const settings::EditorConfig& c) {
    w.view_follows_cursor.set(c.follow_cursor);
    w.save_format_options.set(save_format_labels());
    w.save_format_text.set(settings::save_format_label(c.save_format));
    w.channel_target_options.set({"Beide", "Links", "Rechts"});
    w.channel_target_text.set("Beide");
    w.save_rate_options.set({"Original", "44100 Hz", "48000 Hz", "96000 Hz"});
    w.save_rate_text.set(c.save_rate == 0 ? std::string("Original") : std::to_string(c.save_rate) + " Hz");
    w.dither_enabled.set(c.dither_16bit);
    w.peak_target_db.set(c.target_peak_db);
    w.true_peak_target_db.set(c.target_true_peak_db);
    show_output_devices(w, {});
    w.output_device_text.set(c.output_device.value_or("Standard"));
    w.monitor_volume.set(c.monitor_volume_db);
}

EditorHead start_editor_head(const std::vector<std::string>& args) {
    EditorHead head;
    head.pool = std::make_unique<ui::WorkerPool>("tovu-editor");
    if (!args.empty()) head.first_file = EarlyLoad::start(*head.pool, args.front());
    return head;
}

Result<std::unique_ptr<EditorProgram>> EditorProgram::start(const std::vector<std::string>& args,
                                                            std::function<void()> end, EditorHead head) {
    if (!head.pool) head = start_editor_head(args);
    std::unique_ptr<EditorProgram> self(new EditorProgram());
    self->end_ = std::move(end);
    self->pool_ = std::move(head.pool);

    std::optional<std::string> warning;
    auto loaded = settings::load_editor_config();
    settings::EditorConfig record = loaded ? *loaded : settings::default_editor_config();
    if (!loaded)
        warning = "Konfiguration nicht lesbar (" + loaded.error().message() +
                  ") – Standardwerte aktiv, defekte Datei ggf. als .broken gesichert";
    // A file that is there but cannot be read is never overwritten.
    const bool may_save = loaded || loaded.error().kind() != BaseError::Kind::Io;
    self->store_ = std::make_shared<EditorSettingsStore>(editor_settings_file(), record, may_save);

    auto host = EditorWindowHost::create();
    if (!host) return std::unexpected(host.error());
    self->host_ = std::move(*host);
    restore_window_state(self->window(), record.window_state);
    QmlEditorWindow& window = self->host_->port();
    fill_window(window, record);
    // The output devices are listed off the UI thread (ALSA reads its
    // configuration and asks the sound server); the choice shows them once
    // they are known.
    self->pool_->post([poster = ui::UiPoster(&self->ticks_), port = &window](std::stop_token) {
        poster.post([port, labels = audio::list_output_device_labels()] { show_output_devices(*port, labels); });
    });

    self->app_ = std::make_unique<EditorApp>(window, record, self->store_, *self->pool_);
    EditorApp& app = *self->app_;
    app.processing().set_monitor_gain(std::max(monitor_gain_from_db(record.monitor_volume_db), 0.0f));
    if (warning) window.status_text.set(*warning);
    if (head.first_file) app.session().take_over_early_load(std::move(head.first_file));
    sweep_stale_undo_folders();
    app.recovery().offer_recovery(scan_recovery_folder());
    app.session().open_paths(std::vector<fs::path>(args.begin(), args.end()));
    app.saving().set_file_chooser(std::make_shared<DesktopFileChooser>(self->host_->engine(), &self->window()));
    app.wire();

    EditorProgram* program = self.get();
    self->host_->on_close_request([program] {
        // Once the program has ended nothing is asked any more.
        if (program->ended_) return true;
        if (!program->app_->session().close_requested()) return false;
        program->end_program();
        return true;
    });
    self->requests_.setInterval(300);
    QObject::connect(&self->requests_, &QTimer::timeout, [program] {
        const auto paths = take_open_requests();
        program->app_->session().open_paths(std::vector<fs::path>(paths.begin(), paths.end()));
    });
    self->ticks_.setInterval(50);
    QObject::connect(&self->ticks_, &QTimer::timeout, [program] { program->tick(); });
    self->requests_.start();
    self->ticks_.start();
    // The first tick comes as soon as the event loop runs, before the
    // window's first frame: a file read since the start shows in it.
    QTimer::singleShot(0, &self->ticks_, [program] {
        if (program->ticks_.isActive()) program->tick();
    });
    self->stored_state_ = record.window_state;
    return self;
}

void EditorProgram::tick() {
    app_->tick();
    const std::string& status = host_->port().status_text.get();
    if (status != logged_status_) {
        logged_status_ = status;
        if (!status.empty()) log::info("tovu_editor", "{}", status);
    }
    // An answer to the quit question (or the last save of its chain) ended the program.
    if (app_->state().quit_requested()) end_program();
}

EditorProgram::~EditorProgram() {
    ticks_.stop();
    requests_.stop();
    // The application refers to the window and the pool: it goes first.
    app_.reset();
    pool_.reset();
    host_.reset();
    // A failed save of the window's place and size is reported as that.
    if (window_state_version_ && store_) {
        (void)store_->flush();
        if (auto saved = store_->saved_outcome(*window_state_version_); saved && !*saved)
            log::warn("tovu_editor", "Fensterzustand speichern fehlgeschlagen: {}", saved->error().message());
    }
}

void EditorProgram::show() {
    if (stored_state_ && stored_state_->maximized)
        window().showMaximized();
    else
        window().show();
}

void EditorProgram::end_program() {
    if (ended_) return;
    ended_ = true;
    close_window();
    if (end_) end_();
}

void EditorProgram::terminate() {
    if (ended_) {
        if (end_) end_();
        return;
    }
    ended_ = true;
    log::info("tovu_editor", "Beendigungssignal – ungespeicherte Änderungen bleiben als Sicherung");
    close_window();
    app_->session().cancel_running_job();
    app_->recovery().write_recovery_snapshots_now();
    if (end_) end_();
}

void EditorProgram::close_window() {
    ticks_.stop();
    requests_.stop();
    // From here on no callback of the window reaches the program.
    app_->state().window_closed();
    // The window's place and size go into the settings.
    if (auto state = window_state_of(window(), app_->state().config().window_state)) {
        app_->state().config().window_state = *state;
        window_state_version_ =
            store_->update([snapshot = app_->state().config()](settings::EditorConfig& rec) { rec = snapshot; });
    }
    window().hide();
}

void leave_event_loop() {
    QCoreApplication::exit(0);
}

}  // namespace tovu::editor
