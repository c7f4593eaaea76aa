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
    bool recording = false;
    bool operator==(const CaptureFlags&) const = default;
};

// What to write into the window: the flags and, when set, a new text.
struct StatusShown {
    CaptureFlags flags;
    std::optional<std::string> text;
};

class CaptureStatusLine {
public:
    // One monitor cycle's state.
    StatusShown from_monitor(CaptureFlags seen);
    // A handler's result; the flags it leaves empty keep the monitor's value.
    StatusShown from_report(const StatusReport& report);

private:
    std::optional<CaptureFlags> described_;  // the state the shown text describes
    int disagreeing_ = 0;                    // cycles in a row that saw another state
    CaptureFlags shown_;
};

}  // namespace tovu::rec::capture
