#include "capture/status_line.hpp"

namespace tovu::rec::capture {

StatusShown CaptureStatusLine::from_monitor(CaptureFlags seen) {
    StatusShown out;
    out.flags = seen;
    shown_ = seen;
    if (described_ == seen) {
        disagreeing_ = 0;
        return out;
    }
    // The shown text describes another state. Two cycles in a row: a report
    // that raced a cycle (read just before the handler's change) never
    // replaces the handler's text, a real change is named within 200 ms. A
    // change of the connection is named as such; a recording started or
    // stopped elsewhere (the capture's own window) as that.
    if (described_ && ++disagreeing_ < 2) return out;
    if (!described_ || described_->connected != seen.connected)
        out.text = seen.connected ? "Verbunden mit Verazed" : "Nicht verbunden";
    else
        out.text = seen.recording ? status::kRecording : status::kStopped;
    described_ = seen;
    disagreeing_ = 0;
    return out;
}

StatusShown CaptureStatusLine::from_report(const StatusReport& report) {
    if (report.connected) shown_.connected = *report.connected;
    if (report.recording) shown_.recording = *report.recording;
    described_ = shown_;
    disagreeing_ = 0;
    return StatusShown{shown_, report.status_text};
}

}  // namespace tovu::rec::capture
