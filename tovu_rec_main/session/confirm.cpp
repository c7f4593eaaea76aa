/*
 * Puts one question at a time into the window's confirm panel and runs the action that belongs to
 * the answer. open() and open_with_cancel() first store the actions in the shared slots, then fill
 * and show the panel; the handlers registered by the constructor take them out again. A new
 * question replaces the actions of one still unanswered, which then never run.
 */
#include "session/confirm.hpp"

#include "window/main_window.hpp"

namespace tovu::rec::session {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

ConfirmDialog::ConfirmDialog(window::MainWindow& window) : window_(window) {
    // The handlers stay with the window, so they hold the slots only weakly: once the slots are
    // gone, an answer does nothing.
    std::weak_ptr<Slots> weak = slots_;
    window::MainWindow* w = &window;
    window.on_confirm_accept([weak, w] {
        auto pending = weak.lock();
        if (!pending) return;
        w->set_confirm_visible(false);
        // Cleared before the accept action runs; afterwards it would wipe the cancel action of a
        // question that action has just opened.
        pending->cancel = nullptr;
        // Taken out before it runs: it runs once, and may open the next question.
        auto action = std::exchange(pending->accept, nullptr);
        if (action) action();
    });
    window.on_confirm_cancel([weak, w] {
        auto pending = weak.lock();
        if (!pending) return;
        pending->accept = nullptr;
        w->set_confirm_visible(false);
        auto action = std::exchange(pending->cancel, nullptr);
        if (action) action();
    });
}

void ConfirmDialog::show(const std::string& title, const std::string& text, const std::string& accept_label,
                         const std::string& cancel_label) {
    window_.set_confirm_title(q(title));
    window_.set_confirm_text(q(text));
    window_.set_confirm_accept_text(q(accept_label));
    window_.set_confirm_cancel_text(q(cancel_label));
    window_.set_confirm_visible(true);
}

void ConfirmDialog::open(const std::string& title, const std::string& text, const std::string& accept_label,
                         std::function<void()> accept) {
    slots_->accept = std::move(accept);
    // Drops the cancel action of an unanswered earlier question, which would otherwise run when
    // this one is cancelled.
    slots_->cancel = nullptr;
    show(title, text, accept_label, "Abbrechen");
}

void ConfirmDialog::open_with_cancel(const std::string& title, const std::string& text,
                                     const std::string& accept_label, const std::string& cancel_label,
                                     std::function<void()> accept, std::function<void()> cancel) {
    slots_->accept = std::move(accept);
    slots_->cancel = std::move(cancel);
    show(title, text, accept_label, cancel_label);
}

}  // namespace tovu::rec::session
