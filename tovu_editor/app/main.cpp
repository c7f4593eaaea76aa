// tovu_editor: one editor per user. A start while another editor runs hands
// its paths over and ends. The running editor takes its settings, offers
// what a crashed run left, opens its paths and then the paths later starts
// hand over. Until the window exists it runs without one, ended by SIGTERM
// or SIGINT.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/editor_app.hpp"
#include "instance/open_requests.hpp"
#include "recovery/recovery_files.hpp"
#include "tovu/core/log.hpp"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_stop_signal(int) {
    g_stop = 1;
}

// The window's start values (the choice lists and the values from the settings).
void fill_window(tovu::editor::EditorWindow& w, const tovu::config::EditorConfig& c) {
    using tovu::config::SaveFormat;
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

    std::optional<std::string> warning;
    auto loaded = config::load_editor_config();
    config::EditorConfig record = loaded ? *loaded : config::default_editor_config();
    if (!loaded)
        warning = "Konfiguration nicht lesbar (" + loaded.error().message() +
                  ") – Standardwerte aktiv, defekte Datei ggf. als .broken gesichert";
    // A file that is there but cannot be read is never overwritten.
    const bool may_save = loaded || loaded.error().kind() != BaseError::Kind::Io;
    auto store = std::make_shared<EditorSettingsStore>(editor_settings_file(), record, may_save);

    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGINT, on_stop_signal);
    {
        RecordingEditorWindow window;
        fill_window(window, record);
        ui::WorkerPool pool("tovu-editor");
        EditorApp app(window, record, store, pool);
        if (warning) window.status_text.set(*warning);
        sweep_stale_undo_folders();
        app.offer_recovery(scan_recovery_folder());
        for (const auto& a : args) app.open_path(a);
        app.wire();

        using clock = std::chrono::steady_clock;
        auto next_requests = clock::now();
        std::string shown_status;
        while (!g_stop && !app.quit_requested()) {
            if (clock::now() >= next_requests) {
                for (const auto& path : take_open_requests()) app.open_path(path);
                next_requests = clock::now() + std::chrono::milliseconds(300);
            }
            app.tick();
            if (window.status_text.get() != shown_status) {
                shown_status = window.status_text.get();
                log::info("tovu_editor", "{}", shown_status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Stopped by a signal, snapshots of unsaved work stay for the next start.
    return 0;
}
