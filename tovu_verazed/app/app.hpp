// The capture program tovu_verazed: start-up as a short sequence of named
// steps, the UI event loop and the orderly shutdown.
//
// The program ends in order on the tray's "Beenden" and on SIGTERM or SIGINT
// (the main program stops it by signal): every thread it started is asked
// to stop and joined (within time limits), the audio thread writes out and
// syncs the raw file, the shared memory is unlinked, and the process exits
// with status 0.
//
// Log target "tovu_verazed".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "audio/capture_state.hpp"
#include "common/ui_thread.hpp"
#include "window/verazed_window.hpp"

namespace tovu::verazed {

inline constexpr std::string_view kProgramName = "tovu_verazed";

// What the clock ticker holds.
struct ClockContext {
    UiWeak<VerazedWindow> window;
    // The recorded duration comes from here (the audio thread's).
    std::shared_ptr<const CaptureShared> shared;
    // Free space is measured on the file system of this folder (the session
    // folder, where the recording goes).
    std::filesystem::path free_space_dir = ".";
    std::chrono::milliseconds interval{1000};
};
// Thread body: every second, the recorded duration (standing still while
// nothing is recorded), free space and the low-space flag to the window,
// until it is asked to stop.
void clock_ticker(ClockContext ctx, std::stop_token stop);

// Handler of the tray's "Beenden": clears `running` and quits the event loop.
void quit_from_tray(std::atomic<bool>& running);

// The program: start-up, event loop, shutdown. Returns the exit status.
int run(int argc, char** argv);

}  // namespace tovu::verazed
