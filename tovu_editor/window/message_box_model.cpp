#include "window/message_box_model.hpp"

namespace tovu::editor {

bool MessageBoxModel::notify(std::string_view name) {
    if (name == "message_box_text") {
        emit message_box_textChanged();
        return true;
    }
    if (name == "message_box_button_1_text") {
        emit message_box_button_1_textChanged();
        return true;
    }
    if (name == "message_box_button_2_text") {
        emit message_box_button_2_textChanged();
        return true;
    }
    if (name == "message_box_button_3_text") {
        emit message_box_button_3_textChanged();
        return true;
    }
    if (name == "message_box_visible") {
        emit message_box_visibleChanged();
        return true;
    }
    if (name == "message_box_escape_answer") {
        emit message_box_escape_answerChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
