/*
 * Reads the live block scan switch from the main config, falling back to the older verazed config,
 * and writes it to the main config only.
 */
#include "session/live_scan_setting.hpp"

#include "tovu/core/log.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::session {

LiveBlockScanSetting load_live_block_scan() {
    // A stored value wins even when it is off: false here gives {false, false} although the old
    // config may say on. With no value here and the old one on, the result is {true, true}.
    if (const auto main = config::load_main_config(); main && main->block_live_scan)
        return {*main->block_live_scan, false};
    // Only a switched-on scan needs moving: off is the default.
    const auto old = config::load_verazed_config();
    const bool on = old && old->block_live_scan;
    return {on, on};
}

void store_live_block_scan(bool on) {
    if (auto saved = config::update_main_config([on](config::MainConfig& c) { c.block_live_scan = on; }); !saved)
        log::warn("tovu_rec_main", "Live-Scan-Einstellung speichern fehlgeschlagen: {}", saved.error().to_string());
}

}  // namespace tovu::rec::session
