// The first-start wizard's window: created, filled from the settings files,
// run in an event loop of its own before the main window exists, and
// answered by the wizard logic (settings_form/setup_wizard.hpp).
#pragma once

#include <functional>
#include <memory>

#include "settings_form/settings_form.hpp"

class QQuickWindow;

namespace tovu::ui {
class WorkerPool;
}
namespace tovu::rec::review_ui {
class FileChooser;
}

namespace tovu::rec::wizard_ui {

struct WizardSetup {
    // The folder choosers of the two "Durchsuchen…" buttons.
    std::shared_ptr<review_ui::FileChooser> chooser;
    // The writer of main_config.json (setup_done).
    settings_form::MainConfigWriter main_config;
    // Device listing and free-space measuring run here, off the UI thread.
    tovu::ui::WorkerPool* workers = nullptr;
    // Called once the window is shown, before its loop runs (tests drive it from here).
    std::function<void(QQuickWindow&)> shown;
};

enum class WizardEnd {
    Finished,  // "Fertigstellen": the choices are saved
    Closed,    // the window was closed: nothing saved
    NoWindow,  // the window could not be created
};

// Shows the wizard and runs its loop until "Fertigstellen" or until the
// window is closed.
WizardEnd run_setup_wizard(const WizardSetup& setup);

}  // namespace tovu::rec::wizard_ui
