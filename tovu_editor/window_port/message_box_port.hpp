// The message box: its text, up to three buttons and the answer.
// The program writes the properties and installs the callbacks; the window
// shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class MessageBoxPort {
public:
    explicit MessageBoxPort(PropertyOwner* owner) : owner_(owner) {}
    MessageBoxPort(const MessageBoxPort&) = delete;
    MessageBoxPort& operator=(const MessageBoxPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<std::string> message_box_text{owner_, "message_box_text", ""};
    Property<std::string> message_box_button_1_text{owner_, "message_box_button_1_text", ""};
    Property<std::string> message_box_button_2_text{owner_, "message_box_button_2_text", ""};
    Property<std::string> message_box_button_3_text{owner_, "message_box_button_3_text", ""};
    Property<bool> message_box_visible{owner_, "message_box_visible", false};
    // The answer Escape gives (0 to 2), or -1 when the question has none that
    // stands for "no" (Escape then answers nothing).
    Property<std::int32_t> message_box_escape_answer{owner_, "message_box_escape_answer", -1};
    Callback<void(std::int32_t)> message_box_answered{"message_box_answered"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(message_box_answered);
    }
};

}  // namespace tovu::editor
