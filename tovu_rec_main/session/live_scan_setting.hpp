// The "Live" check box of the block scan is kept as block_live_scan of
// verazed_config.json.
#pragma once

namespace tovu::rec::session {

// Loads the capture settings, sets block_live_scan and saves them, keeping
// every other setting. A file that could not be loaded for another reason
// than being missing or broken (moved aside) is left as it is.
void store_live_block_scan(bool on);

}  // namespace tovu::rec::session
