// What the window shows of the capture: the connected and recording flags
// and the status text. The flags follow the monitor, which reads the
// capture's own header, so both windows show one state. A handler's text
// (an error, "Wartet auf Signal …", "Aufnahme gelöscht") describes a state;
// it stays until the monitor sees another state in two cycles in a row, and
// only then does the monitor's text replace it. Used on the UI thread only.
#pragma once

#include <optional>
#include <string>

#include "capture/capture_control.hpp"

namespace tovu::rec::capture {

struct CaptureFlags {
    bool connected = false;
    // The capture's header says it records (it was told to).
    bool recording = false;
    // What the capture says of its input device, and the device.
    audio::InputFault input_fault = audio::InputFault::None;
    std::string input_device{};
    bool input_missing = false;  // no input device open
    // Recording, but nothing reaches its file (MonitorUpdate::stalled): the
    // record button does not say "Aufnahme läuft" then.
    bool stalled = false;
    // Stalled because the capture's writes fail (MonitorUpdate::writes_failing).
    bool writes_failing = false;
    bool operator==(const CaptureFlags&) const = default;
};

// The status text of a capture whose input device is faulty ("Eingabegerät
// „Mikro“ antwortet nicht …"), saying that nothing is recorded only while
// it records; empty for None.
std::string input_fault_text(audio::InputFault fault, const std::string& device, bool recording);

// What to write into the window: the flags and, when set, a new text.
struct StatusShown {
    CaptureFlags flags;
    std::optional<std::string> text;
};

class CaptureStatusLine {
public:
    // One monitor cycle's state. `broke_off_at`: the capture ended while it
    // recorded, found at that time; said at once, and kept until a capture
    // connects again or a handler reports.
    StatusShown from_monitor(CaptureFlags seen, const std::optional<std::string>& broke_off_at = std::nullopt);
    // A handler's result; the flags it leaves empty keep the monitor's value.
    StatusShown from_report(const StatusReport& report);

private:
    std::optional<CaptureFlags> described_;  // the state the shown text describes
    int disagreeing_ = 0;                    // cycles in a row that saw another state
    CaptureFlags shown_;
    bool broken_off_ = false;  // the shown text says the recording broke off
    // The recording flag of the last handler report that set one (a start
    // that records, a stop).
    bool started_recording_ = false;
};

}  // namespace tovu::rec::capture
