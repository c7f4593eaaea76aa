#include "session/live_scan_setting.hpp"

#include "tovu/core/log.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::session {

void store_live_block_scan(bool on) {
    if (auto saved = config::update_verazed_config([on](config::VerazedConfig& c) { c.block_live_scan = on; });
        !saved)
        log::warn("tovu_rec_main", "Live-Scan-Einstellung nicht gespeichert: {}", saved.error().to_string());
}

}  // namespace tovu::rec::session
