/*
 * Shows one question at a time and runs the action behind the chosen button. Opening a question
 * stores its two actions in shared slots and then fills the model; the port set on that model
 * brings the answer back to those slots. Opening again before an answer overwrites both actions,
 * so the earlier ones never run.
 */
#include "close/confirm.hpp"

#include <memory>
#include <utility>

#include "close/confirm_model.hpp"

namespace tovu::rec::close {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

ConfirmDialog::ConfirmDialog(close::ConfirmModel& model) : model_(model) {
    std::weak_ptr<Slots> weak = slots_;
    close::ConfirmModel* m = &model;
    // One answer: the dialog closes, the other action is dropped and the
    // chosen one runs once. It is taken out before it runs, since it may
    // open the next question.
    const auto answer = [weak, m](std::function<void()> Slots::*chosen) {
        // The port holds the slots only weakly, so an answer that arrives after the dialog is
        // destroyed does nothing.
        auto pending = weak.lock();
        if (!pending) return;
        auto action = std::exchange(pending.get()->*chosen, nullptr);
        pending->accept = nullptr;
        pending->cancel = nullptr;
        // Hiding comes before the action: a question opened by that action would otherwise be
        // hidden again at once.
        m->set_confirm_visible(false);
        if (action) action();
    };
    using Answer = decltype(answer);
    struct Answers final : close::ConfirmPort {
        explicit Answers(Answer answer) : answer(std::move(answer)) {}
        Answer answer;
        void confirm_accept() override { answer(&Slots::accept); }
        void confirm_cancel() override { answer(&Slots::cancel); }
    };
    model.set_port(std::make_shared<Answers>(answer));
}

void ConfirmDialog::open(const std::string& title, const std::string& text, const std::string& accept_label,
                         std::function<void()> accept) {
    open_with_cancel(title, text, accept_label, "Abbrechen", std::move(accept), nullptr);
}

void ConfirmDialog::open_with_cancel(const std::string& title, const std::string& text, const std::string& accept_label,
                                     const std::string& cancel_label, std::function<void()> accept,
                                     std::function<void()> cancel, DefaultAnswer preset) {
    slots_->accept = std::move(accept);
    slots_->cancel = std::move(cancel);
    model_.set_confirm_title(q(title));
    model_.set_confirm_text(q(text));
    model_.set_confirm_accept_text(q(accept_label));
    model_.set_confirm_cancel_text(q(cancel_label));
    model_.set_confirm_cancel_default(preset == DefaultAnswer::cancel);
    // Shown last, so that the texts and the default button are already set when the visibility
    // changes.
    model_.set_confirm_visible(true);
}

}  // namespace tovu::rec::close
