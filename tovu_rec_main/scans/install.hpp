// The analyses' wiring into the main window: silence detection and the
// block scan over the whole raw file, the conversion of block boundaries
// into title markers, the live silence markers, and after a recovery the
// silence scan of what was recorded meanwhile. UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "live_view/capture_model.hpp"
#include "markers/marker_store.hpp"
#include "markers/marker_view_model.hpp"
#include "run_state/shared_state.hpp"
#include "scans/marker_port.hpp"
#include "session_format/session_format.hpp"

namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::scans {

class ScanStatusSink;

struct AnalysisInstall {
    live_view::CaptureModel* capture_model = nullptr;
    MarkerModel* marker_model = nullptr;
    std::shared_ptr<MarkerStore> markers;
    // The recorded samples the live silence markers follow.
    std::shared_ptr<run_state::SharedState> state;
    // Where the scans say what they do.
    std::shared_ptr<ScanStatusSink> status;
    std::filesystem::path raw;
    SessionFormat format;
    // The run joined a recording under way (a recovery).
    bool joined_recording = false;
    // Starts the live block scan (the live view's).
    std::function<void()> start_live_block_scan;
};

// Installs the analysis callbacks and starts the live analyses on
// `workers`. Returns the scans' view of the marker store.
std::shared_ptr<MarkerPort> install(const AnalysisInstall& in, tovu::ui::WorkerPool& workers);

}  // namespace tovu::rec::scans
