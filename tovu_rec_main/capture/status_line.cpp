#include "capture/status_line.hpp"

namespace tovu::rec::capture {

StatusShown CaptureStatusLine::from_monitor(CaptureFlags seen) {
    StatusShown out;
    out.flags = seen;
    const bool changed = !seen_ || *seen_ != seen;
    // A new state that the text does not describe yet: say what it is. A
    // change of the connection is named as such; a recording started or
    // stopped elsewhere (the capture's own window) as that.
    if (changed && described_ != seen) {
        if (!described_ || described_->connected != seen.connected)
            out.text = seen.connected ? "Verbunden mit Verazed" : "Nicht verbunden";
        else
            out.text = seen.recording ? status::kRecording : status::kStopped;
        described_ = seen;
    }
    seen_ = seen;
    shown_ = seen;
    return out;
}

StatusShown CaptureStatusLine::from_report(const StatusReport& report) {
    if (report.connected) shown_.connected = *report.connected;
    if (report.recording) shown_.recording = *report.recording;
    described_ = shown_;
    return StatusShown{shown_, report.status_text};
}

}  // namespace tovu::rec::capture
