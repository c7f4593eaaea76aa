// The markers' wiring into the main window: the store shows its lists in the
// window's marker view, and every marker callback of the marker model goes
// to the marker actions. UI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "markers/marker_actions.hpp"
#include "markers/marker_store.hpp"
#include "markers/marker_view.hpp"
#include "markers/marker_view_model.hpp"
#include "run_state/view_state.hpp"

namespace tovu::rec {

struct MarkersInstall {
    MarkerModel* marker_model = nullptr;
    std::shared_ptr<MarkerStore> store;
    // The window as the marker code sees it.
    std::shared_ptr<MarkerView> view;
    // The live view's positions the actions read and the view start they set.
    std::shared_ptr<run_state::ViewState> view_state;
    std::uint32_t sample_rate = 0;
    std::filesystem::path raw_path;
    std::uint16_t channels = 1;
    std::function<std::optional<std::string>()> raw_refused{};  // MarkerActionsSetup
    std::function<bool()> recording{};                          // MarkerActionsSetup
};

// Hands the store its view and installs the marker callbacks; the actions
// returned are the ones behind them.
std::shared_ptr<MarkerActions> install_marker_handlers(const MarkersInstall& in);

}  // namespace tovu::rec
