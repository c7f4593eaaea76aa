// The silence detection dialog: threshold, shortest silence and whether markers are replaced.
// The program writes the properties and installs the callbacks; the window
// shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class SilenceDialogPort {
public:
    explicit SilenceDialogPort(PropertyOwner* owner) : owner_(owner) {}
    SilenceDialogPort(const SilenceDialogPort&) = delete;
    SilenceDialogPort& operator=(const SilenceDialogPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<float> silence_dialog_threshold_db{owner_, "silence_dialog_threshold_db", 0.0f};
    Property<float> silence_dialog_min_ms{owner_, "silence_dialog_min_ms", 0.0f};
    Property<bool> silence_dialog_replace_markers{owner_, "silence_dialog_replace_markers", false};
    Property<bool> silence_dialog_visible{owner_, "silence_dialog_visible", false};
    Callback<void()> silence_detect_run{"silence_detect_run"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(silence_detect_run);
    }
};

}  // namespace tovu::editor
