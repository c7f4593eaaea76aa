#include "window_state/live_scan_setting.hpp"

#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::window_state {

LiveBlockScanSetting load_live_block_scan() {
    if (const auto main = settings::load_main_config(); main && main->block_live_scan)
        return {*main->block_live_scan, false};
    // Only a switched-on scan needs moving: off is the default.
    const auto old = settings::load_verazed_config();
    const bool on = old && old->block_live_scan;
    return {on, on};
}

}  // namespace tovu::rec::window_state
