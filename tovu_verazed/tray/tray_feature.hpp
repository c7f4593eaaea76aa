// The tray feature put together: "Fenster anzeigen" brings the window back
// (through TrayWindow), "Beenden" ends the program in order, the update
// entries check for and install updates on a thread of their own. UI thread.
//
// Log target "tovu_verazed".
#pragma once

#include <atomic>
#include <memory>

#include "common/workers.hpp"
#include "tray/tray_icon.hpp"
#include "tray/tray_window.hpp"

namespace tovu::verazed {

// Handler of the tray's "Beenden": clears `running` and quits the event loop.
void quit_from_tray(std::atomic<bool>& running);

struct TrayFeatureContext {
    std::shared_ptr<TrayWindow> window;
    // Its `running` goes false on "Beenden".
    std::shared_ptr<std::atomic<bool>> running;
    // Starts the update work ("tovu-update") on the program's Workers.
    StartThread start_update;
};

// Installs the handlers on `tray` and shows the icon.
void install(VerazedTrayIcon& tray, TrayFeatureContext ctx);

}  // namespace tovu::verazed
