// The one confirmation dialog of the main window: a question with a title,
// a message and two buttons. A question stores the action of its accept
// button and, optionally, of its cancel button; each action runs at most
// once, and the other one is dropped. A new question replaces the one shown.
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tovu::rec::close {
class ConfirmModel;
}

namespace tovu::rec::close {

// The answer of Return and of the button that has the focus when the
// question opens. A question whose accept deletes or replaces data names its
// cancel, so that Enter keeps.
enum class DefaultAnswer { accept, cancel };

class ConfirmDialog {
public:
    // Sets the model's port: confirmAccept and confirmCancel answer the open question.
    explicit ConfirmDialog(close::ConfirmModel& model);

    // Cancel ("Abbrechen", or a click beside the dialog) only closes it.
    void open(const std::string& title, const std::string& text, const std::string& accept_label,
              std::function<void()> accept);
    void open_with_cancel(const std::string& title, const std::string& text, const std::string& accept_label,
                          const std::string& cancel_label, std::function<void()> accept, std::function<void()> cancel,
                          DefaultAnswer preset = DefaultAnswer::accept);

private:
    struct Slots {
        std::function<void()> accept;
        std::function<void()> cancel;
    };

    close::ConfirmModel& model_;
    std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

}  // namespace tovu::rec::close
