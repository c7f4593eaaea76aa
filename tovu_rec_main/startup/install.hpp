// The start-up's steps around the window: the command line, the logger and
// the first load of the settings, the mode and session folder, the session's
// files, what the start set aside (said in the window's notices) and the
// scroll-test mode. The program calls them in the order of its start-up.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run_state/session_info.hpp"
#include "run_state/shared_state.hpp"
#include "startup/start_port.hpp"
#include "startup/startup.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/settings_file.hpp"
#include "tovu/ui/termination_signals.hpp"

namespace tovu {
class EarlyLog;
}
namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::startup {

// Parses the command line; the test mode says so on standard output.
CommandLine read_command_line(const std::vector<std::string>& args);

// The logger (when `install_logger`) in the work folder's logs, then the main
// settings loaded once (a missing file is created). Gives the log of the
// start until it is carried into the session folder (none without a logger).
Result<std::shared_ptr<EarlyLog>> load_settings_and_start_logger(bool install_logger);

struct SessionChoice {
    // The log of the start, carried into the session folder.
    std::shared_ptr<EarlyLog> early_log;
    // Asks for the format of a foreign raw file given for review.
    review::RawImportAsker ask_raw_format;
    // Opens the review path while the window shows the progress.
    std::function<Result<ReviewTarget>(const std::filesystem::path&)> open_review;
};

struct ChosenSession {
    run_state::SessionInfo info;
    // The stand-by ring this run published (removed again at exit), or none.
    std::shared_ptr<const audio::ShmMapping> published_ring;
    // The claim on the session folder, held as long as the run works in it.
    std::shared_ptr<run_state::SessionClaim> claim;
};

// Review, recovery or a fresh start; the session folder and the audio ring
// (made `state`'s current one). A recovery joins the capture that records.
Result<ChosenSession> decide_mode_and_session(const CommandLine& command_line, const SessionChoice& in,
                                              run_state::SharedState& state);

// The raw file exists (created empty when missing) so that the peak builders
// and the close question find it; a live session that has recorded nothing
// yet is stamped as starting now through `stamp_started_at`.
void prepare_session_files(const run_state::SessionInfo& info, const std::function<void()>& stamp_started_at);

// The settings files set aside since `before` of them were (the loads of
// the process before this start are not its business).
std::vector<settings::SetAsideFile> settings_set_aside(std::size_t before);

// One more line of the window's notices. UI thread.
void add_notice_line(live_view::CaptureModel& capture, std::string_view line);
// The same from any thread: the line is posted to the window.
std::function<void(std::string_view)> notice_from_any_thread(const StartPort& window);

struct SetAsideShown {
    // How many settings files were set aside before this start.
    std::size_t settings_before = 0;
    // The marker files the session model set aside, and where.
    std::size_t markers_set_aside = 0;
    std::filesystem::path marker_dir;
};

// What could not be read and was set aside, said in the window with where it
// went: what the start found, and each settings file a later load of the run
// sets aside. UI thread.
void show_files_set_aside(const StartPort& window, const SetAsideShown& found);

// The automated viewport run of the test mode, when `info` asks for it; at
// its end `quit` runs on the UI thread.
void start_test_mode(const run_state::SessionInfo& info, const std::shared_ptr<run_state::SharedState>& state,
                     const StartPort& window, tovu::ui::WorkerPool& workers, std::function<void()> quit);

// SIGTERM and SIGINT end the program through its event loop and the normal
// shutdown: through `quit` once it is set; before that (during the start-up)
// a window the start-up shows is closed, so that the start-up ends and the
// program with it, and `signalled` tells the program to end once it runs.
struct TerminationEnd {
    bool signalled = false;
    std::function<void()> quit;
};
// The watch on the signals (kept for the run; none when it could not be set
// up, which is logged). `end` must outlive it.
std::unique_ptr<tovu::ui::TerminationSignals> end_on_termination_signals(TerminationEnd& end);

}  // namespace tovu::rec::startup
