// The "Aktualisierung" page in the main window: version and about text, the
// update check (one automatic at start, more by the button) and install,
// the ffmpeg buttons and the source and licence links. Checks and installs
// go to the network workers, ffmpeg runs and the page's texts to the local
// ones, so a release server that does not answer holds up no local work;
// their outcome is applied on the UI thread.
#pragma once

#include <memory>

namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::settings_ui {

class AboutPort;

class AboutPanel {
public:
    // Registers the page's callbacks, fills it and starts the automatic check.
    static std::unique_ptr<AboutPanel> install(const AboutPort& page, tovu::ui::WorkerPool& workers,
                                               tovu::ui::WorkerPool& network);
    ~AboutPanel();
    AboutPanel(const AboutPanel&) = delete;
    AboutPanel& operator=(const AboutPanel&) = delete;

    struct State;

private:
    explicit AboutPanel(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace tovu::rec::settings_ui
