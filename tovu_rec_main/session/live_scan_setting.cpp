#include "session/live_scan_setting.hpp"

#include "tovu/core/log.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::session {

void store_live_block_scan(bool on) {
    constexpr std::string_view kTarget = "tovu_rec_main";
    auto loaded = config::load_verazed_config();
    config::VerazedConfig cfg;
    if (loaded) {
        cfg = std::move(*loaded);
    } else if (loaded.error().kind() == BaseError::Kind::Json) {
        cfg = config::default_verazed_config();
    } else {
        log::warn(kTarget, "Live-Scan-Einstellung nicht gespeichert: verazed_config.json nicht lesbar ({})",
                  loaded.error().to_string());
        return;
    }
    cfg.block_live_scan = on;
    if (auto saved = config::save_verazed_config(cfg); !saved)
        log::warn(kTarget, "Live-Scan-Einstellung speichern fehlgeschlagen: {}", saved.error().to_string());
}

}  // namespace tovu::rec::session
