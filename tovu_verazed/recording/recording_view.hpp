// What the recording feature (the level and clock updates, the follower of
// the audio thread's state and the recording commands) needs of the window.
// The program's adaptor (app/window_views.cpp) implements it over the
// window; a test may implement it with a fake. Everything but post() is
// called on the UI thread only and does nothing once the window is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "audio/capture_state.hpp"

namespace tovu::verazed {

class RecordingView {
public:
    virtual ~RecordingView() = default;

    // Any thread: runs `fn` later on the UI thread (never before post
    // returns), in posting order, while the window exists; otherwise the
    // closure is dropped.
    virtual void post(std::function<void(RecordingView&)> fn) = 0;

    // The input peak in percent of full scale.
    virtual void show_input_level(float percent) = 0;
    // The recorded duration ("H:MM:SS"), the free space and whether it is low.
    virtual void show_clock_tick(const std::string& elapsed, const std::string& free_space, bool low_disk_space) = 0;
    // The status line says whether the capture records (or that no input
    // device is open).
    virtual void show_recording_state(bool recording) = 0;
    // The status line says that the capture waits for a signal.
    virtual void show_armed_state() = 0;
    // The input device `device` is refused; the status line and the notice
    // name it.
    virtual void show_input_fault(audio::InputFault fault, const std::string& device) = 0;
    // The fault is over: the notice goes, the status line shows the
    // recording state.
    virtual void clear_input_fault(bool recording) = 0;
    // The device delivered too little in `seconds` seconds (0: nothing to say).
    virtual void show_short_seconds(std::uint32_t seconds) = 0;
    // The device delivered nothing for `ms` milliseconds of the recording
    // (0: nothing to say).
    virtual void show_gap_time(std::uint32_t ms) = 0;
    // `count` writes of the recording failed; `failing`: they still fail
    // (0: nothing to say).
    virtual void show_write_errors(std::uint32_t count, bool failing) = 0;
};

}  // namespace tovu::verazed
