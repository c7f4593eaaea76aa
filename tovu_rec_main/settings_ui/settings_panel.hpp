// The settings pages in the main window: filled from the settings files,
// their callbacks answered by the settings logic (settings_form/). Files are
// read and written on the settings strand, devices listed on the workers;
// the UI thread only copies values in and out of the window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tovu::ui {
class SerialStrand;
class WorkerPool;
}  // namespace tovu::ui
namespace tovu::rec {
class SessionModel;
}
namespace tovu::rec::review_ui {
class FileChooser;
}

namespace tovu::rec::settings_ui {

class SettingsPort;

struct SettingsPanelSetup {
    // The owner of main_config.json.
    std::shared_ptr<SessionModel> model;
    // The folder and file choosers.
    std::shared_ptr<review_ui::FileChooser> chooser;
    // Settings files are read and written here, one after another.
    std::shared_ptr<tovu::ui::SerialStrand> files;
    // The output devices are listed here.
    tovu::ui::WorkerPool* workers = nullptr;
    // The running session's export folder: a save that changes the stored
    // one sets it (tilde expanded), so the session exports there from now
    // on. Set on the UI thread; none: the session keeps its folder.
    std::filesystem::path* session_export_dir = nullptr;
};

// What the title panel shows of a complete-export folder chosen there: the
// export page's field, so that its "Speichern" keeps it (UI thread).
std::function<void(const std::string& folder)> full_export_dir_shower(const SettingsPort& window);

class SettingsPanel {
public:
    // Registers the pages' callbacks and starts filling them.
    static std::unique_ptr<SettingsPanel> install(const SettingsPort& window, SettingsPanelSetup setup);
    ~SettingsPanel();
    SettingsPanel(const SettingsPanel&) = delete;
    SettingsPanel& operator=(const SettingsPanel&) = delete;

    struct State;

private:
    explicit SettingsPanel(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace tovu::rec::settings_ui
