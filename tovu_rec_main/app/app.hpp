// The main program as one object: its start-up in the order of the steps
// below, its event loop and its shutdown. main() makes the Qt application
// object and runs App; the tests run the same App in process.
//
// Start-up: command line → settings and logger → mode (review, recovery,
// fresh) and session folder → audio ring → window → shared state, files and
// threads → handlers of every window callback → close handler and timers.
// Shutdown: window state and title list saved → threads ended and joined →
// an empty session deleted when the operator chose so.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::rec::window {
class MainWindow;
}
namespace tovu::rec::run_state {
struct SessionInfo;
struct SharedState;
}  // namespace tovu::rec::run_state
namespace tovu::rec::close {
class ConfirmDialog;
}
namespace tovu::rec::capture {
class CaptureControl;
}
namespace tovu::rec {
class MarkerStore;
}
namespace tovu::rec::review_ui {
class FileChooser;
}
class QQuickWindow;

namespace tovu::rec::app {

struct AppOptions {
    // The command line after the program's name.
    std::vector<std::string> args;
    // The program installs its file logger; tests keep theirs.
    bool install_logger = true;
    // The capture program to start; default: tovu_verazed beside this program.
    std::optional<std::filesystem::path> verazed_program;
    // The program "Session öffnen…" starts for the chosen session; default:
    // this program's own executable.
    std::optional<std::filesystem::path> instance_program;
    // The folder and file choosers; default: the toolkit's.
    std::shared_ptr<review_ui::FileChooser> chooser;
    // Called once the first-start wizard is shown, before its loop runs
    // (tests drive the wizard from here).
    std::function<void(QQuickWindow&)> wizard_shown;
};

class App {
public:
    // Runs the start-up. Needs the Qt application object on this thread.
    static Result<std::unique_ptr<App>> start(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Shows the window and runs the event loop until the program is asked to end.
    void run_event_loop();
    // Saves, ends every thread and discards an empty session when asked. Runs once.
    void shutdown();

    // Whether something asked the event loop to end (window closed, an answer
    // of the close question, the end of the test mode).
    bool quit_requested() const;
    // Ends the event loop as a closed window does once its questions are
    // answered (keeping the session); the shutdown follows.
    void request_quit();

    window::MainWindow& window();
    const run_state::SessionInfo& info() const;
    run_state::SharedState& state();
    capture::CaptureControl& capture_control();
    close::ConfirmDialog& confirm();
    MarkerStore& markers();

    struct Impl;

private:
    explicit App(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The program: Qt application, App, event loop, shutdown. Returns the exit status.
int run_main(int argc, char** argv);

}  // namespace tovu::rec::app
