// The program's desktop entry and, on the first start (setup not done), the
// setup wizard before the main window. Finished or closed, the start goes on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "tovu/core/error.hpp"

class QQuickWindow;

namespace tovu::ui {
class WorkerPool;
}
namespace tovu::rec::review_ui {
class FileChooser;
}

namespace tovu::rec::wizard_ui {

struct FirstStart {
    // How many settings files were set aside before this start.
    std::size_t settings_set_aside_before = 0;
    std::shared_ptr<review_ui::FileChooser> chooser;
    tovu::ui::WorkerPool* workers = nullptr;
    // Called once the wizard is shown, before its loop runs.
    std::function<void(QQuickWindow&)> shown;
};

// Fails only when the wizard's window cannot be made.
VoidResult install_desktop_entry_and_run_first_start(const FirstStart& in);

}  // namespace tovu::rec::wizard_ui
