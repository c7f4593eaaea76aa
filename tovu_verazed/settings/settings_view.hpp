// What the settings feature (the handlers of the channel field, the format
// drop-down and the threshold slider) needs of the window. The program's
// adaptor (app/window_views.cpp) implements it over the window; a test may
// implement it with a fake. Everything but post() is called on the UI
// thread only and does nothing once the window is gone.
#pragma once

#include <functional>
#include <string>

namespace tovu::verazed {

class SettingsView {
public:
    virtual ~SettingsView() = default;

    // Any thread: runs `fn` later on the UI thread (never before post
    // returns), in posting order, while the window exists; otherwise the
    // closure is dropped.
    virtual void post(std::function<void(SettingsView&)> fn) = 0;

    // The channel selection in force ("0,1") and its label.
    virtual void show_channel_selection(const std::string& channels_text, const std::string& label) = 0;
    // The output format in force: "RAW" or "Wav64".
    virtual void show_output_format(const std::string& format_text) = 0;
};

}  // namespace tovu::verazed
