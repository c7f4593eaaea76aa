// The open-session dialog: the past sessions below the recording folder
// (searched on a worker, the list fills in when the search is done), the
// titles of the clicked one, and the ways to open a session, another folder
// or an audio file in a new instance. A dialog is destroyed as soon as it is
// hidden or closed. UI thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "review_ui/file_chooser.hpp"
#include "review_ui/session_switcher.hpp"

class QQuickWindow;

namespace tovu::ui {
class WorkerPool;
}
namespace tovu::rec::live_view {
class CaptureModel;
}
namespace tovu::rec::close {
class ConfirmDialog;
}

namespace tovu::rec::review_ui {

struct OpenSessionSetup {
    SwitchContext switching;
    std::shared_ptr<FileChooser> chooser;
    tovu::ui::WorkerPool* workers = nullptr;  // runs the search; must outlive the dialogs
    // The search root; the recording folder of the settings when not given.
    std::optional<std::filesystem::path> root;
    // The window the dialogs belong to: each opens over it and stays above it.
    QQuickWindow* parent = nullptr;
};

class OpenSessionDialogs {
public:
    explicit OpenSessionDialogs(OpenSessionSetup setup);
    ~OpenSessionDialogs();
    OpenSessionDialogs(const OpenSessionDialogs&) = delete;
    OpenSessionDialogs& operator=(const OpenSessionDialogs&) = delete;

    // Opens a new dialog (a shown one is replaced) and starts the search.
    void open();
    // The dialog shown now, if any.
    QQuickWindow* window() const;
    // Whether the shown dialog's list is filled in.
    bool list_ready() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Registers the main window's "Session öffnen…" handler on `capture`. The
// switch context's question, recording state and owner window and the
// dialogs' parent (`owner` unless the setup names them) are filled in from the
// capture model, the window and its confirmation. The returned object must live while the window does.
std::unique_ptr<OpenSessionDialogs> install_open_session_dialog(live_view::CaptureModel& capture, QQuickWindow* owner,
                                                                close::ConfirmDialog& confirm, OpenSessionSetup setup);

}  // namespace tovu::rec::review_ui
