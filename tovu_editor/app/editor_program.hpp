// The running editor after the single-instance claim: settings, the window,
// the application, the recovery offer, the paths of the command line, the
// two timers (300 ms open requests, 50 ms tick, the first tick at once) and the window's close
// request. main() runs it on the Qt event loop; tests drive it in-process.
#pragma once

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor_app.hpp"
#include "tovu/ui/worker_pool.hpp"
#include "window/editor_window_host.hpp"

namespace tovu::editor {

// The window's start values: the choice lists and the values from the
// settings; of the output devices only "Standard" until they are listed.
void fill_window(EditorWindow& w, const settings::EditorConfig& c);

// The output device choice: "Standard", then the labels of the host's
// playback devices.
void show_output_devices(EditorWindow& w, const std::vector<std::string>& labels);

// Ends the Qt event loop of the program at once. Unlike a quit request it
// does not ask the windows again: the window's close handler could still
// refuse after the program has decided to end.
void leave_event_loop();

// What the program starts before Qt does: its worker pool and the check and
// load of the first file of the command line, so that the file is read
// while the window is built.
struct EditorHead {
    std::unique_ptr<ui::WorkerPool> pool;
    std::shared_ptr<EarlyLoad> first_file;  // none without a path
};
// Needs no Qt; main() calls it before the QGuiApplication exists.
EditorHead start_editor_head(const std::vector<std::string>& args);

class EditorProgram {
public:
    // Needs the QGuiApplication. `end` runs once when the program has ended
    // (the window closed or the quit question answered); main() ends the
    // event loop there. `head` is what start_editor_head(args) began (made
    // here when not given).
    static Result<std::unique_ptr<EditorProgram>> start(const std::vector<std::string>& args, std::function<void()> end,
                                                        EditorHead head = {});
    ~EditorProgram();
    EditorProgram(const EditorProgram&) = delete;
    EditorProgram& operator=(const EditorProgram&) = delete;

    // Shows the window (maximised when it was stored so).
    void show();
    // A termination signal (logout, SIGTERM, SIGINT): ends the program
    // without asking. Unsaved documents stay as recovery snapshots, which
    // the next start offers; a running load is cancelled.
    void terminate();

    EditorApp& app() { return *app_; }
    EditorWindowHost& host() { return *host_; }
    QQuickWindow& window() { return *host_->window(); }
    bool ended() const { return ended_; }

private:
    EditorProgram() = default;
    void tick();
    void end_program();
    void close_window();

    std::shared_ptr<EditorSettingsStore> store_;
    std::unique_ptr<EditorWindowHost> host_;
    std::unique_ptr<ui::WorkerPool> pool_;
    std::unique_ptr<EditorApp> app_;
    QTimer requests_;
    QTimer ticks_;
    std::function<void()> end_;
    std::optional<settings::EditorWindowState> stored_state_;
    // The settings change that stored the window's place and size at the end.
    std::optional<std::uint64_t> window_state_version_;
    std::string logged_status_;
    bool ended_ = false;
};

}  // namespace tovu::editor
