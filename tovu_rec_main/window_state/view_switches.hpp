// The window's switches that only set a value of the live view: wave view B
// on or off, the dB scale, the "Live" check box of the block scan (kept in
// main_config.json), and the device and refresh requests that are only
// logged. UI thread.
#pragma once

#include <functional>
#include <memory>

#include "live_view/capture_model.hpp"
#include "live_view/view_model.hpp"
#include "run_state/view_state.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::rec::window_state {

struct ViewSwitchesInstall {
    live_view::CaptureModel* capture_model = nullptr;
    live_view::ViewModel* view_model = nullptr;
    std::shared_ptr<run_state::ViewState> view;
    // Hands an edit of main_config.json to its owner.
    std::function<void(std::function<void(settings::MainConfig&)>)> change_settings;
};

// Installs the switches' callbacks.
void install_view_switches(const ViewSwitchesInstall& in);

// Shows the live block scan's check box as the main settings say (once
// moved from its old place in the capture settings).
void show_live_block_scan_setting(const ViewSwitchesInstall& in);

}  // namespace tovu::rec::window_state
