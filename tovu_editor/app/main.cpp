// tovu_editor: one editor per user. A start while another editor runs hands
// its paths over and ends without a window. The running editor takes its
// settings, builds its window, offers what a crashed run left, opens its
// paths and then, every 300 ms, the paths later starts hand over; every
// 50 ms the application's tick brings the window up to date. SIGTERM and
// SIGINT end the event loop (snapshots of unsaved work stay for the next
// start); closing the window asks about unsaved work first.
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor_app.hpp"
#include "instance/open_requests.hpp"
#include "recovery/recovery_files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/ui/termination_signals.hpp"
#include "window/editor_window_host.hpp"

namespace {

// The window's start values (the choice lists and the values from the settings).
void fill_window(tovu::editor::EditorWindow& w, const tovu::config::EditorConfig& c) {
    w.view_follows_cursor.set(c.follow_cursor);
    w.save_format_options.set({"Wie Eingangsformat", "16-bit PCM", "24-bit PCM", "32-bit Float"});
    w.save_format_text.set(tovu::config::save_format_label(c.save_format));
    w.channel_target_options.set({"Beide", "Links", "Rechts"});
    w.channel_target_text.set("Beide");
    w.save_rate_options.set({"Original", "44100 Hz", "48000 Hz", "96000 Hz"});
    w.save_rate_text.set(c.save_rate == 0 ? std::string("Original") : std::to_string(c.save_rate) + " Hz");
    w.dither_enabled.set(c.dither_16bit);
    w.peak_target_db.set(c.target_peak_db);
    w.true_peak_target_db.set(c.target_true_peak_db);
    w.output_device_options.set({"Standard"});
    w.output_device_text.set(c.output_device.value_or("Standard"));
    w.monitor_volume.set(c.monitor_volume_db);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovu;
    using namespace tovu::editor;
    log::set_max_level(log::Level::Info);
    const std::vector<std::string> args(argv + 1, argv + argc);

    InstanceClaim claim = claim_instance_or_hand_over(args, std::filesystem::current_path());
    if (claim.kind == InstanceClaim::Kind::HandedOver) return 0;

    QGuiApplication qt(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A signal ends the event loop; one that arrives during the start-up
    // waits for it.
    auto stop_signals = ui::TerminationSignals::install();
    if (stop_signals)
        (*stop_signals)->watch([] { QCoreApplication::quit(); });
    else
        log::error("tovu_editor", "Signalbehandlung (SIGTERM/SIGINT) nicht eingerichtet: {}",
                   stop_signals.error().message());

    std::optional<std::string> warning;
    auto loaded = config::load_editor_config();
    config::EditorConfig record = loaded ? *loaded : config::default_editor_config();
    if (!loaded)
        warning = "Konfiguration nicht lesbar (" + loaded.error().message() +
                  ") – Standardwerte aktiv, defekte Datei ggf. als .broken gesichert";
    // A file that is there but cannot be read is never overwritten.
    const bool may_save = loaded || loaded.error().kind() != BaseError::Kind::Io;
    auto store = std::make_shared<EditorSettingsStore>(editor_settings_file(), record, may_save);

    auto host = EditorWindowHost::create();
    if (!host) {
        std::fprintf(stderr, "Fenster konnte nicht erstellt werden: %s\n", host.error().to_string().c_str());
        return 1;
    }
    QQuickWindow& qwindow = *(*host)->window();
    restore_window_state(qwindow, record.window_state);
    QmlEditorWindow& window = (*host)->port();
    fill_window(window, record);

    ui::WorkerPool pool("tovu-editor");
    EditorApp app(window, record, store, pool);
    if (warning) window.status_text.set(*warning);
    sweep_stale_undo_folders();
    app.offer_recovery(scan_recovery_folder());
    for (const auto& a : args) app.open_path(a);
    app.wire();

    // The window's place and size go into the settings when the program ends.
    bool ending = false;
    const auto end_program = [&] {
        if (ending) return;
        ending = true;
        if (auto state = window_state_of(qwindow, app.config.window_state)) {
            app.config.window_state = *state;
            app.save_config_reporting();
        }
        qwindow.hide();
        QCoreApplication::quit();
    };
    (*host)->on_close_request([&] {
        if (!app.close_requested()) return false;
        end_program();
        return true;
    });

    QTimer requests;
    requests.setInterval(300);
    QObject::connect(&requests, &QTimer::timeout, [&] {
        for (const auto& path : take_open_requests()) app.open_path(path);
    });
    QTimer ticks;
    ticks.setInterval(50);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        app.tick();
        // An answer to the quit question (or the last save of its chain) ended the program.
        if (app.quit_requested()) end_program();
    });
    requests.start();
    ticks.start();

    if (record.window_state && record.window_state->maximized)
        qwindow.showMaximized();
    else
        qwindow.show();
    QGuiApplication::exec();
    ticks.stop();
    requests.stop();
    return 0;
}
