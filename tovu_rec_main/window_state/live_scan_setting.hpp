// The "Live" check box of the block scan is kept as block_live_scan of
// main_config.json, the main program's own settings file. Earlier versions
// kept it in verazed_config.json, which the capture program writes whole; the
// capture program is that file's only writer now, and its old value is read
// only while main_config.json holds none. The value is saved through the
// session model, the one writer of main_config.json.
#pragma once

namespace tovu::rec::window_state {

struct LiveBlockScanSetting {
    bool on = false;
    // Switched on in verazed_config.json only: store it in main_config.json.
    bool from_old_place = false;
};

// main_config.json's value; without one, verazed_config.json's; false when
// neither file can be read.
LiveBlockScanSetting load_live_block_scan();

}  // namespace tovu::rec::window_state
