#include "capture/status_line.hpp"

#include <fmt/format.h>

#include "run_state/shared_state.hpp"

namespace tovu::rec::capture {

std::string input_fault_text(audio::InputFault fault, const std::string& device, bool recording) {
    // Only a running recording loses audio by it; an idle capture's device
    // is named with what it does.
    const std::string_view loses = recording ? " – es wird nichts aufgenommen!" : "";
    switch (fault) {
        case audio::InputFault::None:
            break;
        case audio::InputFault::TooFast:
            return fmt::format("Eingabegerät „{}“ liefert schneller als in Echtzeit{}", device, loses);
        case audio::InputFault::NotAnswering:
            return fmt::format("Eingabegerät „{}“ antwortet nicht{}", device, loses);
        case audio::InputFault::Opening:
            return "Eingabegerät wird geöffnet …";
        case audio::InputFault::Silent:
            return fmt::format("Eingabegerät „{}“ liefert nichts{}", device, loses);
        case audio::InputFault::Ended:
            return fmt::format("Eingabegerät „{}“ liefert nichts mehr (beendet){}", device, loses);
    }
    return {};
}

StatusShown CaptureStatusLine::from_monitor(CaptureFlags seen, const std::optional<std::string>& broke_off_at) {
    StatusShown out;
    out.flags = seen;
    shown_ = seen;
    if (broke_off_at) {
        out.text = run_state::capture_broke_off_text(*broke_off_at);
        described_ = seen;
        disagreeing_ = 0;
        broken_off_ = true;
        return out;
    }
    // Said until a capture is there again.
    if (broken_off_ && !seen.connected) {
        described_ = seen;
        return out;
    }
    broken_off_ = false;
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
    // A capture still opening its device at its start has not written its
    // header's recording flag yet: whether it is to record, the handler that
    // started it said.
    const bool opening =
        seen.input_fault == audio::InputFault::Opening || seen.input_fault == audio::InputFault::NotAnswering;
    if (seen.connected && seen.input_fault != audio::InputFault::None)
        out.text =
            input_fault_text(seen.input_fault, seen.input_device, seen.recording || (opening && started_recording_));
    else if (seen.connected && seen.recording && seen.stalled)
        out.text = seen.input_missing    ? run_state::kNoInputDeviceText
                   : seen.writes_failing ? run_state::kWritesFailingText
                                         : run_state::kNothingArrivesText;
    else if (!described_ || described_->connected != seen.connected)
        out.text = seen.connected ? "Verbunden mit Verazed" : "Nicht verbunden";
    else
        out.text = seen.recording ? status::kRecording : status::kStopped;
    described_ = seen;
    disagreeing_ = 0;
    return out;
}

StatusShown CaptureStatusLine::from_report(const StatusReport& report) {
    broken_off_ = false;
    if (report.connected) shown_.connected = *report.connected;
    if (report.recording) shown_.recording = started_recording_ = *report.recording;
    described_ = shown_;
    // A handler's text never speaks of the input device: a fault the
    // monitor saw is still to be named.
    described_->input_fault = audio::InputFault::None;
    described_->input_device.clear();
    described_->input_missing = false;
    described_->stalled = false;
    described_->writes_failing = false;
    disagreeing_ = 0;
    return StatusShown{shown_, report.status_text};
}

}  // namespace tovu::rec::capture
