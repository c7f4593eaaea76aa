/*
 * Wires the tray's menu callbacks to the window, the shared running flag and the update work, then
 * makes the icon visible.
 */
#include "tray/tray_feature.hpp"

#include <QCoreApplication>

#include <utility>

#include "tovu/core/log.hpp"
#include "tray/update_tray.hpp"

namespace tovu::verazed {

void quit_from_tray(std::atomic<bool>& running) {
    log::info("tovu_verazed", "Verazed wird beendet (Tray-Menü)");
    // Cleared before quit(), so code that runs after the event loop already reads false.
    running.store(false);
    QCoreApplication::quit();
}

void install(VerazedTrayIcon& tray, TrayFeatureContext ctx) {
    tray.on_show_window([window = ctx.window] { window->show_window(); });
    tray.on_quit([running = ctx.running] { quit_from_tray(*running); });
    register_update_entries(tray, std::move(ctx.start_update));
    tray.set_tray_visible(true);
}

}  // namespace tovu::verazed
