// The progress overlay of a running job: its text, its log and whether it can be cancelled.
// The program writes the properties and installs the callbacks; the window
// shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class ProgressPort {
public:
    explicit ProgressPort(PropertyOwner* owner) : owner_(owner) {}
    ProgressPort(const ProgressPort&) = delete;
    ProgressPort& operator=(const ProgressPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<std::string> progress_text{owner_, "progress_text", ""};
    Property<std::string> progress_log_text{owner_, "progress_log_text", ""};
    Property<bool> progress_cancellable{owner_, "progress_cancellable", true};
    Property<bool> progress_visible{owner_, "progress_visible", false};
    // A load shows the part of its file read so far: the overlay leaves the
    // view beneath it undimmed.
    Property<bool> progress_over_document{owner_, "progress_over_document", false};
    Callback<void()> job_cancel_clicked{"job_cancel_clicked"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(job_cancel_clicked);
    }
};

}  // namespace tovu::editor
