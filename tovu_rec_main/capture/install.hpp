// The capture side's wiring into the main window, in the two steps of the
// start-up that need it: the shared-memory reader, the monitor (not in a
// review) and the capture control, started before the live view; and the
// record bar's handlers, installed with the other handlers. UI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_control.hpp"
#include "capture/capture_monitor.hpp"
#include "capture/capture_port.hpp"
#include "capture/shm_reader.hpp"
#include "capture/status_line.hpp"
#include "run_state/session_info.hpp"
#include "run_state/shared_state.hpp"

namespace tovu::ui {
class WorkerPool;
}
namespace tovu::rec {
class MarkerStore;
class SessionModel;
}  // namespace tovu::rec

namespace tovu::rec::capture {

struct CaptureInstall {
    CapturePort window;
    run_state::SessionInfo info;
    std::shared_ptr<run_state::SharedState> state;
    // The owner of the markers, the titles and the session record.
    std::shared_ptr<SessionModel> model;
    std::shared_ptr<MarkerStore> markers;
    // The capture program to start; default: tovu_verazed beside this program.
    std::optional<std::filesystem::path> program;
};

// What the capture side keeps while the program runs. Members end in the
// reverse order: the control before the monitor, the monitor before the
// reader it moves.
struct CaptureSide {
    std::shared_ptr<CaptureLink> link = std::make_shared<CaptureLink>();
    std::unique_ptr<ShmReader> reader;
    std::unique_ptr<CaptureMonitor> monitor;
    // The capture's flags and status text in the window (UI thread only).
    std::shared_ptr<CaptureStatusLine> status = std::make_shared<CaptureStatusLine>();
    std::unique_ptr<CaptureControl> control;

    // The shutdown's two steps: the control's strand ends before the
    // workers are joined, the reader after them.
    void end_control();
    void stop_reader();
};

// Starts the reader on the current ring, the monitor on `workers` (a live
// session only) and the capture control, and shows what the start-up could
// not do as usual.
CaptureSide start_capture_side(const CaptureInstall& in, tovu::ui::WorkerPool& workers);

// Asks `question` under `title`; `yes` runs when the operator confirms with
// `yes_label`. Where `yes` deletes data or ends a recording (`destroys`),
// Return keeps.
using Confirm = std::function<void(const std::string& title, const std::string& question, const std::string& yes_label,
                                   std::function<void()> yes, bool destroys)>;

// The record bar's handlers: record, stand-by, arm, stop, end the background
// program and delete the recording (the last two asked through `confirm`).
void install_capture_handlers(const CaptureSide& side, const CapturePort& window,
                              std::shared_ptr<run_state::SharedState> state, Confirm confirm);

}  // namespace tovu::rec::capture
