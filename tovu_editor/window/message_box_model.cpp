/*
 * Maps the snake_case name of a changed message box value to its Qt signal; listeners then read
 * the port through the header's getters, so the port must be updated first.
 */
#include "window/message_box_model.hpp"

namespace tovu::editor {

bool MessageBoxModel::notify(std::string_view name) {
    if (name == "message_box_text") {
        emit messageBoxTextChanged();
        return true;
    }
    if (name == "message_box_button_1_text") {
        emit messageBoxButton1TextChanged();
        return true;
    }
    if (name == "message_box_button_2_text") {
        emit messageBoxButton2TextChanged();
        return true;
    }
    if (name == "message_box_button_3_text") {
        emit messageBoxButton3TextChanged();
        return true;
    }
    if (name == "message_box_visible") {
        emit messageBoxVisibleChanged();
        return true;
    }
    if (name == "message_box_escape_answer") {
        emit messageBoxEscapeAnswerChanged();
        return true;
    }
    // Reached with no signal sent, for example for "messageBoxText", as camelCase spellings match
    // no branch.
    return false;
}

}  // namespace tovu::editor
